/*
 * Exercises playlists, their guide files and the plain settings calls against the database the
 * fixture supplies as db_. Rows go in either through the store's own calls or as raw SQL through
 * exec, which lets a test pick ids, positions and odd texts itself; results come back through the
 * listing calls or straight from the table. The guide tests look at the files on disk as well as
 * the rows, since the two have to agree. The last test covers a parser that needs no database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "db/guide.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "support/db_fixture.h"
#include "support/guide_table.h"

namespace kr {
namespace {

using PlaylistStoreTest = test::DbTest;

// Nothing is sorted here: the ids keep the order list_playlists gave, which is what the callers
// check.
std::vector<int64_t> ids_in_order(Db& db) {
  std::vector<int64_t> out;
  auto all = list_playlists(db);
  EXPECT_TRUE(all);
  for (const auto& p : *all) out.push_back(p.id);
  return out;
}

TEST_F(PlaylistStoreTest, AddListsAllFields) {
  auto id = add_playlist(db_, "My TV", PlaylistKind::Xtream, "http://panel:8080", std::string("joe"));
  ASSERT_OK(id);
  ASSERT_OK(set_playlist_timezone(db_, *id, std::string("Europe/Berlin")));
  ASSERT_OK(set_playlist_offset_minutes(db_, *id, -90));
  ASSERT_OK(set_playlist_error(db_, *id, "network: http status: 404"));
  auto all = list_playlists(db_);
  ASSERT_OK(all);
  ASSERT_EQ(all->size(), 1u);
  // The fields are matched by place, so a field added to Playlist or moved within it has to be
  // followed here. The true and the two bare nullopt values were set by no call above; they are
  // what a new row starts with.
  const Playlist want{*id,         "My TV",      PlaylistKind::Xtream,        "http://panel:8080", "joe",
                      true,        std::nullopt, "network: http status: 404", "Europe/Berlin",     -90,
                      std::nullopt};
  EXPECT_EQ(all->front(), want);
  // Neither the stored text of the kind nor the position shows in the struct compared above, so
  // both are read from the table. A first playlist gets position 0.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE kind = 'XTREAM' AND position = 0"), 1);
}

TEST_F(PlaylistStoreTest, PositionsAppendAfterTheLargest) {
  auto a = *add_playlist(db_, "a", PlaylistKind::M3U, "u", std::nullopt);
  auto b = *add_playlist(db_, "b", PlaylistKind::M3U, "u", std::nullopt);
  // With a gone, one row is left, at position 1. A position taken from the row count would be 1
  // again and tie with b; the largest plus one gives c 2.
  ASSERT_OK(remove_playlist(db_, a));
  auto c = *add_playlist(db_, "c", PlaylistKind::M3U, "u", std::nullopt);
  EXPECT_EQ(query_int("SELECT position FROM playlists WHERE id = " + std::to_string(b)), 1);
  EXPECT_EQ(query_int("SELECT position FROM playlists WHERE id = " + std::to_string(c)), 2);
}

// A playlist removed takes its guide file with it, and clearing the guides takes every file; nothing is left in the
// guides folder that no row names.
TEST_F(PlaylistStoreTest, ARemovedPlaylistTakesItsGuideFileWithIt) {
  const auto a = *add_playlist(db_, "a", PlaylistKind::M3U, "u", std::nullopt);
  const auto b = *add_playlist(db_, "b", PlaylistKind::M3U, "u", std::nullopt);
  const auto c = *add_playlist(db_, "c", PlaylistKind::M3U, "u", std::nullopt);
  for (const int64_t id : {a, b, c}) ASSERT_OK(create_guide_file(db_, id));
  ASSERT_OK(remove_playlist(db_, a));
  // The rows that remain must still name their own files, so removing a may not touch those of b
  // and c.
  EXPECT_EQ(test::named_files_of(db_),
            (std::vector<std::string>{std::to_string(b) + "-0.guide", std::to_string(c) + "-0.guide"}));
  // A file of a left on disk would turn up here, as its row is gone.
  EXPECT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{});
  ASSERT_OK(clear_programmes(db_));
  EXPECT_EQ(test::named_files_of(db_), std::vector<std::string>{});
  // The folder itself has to survive the clearing: is_empty throws for a path that does not exist.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.file("guides")));
}

// A guide file cleared away by another connection after its row was read shows no guide, and the read makes no
// empty file in its place.
TEST_F(PlaylistStoreTest, AGuideFileGoneSinceItsRowWasReadShowsNoGuide) {
  const auto a = *add_playlist(db_, "a", PlaylistKind::M3U, "u", std::nullopt);
  ASSERT_OK(create_guide_file(db_, a));
  const std::filesystem::path file = dir_.file("guides") / (std::to_string(a) + "-0.guide");
  // remove returns true only if there was a file to delete, so this also proves that the path
  // built above is the one the store uses. With a wrong name the last check would pass without
  // testing anything.
  ASSERT_TRUE(std::filesystem::remove(file));
  const auto shown = shown_guide_table(db_, a);
  ASSERT_OK(shown);
  // The call succeeds and the optional inside is empty: a missing file counts as having no guide,
  // not as an error.
  EXPECT_EQ(*shown, std::nullopt);
  // An SQLite ATTACH normally creates a database file that is missing, so a careless read could
  // leave an empty one behind.
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The same when the file goes while the read attaches it: the attach itself finds it gone.
TEST_F(PlaylistStoreTest, AGuideFileGoneAsItIsAttachedShowsNoGuide) {
  const auto a = *add_playlist(db_, "a", PlaylistKind::M3U, "u", std::nullopt);
  ASSERT_OK(create_guide_file(db_, a));
  // SQLite takes a plain function pointer, which only a lambda without captures converts to, so
  // the path reaches the callback through a static. It is assigned on its own line because a
  // static's initialiser runs once, and a repeated run of the test has another path.
  static std::filesystem::path file;
  file = dir_.file("guides") / (std::to_string(a) + "-0.guide");
  // Called as the ATTACH is prepared, after any look at the folder.
  sqlite3_set_authorizer(
      db_.raw(),
      [](void*, int action, const char*, const char*, const char*, const char*) {
        // The callback sees other actions too, so it acts on ATTACH alone. Should it run for a
        // second ATTACH, remove just returns false for the missing file. Returning SQLITE_OK lets
        // the statement go ahead and meet the gap.
        if (action == SQLITE_ATTACH) std::filesystem::remove(file);
        return SQLITE_OK;
      },
      nullptr);
  const auto shown = shown_guide_table(db_, a);
  // The hook comes off before the assertions, since a failed ASSERT returns at once and would
  // leave it on the connection.
  sqlite3_set_authorizer(db_.raw(), nullptr, nullptr);
  ASSERT_OK(shown);
  EXPECT_EQ(*shown, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PlaylistStoreTest, KindTextsReadLeniently) {
  exec(
      "INSERT INTO playlists(id, name, kind, url) VALUES (1, 'a', 'm3u', 'u'), (2, 'b', 'STALKER', 'u'), "
      "(3, 'c', 'weird', 'u')");
  auto all = list_playlists(db_);
  ASSERT_OK(all);
  std::vector<PlaylistKind> kinds;
  for (const auto& p : *all) kinds.push_back(p.kind);
  // A text that names no kind, such as 'weird', reads as M3U and does not fail the list;
  // lower-case 'm3u' ends up as M3U too.
  EXPECT_EQ(kinds, (std::vector{PlaylistKind::M3U, PlaylistKind::Stalker, PlaylistKind::M3U}));
}

// Libraries and backups name a playlist's kind by these texts.
TEST_F(PlaylistStoreTest, EachKindIsStoredByItsText) {
  const struct {
    PlaylistKind kind;
    const char* text;
  } cases[] = {{PlaylistKind::M3U, "M3U"}, {PlaylistKind::Xtream, "XTREAM"}, {PlaylistKind::Stalker, "STALKER"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto id = add_playlist(db_, c.text, c.kind, "http://p.test", std::nullopt);
    ASSERT_OK(id);
    EXPECT_EQ(
        query_int("SELECT COUNT(*) FROM playlists WHERE id = " + std::to_string(*id) + " AND kind = '" + c.text + "'"),
        1);
    // Both directions are checked besides the stored row, so the writer and the reader cannot
    // drift apart.
    EXPECT_EQ(playlist_kind_text(c.kind), c.text);
    EXPECT_EQ(playlist_kind_from_text(c.text), c.kind);
  }
  auto all = list_playlists(db_);
  ASSERT_OK(all);
  ASSERT_EQ(all->size(), 3u);
  // Each add appends after the largest position, so the list comes back in the order of the cases.
  // The size check above keeps the index within them.
  for (size_t i = 0; i < all->size(); ++i) EXPECT_EQ((*all)[i].kind, cases[i].kind);
}

TEST_F(PlaylistStoreTest, EqualPositionsListById) {
  // The larger id is inserted first, so order of insertion and order of id differ.
  exec("INSERT INTO playlists(id, name, kind, url, position) VALUES (5, 'a', 'M3U', 'u', 0), (2, 'b', 'M3U', 'u', 0)");
  EXPECT_EQ(ids_in_order(db_), (std::vector<int64_t>{2, 5}));
}

TEST_F(PlaylistStoreTest, ReorderSwapsAndRenumbers) {
  // The gaps in 0, 4, 9 show that an offset counts places in the list and is not added to the
  // stored position.
  exec(
      "INSERT INTO playlists(id, name, kind, url, position) VALUES (1, 'a', 'M3U', 'u', 0), "
      "(2, 'b', 'M3U', 'u', 4), (3, 'c', 'M3U', 'u', 9)");
  struct Case {
    int64_t id;
    int32_t offset;
    std::vector<int64_t> order;
  };
  // The cases share the rows, so each starts from the order the one before left. From 2, 1, 3,
  // moving 2 by 2 swaps it with 3 and gives 3, 1, 2; sliding the others along would give 1, 3, 2.
  // Moves past an end and unknown ids succeed and change nothing.
  const Case cases[] = {
      {1, -1, {1, 2, 3}},                     // first cannot move up
      {3, 1, {1, 2, 3}},                      // last cannot move down
      {42, 1, {1, 2, 3}},                     // unknown id
      {1, 1, {2, 1, 3}},  {2, 2, {3, 1, 2}},  // a larger offset exchanges two
  };
  for (const auto& c : cases) {
    ASSERT_OK(reorder_playlist(db_, c.id, c.offset));
    EXPECT_EQ(ids_in_order(db_), c.order) << c.id << " by " << c.offset;
  }
  auto st = db_.prepare("SELECT group_concat(position, ',') FROM (SELECT position FROM playlists ORDER BY position)");
  // The old gaps are gone: reordering leaves positions running from 0 without holes.
  EXPECT_EQ(*sql::scalar<std::string>(*st), "0,1,2");
}

TEST_F(PlaylistStoreTest, RenameTrimsAndEnableToggles) {
  auto id = *add_playlist(db_, "a", PlaylistKind::M3U, "u", std::nullopt);
  ASSERT_OK(set_playlist_name(db_, id, "  News  "));
  ASSERT_OK(set_playlist_enabled(db_, id, false));
  auto all = list_playlists(db_);
  ASSERT_OK(all);
  auto p = all->front();
  EXPECT_EQ(p.name, "News");
  EXPECT_FALSE(p.enabled);
  // A name of spaces alone is trimmed to an empty one and stored; it is neither refused nor
  // replaced by the old name.
  ASSERT_OK(set_playlist_name(db_, id, "   "));
  EXPECT_EQ(list_playlists(db_)->front().name, "");
}

TEST_F(PlaylistStoreTest, WrongColumnTypeFailsTheList) {
  // SQLite keeps text it cannot convert even in an integer column, so such a row can exist. One
  // bad row fails the whole list, and the error names the column.
  exec("INSERT INTO playlists(id, name, kind, url, time_offset_minutes) VALUES (1, 'a', 'M3U', 'u', 'soon')");
  auto all = list_playlists(db_);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().kind(), CoreError::Kind::Database);
  EXPECT_NE(all.error().detail().find("time_offset_minutes"), std::string::npos) << all.error().detail();
}

TEST_F(PlaylistStoreTest, Counts) {
  exec("INSERT INTO playlists(id, name, kind, url, enabled) VALUES (1, 'a', 'M3U', 'u', 1), (2, 'b', 'M3U', 'u', 0)");
  exec(
      "INSERT INTO channels(playlist_id, source_key, name, group_name, stream_url, position) VALUES "
      "(1, 'a', 'A', 'News', 'u', 0), (1, 'b', 'B', 'News', 'u', 1), (1, 'c', 'C', NULL, 'u', 2), "
      "(1, 'd', 'D', 'Sport', 'u', 3), (2, 'x', 'X', 'News', 'u', 0), (2, 'y', 'Y', 'Films', 'u', 1), "
      "(2, 'z', 'Z', 'Kids', 'u', 2)");
  exec(
      "INSERT INTO movies(playlist_id, source_key, name, stream_url, position) VALUES (1, 'm', 'M', 'u', 0), "
      "(2, 'm', 'M', 'u', 0)");
  exec("INSERT INTO series(playlist_id, source_key, name, position) VALUES (2, 's', 'S', 0)");
  EXPECT_EQ(*count_channels(db_, 1), 4u);
  // News counts once though two channels have it, and the channel with a NULL group adds none:
  // News and Sport make 2.
  EXPECT_EQ(*count_channel_groups(db_, 1), 2u);
  EXPECT_EQ(*count_channel_groups(db_, 2), 3u);  // a group another playlist shares counts for each
  EXPECT_EQ(*count_channel_groups(db_, 3), 0u);
  EXPECT_EQ(*count_playlist_vod_titles(db_, 2), std::make_pair(1u, 1u));
  // Playlist 2 is disabled, so its movie and its series drop out of the overall count, though the
  // count for that playlist alone, above, includes them. The pair holds movies first, then series.
  EXPECT_EQ(*count_vod_titles(db_), std::make_pair(1u, 0u));
}

using SettingsTest = test::DbTest;

TEST_F(SettingsTest, SetGetDelete) {
  EXPECT_EQ(*get_setting(db_, "missing"), std::nullopt);
  // Deleting a key that was never stored succeeds.
  ASSERT_OK(set_setting(db_, "missing", std::nullopt));
  ASSERT_OK(set_setting(db_, "rec_folder", std::string("/tmp/x")));
  ASSERT_OK(set_setting(db_, "rec_folder", std::string("")));
  // An empty text is a value of its own and replaces the old one; only nullopt removes the key.
  EXPECT_EQ(*get_setting(db_, "rec_folder"), std::optional<std::string>(""));
  ASSERT_OK(set_setting(db_, "rec_folder", std::nullopt));
  EXPECT_EQ(*get_setting(db_, "rec_folder"), std::nullopt);
}

TEST_F(SettingsTest, PrefixIsExactAndAtTheStart) {
  // Each stray key breaks one rule: the case of a letter, the place of the prefix, or the missing
  // colon. SQL's LIKE ignores ASCII case by default in SQLite and would let "Follow:3" in.
  for (const char* k : {"follow:1:a", "follow:2:b", "Follow:3", "x-follow:4", "follow"}) {
    ASSERT_OK(set_setting(db_, k, std::string("1")));
  }
  auto got = settings_with_prefix(db_, "follow:");
  ASSERT_OK(got);
  std::vector<std::string> keys;
  for (const auto& [k, v] : *got) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"follow:1:a", "follow:2:b"}));
}

TEST_F(SettingsTest, SwitchesReadOnOnlyForOne) {
  EXPECT_TRUE(read_switch(db_, "ask_who", true));
  EXPECT_FALSE(read_switch(db_, "ask_who", false));
  for (const char* stored : {"0", "true", "yes", " 1", ""}) {
    ASSERT_OK(set_setting(db_, "ask_who", std::string(stored)));
    // The fallback passed is true, so a false result can only come from the stored text. The
    // fallback serves for an absent key, not for an odd value.
    EXPECT_FALSE(read_switch(db_, "ask_who", true)) << stored;
  }
  ASSERT_OK(write_switch(db_, "ask_who", true));
  EXPECT_TRUE(read_switch(db_, "ask_who", false));
}

TEST(ChoiceTest, IndexRules) {
  const std::vector<std::pair<std::optional<std::string_view>, size_t>> cases = {
      {std::nullopt, 0},
      {"2", 2},
      {"+2", 2},
      {"3", 0},
      {"-1", 0},
      {"++1", 0},
      {"", 0},
      {"1x", 0},
      {" 1", 0},
      {"0", 0},
      {"99999999999999999999999", 0},
  };
  // With 3 choices the valid indexes are 0 to 2, so "3" falls back to 0. One leading plus is
  // accepted; a second sign, a space, trailing letters or an overflowing number give 0.
  for (const auto& [stored, want] : cases) EXPECT_EQ(parse_choice(stored, 3), want) << stored.value_or("(none)");
}

}  // namespace
}  // namespace kr
