#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>

#include "backup/export.h"
#include "backup/import.h"
#include "backup/sealing.h"
#include "base/clock.h"
#include "db/settings.h"
#include "profile/profile.h"
#include "support/db_fixture.h"
#include "support/peak_memory.h"

namespace kr {
namespace {

using nlohmann::json;

constexpr int64_t kNow = 1'750'000'000'000;

class BackupTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    set_now_ms_for_tests(kNow);
  }
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  std::string export_with(std::map<int64_t, std::string> secrets, std::optional<std::string_view> passphrase) {
    auto doc = export_backup(
        db_,
        [secrets](int64_t id) -> std::optional<std::string> {
          auto it = secrets.find(id);
          return it == secrets.end() ? std::nullopt : std::optional(it->second);
        },
        passphrase, "desktop 0.1.0");
    EXPECT_TRUE(doc) << (doc ? "" : display_core_error(doc.error()));
    if (doc) EXPECT_EQ(doc->secrets_sealed, !json::parse(doc->text)["encryptedCredentials"].is_null());
    return doc ? doc->text : std::string();
  }

  // Three playlists with ids 7, 3 and 12 in that order, two more profiles and a row of every list.
  void fill_library() {
    exec(R"sql(
      INSERT INTO playlists(id, name, kind, url, username, enabled, position, time_offset_minutes, epg_url) VALUES
        (7, 'Links', 'M3U', 'http://m3u.example/list.m3u?username=anna&password=pw', NULL, 1, 0, 0, NULL),
        (3, 'Account', 'XTREAM', 'http://panel.example:8080', 'anna', 0, 1, -60, NULL),
        (12, 'Portal', 'STALKER', 'http://portal.example/c/', '00:1A:79:00:00:01', 1, 2, 0, NULL),
        (20, 'Guide', 'M3U', 'http://plain.example/tv.m3u', NULL, 1, 3, 0, 'http://guide.example/x.xml?token=t0k');
      INSERT INTO profiles(id, name, color, is_kids, position, created_at) VALUES
        (2, 'Kid', 'green', 1, 1, 0), (3, 'Gone', 'red', 0, 2, 0);
      INSERT INTO favorites VALUES (1, 'CHANNEL', '12:abc', 0, 111), (2, 'CHANNEL', '3:x:y', 1, 222),
        (1, 'CHANNEL', 'nocolon', 0, 1), (1, 'CHANNEL', '99:deleted', 0, 1), (8, 'CHANNEL', '7:ghost', 0, 1);
      INSERT INTO history VALUES (1, 'CHANNEL', '7:one', 'One', 500, 1, 2, 3);
      INSERT INTO watch_later VALUES (2, '20:news', 1000, 2000, 'News', 'Guide TV', NULL, 'About', 900);
      INSERT INTO flags VALUES (1, 'CHANNEL', '3:locked', 0, 1), (2, 'GROUP', 'Sport', 1, 1),
        (1, 'GROUP', 'Nobody', 0, 1);
      INSERT INTO channels(playlist_id, source_key, name, group_name, stream_url, position)
        VALUES (7, 'a', 'A', 'Sport', 'http://a', 0), (20, 'b', 'B', 'Sport', 'http://b', 0);
      INSERT INTO settings VALUES ('unlock_duration', '9'), ('protect_settings', 'true'), ('ask_who', '0');
      INSERT INTO search_history VALUES (1, 'query', 1);
    )sql");
  }

  int64_t rows(const char* table) { return query_int(std::string("SELECT COUNT(*) FROM ") + table); }

  // The import refuses `text` as damaged and leaves the playlists, their channels and the profiles as they were.
  void expect_damaged(const char* name, const std::string& text) {
    const int64_t playlists = rows("playlists"), channels = rows("channels"), profiles = rows("profiles");
    auto r = import_backup(db_, text, std::nullopt);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(display_core_error(r.error()), "This file is not a KORVANTE backup, or it is damaged.") << name;
    EXPECT_EQ(rows("playlists"), playlists) << name;
    EXPECT_EQ(rows("channels"), channels) << name;
    EXPECT_EQ(rows("profiles"), profiles) << name;
  }
};

TEST_F(BackupTest, AnEmptyLibraryGivesTheBareDocument) {
  EXPECT_EQ(export_with({}, "a passphrase"),
            R"({"appVersion":"desktop 0.1.0","askWhoIsWatching":true,"assignments":[],"channelFlags":[],)"
            R"("channelPrefs":[],"createdAt":1750000000000,"customMembers":[],"encryptedCredentials":null,)"
            R"("epgSources":[],"favorites":[],"format":"korvante-backup","groupFlags":[],"groups":[],"history":[],)"
            R"("playlists":[],"profiles":[{"color":"cyan","isKids":false,"key":0,"lastChannelRef":null,)"
            R"("name":"Main","position":0}],"schemaVersion":2,)"
            R"("settingsJson":"{\"protectPlaylists\":true,\"protectSettings\":false,\"unlockDuration\":\"MIN_30\"}",)"
            R"("watchLater":[]})");
}

TEST(Redaction, MasksTheThreeKindsOfCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/get.php?username=anna&password=pw&type=m3u", "http://h/get.php?username=***&password=***&type=m3u"},
      {"http://h/x?PASSWORD=pw", "http://h/x?PASSWORD=***"},
      {"http://h/x?token=abc#frag", "http://h/x?token=***#frag"},
      {"http://h/x?mac=00:1A&sn=1&device_id2=z", "http://h/x?mac=***&sn=***&device_id2=***"},
      {"http://h/LIVE/anna/pw/12.ts", "http://h/LIVE/***/***/12.ts"},
      {"http://h/series/Show/Season 1/e.mp4", "http://h/series/***/***/e.mp4"},
      {"http://anna:pw@h/list.m3u", "http://***@h/list.m3u"},
      {"http://h/list.m3u?type=m3u", "http://h/list.m3u?type=m3u"},
      {"http://h/x?passport=1", "http://h/x?passport=1"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(redact_credentials(in), out) << in;
}

TEST_F(BackupTest, ExportNumbersMasksAndPlacesRows) {
  fill_library();
  const json doc = json::parse(export_with({{3, "xpw"}}, std::nullopt));
  EXPECT_TRUE(doc["encryptedCredentials"].is_null());
  const std::string text = doc.dump();
  for (const char* secret : {"anna", "xpw", "00:1A:79", "t0k", "pw&"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;

  ASSERT_EQ(doc["playlists"].size(), 4u);
  EXPECT_EQ(doc["playlists"][0]["url"], "http://m3u.example/list.m3u?username=***&password=***");
  EXPECT_EQ(doc["playlists"][1]["timeOffsetMinutes"], -60);
  EXPECT_EQ(doc["playlists"][1]["enabled"], false);
  EXPECT_EQ(doc["playlists"][2]["type"], "STALKER");
  // Only the second M3U playlist has a guide: it gets source key 0.
  EXPECT_EQ(doc["epgSources"], json::parse(R"([{"enabled":true,"key":0,"name":"Guide","priority":0,)"
                                           R"("timeOffsetMinutes":0,"url":"http://guide.example/x.xml?token=***"}])"));
  EXPECT_EQ(doc["assignments"], json::parse(R"([{"epgKey":0,"playlistKey":3}])"));

  EXPECT_EQ(doc["favorites"],
            json::parse(R"([{"addedAt":111,"kind":"CHANNEL","position":0,"profile":0,"ref":"2:abc"},)"
                        R"({"addedAt":222,"kind":"CHANNEL","position":1,"profile":1,"ref":"1:x:y"}])"));
  EXPECT_EQ(doc["history"][0]["ref"], "0:one");
  EXPECT_EQ(doc["watchLater"][0]["epgId"], nullptr);
  EXPECT_EQ(doc["watchLater"][0]["channelRef"], "3:news");
  EXPECT_EQ(doc["channelFlags"], json::parse(R"([{"blocked":true,"hidden":false,"playlistKey":1,"profile":0,)"
                                             R"("sourceKey":"locked"}])"));
  // A group in two playlists gives two flags; a group no channel has now gives one, under key 0.
  std::set<std::string> group_flags;
  for (const auto& g : doc["groupFlags"]) group_flags.insert(g.dump());
  EXPECT_EQ(group_flags, (std::set<std::string>{
                             R"({"blocked":true,"groupName":"Nobody","hidden":false,"playlistKey":0,"profile":0})",
                             R"({"blocked":true,"groupName":"Sport","hidden":true,"playlistKey":0,"profile":1})",
                             R"({"blocked":true,"groupName":"Sport","hidden":true,"playlistKey":3,"profile":1})"}));

  EXPECT_EQ(doc["askWhoIsWatching"], false);
  EXPECT_EQ(doc["settingsJson"],
            R"({"protectPlaylists":true,"protectSettings":false,"unlockDuration":"UNTIL_RESTART"})");
  EXPECT_EQ(doc["profiles"][1], json::parse(R"({"color":"green","isKids":true,"key":1,"lastChannelRef":null,)"
                                            R"("name":"Kid","position":1})"));
}

TEST_F(BackupTest, APassphraseWithNothingToSealWritesNull) {
  exec("INSERT INTO playlists(name, kind, url, username) VALUES ('X', 'XTREAM', 'http://p', 'u')");
  EXPECT_TRUE(json::parse(export_with({}, "long passphrase"))["encryptedCredentials"].is_null());
  EXPECT_TRUE(json::parse(export_with({{1, "pw"}}, ""))["encryptedCredentials"].is_null());
}

TEST_F(BackupTest, RoundTripRestoresEverythingWithNewIdsAndSecrets) {
  fill_library();
  // The links stored without their passwords get them back from the credential store: an account link, and a
  // plain link that keeps the place of its password. The first M3U link still holds its own in its address.
  exec(
      "INSERT INTO playlists(id, name, kind, url, position) VALUES (30, 'Acc', 'M3U', "
      "'http://acc.example/get.php?username=bob&type=m3u_plus', 4), (31, 'Kept', 'M3U', "
      "'http://u:***@kept.example/list.m3u', 5)");
  const std::string device = R"({"serial":"SN1","device_id":"D1","device_id2":"","signature":""})";
  const std::string doc = export_with({{3, "x|pw"}, {12, device}, {30, "bobpw"}, {31, "keptpw"}}, "passphrase!");
  EXPECT_EQ(doc.find("bobpw"), std::string::npos);
  EXPECT_EQ(doc.find("keptpw"), std::string::npos);

  test::TempDir other;
  auto fresh = open_database(other.file("library.db"));
  ASSERT_OK(fresh);
  auto outcome = import_backup(*fresh, doc, "passphrase!");
  ASSERT_OK(outcome);
  EXPECT_TRUE(outcome->has_saved_passwords);
  const std::vector<std::pair<int64_t, std::optional<std::string>>> secrets = {
      {1, "pw"}, {2, "x|pw"}, {3, device}, {4, std::nullopt}, {5, "bobpw"}, {6, "keptpw"}};
  EXPECT_EQ(outcome->playlist_secrets, secrets);

  auto st = fresh->prepare(
      "SELECT id, name, kind, url, IFNULL(username, '-'), enabled, time_offset_minutes, "
      "IFNULL(epg_url, '-') FROM playlists ORDER BY id");
  ASSERT_OK(st);
  std::vector<std::string> got;
  while (*st->step()) {
    auto r = st->columns<int64_t, std::string, std::string, std::string, std::string, bool, int64_t, std::string>();
    auto& [id, name, kind, url, user, enabled, offset, epg] = *r;
    got.push_back(std::to_string(id) + " " + name + " " + kind + " " + url + " " + user + " " +
                  (enabled ? "on" : "off") + " " + std::to_string(offset) + " " + epg);
  }
  const std::vector<std::string> expected = {
      "1 Links M3U http://m3u.example/list.m3u?username=anna&password=*** - on 0 -",
      "2 Account XTREAM http://panel.example:8080 anna off -60 -",
      "3 Portal STALKER http://portal.example/c/ 00:1A:79:00:00:01 on 0 -",
      "4 Guide M3U http://plain.example/tv.m3u - on 0 http://guide.example/x.xml?token=t0k",
      "5 Acc M3U http://acc.example/get.php?username=bob&type=m3u_plus - on 0 -",
      "6 Kept M3U http://u:***@kept.example/list.m3u - on 0 -",
  };
  EXPECT_EQ(got, expected);

  const auto count = [&](const char* sql) {
    auto q = fresh->prepare(sql);
    return q ? sql::scalar<int64_t>(*q).value_or(-1) : -1;
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM favorites WHERE profile_id = 1 AND ref = '3:abc'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM favorites WHERE profile_id = 2 AND ref = '2:x:y'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM favorites"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM history WHERE ref = '1:one' AND total_watch_ms = 3"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM watch_later WHERE channel_ref = '4:news' AND epg_id IS NULL "
                  "AND description = 'About'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM flags WHERE kind = 'CHANNEL' AND ref = '2:locked' AND locked = 1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM flags WHERE kind = 'GROUP' AND ref = 'Sport' AND profile_id = 2"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM profiles"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE key = 'unlock_duration' AND value = '5'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE key = 'ask_who' AND value = '0'"), 1);
}

// A group no playlist lists now (gone from the provider's list for a while, or its playlist being updated)
// keeps its flags through a backup and its restore, with or without a playlist in the library.
TEST_F(BackupTest, AGroupFlagNoPlaylistHasNowIsSavedAndRestored) {
  const auto flags = [](Db& db) {
    std::vector<std::string> out;
    auto st = db.prepare("SELECT profile_id, kind, ref, hidden, locked FROM flags ORDER BY profile_id, kind, ref");
    EXPECT_TRUE(st);
    while (st && *st->step()) {
      auto r = st->columns<int64_t, std::string, std::string, bool, bool>();
      auto& [profile, kind, ref, hidden, locked] = *r;
      out.push_back(std::to_string(profile) + " " + kind + " " + ref + (hidden ? " hidden" : "") +
                    (locked ? " locked" : ""));
    }
    return out;
  };
  exec(R"sql(
    INSERT INTO profiles(id, name, color, is_kids, position, created_at) VALUES (2, 'Kid', 'green', 1, 1, 0);
    INSERT INTO flags VALUES (1, 'GROUP', 'Sport', 1, 1), (2, 'GROUP', 'Adults', 0, 1), (2, 'GROUP', 'Late', 1, 0);
  )sql");
  for (const bool with_playlist : {false, true}) {
    SCOPED_TRACE(with_playlist ? "a playlist that lists another group" : "no playlist");
    if (with_playlist)
      exec(R"sql(
        INSERT INTO playlists(id, name, kind, url, position) VALUES (5, 'Links', 'M3U', 'http://m3u.example/a', 0);
        INSERT INTO channels(playlist_id, source_key, name, group_name, stream_url, position)
          VALUES (5, 'a', 'A', 'News', 'http://a', 0);
        INSERT INTO flags VALUES (1, 'GROUP', 'News', 0, 1);
      )sql");
    const std::string text = export_with({}, std::nullopt);
    for (const auto& g : json::parse(text)["groupFlags"]) EXPECT_EQ(g["playlistKey"], 0) << g.dump();

    test::TempDir other;
    auto fresh = open_database(other.file("library.db"));
    ASSERT_OK(fresh);
    ASSERT_OK(import_backup(*fresh, text, std::nullopt));
    EXPECT_EQ(flags(*fresh), flags(db_));
  }
}

TEST_F(BackupTest, WithoutThePassphraseNoSecretsAndNoMaskedGuides) {
  fill_library();
  // An account link that still holds its password: masked, its "***" is no password to keep.
  exec(
      "INSERT INTO playlists(id, name, kind, url, position) VALUES (30, 'Old', 'M3U', "
      "'http://acc.example/get.php?username=bob&password=bobpw&type=m3u', 4)");
  const std::string doc = export_with({{3, "pw"}}, "passphrase!");
  auto outcome = import_backup(db_, doc, std::nullopt);
  ASSERT_OK(outcome);
  EXPECT_FALSE(outcome->has_saved_passwords);
  for (const auto& [id, secret] : outcome->playlist_secrets) EXPECT_FALSE(secret) << id;
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE username IS NOT NULL"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE epg_url IS NOT NULL"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE url LIKE '%***%'"), 2);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE url = "
                      "'http://acc.example/get.php?username=***&password=***&type=m3u'"),
            1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM search_history"), 0);
  EXPECT_EQ(outcome->replaced_playlist_ids, (std::vector<int64_t>{7, 3, 12, 20, 30}));
}

TEST_F(BackupTest, RefusalsLeaveTheLibraryUntouched) {
  fill_library();
  const std::string sealed = export_with({{3, "pw"}}, "passphrase!");
  const std::string six = R"([{"key":0},{"key":1},{"key":2},{"key":3},{"key":4},{"key":5}])";
  const std::string seven = R"([{"key":0},{"key":1},{"key":2},{"key":3},{"key":4},{"key":5},{"key":6}])";
  const auto doc = [](std::string rest) { return R"({"format":"korvante-backup")" + rest + "}"; };
  const std::tuple<const char*, std::string, const char*> cases[] = {
      {"not JSON", "{nope", "This file is not a KORVANTE backup, or it is damaged."},
      {"not an object", R"(["korvante-backup"])", "This file is not a KORVANTE backup."},
      {"other format", R"({"format":"other"})", "This file is not a KORVANTE backup."},
      {"newer", doc(R"(,"schemaVersion":3)"), "This backup was made by a newer version of KORVANTE."},
      {"twice", doc(R"(,"playlists":[{"key":1},{"key":1}])"), "The backup lists a playlist twice."},
      {"two without keys", doc(R"(,"playlists":[{},{"key":"0"}])"), "The backup lists a playlist twice."},
      {"seven profiles", doc(R"(,"profiles":)" + seven), "The backup has more than six profiles."},
      // A later member that is said first in the checks' order still is, though the read stops early.
      {"newer, after a repeat", doc(R"(,"playlists":[{},{}],"profiles":[7],"schemaVersion":3)"),
       "This backup was made by a newer version of KORVANTE."},
      {"other format, after a repeat", R"({"playlists":[0,0],"format":"other"})",
       "This file is not a KORVANTE backup."},
      {"a format that is no text, after a repeat", R"({"playlists":[0,0],"format":{"name":"korvante-backup"}})",
       "This file is not a KORVANTE backup."},
      {"a repeat after an entry without its type", doc(R"(,"playlists":[{"key":1},{"key":1,"type":"M3U"}])"),
       "The backup lists a playlist twice."},
      {"wrong passphrase", sealed, "Wrong passphrase for the saved passwords."},
  };
  for (const auto& [name, text, sentence] : cases) {
    auto r = import_backup(db_, text, std::string_view(name) == "wrong passphrase" ? "other passphrase" : "x");
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(display_core_error(r.error()), sentence) << name;
    EXPECT_EQ(rows("playlists"), 4) << name;
    EXPECT_EQ(rows("favorites"), 5) << name;
    EXPECT_EQ(rows("search_history"), 1) << name;
  }
  EXPECT_OK(import_backup(db_, doc(R"(,"playlists":[],"profiles":)" + six), std::nullopt));
}

// Nesting far beyond the format's once overflowed the stack while the entries were copied.
TEST_F(BackupTest, ADocumentDeeperOrLargerThanABackupCanBeIsDamaged) {
  fill_library();
  // Inside a playlist entry, which the import copies to sort.
  const auto nested = [](size_t depth) {
    return R"({"format":"korvante-backup","profiles":[],"playlists":[{"key":0,"type":"M3U","more":)" +
           std::string(depth, '[') + std::string(depth, ']') + "}]}";
  };
  const std::string fits = R"({"format":"korvante-backup","profiles":[],"playlists":[],"history":[)" +
                           std::string(kMaxBackupDepth - 2, '[') + std::string(kMaxBackupDepth - 2, ']') + "]}";
  const std::string minimal = R"({"format":"korvante-backup","profiles":[],"playlists":[])";
  const std::pair<const char*, std::string> cases[] = {
      {"a million levels", nested(1'000'000)},
      {"one level too deep", R"({"format":"korvante-backup","profiles":[],"playlists":[],"history":[)" +
                                 std::string(kMaxBackupDepth - 1, '[') + std::string(kMaxBackupDepth - 1, ']') + "]}"},
      {"larger than any backup", minimal + std::string(kMaxBackupBytes - minimal.size(), ' ') + "}"},
      {"a text longer than any", minimal + R"(,"appVersion":")" + std::string(kMaxBackupTextBytes + 1, 'v') + "\"}"},
  };
  for (const auto& [name, text] : cases) {
    auto r = import_backup(db_, text, std::nullopt);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(display_core_error(r.error()), "This file is not a KORVANTE backup, or it is damaged.") << name;
    EXPECT_EQ(rows("playlists"), 4) << name;
    EXPECT_EQ(rows("favorites"), 5) << name;
  }
  EXPECT_OK(check_backup(fits, std::nullopt));  // as deep as the cap allows
}

// A backup names each of these once: a document that names one twice is not one to trust with the library,
// whichever of its two values a reader would keep.
TEST_F(BackupTest, ADocumentNamingAMemberTwiceIsDamaged) {
  fill_library();
  const std::string one = R"("playlists":[{"key":0,"type":"M3U","name":"B","url":"http://b.example/x.m3u"}])";
  const std::pair<const char*, std::string> cases[] = {
      {"the format", R"({"format":"korvante-backup","format":"korvante-backup","playlists":[],"profiles":[]})"},
      {"the version",
       R"({"format":"korvante-backup","schemaVersion":1,"schemaVersion":1,"playlists":[],"profiles":[]})"},
      {"the playlists", R"({"format":"korvante-backup","playlists":[],"profiles":[],)" + one + "}"},
      {"the profiles", R"({"format":"korvante-backup",)" + one + R"(,"profiles":[],"profiles":[]})"},
  };
  for (const auto& [name, text] : cases) expect_damaged(name, text);
}

// Each of these once restored "0 playlists" and emptied the library.
TEST_F(BackupTest, ADocumentWithoutWhatEveryBackupWritesIsDamaged) {
  fill_library();
  const auto doc = [](std::string rest) { return R"({"format":"korvante-backup")" + rest + "}"; };
  const std::pair<const char*, std::string> cases[] = {
      {"the format alone", doc("")},
      {"no profiles", doc(R"(,"playlists":[{"key":0,"type":"M3U"}])")},
      {"no playlists", doc(R"(,"profiles":[])")},
      {"playlists not a list", doc(R"(,"playlists":{},"profiles":[])")},
      {"nested lists for playlists", doc(R"(,"playlists":[[[[]]]],"profiles":[])")},
      {"a playlist without its type", doc(R"(,"playlists":[{"key":0,"name":"A"}],"profiles":[])")},
      {"a playlist without its key", doc(R"(,"playlists":[{"type":"M3U"}],"profiles":[])")},
      {"a profile that is not an entry", doc(R"(,"playlists":[],"profiles":[7])")},
  };
  for (const auto& [name, text] : cases) expect_damaged(name, text);
}

// Past what any library holds, a list is refused at the entry that passes its cap; at the cap it is read.
TEST_F(BackupTest, AListPastItsCapIsRefusedAtTheEntryThatPassesIt) {
  fill_library();
  const auto doc = [](const char* list, size_t n, const std::function<std::string(size_t)>& entry) {
    std::string text = R"({"format":"korvante-backup","profiles":[],"playlists":[)";
    if (std::string_view(list) != "playlists") text += "],\"" + std::string(list) + "\":[";
    for (size_t i = 0; i < n; ++i) text += (i ? "," : "") + entry(i);
    return text + "]}";
  };
  const auto playlist = [](size_t i) { return R"({"type":"M3U","key":)" + std::to_string(i) + "}"; };
  const auto empty = [](size_t) { return std::string("{}"); };
  const auto zero = [](size_t) { return std::string("0"); };
  const std::tuple<const char*, size_t, std::function<std::string(size_t)>, const char*> cases[] = {
      {"playlists", kMaxBackupPlaylists, playlist, "playlists"},
      {"favorites", kMaxBackupFavourites, empty, "favourites"},
      {"history", kMaxBackupHistory, zero, "history entries"},
      {"channelPrefs", kMaxBackupChannelFlags, empty, "hidden or locked channels"},
      {"groups", kMaxBackupGroupFlags, zero, "hidden or locked groups"},
  };
  for (const auto& [list, most, entry, noun] : cases) {
    EXPECT_TRUE(check_backup(doc(list, most, entry), std::nullopt)) << list;
    auto r = import_backup(db_, doc(list, most + 1, entry), std::nullopt);
    ASSERT_FALSE(r) << list;
    EXPECT_EQ(display_core_error(r.error()), "This backup is damaged: it lists more than " + std::to_string(most) +
                                                 " " + noun + ", more than any library holds.")
        << list;
    EXPECT_EQ(rows("playlists"), 4) << list;
  }
  // The older lists of the first profile's flags are restored into the flags, and count with them.
  const auto items = [](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += i ? ",{}" : "{}";
    return out;
  };
  for (const auto& [older, newer, most] : {std::tuple{"channelPrefs", "channelFlags", kMaxBackupChannelFlags},
                                           std::tuple{"groups", "groupFlags", kMaxBackupGroupFlags}}) {
    const auto both = [&](size_t extra) {
      return R"({"format":"korvante-backup","profiles":[],"playlists":[],")" + std::string(older) + "\":[" +
             items(most / 2) + "],\"" + newer + "\":[" + items(most - most / 2 + extra) + "]}";
    };
    EXPECT_TRUE(check_backup(both(0), std::nullopt)) << older;
    auto r = check_backup(both(1), std::nullopt);
    ASSERT_FALSE(r) << older;
    EXPECT_NE(display_core_error(r.error()).find("more than " + std::to_string(most)), std::string::npos) << older;
  }
}

// What a library may hold and what a backup may list agree: a library filled to every cap of the library
// (the window's and a sync's doors keep it there; a restore may put a whole list in one profile) saves a
// backup that restores it whole.
TEST_F(BackupTest, ALibraryFilledToEveryCapSavesABackupThatRestoresIt) {
  const auto numbers = [](size_t n) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) + ") ";
  };
  exec(numbers(kMaxPlaylists) +
       "INSERT INTO playlists(id, name, kind, url, position) SELECT i, 'P' || i, 'M3U', 'http://p.test/' || i, i FROM "
       "n");
  exec(numbers(kMaxProfiles - 1) + "INSERT INTO profiles(id, name) SELECT i + 1, 'P' || i FROM n");
  const auto profile = [](size_t n) { return std::to_string(n); };
  exec(numbers(kMaxBackupFavourites) + "INSERT INTO favorites SELECT 1 + i % " + profile(kMaxProfiles) +
       ", 'CHANNEL', '1:f' || i, i, 1 FROM n");
  exec(numbers(kMaxBackupHistory) + "INSERT INTO history SELECT 1 + i % " + profile(kMaxProfiles) +
       ", 'MOVIE', '2:h' || i, 'T', i, 0, 0, 0 FROM n");
  exec(numbers(kMaxBackupWatchLater) + "INSERT INTO watch_later SELECT 1 + i % " + profile(kMaxProfiles) +
       ", '3:c', i, i + 10, 'T', 'C', NULL, NULL, 1 FROM n");
  exec(numbers(kMaxBackupChannelFlags) + "INSERT INTO flags SELECT 1 + i % " + profile(kMaxProfiles) +
       ", 'CHANNEL', '4:c' || i, 1, 0 FROM n");
  // A group flag is saved for each playlist that has the group.
  exec(numbers(kMaxBackupGroupFlags) + "INSERT INTO flags SELECT 1 + i % " + profile(kMaxProfiles) +
       ", 'GROUP', 'g' || i, 0, 1 FROM n");
  exec(numbers(kMaxBackupGroupFlags) +
       "INSERT INTO channels(playlist_id, source_key, name, group_name, stream_url, position) SELECT 5, 'c' || i, 'C', "
       "'g' || i, 'http://c', i FROM n");
  const auto counts = [this] {
    return std::vector<int64_t>{rows("playlists"), rows("profiles"),    rows("favorites"),
                                rows("history"),   rows("watch_later"), rows("flags")};
  };
  const std::vector<int64_t> before = counts();
  const std::string text = export_with({}, std::nullopt);
  ASSERT_FALSE(text.empty());
  EXPECT_LE(text.size(), kMaxBackupBytes);
  auto restored = import_backup(db_, text, std::nullopt);
  ASSERT_TRUE(restored) << display_core_error(restored.error());
  EXPECT_EQ(counts(), before);
}

// A library that holds more than a backup lists (one filled before its lists had caps), or whose backup
// would be larger than a restore reads, is not saved as a backup that cannot be restored: the save says why.
TEST_F(BackupTest, ABackupThatCouldNotBeRestoredIsNotSaved) {
  exec("INSERT INTO playlists(id, name, kind, url, position) VALUES (1, 'P', 'M3U', 'http://p.test/1', 0)");
  const auto refusal = [this]() -> std::string {
    auto doc = export_backup(
        db_, [](int64_t) { return std::nullopt; }, std::nullopt, "desktop 0.1.0");
    return doc ? "saved" : display_core_error(doc.error());
  };
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
       std::to_string(kMaxBackupFavourites + 1) +
       ") INSERT INTO favorites SELECT 1, 'CHANNEL', '1:f' || i, i, 1 FROM n");
  EXPECT_EQ(refusal(),
            "The library holds 100,001 favourites, more than a backup can carry (100,000). Remove some, then save the "
            "backup again.");
  exec("DELETE FROM favorites");
  // Watch-later entries of the longest descriptions, more of them than a backup's bytes hold.
  const size_t description = 65'536, count = kMaxBackupBytes / description + 1;
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
       ") INSERT INTO watch_later SELECT 1, '1:c', i, i + 10, 'T', 'C', NULL, substr(hex(zeroblob(" +
       std::to_string(description / 2) + ")), 1), 1 FROM n");
  EXPECT_EQ(refusal(),
            "The backup would be 128 MiB, more than the 128 MiB a backup can be restored from, so it was not saved. "
            "Removing some favourites, watch history or watch-later entries makes room.");
}

// The check keeps what the restore reads, not the file's tree: a file made of the smallest entries once took
// 30 times its size, at any size. Measured in a child process, whose peak starts at what it inherits; 8 MiB is
// far above what that process holds anyway. One number of the file's size, in a member the restore reads or in
// one it skips, is refused as it is read.
TEST(BackupMemory, CheckingAFileTakesAFewTimesItsSizeAtMost) {
  constexpr size_t kSize = size_t{8} << 20;
  for (const char* entry : {"{}", "\"\"", "0", "schemaVersion", "unknown"}) {
    SCOPED_TRACE(entry);
    const std::string head = R"({"format":"korvante-backup","profiles":[],"playlists":[)";
    std::string text = head;
    text.reserve(kSize + 64);
    if (std::isalpha(static_cast<unsigned char>(entry[0]))) {
      text += std::string("],\"") + entry + "\":";
      text.resize(kSize, '7');
      text += "}";
    } else {
      while (text.size() < kSize) (text += entry) += ",";
      text += std::string(entry) + "]}";
    }
    const auto grown = test::grown_in_child([&] { return !check_backup(text, std::nullopt); });
    ASSERT_TRUE(grown);
    EXPECT_TRUE(grown->held) << "refused";
    EXPECT_LT(grown->bytes, static_cast<long long>(3 * kSize)) << "bytes grown while checking";
  }
}

TEST_F(BackupTest, TheCheckNamesThePlaylistsARestoreBringsBack) {
  fill_library();
  const std::string doc = export_with({{3, "pw"}}, "passphrase!");
  auto checked = check_backup(doc, std::nullopt);
  ASSERT_OK(checked);
  EXPECT_EQ(checked->playlist_names, (std::vector<std::string>{"Links", "Account", "Portal", "Guide"}));
  // What a restore without the saved passwords leaves to type: the account's, the portal's, the masked link's.
  EXPECT_EQ(checked->account_names, std::vector<std::string>{"Account"});
  EXPECT_EQ(checked->portal_names, std::vector<std::string>{"Portal"});
  EXPECT_EQ(checked->link_names, std::vector<std::string>{"Links"});
  EXPECT_TRUE(checked->carries_sealed_passwords);
  EXPECT_EQ(rows("playlists"), 4) << "a check changes nothing";
  // Restore order, not document order; a type the restore skips is not named.
  auto lenient =
      check_backup(R"({"format":"korvante-backup","profiles":[],"playlists":[)"
                   R"({"key":0,"position":2,"type":"M3U","name":"Late"},{"key":1,"position":0,"type":"M3U"},)"
                   R"({"key":2,"position":1,"type":"m3u","name":"Skipped"}]})",
                   std::nullopt);
  ASSERT_OK(lenient);
  EXPECT_EQ(lenient->playlist_names, (std::vector<std::string>{"Playlist", "Late"}));
  EXPECT_FALSE(lenient->carries_sealed_passwords);
}

TEST_F(BackupTest, SavedPasswordsThatAreNotJsonAreDamaged) {
  const std::string sealed = encrypt_credentials("passphrase!", "not json");
  auto r = import_backup(
      db_, R"({"format":"korvante-backup","playlists":[],"profiles":[],"encryptedCredentials":")" + sealed + R"("})",
      "passphrase!");
  ASSERT_FALSE(r);
  EXPECT_EQ(display_core_error(r.error()), "The saved passwords are damaged.");
}

TEST_F(BackupTest, ImportReadsLeniently) {
  exec("INSERT INTO settings VALUES ('ask_who', '0'), ('protect_settings', '1')");
  const std::string doc = R"({"format":"korvante-backup","schemaVersion":2.5,
    "profiles":[{"key":5,"name":"Five"},{"key":2,"name":"   A name that is longer than twenty chars"},
                {"key":9,"name":"   "}],
    "playlists":[{"key":0,"position":3,"type":"M3U","url":"http://d"},{"key":1,"position":0,"type":"M3U","url":"http://a"},
                 {"key":2,"position":1,"type":"m3u","url":"http://skipped"},{"key":3,"position":2,"type":"XTREAM",
                  "url":"http://c"}],
    "favorites":[{"profile":5,"ref":"3:abc"},{"ref":"abc"},{"ref":":abc"},{"ref":"2:lower"},{"profile":7,"ref":"0:x"},
                 {"ref":"0:main"}],
    "channelFlags":[{"playlistKey":0,"sourceKey":"off","hidden":false,"blocked":false}],
    "settingsJson":"not json"})";
  auto outcome = import_backup(db_, doc, std::nullopt);
  ASSERT_OK(outcome);
  EXPECT_EQ(outcome->playlist_secrets.size(), 3u);
  auto st = db_.prepare("SELECT id, name, position FROM profiles ORDER BY id");
  ASSERT_OK(st);
  std::vector<std::string> profiles;
  while (*st->step()) {
    auto r = st->columns<int64_t, std::string, int64_t>();
    profiles.push_back(std::to_string(std::get<0>(*r)) + "|" + std::get<1>(*r) + "|" + std::to_string(std::get<2>(*r)));
  }
  EXPECT_EQ(profiles, (std::vector<std::string>{"1|A name that is longe|0", "2|Five|1", "3||2"}));
  // Playlists in position order get ids 1, 2, 3: key 1 is 1, key 3 is 2, key 0 is 3.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites WHERE profile_id = 2 AND ref = '2:abc'"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites WHERE profile_id = 1 AND ref = '3:main'"), 0)
      << "profile 0 is not among the document's keys here";
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM flags"), 0);
  // settingsJson that does not parse leaves the switches; profiles present set ask_who.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key = 'protect_settings' AND value = '1'"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key = 'ask_who' AND value = '1'"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key = 'active_profile' AND value = '1'"), 1);
}

// A restore larger than the disk's room: the rows written so far are rolled back, and the sentence says why.
TEST_F(BackupTest, ARestoreOnAFullDiskSaysSoAndKeepsTheLibrary) {
  const auto disk = library_on_small_disk(int64_t{4} << 20);
  fill_library();
  // Where no disk can be mounted, the library's page limit stands for it: the same SQLITE_FULL.
  if (!disk->mounted()) exec("PRAGMA max_page_count = " + std::to_string(query_int("PRAGMA page_count")));
  std::string doc = R"({"format":"korvante-backup","profiles":[],"playlists":[{"key":0,"type":"M3U"}],"history":[)";
  for (int i = 0; i < 20'000; ++i)
    doc += (i ? "," : "") + std::string(R"({"ref":"0:)") + std::to_string(i) + R"(","title":")" +
           std::string(200, 't') + "\"}";
  doc += "]}";
  auto r = import_backup(db_, doc, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(display_core_error(r.error()),
            "The disk is full, so the backup could not be restored and the library you had is kept.")
      << (disk->mounted() ? "on a tmpfs" : "under a page limit");
  EXPECT_EQ(rows("playlists"), 4);
  EXPECT_EQ(rows("favorites"), 5);
  EXPECT_EQ(rows("history"), 1);
  db_ = Db();
}

TEST_F(BackupTest, NoProfilesRestoresMainAndKeepsAskWho) {
  exec("INSERT INTO settings VALUES ('ask_who', '0')");
  auto outcome = import_backup(db_,
                               R"({"format":"korvante-backup","profiles":[],"favorites":[{"ref":"0:a"}],)"
                               R"("playlists":[{"key":0,"type":"M3U","url":"http://a"}]})",
                               std::nullopt);
  ASSERT_OK(outcome);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM profiles WHERE id = 1 AND name = 'Main' AND color = 'cyan'"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites WHERE profile_id = 1 AND ref = '1:a'"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key = 'ask_who' AND value = '0'"), 1);
}

TEST(ChannelRefs, PortableAndBack) {
  const std::map<int64_t, int64_t> keys = {{57, 0}, {-2, 1}};
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"57:1042", "0:1042"},   {"+57:a:b", "0:a:b"},   {"-2:x", "1:x"},
      {"57", std::nullopt},    {":x", std::nullopt},   {"-:x", std::nullopt},
      {"5 7:x", std::nullopt}, {"58:x", std::nullopt}, {"99999999999999999999:x", std::nullopt}};
  for (const auto& [ref, portable] : cases) {
    EXPECT_EQ(to_portable_ref(ref, keys), portable) << ref;
    EXPECT_EQ(remap_channel_ref(ref, keys), portable) << ref;
  }
}

}  // namespace
}  // namespace kr
