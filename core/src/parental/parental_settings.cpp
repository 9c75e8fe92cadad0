#include "parental/parental_settings.h"

#include <charconv>

#include "base/text.h"
#include "db/settings.h"

namespace kr {

std::optional<uint64_t> parse_unsigned_setting(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!is_ascii_digits(text)) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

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
