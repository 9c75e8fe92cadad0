#pragma once
// What the backup's writer and reader share: the format tag, the unlock-duration names and the split of a
// channel reference into its playlist number and the rest.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace kr {

inline constexpr std::string_view kBackupFormat = "korvante-backup";
inline constexpr int64_t kBackupSchemaVersion = 2;
inline constexpr std::string_view kBackupAppVersion = "desktop 0.1.0";
inline constexpr std::array<std::string_view, 6> kUnlockDurationNames = {"ALWAYS_ASK", "MIN_10", "MIN_30",
                                                                         "HOUR_1",     "HOUR_2", "UNTIL_RESTART"};
inline constexpr size_t kDefaultUnlockIndex = 2;

// "57:1042" gives (57, "1042"); none without a colon or when the part before it is not a signed 64-bit
// decimal.
std::optional<std::pair<int64_t, std::string_view>> split_channel_ref(std::string_view ref);

// An unsigned decimal with an optional leading "+", nothing around it; none otherwise (an overflow included).
std::optional<uint64_t> parse_unsigned_setting(std::string_view text);

}  // namespace kr
