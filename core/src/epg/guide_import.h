#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/error.h"
#include "base/reader.h"
#include "db/database.h"
#include "db/paced_write.h"

namespace kr {

// The result of a guide import.
struct GuideImportCounts {
  uint32_t channels = 0;    // guide channel elements read
  uint32_t programmes = 0;  // programmes stored
  uint32_t matched = 0;     // channels of the playlist matched to the guide afterwards
  bool operator==(const GuideImportCounts&) const = default;
};

// How an import spreads its writes. Other connections (the UI's history row at tune, a reminder)
// wait for every write transaction, so the import keeps each one short and lets a waiting
// writer in before the next.
struct GuideImportPacing {
  std::chrono::milliseconds chunk_time{40};  // aimed-at time one write transaction holds the lock
  uint32_t chunk_rows = 20'000;              // programmes of the first one
  bool fixed_rows = false;                   // every one takes chunk_rows instead (tests)
  std::function<void()> between_chunks;      // runs between two of them, with none open (tests)
};

// Replaces the playlist's guide with the one read from `guide` (plain or gzip), keeping the
// programmes that overlap [window_start, window_end), matches the playlist's channels to it
// and stamps the playlist. On failure the playlist's guide, matches and stamp are as they were,
// but for the one case below.
//
// No write transaction is long, so that other connections never wait long. When the playlist
// has programmes, the whole guide is first read into a private staging database of the
// connection, which takes no lock of the library: a guide that fails to read (a damaged or
// cut-off stream, no guide at all) changes nothing. Then the programmes move over in short
// transactions, each replacing whole channels; until then other connections see the old
// ones. Only a database failure while they move (a full disk) can leave some channels with
// new programmes and the rest with old. A first guide has nothing old to keep: its programmes
// are written while the guide is read, and removed again when the import fails. Either way a
// last transaction replaces the guide channels, the matches and the stamp together.
//
// A downloaded guide is spooled to a file first (download_guide), so that the import never
// waits on the network.
Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, ByteReader& guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing = GuideImportPacing{});
// The same for a guide held in memory.
Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, std::string_view guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing = GuideImportPacing{});

Status mark_guide_updated(Db& db, int64_t playlist_id, int64_t time_ms);

}  // namespace kr
