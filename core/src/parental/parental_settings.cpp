#include "parental/parental_settings.h"

#include "backup/format.h"
#include "db/settings.h"

namespace kr {

bool protect_settings_on(Db& db) { return read_switch(db, "protect_settings", false); }

bool protect_playlists_on(Db& db) {
  auto stored = get_setting(db, "protect_playlists");
  return !stored || !*stored || **stored != "0";
}

int32_t read_unlock_duration_index(Db& db) {
  auto stored = get_setting(db, "unlock_duration");
  if (!stored || !*stored) return kDefaultUnlockIndex;
  auto index = parse_unsigned_setting(**stored);
  if (!index || *index > 5) return kDefaultUnlockIndex;
  return static_cast<int32_t>(*index);
}

}  // namespace kr
