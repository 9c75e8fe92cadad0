#pragma once
// What the backup's writer and reader share: the format tag and the split of a channel reference into its
// playlist number and the rest.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace kr {

inline constexpr std::string_view kBackupFormat = "korvante-backup";
inline constexpr int64_t kBackupSchemaVersion = 2;
inline constexpr std::string_view kBackupAppVersion = "desktop 0.1.0";

// "57:1042" gives (57, "1042"); none without a colon or when the part before it is not a signed 64-bit
// decimal.
std::optional<std::pair<int64_t, std::string_view>> split_channel_ref(std::string_view ref);

}  // namespace kr
