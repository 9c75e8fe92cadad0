#pragma once

// Films and series episodes found among a playlist's entries, collected for the films and
// series store. Series have no entry of their own: the first episode naming one creates it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/vod.h"
#include "m3u/parser.h"

namespace kr {

struct M3uVodBatch {
  std::vector<VodTitle> films;
  std::vector<SeriesTitle> series;
  std::vector<Episode> episodes;
  KeyCounter key_counts;  // shared by films and episodes
  KeyCounter series_keys;
  // Rows moved out before `films` and `series`, for the positions of the next.
  uint32_t films_taken = 0;
  uint32_t series_taken = 0;
};

// Adds the entry's film, or its series (when new) and episode, or nothing.
void collect_m3u_vod_entry(M3uVodBatch& batch, const M3uEntry& entry, int64_t playlist_id);

// The base key on its first occurrence in the playlist, then the base key, "#" and n.
std::string unique_source_key(M3uVodBatch& batch, std::string base);

}  // namespace kr
