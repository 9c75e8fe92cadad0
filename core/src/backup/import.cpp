#include "backup/import.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "backup/format.h"
#include "backup/sealing.h"
#include "base/clock.h"
#include "base/text.h"
#include "db/guide.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"
#include "parental/parental_settings.h"
#include "stalker/device.h"

namespace kr {
namespace {

using nlohmann::json;

const json kMissing;

// The lenient readers: a missing member, or one of another type, reads as the rule's default.
const json& member(const json& value, std::string_view key) {
  if (!value.is_object()) return kMissing;
  auto it = value.find(key);
  return it == value.end() ? kMissing : *it;
}

std::optional<int64_t> read_int(const json& value, std::string_view key) {
  const json& m = member(value, key);
  if (m.is_number_integer() && !m.is_number_unsigned()) return m.get<int64_t>();
  if (m.is_number_unsigned() && m.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
    return static_cast<int64_t>(m.get<uint64_t>());
  return std::nullopt;
}
int64_t read_int(const json& value, std::string_view key, int64_t fallback) {
  return read_int(value, key).value_or(fallback);
}
std::optional<std::string> read_text(const json& value, std::string_view key) {
  const json& m = member(value, key);
  if (m.is_string()) return m.get<std::string>();
  return std::nullopt;
}
std::string read_text(const json& value, std::string_view key, std::string_view fallback) {
  return read_text(value, key).value_or(std::string(fallback));
}
bool read_flag(const json& value, std::string_view key, bool fallback) {
  const json& m = member(value, key);
  return m.is_boolean() ? m.get<bool>() : fallback;
}
const json& read_list(const json& value, std::string_view key) {
  static const json kEmpty = json::array();
  const json& m = member(value, key);
  return m.is_array() ? m : kEmpty;
}

struct Credentials {
  std::optional<std::string> username;
  std::optional<std::string> secret;
};

Credentials read_item(std::string_view item) {
  if (item.starts_with("x|")) {
    const std::string_view rest = item.substr(2);
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return {};
    return {std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
  }
  if (item.starts_with("s|")) {
    const auto fields = split(item.substr(2), '|');
    const auto field = [&](size_t i) { return i < fields.size() ? std::string(fields[i]) : std::string(); };
    Credentials c;
    if (!field(0).empty()) c.username = field(0);
    c.secret = device_to_json(Device{field(1), field(2), field(3), field(4)});
    return c;
  }
  return {};
}

CoreError refuse(const char* sentence) { return CoreError::message(sentence); }

constexpr const char* kDamaged = "This file is not an KORVANTE backup, or it is damaged.";

// nlohmann's own tree, built with the backup's caps on nesting and on each text: a deeper or longer value
// ends the parse before it is stored, and later copies of entries stay shallow.
class CappedDom : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<json>;
  explicit CappedDom(json& root) : Base(root, false) {}
  bool start_object(std::size_t n) { return ++depth_ <= kMaxBackupDepth && Base::start_object(n); }
  bool end_object() { return --depth_, Base::end_object(); }
  bool start_array(std::size_t n) { return ++depth_ <= kMaxBackupDepth && Base::start_array(n); }
  bool end_array() { return --depth_, Base::end_array(); }
  bool string(std::string& s) { return s.size() <= kMaxBackupTextBytes && Base::string(s); }
  bool key(std::string& s) { return s.size() <= kMaxBackupTextBytes && Base::key(s); }

 private:
  int depth_ = 0;
};

// None when the text is not one JSON value within the caps.
std::optional<json> parse_capped(std::string_view text) {
  if (text.size() > kMaxBackupBytes) return std::nullopt;
  json root;
  CappedDom sax(root);
  if (!json::sax_parse(text, &sax) || sax.is_errored()) return std::nullopt;
  return root;
}

// Every backup writes these; a document without them would empty the library in the guise of a restore.
bool has_what_every_backup_writes(const json& doc) {
  const json& playlists = member(doc, "playlists");
  const json& profiles = member(doc, "profiles");
  if (!playlists.is_array() || !profiles.is_array()) return false;
  for (const json& p : playlists)
    if (!read_int(p, "key") || !read_text(p, "type")) return false;
  for (const json& p : profiles)
    if (!read_int(p, "key")) return false;
  return true;
}

template <class... A>
Status run(Db& db, const char* sql, const A&... args) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  return st.bind_all(args...).run();
}

// A flag row with both switches off is no row at all.
Status put_flag(Db& db, int64_t profile, std::string_view kind, const std::string& ref, bool hidden, bool locked) {
  if (!hidden && !locked) return {};
  return run(db, "INSERT OR REPLACE INTO flags(profile_id, kind, ref, hidden, locked) VALUES (?1, ?2, ?3, ?4, ?5)",
             profile, kind, ref, hidden, locked);
}

std::vector<json> sorted_by(const json& list, std::string_view key) {
  std::vector<json> out(list.begin(), list.end());
  std::stable_sort(out.begin(), out.end(),
                   [&](const json& a, const json& b) { return read_int(a, key, 0) < read_int(b, key, 0); });
  return out;
}

}  // namespace

struct BackupTree {
  json doc;
  json saved = json::object();
};

std::optional<std::string> remap_channel_ref(std::string_view ref, const std::map<int64_t, int64_t>& playlist_ids) {
  auto parts = split_channel_ref(ref);
  if (!parts) return std::nullopt;
  auto id = playlist_ids.find(parts->first);
  if (id == playlist_ids.end()) return std::nullopt;
  return std::to_string(id->second) + ":" + std::string(parts->second);
}

Result<CheckedBackup> check_backup(std::string_view document, std::optional<std::string_view> passphrase) {
  auto tree = std::make_shared<BackupTree>();
  auto parsed = parse_capped(document);
  if (!parsed) return fail(refuse(kDamaged));
  tree->doc = std::move(*parsed);
  const json& doc = tree->doc;
  if (!doc.is_object() || read_text(doc, "format") != kBackupFormat)
    return fail(refuse("This file is not an KORVANTE backup."));
  if (read_int(doc, "schemaVersion", 0) > kBackupSchemaVersion)
    return fail(refuse("This backup was made by a newer version of KORVANTE."));
  const json& playlists = read_list(doc, "playlists");
  std::set<int64_t> seen;
  for (const json& p : playlists)
    if (!seen.insert(read_int(p, "key", -1)).second) return fail(refuse("The backup lists a playlist twice."));
  const json& profiles = read_list(doc, "profiles");
  if (profiles.size() > 6) return fail(refuse("The backup has more than six profiles."));
  if (!has_what_every_backup_writes(doc)) return fail(refuse(kDamaged));

  CheckedBackup checked;
  const auto sealed = read_text(doc, "encryptedCredentials");
  checked.carries_sealed_passwords = sealed.has_value();
  if (sealed && passphrase && !passphrase->empty()) {
    auto opened = decrypt_credentials(*passphrase, *sealed);
    if (!opened) return fail(refuse("Wrong passphrase for the saved passwords."));
    auto saved = parse_capped(*opened);
    if (!saved) return fail(refuse("The saved passwords are damaged."));
    tree->saved = std::move(*saved);
  }
  for (const json& p : sorted_by(playlists, "position")) {
    const std::string type = read_text(p, "type", "");
    if (type == "M3U" || type == "XTREAM" || type == "STALKER")
      checked.playlist_names.push_back(read_text(p, "name", "Playlist"));
    if (type == "XTREAM") checked.account_names.push_back(checked.playlist_names.back());
  }
  checked.tree = std::move(tree);
  return checked;
}

Result<ImportOutcome> import_backup(Db& db, std::string_view document, std::optional<std::string_view> passphrase) {
  KR_TRY_ASSIGN(auto checked, check_backup(document, passphrase));
  return import_backup(db, checked);
}

namespace {

using IdMap = std::map<int64_t, int64_t>;

// The profiles in key order, the first as profile 1 (a "Main" one when the backup has none): backup key to id.
Result<IdMap> import_profiles(Db& db, const json& profiles) {
  IdMap profile_ids;
  std::vector<json> profile_order = sorted_by(profiles, "key");
  if (profile_order.empty())
    profile_order.push_back({{"key", 0}, {"name", "Main"}, {"color", "cyan"}, {"isKids", false}});
  for (size_t i = 0; i < profile_order.size(); ++i) {
    const json& p = profile_order[i];
    const std::string name = take_chars(trim(read_text(p, "name", "Profile")), 20);
    const std::string colour = read_text(p, "color", "cyan");
    const bool kids = read_flag(p, "isKids", false);
    if (i == 0) {
      KR_TRY_VOID(run(db,
                      "INSERT INTO profiles(id, name, color, is_kids, position, created_at) VALUES (1, ?1, ?2, ?3, 0, "
                      "?4)",
                      name, colour, kids, now_ms()));
      profile_ids[read_int(p, "key", 0)] = 1;
    } else {
      KR_TRY_VOID(run(db,
                      "INSERT INTO profiles(name, color, is_kids, position, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
                      name, colour, kids, static_cast<int64_t>(i), now_ms()));
      profile_ids[read_int(p, "key", 0)] = db.last_insert_rowid();
    }
  }
  return profile_ids;
}

// The playlists of the kinds the library knows, in their order: backup key to id. Their passwords go into
// the outcome for the credential store.
Result<IdMap> import_playlists(Db& db, const json& playlists, const json& items, const json& playlist_urls,
                               ImportOutcome& outcome) {
  IdMap playlist_ids;
  for (const json& p : sorted_by(playlists, "position")) {
    const int64_t key = read_int(p, "key", 0);
    const std::string key_text = std::to_string(key);
    const std::string type = read_text(p, "type", "");
    if (type != "M3U" && type != "XTREAM" && type != "STALKER") continue;
    std::string url = read_text(playlist_urls, key_text).value_or(read_text(p, "url", ""));
    Credentials credentials;
    if (auto item = read_text(items, key_text); item && item->size() >= 2) credentials = read_item(*item);
    // The library keeps an M3U account link without its password, which goes to the credential store.
    if (type == "M3U") {
      if (auto password = jobs::link_password(url)) {
        url = jobs::strip_link_password(url);
        credentials.secret = *password;
      }
    }
    KR_TRY_VOID(run(db,
                    "INSERT INTO playlists(name, kind, url, username, enabled, position, time_offset_minutes) VALUES "
                    "(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                    read_text(p, "name", "Playlist"), type, url, credentials.username, read_flag(p, "enabled", true),
                    read_int(p, "position", 0), read_int(p, "timeOffsetMinutes", 0)));
    const int64_t id = db.last_insert_rowid();
    playlist_ids[key] = id;
    outcome.playlist_secrets.emplace_back(id, credentials.secret);
  }
  return playlist_ids;
}

// Each playlist's guide address from its assignment; a masked address is left out.
Status import_guide_links(Db& db, const json& doc, const json& epg_urls, const IdMap& playlist_ids) {
  std::map<int64_t, std::string> guide_addresses;
  for (const json& source : read_list(doc, "epgSources")) {
    auto key = read_int(source, "key");
    if (!key) continue;
    auto address = read_text(epg_urls, std::to_string(*key));
    if (!address) address = read_text(source, "url");
    if (!address || address->find("***") != std::string::npos) continue;
    guide_addresses[*key] = *address;
  }
  for (const json& a : read_list(doc, "assignments")) {
    auto playlist_key = read_int(a, "playlistKey");
    auto epg_key = read_int(a, "epgKey");
    if (!playlist_key || !epg_key) continue;
    auto id = playlist_ids.find(*playlist_key);
    auto address = guide_addresses.find(*epg_key);
    if (id == playlist_ids.end() || address == guide_addresses.end()) continue;
    KR_TRY_VOID(run(db, "UPDATE playlists SET epg_url = ?2 WHERE id = ?1", id->second, address->second));
  }

  return {};
}

// The imported id of an entry's profile, none when that profile did not come in.
std::optional<int64_t> profile_of(const IdMap& profile_ids, const json& entry) {
  auto it = profile_ids.find(read_int(entry, "profile", 0));
  return it == profile_ids.end() ? std::nullopt : std::optional(it->second);
}

// Favourites, history and watch-later entries of the profiles and playlists that came in.
Status import_marks(Db& db, const json& doc, const IdMap& profile_ids, const IdMap& playlist_ids) {
  for (const json& f : read_list(doc, "favorites")) {
    auto profile = profile_of(profile_ids, f);
    auto ref = remap_channel_ref(read_text(f, "ref", ""), playlist_ids);
    if (!profile || !ref) continue;
    KR_TRY_VOID(
        run(db,
            "INSERT OR IGNORE INTO favorites(profile_id, kind, ref, position, added_at) VALUES (?1, ?2, ?3, ?4, "
            "?5)",
            *profile, read_text(f, "kind", "CHANNEL"), *ref, read_int(f, "position", 0), read_int(f, "addedAt", 0)));
  }
  for (const json& h : read_list(doc, "history")) {
    auto profile = profile_of(profile_ids, h);
    auto ref = remap_channel_ref(read_text(h, "ref", ""), playlist_ids);
    if (!profile || !ref) continue;
    KR_TRY_VOID(run(db,
                    "INSERT OR REPLACE INTO history(profile_id, kind, ref, title, last_watched_at, position_ms, "
                    "duration_ms, total_watch_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                    *profile, read_text(h, "kind", "CHANNEL"), *ref, read_text(h, "title", ""),
                    read_int(h, "lastWatchedAt", 0), read_int(h, "positionMs", 0), read_int(h, "durationMs", 0),
                    read_int(h, "totalWatchMs", 0)));
  }
  for (const json& w : read_list(doc, "watchLater")) {
    auto profile = profile_of(profile_ids, w);
    auto ref = remap_channel_ref(read_text(w, "channelRef", ""), playlist_ids);
    if (!profile || !ref) continue;
    KR_TRY_VOID(run(db,
                    "INSERT OR IGNORE INTO watch_later(profile_id, channel_ref, start_ms, end_ms, title, channel_name, "
                    "epg_id, description, added_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                    *profile, *ref, read_int(w, "startMs", 0), read_int(w, "endMs", 0), read_text(w, "title", ""),
                    read_text(w, "channelName", ""), read_text(w, "epgId"), read_text(w, "description"),
                    read_int(w, "addedAt", 0)));
  }

  return {};
}

// Hidden and locked channels and groups, per profile and the older form of the first profile's.
Status import_flags(Db& db, const json& doc, const IdMap& profile_ids, const IdMap& playlist_ids) {
  const auto channel_ref_of = [&](const json& entry) -> std::optional<std::string> {
    auto key = read_int(entry, "playlistKey");
    if (!key) return std::nullopt;
    auto id = playlist_ids.find(*key);
    if (id == playlist_ids.end()) return std::nullopt;
    return std::to_string(id->second) + ":" + read_text(entry, "sourceKey", "");
  };
  for (const json& f : read_list(doc, "channelFlags")) {
    auto profile = profile_of(profile_ids, f);
    auto ref = channel_ref_of(f);
    if (!profile || !ref) continue;
    KR_TRY_VOID(put_flag(db, *profile, "CHANNEL", *ref, read_flag(f, "hidden", false), read_flag(f, "blocked", false)));
  }
  for (const json& g : read_list(doc, "groupFlags")) {
    auto profile = profile_of(profile_ids, g);
    if (!profile) continue;
    KR_TRY_VOID(put_flag(db, *profile, "GROUP", read_text(g, "groupName", ""), read_flag(g, "hidden", false),
                         read_flag(g, "blocked", false)));
  }
  for (const json& g : read_list(doc, "groups"))
    KR_TRY_VOID(put_flag(db, 1, "GROUP", read_text(g, "name", ""), read_flag(g, "hidden", false),
                         read_flag(g, "blocked", false)));
  for (const json& c : read_list(doc, "channelPrefs")) {
    auto ref = channel_ref_of(c);
    if (!ref) continue;
    KR_TRY_VOID(put_flag(db, 1, "CHANNEL", *ref, read_flag(c, "hidden", false), read_flag(c, "blocked", false)));
  }

  return {};
}

// The profile choice at start and the protection settings.
Status import_settings(Db& db, const json& doc, bool had_profiles) {
  if (had_profiles) {
    const json& ask = member(doc, "askWhoIsWatching");
    KR_TRY_VOID(setting::write(db, setting::kAskWho, !(ask.is_boolean() && !ask.get<bool>())));
  }
  KR_TRY_VOID(setting::write(db, setting::kActiveProfile, 1));
  const json settings = parse_capped(read_text(doc, "settingsJson", "{}")).value_or(json());
  if (settings.is_object()) {
    if (const json& v = member(settings, "protectSettings"); v.is_boolean())
      KR_TRY_VOID(setting::write(db, setting::kProtectSettings, v.get<bool>()));
    if (const json& v = member(settings, "protectPlaylists"); v.is_boolean())
      KR_TRY_VOID(setting::write(db, setting::kProtectPlaylists, v.get<bool>()));
    if (auto name = read_text(settings, "unlockDuration")) {
      auto it = std::find(kUnlockDurationNames.begin(), kUnlockDurationNames.end(), *name);
      if (it != kUnlockDurationNames.end())
        KR_TRY_VOID(setting::write(db, setting::kUnlockDuration, it - kUnlockDurationNames.begin()));
    }
  }
  return {};
}

}  // namespace

Result<ImportOutcome> import_backup(Db& db, const CheckedBackup& backup) {
  if (!backup.tree) return fail(refuse(kDamaged));
  const json& doc = backup.tree->doc;
  const json& saved = backup.tree->saved;
  const json& playlists = read_list(doc, "playlists");
  const json& profiles = read_list(doc, "profiles");
  const json& items = member(saved, "items");
  const json& playlist_urls = member(saved, "playlistUrls");
  const json& epg_urls = member(saved, "epgUrls");

  ImportOutcome outcome;
  outcome.has_saved_passwords = saved.is_object() && saved.contains("items") && !saved.at("items").is_null();
  KR_TRY_ASSIGN(auto before, list_playlists(db));
  for (const Playlist& p : before) outcome.replaced_playlist_ids.push_back(p.id);

  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  // The playlists' guides go with them: the ones the backup brings may be given their ids.
  {
    QuickDrops quick(db);
    KR_TRY_ASSIGN(const auto guides, playlists_with_guide_tables(db));
    for (int64_t id : guides) KR_TRY_VOID(drop_guide_tables(db, id));
    for (int64_t id : outcome.replaced_playlist_ids) KR_TRY_VOID(drop_guide_tables(db, id));
  }
  for (const char* sql :
       {"DELETE FROM favorites", "DELETE FROM history", "DELETE FROM flags", "DELETE FROM watch_later",
        "DELETE FROM search_history", "DELETE FROM playlists", "DELETE FROM profiles"})
    KR_TRY_VOID(db.exec(sql));

  KR_TRY_ASSIGN(const IdMap profile_ids, import_profiles(db, profiles));
  KR_TRY_ASSIGN(const IdMap playlist_ids, import_playlists(db, playlists, items, playlist_urls, outcome));
  KR_TRY_VOID(import_guide_links(db, doc, epg_urls, playlist_ids));
  KR_TRY_VOID(import_marks(db, doc, profile_ids, playlist_ids));
  KR_TRY_VOID(import_flags(db, doc, profile_ids, playlist_ids));
  KR_TRY_VOID(import_settings(db, doc, !profiles.empty()));
  KR_TRY_VOID(tx.commit());
  return outcome;
}

}  // namespace kr
