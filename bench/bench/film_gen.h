#pragma once

// The films of `korvante-bench store`: the i-th of them, as the store benchmark and the poster grid's
// benchmark both write them (four in five with a poster, nine in ten dated, 200 categories).

#include <cstdint>
#include <string>

#include "db/vod.h"

namespace kr::bench {

inline constexpr const char* kStoreWords[] = {"News", "Sport",  "Movies", "Kids",  "Music",
                                              "Docs", "Travel", "Food",   "Arena", "Cinema"};

// "<word> <g>": the store's group and category names, with a few adult ones for the kids filter.
inline std::string store_group_name(int g) {
  if (g % 50 == 49) return "XXX Adults " + std::to_string(g);
  return std::string(kStoreWords[g % 10]) + " " + std::to_string(g);
}

inline VodTitle store_film(int i) {
  VodTitle t;
  t.source_key = std::to_string(i);
  t.name = std::string(kStoreWords[(i * 7) % 10]) + " Film " + std::to_string(i);
  t.category = store_group_name(i % 200);
  if (i % 5 != 0) t.poster = "http://img.bench.test/poster/" + std::to_string(i) + ".jpg";
  t.rating = static_cast<float>(i % 100) / 10.0f;
  t.year = static_cast<uint32_t>(1950 + i % 75);
  if (i % 10 != 0) t.added = 1'600'000'000'000 + static_cast<int64_t>(i) * 1000;
  t.stream_url = "xtream:movie:" + std::to_string(i) + ".mp4";
  t.plot = "A plot of a film.";
  t.position = static_cast<uint32_t>(i);
  return t;
}

}  // namespace kr::bench
