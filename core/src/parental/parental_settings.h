#pragma once
// The parental switches and the stay-unlocked choice as every reader sees them.

#include <cstdint>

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

}  // namespace kr
