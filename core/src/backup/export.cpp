#include "backup/export.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/format.h"
#include "backup/import.h"
#include "backup/sealing.h"
#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"
#include "db/guide.h"
#include "db/list_caps.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "jobs/playlist_job.h"
#include "parental/parental_settings.h"
#include "profile/profile.h"
#include "providers/provider.h"

namespace kr {
namespace {

using nlohmann::json;

struct Mask {
  Regex pattern;
  std::string_view replacement;
};

const std::vector<Mask>& masks() {
  static const std::vector<Mask> all = [] {
    const std::pair<std::string_view, std::string_view> table[] = {
        {"(?i)([?&](?:password|pass|pwd|token|key|auth|signature|sig|mac|sn|device_id2?|username|user)=)[^&#]*",
         "${1}***"},
        {"(?i)/(live|movie|series|timeshift)/([^/]+)/([^/]+)/", "/${1}/***/***/"},
        {"(?i)(://)([^/@]+)@", "${1}***@"},
    };
    std::vector<Mask> out;
    for (const auto& [pattern, replacement] : table) {
      auto re = Regex::compile(pattern);
      if (!re) {
        std::fputs("a masking pattern does not compile\n", stderr);
        std::abort();
      }
      out.push_back({std::move(*re), replacement});
    }
    return out;
  }();
  return all;
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string_view unlock_duration_name(Db& db) {
  // Unlike the readers' rule, a number past the end is carried as the last choice.
  const auto stored = setting::stored_text(db, setting::kUnlockDuration.name);
  if (!stored) return kUnlockDurationNames[kDefaultUnlockIndex];
  auto index = parse_unsigned_setting(*stored);
  if (!index) return kUnlockDurationNames[kDefaultUnlockIndex];
  return kUnlockDurationNames[std::min<uint64_t>(*index, kUnlockDurationNames.size() - 1)];
}

// A playlist address with its secret put back where the library keeps it apart: an M3U account link is
// stored without its password, which lives in the credential store.
std::string full_address(const Playlist& playlist, const PasswordLookup& passwords) {
  if (provider(playlist.kind).secret != SecretKind::LinkPassword) return playlist.url;
  if (jobs::strip_link_password(playlist.url) != playlist.url) return playlist.url;
  auto secret = passwords(playlist.id);
  if (!secret) return playlist.url;
  return jobs::add_link_password(playlist.url, *secret);
}

template <class F>
Status each_row(Db& db, const char* sql, F&& row) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  for (;;) {
    KR_TRY_ASSIGN(bool more, st.step());
    if (!more) return {};
    KR_TRY_VOID(row(st));
  }
}

}  // namespace

std::string redact_credentials(std::string_view text) {
  std::string out(text);
  for (const Mask& m : masks()) out = m.pattern.replace_all(out, m.replacement);
  return out;
}

std::optional<std::string> to_portable_ref(std::string_view ref, const std::map<int64_t, int64_t>& playlist_keys) {
  auto parts = split_channel_ref(ref);
  if (!parts) return std::nullopt;
  auto key = playlist_keys.find(parts->first);
  if (key == playlist_keys.end()) return std::nullopt;
  return std::to_string(key->second) + ":" + std::string(parts->second);
}

bool is_masked_address(std::string_view address) { return address.find("***") != std::string_view::npos; }

namespace {

// Each playlist and profile by its place in the backup: references name these keys, never the library's ids.
struct Keys {
  std::map<int64_t, int64_t> playlists;
  std::map<int64_t, int64_t> profiles;

  std::optional<int64_t> profile(int64_t id) const {
    auto it = profiles.find(id);
    return it == profiles.end() ? std::nullopt : std::optional(it->second);
  }
};

// The secrets that are sealed under the passphrase, keyed by decimal text; std::map keeps them in text order,
// as the format wants.
struct Secrets {
  json items = json::object();
  json playlist_urls = json::object();
  json epg_urls = json::object();

  bool empty() const { return items.empty() && playlist_urls.empty() && epg_urls.empty(); }
};

json playlists_section(const std::vector<Playlist>& playlists, const PasswordLookup& passwords, Secrets& secrets) {
  json out = json::array();
  for (size_t i = 0; i < playlists.size(); ++i) {
    const Playlist& p = playlists[i];
    const std::string key = std::to_string(i);
    const std::string masked = redact_credentials(p.url);
    const std::string full = full_address(p, passwords);
    if (masked != full) secrets.playlist_urls[key] = full;
    if (auto item = provider(p.kind).backup_item(p, [&] { return passwords(p.id); })) secrets.items[key] = *item;
    out.push_back({{"catchupOverride", nullptr},
                   {"content", "TV_AND_VOD"},
                   {"enabled", p.enabled},
                   {"key", static_cast<int64_t>(i)},
                   {"logoPriority", "PLAYLIST"},
                   {"name", p.name},
                   {"outputFormat", nullptr},
                   {"position", static_cast<int64_t>(i)},
                   {"timeOffsetMinutes", p.time_offset_minutes},
                   {"type", std::string(playlist_kind_text(p.kind))},
                   {"updateIntervalHours", 24},
                   {"updateOnStart", false},
                   {"url", masked},
                   {"userAgent", nullptr}});
  }
  return out;
}

struct GuideSections {
  json sources = json::array();
  json assignments = json::array();
};

Result<GuideSections> guide_sections(Db& db, const std::vector<Playlist>& playlists, Secrets& secrets) {
  GuideSections out;
  for (size_t i = 0; i < playlists.size(); ++i) {
    const Playlist& p = playlists[i];
    if (!provider(p.kind).backs_up_guide_link) continue;
    KR_TRY_ASSIGN(auto epg, get_epg_url(db, p.id));
    if (!epg) continue;
    const auto e = static_cast<int64_t>(out.sources.size());
    const std::string masked = redact_credentials(*epg);
    if (masked != *epg) secrets.epg_urls[std::to_string(e)] = *epg;
    out.sources.push_back(
        {{"enabled", true}, {"key", e}, {"name", p.name}, {"priority", e}, {"timeOffsetMinutes", 0}, {"url", masked}});
    out.assignments.push_back({{"epgKey", e}, {"playlistKey", static_cast<int64_t>(i)}});
  }
  return out;
}

Result<json> favorites_section(Db& db, const Keys& keys) {
  json out = json::array();
  KR_TRY_VOID(each_row(
      db, "SELECT profile_id, kind, ref, position, added_at FROM favorites", [&](sql::Statement& st) -> Status {
        KR_TRY_ASSIGN(auto row, (st.columns<int64_t, std::string, std::string, int64_t, int64_t>()));
        auto& [profile, kind, ref, position, added] = row;
        auto pk = keys.profile(profile);
        auto portable = to_portable_ref(ref, keys.playlists);
        if (pk && portable)
          out.push_back(
              {{"addedAt", added}, {"kind", kind}, {"position", position}, {"profile", *pk}, {"ref", *portable}});
        return {};
      }));
  return out;
}

Result<json> history_section(Db& db, const Keys& keys) {
  KR_TRY_ASSIGN(auto history, list_all_history(db));
  json out = json::array();
  for (const HistoryEntry& h : history) {
    auto pk = keys.profile(h.profile_id);
    auto portable = to_portable_ref(h.ref, keys.playlists);
    if (pk && portable)
      out.push_back({{"durationMs", h.duration_ms},
                     {"kind", h.kind},
                     {"lastWatchedAt", h.last_watched_at},
                     {"positionMs", h.position_ms},
                     {"profile", *pk},
                     {"ref", *portable},
                     {"title", h.title},
                     {"totalWatchMs", h.total_watch_ms}});
  }
  return out;
}

Result<json> watch_later_section(Db& db, const Keys& keys) {
  json out = json::array();
  KR_TRY_VOID(each_row(db,
                       "SELECT profile_id, channel_ref, start_ms, end_ms, title, channel_name, epg_id, description, "
                       "added_at FROM watch_later",
                       [&](sql::Statement& st) -> Status {
                         KR_TRY_ASSIGN(auto row,
                                       (st.columns<int64_t, std::string, int64_t, int64_t, std::string, std::string,
                                                   std::optional<std::string>, std::optional<std::string>, int64_t>()));
                         auto& [profile, ref, start, end, title, channel, epg_id, description, added] = row;
                         auto pk = keys.profile(profile);
                         auto portable = to_portable_ref(ref, keys.playlists);
                         if (pk && portable)
                           out.push_back({{"addedAt", added},
                                          {"channelName", channel},
                                          {"channelRef", *portable},
                                          {"description", description ? json(*description) : json(nullptr)},
                                          {"endMs", end},
                                          {"epgId", epg_id ? json(*epg_id) : json(nullptr)},
                                          {"profile", *pk},
                                          {"startMs", start},
                                          {"title", title}});
                         return {};
                       }));
  return out;
}

Result<json> channel_flags_section(Db& db, const Keys& keys) {
  json out = json::array();
  KR_TRY_VOID(each_row(db, "SELECT profile_id, ref, hidden, locked FROM flags WHERE kind = 'CHANNEL'",
                       [&](sql::Statement& st) -> Status {
                         KR_TRY_ASSIGN(auto row, (st.columns<int64_t, std::string, bool, bool>()));
                         auto& [profile, ref, hidden, locked] = row;
                         auto pk = keys.profile(profile);
                         auto parts = split_channel_ref(ref);
                         if (!pk || !parts) return {};
                         auto key = keys.playlists.find(parts->first);
                         if (key == keys.playlists.end()) return {};
                         out.push_back({{"blocked", locked},
                                        {"hidden", hidden},
                                        {"playlistKey", key->second},
                                        {"profile", *pk},
                                        {"sourceKey", std::string(parts->second)}});
                         return {};
                       }));
  return out;
}

// A group flag is kept by name; the backup names it once for each playlist that has a group of that name.
// A flag on a group no playlist lists now (gone from the provider's list for a while, or its playlist being
// updated) is named once all the same, under key 0: a restore reads the name alone, and the group is hidden or
// locked again when it comes back.
Result<json> group_flags_section(Db& db, const Keys& keys) {
  struct GroupFlag {
    int64_t profile_key;
    std::string name;
    bool hidden;
    bool locked;
  };
  std::vector<GroupFlag> group_rows;
  KR_TRY_VOID(each_row(db, "SELECT profile_id, ref, hidden, locked FROM flags WHERE kind = 'GROUP'",
                       [&](sql::Statement& st) -> Status {
                         KR_TRY_ASSIGN(auto row, (st.columns<int64_t, std::string, bool, bool>()));
                         auto& [profile, ref, hidden, locked] = row;
                         if (auto pk = keys.profile(profile)) group_rows.push_back({*pk, ref, hidden, locked});
                         return {};
                       }));
  json out = json::array();
  for (const GroupFlag& g : group_rows) {
    const auto put = [&](int64_t playlist_key) {
      out.push_back({{"blocked", g.locked},
                     {"groupName", g.name},
                     {"hidden", g.hidden},
                     {"playlistKey", playlist_key},
                     {"profile", g.profile_key}});
    };
    const size_t before = out.size();
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT DISTINCT playlist_id FROM channels WHERE group_name = ?1"));
    st.bind(1, g.name);
    for (;;) {
      KR_TRY_ASSIGN(bool more, st.step());
      if (!more) break;
      KR_TRY_ASSIGN(int64_t playlist_id, st.column_int64(0));
      auto key = keys.playlists.find(playlist_id);
      if (key != keys.playlists.end()) put(key->second);
    }
    if (out.size() == before) put(0);
  }
  return out;
}

json profiles_section(const std::vector<Profile>& profiles) {
  json out = json::array();
  for (size_t i = 0; i < profiles.size(); ++i) {
    const Profile& p = profiles[i];
    out.push_back({{"color", p.color},
                   {"isKids", p.is_kids},
                   {"key", static_cast<int64_t>(i)},
                   {"lastChannelRef", nullptr},
                   {"name", p.name},
                   {"position", static_cast<int64_t>(i)}});
  }
  return out;
}

json settings_section(Db& db) {
  return {{"protectPlaylists", protect_playlists_on(db)},
          {"protectSettings", setting::read(db, setting::kProtectSettings)},
          {"unlockDuration", std::string(unlock_duration_name(db))}};
}

}  // namespace

Result<BackupDocument> export_backup(Db& db, const PasswordLookup& passwords,
                                     std::optional<std::string_view> passphrase, std::string_view app_version) {
  KR_TRY_ASSIGN(auto playlists, list_playlists(db));
  KR_TRY_ASSIGN(auto profiles, list_profiles(db));
  std::stable_partition(profiles.begin(), profiles.end(), [](const Profile& p) { return p.id == 1; });
  Keys keys;
  for (size_t i = 0; i < playlists.size(); ++i) keys.playlists[playlists[i].id] = static_cast<int64_t>(i);
  for (size_t i = 0; i < profiles.size(); ++i) keys.profiles[profiles[i].id] = static_cast<int64_t>(i);

  Secrets secrets;
  json playlist_array = playlists_section(playlists, passwords, secrets);
  KR_TRY_ASSIGN(auto guides, guide_sections(db, playlists, secrets));
  KR_TRY_ASSIGN(auto favorites, favorites_section(db, keys));
  KR_TRY_ASSIGN(auto history, history_section(db, keys));
  KR_TRY_ASSIGN(auto watch_later, watch_later_section(db, keys));
  KR_TRY_ASSIGN(auto channel_flags, channel_flags_section(db, keys));
  KR_TRY_ASSIGN(auto group_flags, group_flags_section(db, keys));
  // A backup is saved only when it restores: a library from before its lists were capped may hold more.
  const std::pair<const json*, CappedList> capped[] = {{&favorites, CappedList::Favourites},
                                                       {&history, CappedList::History},
                                                       {&watch_later, CappedList::WatchLater},
                                                       {&channel_flags, CappedList::ChannelFlags},
                                                       {&group_flags, CappedList::GroupFlags}};
  const auto too_many = [](size_t count, std::string_view noun, size_t most) {
    return fail(CoreError::message("The library holds " + format_count(count) + " " + std::string(noun) +
                                   ", more than a backup can carry (" + format_count(most) +
                                   "). Remove some, then save the backup again."));
  };
  if (playlists.size() > kMaxPlaylists) return too_many(playlists.size(), "playlists", kMaxPlaylists);
  for (const auto& [list, which] : capped)
    if (list->size() > list_cap(which).in_library)
      return too_many(list->size(), list_cap(which).noun, list_cap(which).in_library);

  json sealed = nullptr;
  if (passphrase && !passphrase->empty() && !secrets.empty()) {
    const json plain = {
        {"epgUrls", secrets.epg_urls}, {"items", secrets.items}, {"playlistUrls", secrets.playlist_urls}};
    sealed = encrypt_credentials(*passphrase, dump(plain));
  }

  const bool secrets_sealed = !sealed.is_null();
  const json document = {{"appVersion", std::string(app_version)},
                         {"askWhoIsWatching", setting::read(db, setting::kAskWho)},
                         {"assignments", std::move(guides.assignments)},
                         {"channelFlags", std::move(channel_flags)},
                         {"channelPrefs", json::array()},
                         {"createdAt", now_ms()},
                         {"customMembers", json::array()},
                         {"encryptedCredentials", std::move(sealed)},
                         {"epgSources", std::move(guides.sources)},
                         {"favorites", std::move(favorites)},
                         {"format", std::string(kBackupFormat)},
                         {"groupFlags", std::move(group_flags)},
                         {"groups", json::array()},
                         {"history", std::move(history)},
                         {"playlists", std::move(playlist_array)},
                         {"profiles", profiles_section(profiles)},
                         {"schemaVersion", kBackupSchemaVersion},
                         {"settingsJson", dump(settings_section(db))},
                         {"watchLater", std::move(watch_later)}};
  std::string text = dump(document);
  if (text.size() > kMaxBackupBytes)
    return fail(CoreError::message("The backup would be " + format_count(text.size() >> 20) + " MiB, more than the " +
                                   format_count(kMaxBackupBytes >> 20) +
                                   " MiB a backup can be restored from, so it was not saved. Removing some "
                                   "favourites, watch history or watch-later entries makes room."));
  return BackupDocument{std::move(text), secrets_sealed};
}

}  // namespace kr
