#include "parental/parental_settings.h"

#include <charconv>

#include "base/text.h"
#include "db/settings_table.h"

namespace kr {

std::optional<uint64_t> parse_unsigned_setting(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!is_ascii_digits(text)) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool protect_settings_on(Db& db) { return setting::read(db, setting::kProtectSettings); }

bool protect_playlists_on(Db& db) { return setting::read(db, setting::kProtectPlaylists); }

int32_t read_unlock_duration_index(Db& db) {
  static_assert(setting::kUnlockDuration.fallback == kDefaultUnlockIndex &&
                setting::kUnlockDuration.count == kUnlockDurationNames.size());
  return static_cast<int32_t>(setting::read(db, setting::kUnlockDuration));
}

}  // namespace kr
