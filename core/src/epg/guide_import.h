#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "base/reader.h"
#include "db/database.h"

namespace kr {

// The result of a guide import.
struct GuideImportCounts {
  uint32_t channels = 0;    // guide channel elements read
  uint32_t programmes = 0;  // programmes stored
  uint32_t matched = 0;     // channels of the playlist matched to the guide afterwards
  bool operator==(const GuideImportCounts&) const = default;
};

// Replaces the playlist's guide with the one read from `guide` (plain or gzip), keeping the
// programmes that overlap [window_start, window_end), matches the playlist's channels to it
// and stamps the playlist, all in one transaction: on failure nothing has changed. A
// downloaded guide is spooled to a file first (download_guide), so that the transaction
// never waits on the network.
Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, ByteReader& guide, int64_t window_start,
                                       int64_t window_end);
// The same for a guide held in memory.
Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, std::string_view guide, int64_t window_start,
                                       int64_t window_end);

Status mark_guide_updated(Db& db, int64_t playlist_id, int64_t time_ms);

}  // namespace kr
