#pragma once
// What a kind's update road is made of. The job (playlist_job) opens the library, runs the road its kind's entry
// names (providers/) and records how it went; the road asks its provider for the playlist's rows and hands them
// to the common tail (`finish_job`), which lands the channels, the films and series and the guide the road
// reads.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "http/fetch.h"
#include "jobs/playlist_job.h"
#include "m3u/store.h"

namespace kr::jobs {

template <class T>
using JobResult = std::expected<T, std::string>;

// What one run of the job carries from step to step.
struct JobRun {
  Db* db = nullptr;
  std::optional<int64_t> existing_id;
  const std::string& name;
  const JobProgress& progress;
  std::filesystem::path cache_dir;
  std::vector<std::string> secrets;  // masked in every text that leaves the job
  std::optional<int64_t> created_id;
  // A write met another program's lock: the sentence says so, and the last error waits for the lock.
  mutable bool met_busy = false;

  // Only the texts that came from outside are masked: a short password must not garble the job's own words.
  std::string mask(std::string_view text) const;
  CoreError masked(const CoreError& e) const { return masked_error(e, secrets); }
  std::string describe(const CoreError& e) const;
  std::string display(const CoreError& e) const;
  std::string busy() const;
  std::string short_text(const CoreError& e) const { return short_error_text(masked(e)); }
  // Steps are the job's own words and counts.
  void step(std::string_view text) const {
    if (progress) progress(StepMessage{std::string(text)});
  }
  void created(int64_t id, bool plain) {
    created_id = id;
    if (progress) progress(CreatedMessage{id, plain});
  }
};

inline std::unexpected<std::string> failed(std::string sentence) {
  return std::unexpected<std::string>(std::move(sentence));
}

// A kind's road: from its provider to the rows the common tail lands, or the sentence of why it stopped.
using UpdateRoad = JobResult<JobSummary> (*)(JobRun& job, const JobSource& source);

// The job on `road`, masking `secrets` in every sentence: refresh_playlist and run_playlist_job
// (providers/update.h) with the road and the secrets of the source's kind.
std::expected<JobSummary, std::string> refresh_playlist_on(UpdateRoad road, std::vector<std::string> secrets,
                                                           const std::filesystem::path& db_path,
                                                           std::optional<int64_t> existing_id, const std::string& name,
                                                           const JobSource& source, const JobProgress& progress);
void run_playlist_job_on(UpdateRoad road, std::vector<std::string> secrets, const std::filesystem::path& db_path,
                         std::optional<int64_t> existing_id, const std::string& name, const JobSource& source,
                         const JobProgress& progress);

// A new playlist's row, marked as updating until all its lists landed (see finish_job).
Result<int64_t> add_job_playlist(Db& db, std::string_view name, PlaylistKind kind, std::string_view url,
                                 const std::optional<std::string>& username);

// Adds a text no sentence may show, once.
void add_secret(std::vector<std::string>& secrets, std::string_view value);

// How a list is fetched, and the most it may unpack to (set_job_limits_for_tests lowers both).
FetchSettings list_fetch_settings();
uint64_t list_size_limit();

// What a road read, for the common tail.
struct Rows {
  int64_t playlist_id = 0;
  std::vector<Channel> channels;
  std::vector<VodTitle> films;
  std::vector<SeriesTitle> series;
  std::vector<Episode> episodes;
  // The rows of a list read as M3U instead: read, and in part written already.
  std::unique_ptr<M3uStore> m3u;
  // The channels landed already (a panel's, while its films downloaded), with their warning.
  bool channels_landed = false;
  std::optional<std::string> warning;
  // Provider texts past their caps (a playlist's, a panel's or a portal's lists).
  TextCuts cuts;
};

// Marks the playlist as updating and lands its channels, or keeps the stored ones when the provider sent none
// (with the warning in `rows`).
Status land_channels(JobRun& job, Rows& rows);

// What did not load of the film and series lists.
struct VodWarnings {
  std::optional<std::string> films;
  std::optional<std::string> series;
};

// The times a guide's programmes are kept for.
struct GuideWindow {
  int64_t start = 0;
  int64_t end = 0;
};

// What the common tail asks of the road once the channels are read.
struct RoadTail {
  // The film and series lists into the rows (or come with the channels already), and what did not load of them.
  std::function<VodWarnings(JobRun& job, Rows& rows)> vod_lists;
  // The playlist's guide, from wherever the road takes it.
  std::function<GuideOutcome(JobRun& job, const Rows& rows, GuideWindow window)> guide;
};

// The common tail: the channels, the film and series lists, the stamp, the guide, and the summary.
JobResult<JobSummary> finish_job(JobRun& job, Rows rows, const RoadTail& tail);

// The guide at `url`, downloaded into the cache folder first, so that the import's transaction never waits on the
// network.
GuideOutcome guide_from_url(JobRun& job, int64_t playlist_id, std::string_view url, GuideWindow window);
// A guide a portal gave as XMLTV text.
GuideOutcome guide_from_text(JobRun& job, int64_t playlist_id, std::string_view xmltv, GuideWindow window);
// The guide link the person typed or a playlist header named; none when there is none.
std::optional<std::string> stored_guide_url(JobRun& job, int64_t playlist_id);

}  // namespace kr::jobs
