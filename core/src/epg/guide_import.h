#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/field_caps.h"
#include "base/reader.h"
#include "db/database.h"
#include "db/paced_write.h"
#include "epg/guide_stream.h"
#include "epg/xmltv.h"

namespace kr {

// The result of a guide import.
struct GuideImportCounts {
  uint32_t channels = 0;       // guide channel elements read
  uint32_t programmes = 0;     // programmes stored
  uint32_t matched = 0;        // channels of the playlist matched to the guide afterwards
  bool kept_shown = false;     // the guide had no programmes: the playlist's own stayed
  uint32_t before_window = 0;  // programmes read that ended before the window
  uint32_t after_window = 0;   // programmes read that start after it
  // Malformed XML ended the guide there: the programmes of the shown guide that it did not reach stayed.
  std::optional<GuideCut> cut;
  // The shown guide's programmes that stayed: with kept_shown all of them (never none), else those a cut guide
  // did not reach.
  uint64_t kept_programmes = 0;
  TextCuts cuts;                  // texts of the guide cut or left out by the reader's caps
  uint32_t impossible_times = 0;  // programmes left out for times that cannot be
  bool operator==(const GuideImportCounts&) const = default;
};

// How an import spreads its writes. Other connections (the UI's history row at tune, a reminder)
// wait for every write transaction, so the import commits as soon as one of this process waits
// and lets it in before the next; another process's writer cannot be seen waiting, so no
// transaction holds the lock for long either. Each commit costs a checkpoint, so they are not
// made shorter than that needs.
struct GuideImportPacing {
  std::chrono::milliseconds chunk_time{200};  // aimed-at time one write transaction holds the lock
  uint32_t chunk_rows = 20'000;               // programmes of the first one
  bool fixed_rows = false;                    // every one takes chunk_rows instead (tests)
  std::function<void()> between_chunks;       // runs between two of them, with none open (tests)
  // A replaced guide table of up to this many rows is dropped whole once its indexes went; a larger one is emptied
  // first, a few milliseconds a statement, since freeing a table's pages holds the lock for a time that grows with
  // it (about 15 ms for 200,000 programmes without their indexes).
  int64_t drop_whole_rows = 200'000;
  // The table no guide shows once the import ends (the old guide, or a new one that did not land) is left to
  // drop_unshown_guide_tables, which the caller runs once it has told how the import went: in short transactions
  // a table of a million programmes takes seconds to go, which no one needs to wait for.
  bool leave_unshown_table = false;
};

// Replaces the playlist's guide with the one read from `guide` (plain or gzip), keeping the
// programmes that overlap [window_start, window_end), matches the playlist's channels to it
// and stamps the playlist. On failure the playlist's guide, matches and stamp are as they were.
// A guide that holds no programme at all while the playlist has some is not taken: the result
// says so (kept_shown) and nothing changes. A guide that malformed XML ends early (`cut`) never takes
// away what it did not reach: each guide id's shown programmes that start at or after the last one read
// for it (all of them, for an id it did not reach) stay, and so do the guide channels it did not reach.
// Past `max_bytes` of XML (unpacked) the import fails with the reader's error and nothing changes.
//
// No write transaction is long, so that other connections never wait long, and the guide lands
// whole or not at all: the programmes are written into a table of the playlist's own beside its shown
// guide table while the guide is read, in short transactions that readers do not see (they read the
// shown table), and one last transaction gives that table the shown one's name together with the
// guide channels, the matches and the stamp. Where the playlist shows no programme yet (a first guide), a match shows
// nothing until then, so the matches go before it in short transactions, and are taken back when it does not land.
// The old table is then dropped (unless the caller drops it later), a tree per transaction, after a
// large one was emptied in short transactions; a table left by an import that was stopped goes with the next one. No
// other playlist's guide is read or written.
//
// A downloaded guide is spooled to a file first (download_guide), so that the import never
// waits on the network.
Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, ByteReader& guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing = GuideImportPacing{},
                                       uint64_t max_bytes = kMaxGuideUnpackedBytes);
// The same for a guide held in memory.
Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, std::string_view guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing = GuideImportPacing{},
                                       uint64_t max_bytes = kMaxGuideUnpackedBytes);

Status mark_guide_updated(Db& db, int64_t playlist_id, int64_t time_ms);

// Runs with each new guide file's connection once the file is made, and with none when it is closed (tests that
// make its writes fail).
void set_new_guide_file_hook_for_tests(std::function<void(Db*)> hook);

// Removes the guide files no playlist's row names (an import's that was stopped, one whose removal did not happen)
// and drops the guide tables of the library that no guide shows (from before guide files: left by an import
// stopped midway, or replaced by a file and left on purpose, leave_unshown_table), but for those of a playlist
// whose import runs meanwhile.
Status drop_unshown_guide_tables(Db& db, const GuideImportPacing& pacing = {});

// Frees now the blocks of every guide file a refresh replaced, which drop_unshown_guide_tables frees only once no
// read can still be in them: for benchmarks that time each refresh with the freeing of the file it replaced.
void free_replaced_guide_files_now();

}  // namespace kr
