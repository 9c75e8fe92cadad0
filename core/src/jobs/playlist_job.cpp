#include "jobs/playlist_job.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/field_caps.h"
#include "base/text.h"
#include "db/bulk_writes.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/guide_match.h"
#include "db/library_trouble.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "epg/guide_download.h"
#include "epg/guide_import.h"
#include "epg/xmltv.h"
#include "http/fetch.h"
#include "http/http.h"
#include "http/url.h"
#include "jobs/link_parts.h"
#include "jobs/update_road.h"

namespace kr::jobs {

namespace {

using namespace std::chrono_literals;

#define KR_ELLIPSIS "\xE2\x80\xA6"

constexpr int64_t kGuideBackMs = 21'600'000;    // 6 hours
constexpr int64_t kGuideAheadMs = 691'200'000;  // 8 days

}  // namespace

CoreError masked_error(const CoreError& e, const std::vector<std::string>& secrets) {
  const auto mask = [&](std::string_view text) { return http::mask_credentials(text, secrets); };
  switch (e.kind()) {
    case CoreError::Kind::Database:
      return CoreError::database(mask(e.detail()), e.db_code());
    case CoreError::Kind::Network:
      return CoreError::network(mask(e.detail()));
    case CoreError::Kind::NotPlaylist:
      return CoreError::not_playlist(mask(e.detail()));
    case CoreError::Kind::LoginRefused:
      return e;
    case CoreError::Kind::Message:
      break;
  }
  return CoreError::message(mask(e.detail()));
}

std::string account_login_refusal(const CoreError& error, const std::vector<std::string>& secrets) {
  return describe_load_error(masked_error(error, secrets));
}

std::string JobRun::mask(std::string_view text) const { return http::mask_credentials(text, secrets); }

std::string JobRun::describe(const CoreError& e) const {
  if (is_library_busy(e)) return busy();
  return describe_load_error(masked(e));
}

std::string JobRun::display(const CoreError& e) const {
  if (is_library_busy(e)) return busy();
  if (is_disk_full(e))
    return existing_id ? "The disk is full, so this update could not be saved and the lists you had are kept"
                       : "The disk is full, so the playlist could not be saved";
  return display_core_error(masked(e));
}

std::string JobRun::busy() const {
  met_busy = true;
  return library_busy_update_text();
}

void add_secret(std::vector<std::string>& secrets, std::string_view value) {
  if (value.empty()) return;
  for (const auto& s : secrets)
    if (s == value) return;
  secrets.emplace_back(value);
}

namespace {

std::string without_trailing_stops(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// A new playlist's row, marked as updating until all its lists landed (see finish_job).
Result<int64_t> add_job_playlist(Db& db, std::string_view name, PlaylistKind kind, std::string_view url,
                                 const std::optional<std::string>& username) {
  KR_TRY_ASSIGN(const int64_t id, add_playlist(db, name, kind, url, username));
  KR_TRY_VOID(mark_lists_pending(db, id));
  return id;
}

namespace {

std::atomic<uint64_t> list_size_cap{JobLimits{}.max_list_bytes};
std::atomic<int64_t> stall_limit_ms{JobLimits{}.stall.count()};

}  // namespace

FetchSettings list_fetch_settings() {
  FetchSettings settings;
  settings.stream_stall = std::chrono::milliseconds(stall_limit_ms.load());
  return settings;
}

uint64_t list_size_limit() { return list_size_cap.load(); }

namespace {

std::optional<GuideCounts> kept_guide(JobRun& job, int64_t playlist_id) {
  auto programmes = count_guide_programmes(*job.db, playlist_id);
  if (!programmes || *programmes == 0) return std::nullopt;
  GuideCounts kept;
  kept.kept = true;
  kept.kept_programmes = *programmes;
  if (auto matched = count_matched_channels(*job.db, playlist_id)) kept.matched_channels = *matched;
  if (auto shown = count_channels_with_programmes(*job.db, playlist_id)) kept.shown_channels = *shown;
  return kept;
}

constexpr std::string_view kGuideLibraryBusy =
    "another program was writing to the library, so the new guide could not be saved";
constexpr std::string_view kNewGuideDiskFull = "The disk is full, so the new TV guide could not be saved";

// A guide that did not fit the disk, in the library or in the cache folder: the one the playlist has stays.
GuideOutcome disk_full_guide(JobRun& job, int64_t playlist_id) {
  if (auto kept = kept_guide(job, playlist_id)) {
    kept->kept_because = std::string(kNewGuideDiskFull);
    return *kept;
  }
  return std::string("the disk is full, so the TV guide could not be saved");
}

GuideOutcome guide_outcome(JobRun& job, int64_t playlist_id, const Result<GuideImportCounts>& counts,
                           GuideSource source, std::string_view head = {}) {
  if (!counts) {
    // The lists are in already: only the guide waits for the other program.
    if (is_library_busy(counts.error())) return std::string(kGuideLibraryBusy);
    if (is_disk_full(counts.error())) return disk_full_guide(job, playlist_id);
    const CoreError error = job.masked(counts.error());
    // A transfer cut short, or a guide refused at a cap, leaves the guide the playlist had: that is said as such,
    // not as no guide.
    if (error.kind() == CoreError::Kind::Message &&
        (error.detail().starts_with(kGuideCutShort) || error.detail().starts_with(kGuideTagTooLong) ||
         error.detail().starts_with(kGuideTooLarge))) {
      if (auto kept = kept_guide(job, playlist_id)) {
        kept->kept_because = error.detail();
        return *kept;
      }
    }
    return describe_guide_error(error, source, head);
  }
  GuideCounts out{counts->channels, counts->programmes, counts->matched};
  out.before_window = counts->before_window;
  out.after_window = counts->after_window;
  out.kept = counts->kept_shown;
  if (counts->kept_shown)
    out.kept_programmes = counts->kept_programmes;
  else
    out.kept_unreached = counts->kept_programmes;
  if (counts->cut) out.cut = GuideCut{counts->cut->at_byte, job.mask(counts->cut->cause)};
  out.cuts = counts->cuts;
  out.impossible_times = counts->impossible_times;
  if (auto shown = count_channels_with_programmes(*job.db, playlist_id)) out.shown_channels = *shown;
  return out;
}

// The first bytes of a downloaded answer, for the sentence that says what came instead of a guide.
std::string answer_head(const SpooledGuide& spooled) {
  std::string head(1024, '\0');
  size_t filled = 0;
  if (auto reader = spooled.open()) {
    while (filled < head.size()) {
      auto got = (*reader)->read(std::span<char>(head.data() + filled, head.size() - filled));
      if (!got || *got == 0) break;
      filled += *got;
    }
  }
  head.resize(filled);
  return head;
}

// The guide table a job's import no longer shows goes once the job has sent its last message (after_job).
const GuideImportPacing kJobGuidePacing = [] {
  GuideImportPacing pacing;
  pacing.leave_unshown_table = true;
  return pacing;
}();

}  // namespace

GuideOutcome guide_from_url(JobRun& job, int64_t playlist_id, std::string_view url, GuideWindow window) {
  // A stalled guide gives up as soon as a stalled list does: the update must not hang on either.
  FetchSettings settings = list_fetch_settings();
  settings.stream_connect = 20s;
  settings.stream_head = 600s;
  auto spooled = download_guide(url, job.cache_dir, settings);
  if (!spooled) {
    const CoreError& e = spooled.error();
    if (e.kind() == CoreError::Kind::Message && e.detail() == kGuideCacheFull) return disk_full_guide(job, playlist_id);
    if (e.kind() == CoreError::Kind::Network) {
      const auto status = status_code_of(e.detail());
      if (status && (*status == 404 || *status == 444))
        return "the provider gives none at this address (error " + std::to_string(*status) + ")";
    }
    return job.describe(e);
  }
  auto file = spooled->open();
  if (!file) return job.describe(file.error());
  auto counts =
      import_xmltv(*job.db, playlist_id, **file, window.start, window.end, kJobGuidePacing, list_size_limit());
  const std::string head =
      !counts && counts.error().kind() == CoreError::Kind::NotPlaylist ? answer_head(*spooled) : std::string();
  return guide_outcome(job, playlist_id, counts, GuideSource::Address, head);
}

std::optional<std::string> stored_guide_url(JobRun& job, int64_t playlist_id) {
  auto url = get_epg_url(*job.db, playlist_id);
  if (!url || !*url || is_blank(**url)) return std::nullopt;
  return **url;
}

GuideOutcome guide_from_text(JobRun& job, int64_t playlist_id, std::string_view xmltv, GuideWindow window) {
  return guide_outcome(job, playlist_id,
                       import_xmltv(*job.db, playlist_id, xmltv, window.start, window.end, kJobGuidePacing),
                       GuideSource::Portal);
}

namespace {

uint32_t or_zero(const Result<uint32_t>& r) { return r ? *r : 0; }

// A UI write (a history row at tune, a reminder) that waited for one of the job's long write
// transactions would meet the next one too if the job went straight on, and could run out of its
// 5 s: after a long one the job leaves the library alone until that writer has tried again.
void give_writers_a_turn(std::chrono::steady_clock::time_point began) {
  const auto took = std::chrono::steady_clock::now() - began;
  if (took >= 100ms) std::this_thread::sleep_for(writer_turn_pause(took));
}

// An empty list where the playlist has one is far more often a broken or throttled provider
// than an emptied account: the stored list stays until the provider has sent it empty at every
// update for a day. Gives the warning when it stays.
std::optional<std::string> keep_unless_empty_for_a_day(Db& db, int64_t playlist_id, ListKind kind, uint64_t received,
                                                       bool& keep) {
  constexpr int64_t kDayMs = 86'400'000;
  keep = false;
  const uint32_t stored = [&]() -> uint32_t {
    if (received > 0) return 0;
    if (kind == ListKind::Channels) return or_zero(count_channels(db, playlist_id));
    auto vod = count_playlist_vod_titles(db, playlist_id);
    if (!vod) return 0;
    return kind == ListKind::Films ? vod->first : vod->second;
  }();
  std::optional<int64_t> since;
  if (stored > 0) {
    const int64_t now = now_ms();
    since = list_empty_since(db, playlist_id, kind).value_or(std::nullopt);
    // A first empty answer dated after now was stamped by a clock put back since: the day starts again.
    if (!since || *since > now) since = now;
    keep = now - *since < kDayMs;
  }
  (void)set_list_empty_since(db, playlist_id, kind, keep ? since : std::nullopt);
  // Said once: at the next update there is nothing stored to lose.
  if (stored > 0 && !keep)
    return "The provider has sent no " + std::string(list_kind_text(kind)) + " for a day, so " +
           (stored == 1 ? std::string("the one you had was removed")
                        : "the " + format_count(stored) + " you had were removed");
  if (!keep) return std::nullopt;
  return "The provider sent no " + std::string(list_kind_text(kind)) + " this time; " +
         (stored == 1 ? std::string("the one you had is kept") : "the " + format_count(stored) + " you had are kept") +
         " until it has sent none for a day";
}

void add_warning(std::optional<std::string>& warnings, std::optional<std::string> warning) {
  if (!warning) return;
  warnings = warnings ? *warnings + ". " + *warning : std::move(*warning);
}

}  // namespace

Status land_channels(JobRun& job, Rows& rows) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  // Until the last list is in, the playlist is not stamped, and a stopped update runs again at the next start.
  KR_TRY_VOID(mark_lists_pending(db, id));
  const uint64_t channel_count = rows.m3u ? rows.m3u->channel_count() : rows.channels.size();
  bool keep_channels = false;
  add_warning(rows.warning, keep_unless_empty_for_a_day(db, id, ListKind::Channels, channel_count, keep_channels));
  if (!keep_channels) {
    job.step("Saving " + count_text(channel_count, "channel", "channels") + KR_ELLIPSIS);
    const auto channels_began = std::chrono::steady_clock::now();
    KR_TRY_VOID(rows.m3u ? rows.m3u->finish_channels() : replace_channels(db, id, rows.channels));
    give_writers_a_turn(channels_began);
  }
  rows.channels_landed = true;
  return {};
}

namespace {

// Saves the film and series lists, or keeps the stored ones where a list failed or came empty (said in
// `warning`).
Status save_vod_lists(JobRun& job, Rows& rows, const VodWarnings& failed_lists, std::optional<std::string>& warning) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  const std::optional<std::string>& film_warning = failed_lists.films;
  const std::optional<std::string>& series_warning = failed_lists.series;
  const size_t films = rows.m3u ? rows.m3u->film_count() : rows.films.size();
  const size_t series = rows.m3u ? rows.m3u->series_count() : rows.series.size();
  KeptVod kept;
  // A refresh whose film or series list failed keeps both rather than half a catalogue.
  if (job.existing_id && (film_warning || series_warning)) kept = KeptVod{true, true};
  if (film_warning || kept.films) {
    kept.films = true;
  } else {
    add_warning(warning, keep_unless_empty_for_a_day(db, id, ListKind::Films, films, kept.films));
  }
  if (series_warning || kept.series) {
    kept.series = true;
  } else {
    add_warning(warning, keep_unless_empty_for_a_day(db, id, ListKind::Series, series, kept.series));
  }
  add_warning(warning, film_warning);
  if (series_warning != film_warning) add_warning(warning, series_warning);
  if ((films > 0 && !kept.films) || (series > 0 && !kept.series))
    job.step("Saving " + count_text(films, "film", "films") + " and " + format_count(series) + " series" KR_ELLIPSIS);
  {
    const auto vod_began = std::chrono::steady_clock::now();
    if (auto st = rows.m3u ? rows.m3u->finish_vod(kept)
                           : replace_vod_titles(db, id, rows.films, rows.series, rows.episodes, kept);
        !st)
      return st;
    give_writers_a_turn(vod_began);
  }
  rows.m3u.reset();
  rows.films = {};
  rows.series = {};
  rows.episodes = {};
  return {};
}

// The playlist's guide by its road; what was kept of the old one is said in `warning`, and what its caps
// took is added to `cuts`.
GuideOutcome load_guide(JobRun& job, const Rows& rows, const RoadTail& tail, std::optional<std::string>& warning,
                        TextCuts& cuts) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  job.step("Loading the TV guide" KR_ELLIPSIS);
  const int64_t now = std::max<int64_t>(now_ms(), 0);
  const GuideWindow window{now - kGuideBackMs, now + kGuideAheadMs};
  GuideOutcome guide = tail.guide(job, rows, window);
  if (auto* error = std::get_if<std::string>(&guide)) {
    *error = without_trailing_stops(std::move(*error));
    (void)set_epg_error(db, id, *error);
  } else if (const auto* counts = std::get_if<GuideCounts>(&guide)) {
    // `kept` comes with the count of what stayed, never with none.
    const std::string kept = format_count(counts->kept_programmes);
    if (counts->kept_because) {
      // "The disk is full, so …" already says why: what stays follows as its own clause.
      const bool full = *counts->kept_because == kNewGuideDiskFull;
      add_warning(warning,
                  *counts->kept_because + (full ? "; the " : ", so the ") + kept + " programmes you had are kept");
    } else if (auto note = guide_cut_note(*counts)) {
      add_warning(warning, std::move(note));
    } else if (auto window_note = guide_window_note(*counts)) {
      add_warning(warning,
                  counts->kept ? *window_note + "; the " + kept + " programmes you had are kept" : *window_note);
    } else if (counts->kept) {
      add_warning(warning, "The TV guide had no programmes this time; the " + kept + " you had are kept");
    }
    add_warning(warning, guide_times_note(*counts));
    cuts += counts->cuts;
  }
  return guide;
}

JobSummary summary_of(Db& db, int64_t id, GuideOutcome guide, std::optional<std::string> warning) {
  JobSummary summary;
  summary.guide = std::move(guide);
  summary.warning = std::move(warning);
  summary.playlist_id = id;
  if (auto vod = count_playlist_vod_titles(db, id)) {
    summary.film_count = vod->first;
    summary.series_count = vod->second;
  }
  summary.channel_count = or_zero(count_channels(db, id));
  summary.group_count = or_zero(count_channel_groups(db, id));
  return summary;
}

}  // namespace

JobResult<JobSummary> finish_job(JobRun& job, Rows rows, const RoadTail& tail) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  if (!rows.channels_landed) {
    if (auto st = land_channels(job, rows); !st) return failed(job.display(st.error()));
  }
  std::optional<std::string> warning = std::move(rows.warning);
  const VodWarnings failed_lists = tail.vod_lists(job, rows);
  if (auto st = save_vod_lists(job, rows, failed_lists, warning); !st) return failed(job.display(st.error()));

  // Every list is in.
  if (auto st = mark_playlist_updated(db, id, now_ms()); !st) return failed(job.display(st.error()));
  TextCuts cuts = rows.cuts;
  GuideOutcome guide = load_guide(job, rows, tail, warning, cuts);
  // Past the guide, whatever it brought. Left when another program holds the library (that write would wait on
  // it too): the update then runs again at the next start.
  const auto* said = std::get_if<std::string>(&guide);
  if (!said || *said != kGuideLibraryBusy) (void)mark_guide_landed(db, id);
  // Once, for the lists and the guide together.
  add_warning(warning, text_cuts_note(cuts));
  return summary_of(db, id, std::move(guide), std::move(warning));
}

namespace {

// The playlist whose last error a failed job must record, and the sentence.
struct LastError {
  int64_t playlist_id = 0;
  std::string sentence;
};

std::expected<JobSummary, std::string> run_job(UpdateRoad road, std::vector<std::string> secrets,
                                               const std::filesystem::path& db_path, std::optional<int64_t> existing_id,
                                               const std::string& name, const JobSource& source,
                                               const JobProgress& progress, std::optional<LastError>& unrecorded) {
  JobRun job{nullptr, existing_id, name, progress, {}, {}, std::nullopt};
  JobResult<JobSummary> result = failed(std::string());
  try {
    job.secrets = std::move(secrets);
    job.cache_dir = db_path.has_parent_path() ? db_path.parent_path() : std::filesystem::path(".");
    auto db = open_database(db_path);
    if (!db) {
      result = failed(job.display(db.error()));
    } else {
      job.db = &*db;
      // The log begun afresh by the job rather than by a write of the window's meanwhile (see bulk_writes.h).
      checkpoint_and_rewind_log(*db);
      // What a program killed during a guide import left, of any playlist: it only takes room in the library.
      (void)drop_unshown_guide_tables(*db);
      result = road(job, source);
      job.db = nullptr;
    }
  } catch (const std::exception& e) {
    result = failed("The update stopped unexpectedly (" + job.mask(e.what()) + ")");
  }
  if (result) return result;

  std::string sentence = std::move(result).error();
  // A new playlist whose job failed after its row was made keeps the reason too.
  if (const auto target = existing_id ? existing_id : job.created_id) {
    const LastError last{*target, sentence};
    // Behind another program's lock the write would only wait again: it is made once the lock is gone.
    if (job.met_busy) {
      unrecorded = last;
    } else if (auto db = open_database(db_path)) {
      (void)set_playlist_error(*db, last.playlist_id, last.sentence);
    }
  }
  return std::unexpected(std::move(sentence));
}

constexpr auto kRecordPatience = std::chrono::minutes(10);

// Tries again while the library stays locked, within a bound, so that the playlist shows why it failed.
void record_last_error(const std::filesystem::path& db_path, const LastError& last) {
  const auto until = std::chrono::steady_clock::now() + kRecordPatience;
  do {
    auto db = open_database(db_path);
    const auto written = db ? set_playlist_error(*db, last.playlist_id, last.sentence) : Result<void>(fail(db.error()));
    if (written || !is_library_busy(written.error())) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < until);
}

// What a job leaves until it has said how it went, so that the window is told at once: the guide table its import
// no longer shows, whose drop takes seconds on a large guide, or else the reason the locked library kept it from
// recording (that table then goes with the next update, as the lock would hold up its drop too).
void after_job(const std::filesystem::path& db_path, const std::optional<LastError>& unrecorded) {
  if (unrecorded) {
    record_last_error(db_path, *unrecorded);
  } else if (auto db = open_database(db_path)) {
    (void)drop_unshown_guide_tables(*db);
  }
}

// Marks the whole job as a bulk write, messages and the drop after them included: a connection that leaves its
// checkpoints to bulk writes (the window's) otherwise copies the job's log at its next commit whenever the job is
// between two of its own marks, and pays the syncs of hundreds of megabytes.
class WholeJobMark {
 public:
  explicit WholeJobMark(const std::filesystem::path& db_path) : db_(open_database(db_path)) {
    if (db_) mark_.emplace(*db_);
  }

 private:
  Result<Db> db_;
  std::optional<BulkWriting> mark_;
};

}  // namespace

std::expected<JobSummary, std::string> refresh_playlist_on(UpdateRoad road, std::vector<std::string> secrets,
                                                           const std::filesystem::path& db_path,
                                                           std::optional<int64_t> existing_id, const std::string& name,
                                                           const JobSource& source, const JobProgress& progress) {
  const WholeJobMark mark(db_path);
  std::optional<LastError> unrecorded;
  auto result = run_job(road, std::move(secrets), db_path, existing_id, name, source, progress, unrecorded);
  after_job(db_path, unrecorded);
  return result;
}

void set_job_limits_for_tests(const JobLimits& limits) {
  list_size_cap = limits.max_list_bytes;
  stall_limit_ms = limits.stall.count();
}

void run_playlist_job_on(UpdateRoad road, std::vector<std::string> secrets, const std::filesystem::path& db_path,
                         std::optional<int64_t> existing_id, const std::string& name, const JobSource& source,
                         const JobProgress& progress) {
  const WholeJobMark mark(db_path);
  std::optional<LastError> unrecorded;
  auto result = run_job(road, std::move(secrets), db_path, existing_id, name, source, progress, unrecorded);
  if (progress) {
    if (result)
      progress(DoneMessage{std::move(*result)});
    else
      progress(FailedMessage{std::move(result).error()});
  }
  // After the message, so that the window is told at once and only this worker waits.
  after_job(db_path, unrecorded);
}

std::optional<std::string> text_cuts_note(const TextCuts& cuts) {
  std::optional<std::string> note;
  if (cuts.cut > 0)
    note = count_text(cuts.cut, "title or plot", "titles or plots") + " the provider sent " +
           (cuts.cut == 1 ? "was" : "were") + " too long and cut short";
  if (cuts.dropped > 0)
    add_warning(note, count_text(cuts.dropped, "entry or address", "entries or addresses") + " the provider sent " +
                          (cuts.dropped == 1 ? "was" : "were") + " too long and left out");
  if (cuts.too_many > 0)
    add_warning(note, count_text(cuts.too_many, "entry", "entries") + " the provider sent " +
                          (cuts.too_many == 1 ? "was" : "were") + " more than its list may hold and left out");
  if (cuts.repeated > 0)
    add_warning(note, count_text(cuts.repeated, "entry", "entries") + " the provider sent repeated the id of an " +
                          "earlier one and took its place");
  if (cuts.zero_byte > 0)
    add_warning(note, count_text(cuts.zero_byte, "text or address", "texts or addresses") + " the provider sent " +
                          (cuts.zero_byte == 1 ? "holds" : "hold") +
                          " a NUL byte: a text is cut there, an address or an entry left out");
  return note;
}

}  // namespace kr::jobs
