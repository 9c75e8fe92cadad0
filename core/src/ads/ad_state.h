#pragma once
// What the ad engine remembers across runs: the feed's entity tag and last check, the counted views, the
// spacing of pause and full-screen ads, the tallies not yet reported and the first run.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kr::ads {

struct AdCount {
  int32_t total = 0;
  std::map<std::string, int32_t> days;
  bool operator==(const AdCount&) const = default;
};

struct AdTally {
  int32_t views = 0;
  int32_t opens = 0;
  bool operator==(const AdTally&) const = default;
};

struct AdState {
  std::optional<std::string> etag;
  int64_t last_check_ms = 0;
  std::map<std::string, AdCount> counts;
  std::map<std::string, std::string> last_shown;
  int64_t last_pause_ms = 0;
  std::string pause_day;
  int32_t pauses_today = 0;
  int64_t last_fullscreen_ms = 0;
  std::string fullscreen_day;
  int32_t fullscreens_today = 0;
  std::map<std::string, std::map<std::string, AdTally>> pending;
  int64_t first_run_ms = 0;
  bool operator==(const AdState&) const = default;
};

// The state, or the reader's fault; only `etag` may be null, a key given twice is a fault.
std::expected<AdState, std::string> parse_state(std::string_view text);
// Compact JSON, keys in the record's order and every map in byte order of its keys.
std::string state_json(const AdState& state);

}  // namespace kr::ads
