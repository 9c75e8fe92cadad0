/*
 * Keeps settings as text rows, one value per key, and turns those texts into switches and list
 * indexes. The two typed readers go through get_setting and answer a failed query as they do an
 * absent key, while the functions that return a Result or Status pass the failure on. Nothing is
 * cached here, so a read queries the table again.
 */
#include "db/settings.h"

#include <charconv>

namespace kr {

Status set_setting(Db& db, std::string_view key, const std::optional<std::string>& value) {
  // An empty string is a value and is stored; only nullopt removes the row, and removing an absent
  // key succeeds too.
  if (!value) {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM settings WHERE key = ?1"));
    return st.bind(1, key).run();
  }
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO settings(key, value) VALUES (?1, ?2) "
                                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
  return st.bind_all(key, *value).run();
}

Result<std::optional<std::string>> get_setting(Db& db, std::string_view key) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT value FROM settings WHERE key = ?1"));
  st.bind(1, key);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<std::string>{};
  KR_TRY_ASSIGN(std::string v, st.column_text(0));
  return std::optional<std::string>(std::move(v));
}

Result<std::vector<std::pair<std::string, std::string>>> settings_with_prefix(Db& db, std::string_view prefix) {
  // substr compares the prefix literally; with LIKE, a "_" in it would match other characters too.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT key, value FROM settings WHERE substr(key, 1, length(?1)) = ?1"));
  st.bind(1, prefix);
  return sql::collect<std::pair<std::string, std::string>>(
      st, [](sql::Statement& s) -> Result<std::pair<std::string, std::string>> {
        KR_TRY_ASSIGN(auto kv, (s.columns<std::string, std::string>()));
        return std::pair{std::move(std::get<0>(kv)), std::move(std::get<1>(kv))};
      });
}

bool read_switch(Db& db, std::string_view key, bool default_on) {
  auto v = get_setting(db, key);
  if (!v || !*v) return default_on;
  // Other stored text, such as "true", is off even when default_on is true.
  return **v == "1";
}

Status write_switch(Db& db, std::string_view key, bool on) { return set_setting(db, key, on ? "1" : "0"); }

size_t parse_choice(std::optional<std::string_view> stored, size_t count) {
  if (!stored) return 0;
  std::string_view s = *stored;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+' || s.front() == '-') return 0;
  size_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // With count 4, "+3" gives 3, while "4", "3x" (the digits end early) and a number too large for
  // size_t give 0.
  if (ec != std::errc() || end != s.data() + s.size() || value >= count) return 0;
  return value;
}

size_t read_choice(Db& db, std::string_view key, size_t count) {
  auto v = get_setting(db, key);
  if (!v || !*v) return 0;
  return parse_choice(std::string_view(**v), count);
}

}  // namespace kr
