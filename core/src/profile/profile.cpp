#include "profile/profile.h"

#include <cstdio>
#include <cstdlib>

#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"

namespace kr {
namespace {

constexpr uint32_t kProfileRgb[] = {0x0201D0, 0x60A5FA, 0x4ADE80, 0xFBBF24, 0xFB923C, 0xF472B6, 0xC084FC, 0xF87171};

constexpr std::string_view kAdultPattern =
    "(?i)\\bXXX\\b|\\bADULTE?S?\\b|FOR ADULTS|\\+\\s?18(?:\\D|$)|(?:^|[^\\d+])18\\s?\\+|\\bPORN|\\bEROTI[CK]|"
    "\xD9\x84\xD9\x84\xD9\x83\xD8\xA8\xD8\xA7\xD8\xB1";

const Regex& adult_regex() {
  static const Regex re = [] {
    auto r = Regex::compile(kAdultPattern);
    if (!r) {
      std::fputs("the adult-content pattern does not compile\n", stderr);
      std::abort();
    }
    return *r;
  }();
  return re;
}

Result<Profile> read_profile(sql::Statement& st) {
  KR_TRY_ASSIGN(auto cols, (st.columns<int64_t, std::string, std::string, bool, bool>()));
  auto& [id, name, color, kids, pin] = cols;
  return Profile{id, std::move(name), std::move(color), kids, pin};
}

}  // namespace

bool is_adult(std::string_view text) { return !text.empty() && adult_regex().search(text); }

Result<std::vector<Profile>> list_profiles(sql::Connection& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT id, name, color, is_kids, pin_hash IS NOT NULL FROM profiles "
                                    "ORDER BY position, id"));
  return sql::collect<Profile>(st, read_profile);
}

Result<std::optional<Profile>> find_profile(sql::Connection& db, int64_t id) {
  KR_TRY_ASSIGN(auto all, list_profiles(db));
  for (auto& p : all) {
    if (p.id == id) return std::optional<Profile>(std::move(p));
  }
  return std::optional<Profile>{};
}

Result<int64_t> insert_profile(sql::Connection& db, std::string_view name, std::string_view color, bool is_kids) {
  const std::string_view clean = trim(name);
  if (clean.empty()) return fail(CoreError::message("Give the profile a name."));
  KR_TRY_ASSIGN(auto all, list_profiles(db));
  if (all.size() >= static_cast<size_t>(kMaxProfiles)) {
    return fail(CoreError::message(std::to_string(kMaxProfiles) + " profiles at most."));
  }
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO profiles(name, color, is_kids, position, created_at) "
                                    "VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(position), 0) + 1 FROM profiles), ?4)"));
  KR_TRY_VOID(st.bind_all(clean, color, is_kids, now_ms()).run());
  return db.last_insert_rowid();
}

Status update_profile(sql::Connection& db, int64_t id, std::string_view name, std::string_view color, bool is_kids) {
  const std::string_view clean = trim(name);
  if (clean.empty()) return fail(CoreError::message("Give the profile a name."));
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE profiles SET name = ?2, color = ?3, is_kids = ?4 WHERE id = ?1"));
  return st.bind_all(id, clean, color, is_kids).run();
}

Status remove_profile(sql::Connection& db, int64_t id) {
  if (id == 1) return fail(CoreError::message("The main profile cannot be deleted."));
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  static constexpr const char* kDeletes[] = {
      "DELETE FROM favorites WHERE profile_id = ?1",      "DELETE FROM history WHERE profile_id = ?1",
      "DELETE FROM search_history WHERE profile_id = ?1", "DELETE FROM flags WHERE profile_id = ?1",
      "DELETE FROM watch_later WHERE profile_id = ?1",    "DELETE FROM profiles WHERE id = ?1",
  };
  for (const char* sql : kDeletes) {
    KR_TRY_ASSIGN(auto st, db.prepare(sql));
    KR_TRY_VOID(st.bind(1, id).run());
  }
  return tx.commit();
}

Result<std::optional<std::string>> get_profile_pin_hash(sql::Connection& db, int64_t id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT pin_hash FROM profiles WHERE id = ?1"));
  st.bind(1, id);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<std::string>{};
  return st.column_opt_text(0);
}

Status set_profile_pin_hash(sql::Connection& db, int64_t id, const std::optional<std::string>& hash) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE profiles SET pin_hash = ?2 WHERE id = ?1"));
  return st.bind_all(id, hash).run();
}

std::string next_profile_color(std::span<const std::string> in_use) {
  for (std::string_view c : kProfileColors) {
    bool used = false;
    for (const auto& u : in_use) used = used || u == c;
    if (!used) return std::string(c);
  }
  return std::string(kProfileColors[in_use.size() % std::size(kProfileColors)]);
}

uint32_t profile_color_rgb(std::string_view name) {
  for (size_t i = 0; i < std::size(kProfileColors); ++i) {
    if (kProfileColors[i] == name) return kProfileRgb[i];
  }
  return kProfileRgb[0];
}

}  // namespace kr
