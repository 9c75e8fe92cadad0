#pragma once
// The live channels of a generated provider library, shared by the store and start-up benchmarks.

#include <cstdint>
#include <optional>
#include <string>

#include "db/channels.h"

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

}  // namespace kr::bench
