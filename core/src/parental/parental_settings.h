#pragma once
// The parental switches and the stay-unlocked choice as every reader sees them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "db/database.h"

namespace kr {

// Settings ask for the PIN only when `protect_settings` is exactly "1".
bool protect_settings_on(Db& db);
// The playlists stay protected unless `protect_playlists` is exactly "0" (absent or unreadable: on).
bool protect_playlists_on(Db& db);
// `unlock_duration` as an index 0 to 5: an unsigned decimal with an optional "+"; anything else or above 5
// gives 2.
int32_t read_unlock_duration_index(Db& db);
// Minutes of each index; the last means until the program ends.
inline constexpr int64_t kUnlockMinutes[] = {0, 10, 30, 60, 120, -1};
// The same choices by the names a backup carries.
inline constexpr std::array<std::string_view, 6> kUnlockDurationNames = {"ALWAYS_ASK", "MIN_10", "MIN_30",
                                                                         "HOUR_1",     "HOUR_2", "UNTIL_RESTART"};
inline constexpr size_t kDefaultUnlockIndex = 2;

// An unsigned decimal with an optional leading "+", nothing around it; none otherwise (an overflow included).
std::optional<uint64_t> parse_unsigned_setting(std::string_view text);

}  // namespace kr
