#pragma once
// A generated provider library: its live channels (store and start-up benchmarks) and the store
// benchmark's films (four in five with a poster, nine in ten dated, 200 categories), which the
// poster grid's benchmark writes too.

#include <cstdint>
#include <optional>
#include <string>

#include "db/channels.h"
#include "db/vod.h"

namespace kr::bench {

inline constexpr const char* kLibraryWords[] = {"News", "Sport",  "Movies", "Kids",  "Music",
                                                "Docs", "Travel", "Food",   "Arena", "Cinema"};

// Channel `i` of a big Xtream-style account in `group`: a third with a guide id, a quarter with catch-up.
inline Channel library_channel(int64_t i, std::string group) {
  Channel c;
  c.source_key = std::to_string(100000 + i);
  c.name = std::string(kLibraryWords[i % 10]) + " Channel " + std::to_string(i) + " HD";
  c.number = static_cast<uint32_t>(i + 1);
  c.group_name = std::move(group);
  c.logo = "http://img.bench.test/logo/" + std::to_string(i) + ".png";
  c.stream_url = "xtream:live:" + std::to_string(100000 + i);
  if (i % 3 == 0) c.tvg_id = "CH" + std::to_string(i) + ".tv";
  c.position = static_cast<uint32_t>(i);
  if (i % 4 == 0) c.catchup = Catchup{CatchupMode::Xtream, 3, std::nullopt};
  return c;
}

// "<word> <g>": the store's group and category names, with a few adult ones for the kids filter.
inline std::string store_group_name(int g) {
  if (g % 50 == 49) return "XXX Adults " + std::to_string(g);
  return std::string(kLibraryWords[g % 10]) + " " + std::to_string(g);
}

inline VodTitle store_film(int i) {
  VodTitle t;
  t.source_key = std::to_string(i);
  t.name = std::string(kLibraryWords[(i * 7) % 10]) + " Film " + std::to_string(i);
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
