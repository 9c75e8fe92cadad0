#pragma once

// An M3U playlist parsed and stored as it arrives: a second thread reads and parses the stream
// and hands its rows over in bounded chunks while the calling thread writes them, so neither
// the whole playlist nor all its rows are ever held at once.
//
// The store's rules stay those of replace_channels and replace_vod_titles: a kind with fewer
// than PacedWrite::min_rows() rows is kept until the end and replaced in one transaction; a larger
// list (or one whose rows hold kKeptBytes of text, so that memory stays bounded whatever the rows
// hold) is written in short transactions from the moment it passes that size, a first one shown
// as it goes, a refresh under the list's next generation shown whole by finish. A fill that does
// not finish (a read or write failure, or the store dropped before finish) is taken back.
//
// Rows of another reader (an Xtream panel's lists) go the same road through store_rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "base/reader.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/index_rebuild.h"
#include "db/paced_write.h"
#include "db/vod.h"
#include "m3u/import.h"

namespace kr {

// One chunk of built rows.
struct M3uRows {
  std::vector<Channel> channels;
  std::vector<VodTitle> films;
  std::vector<SeriesTitle> series;
  std::vector<Episode> episodes;
};

class M3uStore {
 public:
  // Gives the playlist's id the first time a row is to be written; for a new playlist it makes
  // the playlist's row then.
  using PlaylistId = std::function<Result<int64_t>()>;

  // `refreshed` is the id of the playlist being refreshed, when it exists already (`playlist` still runs when the first
  // row is written). The refresh of a list it holds is then prepared as the reading starts, while no rows are kept:
  // the preparation reads the stored list's key index, and at the fill's start that held the writer while the rows
  // kept so far and the chunks read meanwhile were all in memory, with the page cache filled by the read.
  M3uStore(Db& db, PlaylistId playlist, std::optional<int64_t> refreshed = std::nullopt)
      : db_(db), playlist_(std::move(playlist)), refreshed_(refreshed) {}
  ~M3uStore();
  M3uStore(const M3uStore&) = delete;
  M3uStore& operator=(const M3uStore&) = delete;

  // Reads the whole stream, as import_m3u_stream does, writing or keeping its rows. Fails with
  // the stream's read error or, when failed_writing(), with the store's.
  Result<M3uAttributes> read(ByteReader& stream, uint64_t& entries, const M3uProgress& progress);
  bool failed_writing() const { return failed_writing_; }
  // Key digests each key count of read() holds in memory before it moves them to a temporary
  // file: with that, a playlist past a million entries needs no more memory than one of a million.
  static constexpr size_t kKeysInMemory = size_t{1} << 18;
  // The most digests a key count of the last read() held in memory, seen at each chunk.
  size_t peak_keys_in_memory() const { return peak_keys_in_memory_; }
  // What the field caps took in the last read().
  const M3uCuts& cuts() const { return cuts_; }
  // Text bytes of a kind's rows the store keeps before it writes them.
  static constexpr uint64_t kKeptBytes = 64ull << 20;
  // The most text bytes of rows the store kept at once.
  uint64_t peak_kept_bytes() const { return peak_kept_bytes_; }

  // Takes each chunk of rows; false once the store has stopped taking (it failed writing).
  using RowSink = std::function<bool(M3uRows&&)>;
  // Takes a step to run on the store's thread once the rows handed over before it are taken (a
  // list that is in lands while the next one downloads); its failure stops the store as a failed
  // write does. False once the store has stopped taking.
  using StepSink = std::function<bool(std::function<Status()>)>;
  // Runs on a second thread, making rows and handing them over in chunks, with its steps and
  // progress lines in between.
  using RowSource = std::function<Status(const RowSink& rows, const StepSink& steps, const M3uProgress& progress)>;
  // Writes or keeps the rows `source` makes while it runs; its progress lines reach `progress`
  // in order, on this thread. Fails with the source's error or, when failed_writing(), with the
  // store's.
  Status store_rows(const RowSource& source, const M3uProgress& progress);

  Result<int64_t> playlist_id();
  // The channels, then the films, series and episodes, stored as the replace functions do.
  Status finish_channels();
  Status finish_vod(KeptVod kept = {});

  uint64_t channel_count() const { return channel_count_; }
  uint64_t film_count() const { return film_count_; }
  uint64_t series_count() const { return series_count_; }

 private:
  // Writes or keeps the rows; what it keeps it moves out of `rows`.
  Status take(M3uRows& rows);
  // The run of short transactions, its page cache sized for a staged fill or a first one.
  Result<PacedWrite*> paced(bool staged);
  Status start_channel_fill();
  Status start_vod_fill();
  // The refreshed playlist's staged fills, for the lists it holds (see the constructor).
  Status prepare_refresh();

  Db& db_;
  PlaylistId playlist_;
  std::optional<int64_t> id_;
  bool failed_writing_ = false;
  size_t peak_keys_in_memory_ = 0;
  M3uCuts cuts_;
  uint64_t kept_channel_bytes_ = 0, kept_vod_bytes_ = 0, peak_kept_bytes_ = 0;
  uint64_t channel_count_ = 0, film_count_ = 0, series_count_ = 0;

  // Rows kept for a replace at the end (or until a kind passes the paced size), in the chunks they came in: one block
  // grown to hold them all is a block the heap may not use again for the next import, which then needs more memory.
  std::vector<std::vector<Channel>> kept_channels_;
  std::vector<M3uRows> kept_vod_;  // films, series and episodes
  size_t kept_channel_rows_ = 0, kept_vod_rows_ = 0;
  bool channels_checked_ = false, vod_checked_ = false;

  // The first fills, sharing one run of short transactions.
  std::optional<BulkWriteCache> cache_;
  std::optional<ForeignKeysOff> fk_off_;
  std::optional<PacedWrite> paced_;
  std::optional<ChannelFill> channel_fill_;
  std::optional<VodFill> vod_fill_;
  // A refresh's fills prepared before their lists pass the paced size (for playlist refreshed_), and taken up then.
  std::optional<int64_t> refreshed_;
  std::optional<ChannelFill> prepared_channels_;
  std::optional<VodFill> prepared_vod_;
  bool refresh_prepared_ = false;
  // A refresh's channels once shown: their old rows go after the films, so that the step that shows
  // them stays short while the films download (what arrives meanwhile waits in memory).
  std::optional<ChannelFill> shown_channels_;
  Status remove_old_channels();
};

}  // namespace kr
