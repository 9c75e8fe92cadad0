/*
 * Checks the library file as a whole: the exact schema of a new library, what its counts and
 * deletions cover, how older libraries are brought up to date, and how two connections share one
 * file. The schema tests ask SQLite for its own description and compare it with literal lists, so
 * a migration that changes a table or an index must be matched here. The migration tests build an
 * old library by running only the first migrations, write rows into it, close it and open it again
 * through `open_database`. The last tests hold a write lock on one connection while another reads
 * or writes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/playlists.h"
#include "epg/guide_import.h"
#include "support/db_fixture.h"
#include "support/guide_table.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

using test::DbTest;
using test::TempDir;

// "name TYPE [NN] [=default] [pkN]" per column, in table order.
// The columns of `table`, which may name its schema ("schema.table").
std::vector<std::string> describe_columns(Db& db, const std::string& table) {
  std::vector<std::string> out;
  const size_t dot = table.find('.');
  auto st = db.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2)");
  EXPECT_TRUE(st);
  // "kr_guide_7_0.programmes" is split at the dot into the table "programmes" and the schema
  // "kr_guide_7_0"; a name without a dot is looked up in "main".
  st->bind(1, dot == std::string::npos ? table : table.substr(dot + 1));
  st->bind(2, dot == std::string::npos ? std::string("main") : table.substr(0, dot));
  while (*st->step()) {
    std::string line = *st->column_text(0) + " " + *st->column_text(1);
    if (*st->column_int64(2)) line += " NN";
    // SQLite gives a default as the SQL text it was declared with, so a text default keeps its
    // quotes, as in ='silver'. A column without a default gives NULL and adds nothing.
    if (auto d = *st->column_opt_text(3)) line += " =" + *d;
    // The value is the column's place in the primary key counted from 1, and 0 for a column
    // outside it. A compound key therefore shows as pk1, pk2, pk3.
    if (int64_t pk = *st->column_int64(4)) line += " pk" + std::to_string(pk);
    out.push_back(line);
  }
  return out;
}

// Gives the first column of each row, in the order of the query. Queries that need more columns
// join them into one text.
std::vector<std::string> query_texts(Db& db, const std::string& sql) {
  std::vector<std::string> out;
  auto st = db.prepare(sql);
  EXPECT_TRUE(st) << sql;
  while (*st->step()) out.push_back(*st->column_text(0));
  return out;
}

using Columns = std::vector<std::string>;

// Columns are listed in table order, so a new one has to be entered at the place where it stands
// in the table. Channels, movies, series and episodes have the generation in their primary key:
// the same item can then be stored under two generations at once, which lets a refresh write its
// rows beside the shown ones.
const std::map<std::string, Columns> kExpectedTables = {
    {"playlists",
     {"id INTEGER pk1",
      "name TEXT NN",
      "kind TEXT NN",
      "url TEXT NN",
      "username TEXT",
      "enabled INTEGER NN =1",
      "position INTEGER NN =0",
      "last_updated INTEGER",
      "last_error TEXT",
      "epg_url TEXT",
      "epg_updated INTEGER",
      "epg_error TEXT",
      "server_timezone TEXT",
      "time_offset_minutes INTEGER NN =0",
      "guide_generation INTEGER NN =0",
      "lists_pending INTEGER NN =0",
      "channel_generation INTEGER NN =0",
      "film_generation INTEGER NN =0",
      "series_generation INTEGER NN =0",
      "epg_url_by_hand INTEGER NN =0",
      "guide_file TEXT"}},
    {"channels",
     {"playlist_id INTEGER NN pk1", "source_key TEXT NN pk2", "name TEXT NN", "number INTEGER", "group_name TEXT",
      "logo TEXT", "stream_url TEXT NN", "tvg_id TEXT", "position INTEGER NN", "epg_id TEXT", "catchup_mode TEXT",
      "catchup_days INTEGER", "catchup_source TEXT", "generation INTEGER NN =0 pk3"}},
    {"profiles",
     {"id INTEGER pk1", "name TEXT NN", "color TEXT NN ='silver'", "is_kids INTEGER NN =0", "position INTEGER NN =0",
      "created_at INTEGER NN =0", "pin_hash TEXT"}},
    {"favorites",
     {"profile_id INTEGER NN pk1", "kind TEXT NN pk2", "ref TEXT NN pk3", "position INTEGER NN",
      "added_at INTEGER NN"}},
    {"history",
     {"profile_id INTEGER NN pk1", "kind TEXT NN pk2", "ref TEXT NN pk3", "title TEXT NN", "last_watched_at INTEGER NN",
      "position_ms INTEGER NN =0", "duration_ms INTEGER NN =0", "total_watch_ms INTEGER NN =0"}},
    {"guide_channels", {"playlist_id INTEGER NN", "epg_id TEXT NN", "name_key TEXT NN"}},
    {"reminders",
     {"channel_ref TEXT NN pk1", "start INTEGER NN pk2", "stop INTEGER NN", "title TEXT NN", "channel_name TEXT NN",
      "created_at INTEGER NN"}},
    {"movies",
     {"playlist_id INTEGER NN pk1", "source_key TEXT NN pk2", "name TEXT NN", "category TEXT", "poster TEXT",
      "rating REAL", "year INTEGER", "added INTEGER", "stream_url TEXT NN", "plot TEXT", "position INTEGER NN",
      "generation INTEGER NN =0 pk3"}},
    {"series",
     {"playlist_id INTEGER NN pk1", "source_key TEXT NN pk2", "name TEXT NN", "category TEXT", "poster TEXT",
      "rating REAL", "year INTEGER", "added INTEGER", "plot TEXT", "position INTEGER NN",
      "generation INTEGER NN =0 pk3"}},
    {"episodes",
     {"playlist_id INTEGER NN pk1", "series_key TEXT NN", "source_key TEXT NN pk2", "season INTEGER NN",
      "number INTEGER NN", "title TEXT NN", "plot TEXT", "duration_secs INTEGER", "image TEXT", "stream_url TEXT NN",
      "generation INTEGER NN =0 pk3"}},
    {"search_history", {"profile_id INTEGER NN pk1", "query TEXT NN pk2", "at INTEGER NN"}},
    {"flags",
     {"profile_id INTEGER NN pk1", "kind TEXT NN pk2", "ref TEXT NN pk3", "hidden INTEGER NN =0",
      "locked INTEGER NN =0"}},
    {"settings", {"key TEXT pk1", "value TEXT NN"}},
    {"watch_later",
     {"profile_id INTEGER NN pk1", "channel_ref TEXT NN pk2", "start_ms INTEGER NN pk3", "end_ms INTEGER NN",
      "title TEXT NN", "channel_name TEXT NN", "epg_id TEXT", "description TEXT", "added_at INTEGER NN"}},
    {"recordings",
     {"id INTEGER pk1", "playlist_id INTEGER NN", "channel_key TEXT NN", "channel_name TEXT NN", "title TEXT NN",
      "start_ms INTEGER NN", "end_ms INTEGER NN", "state TEXT NN", "output_path TEXT", "bytes_written INTEGER NN =0",
      "error TEXT", "repeat TEXT", "padding_before_min INTEGER NN =0", "padding_after_min INTEGER NN =0"}},
    {"guide_overrides", {"playlist_id INTEGER NN pk1", "source_key TEXT NN pk2", "epg_id TEXT NN"}},
    {"empty_lists", {"playlist_id INTEGER NN pk1", "kind TEXT NN pk2", "since INTEGER"}},
    {"downloads",
     {"id INTEGER pk1", "ref TEXT NN", "kind TEXT NN", "title TEXT NN", "playlist_id INTEGER NN", "stored_url TEXT NN",
      "path TEXT", "bytes INTEGER NN =0", "total INTEGER NN =0", "state TEXT NN", "error TEXT", "added_at INTEGER NN"}},
};

TEST_F(DbTest, SchemaHasExactlyTheTablesAndColumns) {
  // A literal and not kSchemaVersion, so raising the version makes this test fail until the
  // expected tables have been looked at again.
  EXPECT_EQ(query_int("PRAGMA user_version"), 19);
  // Nothing is filtered out, so a helper table left behind by a migration would show up as an
  // extra name.
  auto tables = query_texts(db_, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
  // The map iterates in the order of its keys, which agrees with ORDER BY name, so the two lists
  // can be compared directly.
  std::vector<std::string> expected_names;
  for (const auto& [name, cols] : kExpectedTables) expected_names.push_back(name);
  EXPECT_EQ(tables, expected_names);
  for (const auto& [name, cols] : kExpectedTables) EXPECT_EQ(describe_columns(db_, name), cols) << name;
}

TEST_F(DbTest, SchemaHasExactlyTheIndexes) {
  // Indexes that SQLite makes by itself for primary keys have no SQL text and are left out. The
  // columns are joined into the line, so a change in what an index covers fails as well as a
  // change of its name.
  auto indexes = query_texts(db_,
                             "SELECT name || ' ON ' || tbl_name || '(' || "
                             "(SELECT group_concat(name, ',') FROM pragma_index_info(s.name)) || ')' "
                             "FROM sqlite_schema s WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
  EXPECT_EQ(indexes, (std::vector<std::string>{
                         "channels_by_epg ON channels(playlist_id,epg_id)",
                         "channels_by_group ON channels(group_name,playlist_id,position,generation)",
                         "episodes_by_series ON episodes(playlist_id,series_key,season,number)",
                         "guide_channels_by_id ON guide_channels(playlist_id,epg_id)",
                         "history_recent ON history(profile_id,last_watched_at)",
                         "movies_by_added ON movies(added)",
                         "movies_by_category ON movies(category,playlist_id,position,generation)",
                         "series_by_added ON series(added)",
                         "series_by_category ON series(category,playlist_id,position,generation)",
                     }));
}

TEST_F(DbTest, ForeignKeysCascadeOnlyProviderData) {
  // One line for each foreign key, with its delete rule, so a new reference or a changed rule
  // fails the comparison.
  auto refs = query_texts(db_,
                          "SELECT m.name || '.' || f.\"from\" || '->' || f.\"table\" || '.' || f.\"to\" || ' ' || "
                          "f.on_delete FROM sqlite_schema m JOIN pragma_foreign_key_list(m.name) f "
                          "WHERE m.type = 'table' ORDER BY m.name");
  // Recordings and downloads have a playlist_id too but no foreign key, and so do not go when
  // their playlist is deleted. Favorites, history and flags name channels by text and are not tied
  // either.
  EXPECT_EQ(refs, (std::vector<std::string>{
                      "channels.playlist_id->playlists.id CASCADE",
                      "empty_lists.playlist_id->playlists.id CASCADE",
                      "episodes.playlist_id->playlists.id CASCADE",
                      "guide_channels.playlist_id->playlists.id CASCADE",
                      "guide_overrides.playlist_id->playlists.id CASCADE",
                      "movies.playlist_id->playlists.id CASCADE",
                      "series.playlist_id->playlists.id CASCADE",
                  }));
}

// A playlist's guide table: the columns the shared guide table had, so that its rows copy as they are; the key
// and the stop index within the playlist's rows.
TEST_F(DbTest, GuideTableHasTheGuideColumnsAndIndexes) {
  exec("INSERT INTO playlists(id, name, kind, url) VALUES (7, 'P', 'M3U', 'http://x')");
  // Gives the table's name with its schema, since the guide is in a file of its own and is reached
  // through that schema.
  const std::string table = test::programmes_of(db_, 7);
  // The playlist's first guide file, of its generation 0.
  EXPECT_EQ(table, "kr_guide_7_0.programmes");
  EXPECT_EQ(test::named_files_of(db_), std::vector<std::string>{"7-0.guide"});
  EXPECT_EQ(describe_columns(db_, table),
            (std::vector<std::string>{"playlist_id INTEGER NN", "epg_id TEXT NN", "start INTEGER NN", "stop INTEGER NN",
                                      "title TEXT NN", "sub_title TEXT", "description TEXT", "category TEXT",
                                      "generation INTEGER NN =0"}));
  EXPECT_EQ(query_texts(db_,
                        "SELECT name || (CASE WHEN \"unique\" THEN ' UNIQUE' ELSE '' END) || '(' || (SELECT "
                        "group_concat(name, ',') FROM pragma_index_info(l.name, 'kr_guide_7_0')) || ')' FROM "
                        "pragma_index_list('programmes', 'kr_guide_7_0') l ORDER BY name"),
            (std::vector<std::string>{"programmes_by_stop(epg_id,stop)", "programmes_key UNIQUE(epg_id,start)"}));
  // A second call leaves the table as it is.
  exec("INSERT INTO " + table + "(playlist_id, epg_id, start, stop, title) VALUES (7, 'a', 1, 2, 't')");
  // The row written just before makes a rebuilt table visible: had the second call made it anew,
  // the count would be 0.
  EXPECT_EQ(test::programmes_of(db_, 7), table);
  EXPECT_EQ(test::count_all_programmes(db_), 1);
}

TEST_F(DbTest, NewDatabaseHoldsOnlyTheMainProfile) {
  auto journal = query_texts(db_, "PRAGMA journal_mode");
  // The test in which a reader goes on during another connection's open write transaction depends
  // on this mode.
  EXPECT_EQ(journal, std::vector<std::string>{"wal"});
  EXPECT_EQ(query_int("PRAGMA synchronous"), 1);  // NORMAL: no disk flush per commit in WAL
  EXPECT_EQ(query_int("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM profiles"), 1);
  // The row is checked in full, with its fixed creation time 0 and no PIN.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM profiles WHERE id = 1 AND name = 'Main' AND color = 'cyan' "
                      "AND is_kids = 0 AND position = 0 AND created_at = 0 AND pin_hash IS NULL"),
            1);
  auto counts = count_library_rows(db_);
  ASSERT_OK(counts);
  // Counts are not negative, so a sum of 0 means that each of the five is 0.
  EXPECT_EQ(counts->channels + counts->movies + counts->series + counts->episodes + counts->programmes, 0);
}

// Rows an update has written under a generation not shown yet (or one that was stopped left) are not counted.
TEST_F(DbTest, LibraryCountsAreOfTheRowsShown) {
  // The playlist is switched off, which shows that the library counts do not depend on the enabled
  // switch.
  exec("INSERT INTO playlists(id, name, kind, url, enabled) VALUES (7, 'P', 'M3U', 'http://x', 0)");
  exec("UPDATE playlists SET channel_generation = 3, film_generation = 3, series_generation = 3, guide_generation = 3");
  // Two rows of each kind are written under four generations: 3 is the shown one, 2 an earlier
  // one, 4 one still being written, and -1 the lasting one. The rows of 3 and -1 count, so 2 + 2 =
  // 4 is expected.
  for (const int g : {-1, 2, 3, 4}) {
    const std::string gen = std::to_string(g);
    for (const char* key : {"a", "b"}) {
      // The generation becomes part of the key ("a2", "b-1"), so the rows are different items and
      // not four copies of one.
      const std::string k = std::string(key) + gen;
      exec("INSERT INTO channels(playlist_id, source_key, name, stream_url, position, generation) VALUES (7, '" + k +
           "', 'C', 'u', 0, " + gen + ")");
      exec("INSERT INTO movies(playlist_id, source_key, name, stream_url, position, generation) VALUES (7, '" + k +
           "', 'M', 'u', 0, " + gen + ")");
      exec("INSERT INTO series(playlist_id, source_key, name, position, generation) VALUES (7, '" + k + "', 'S', 0, " +
           gen + ")");
      // Gives its values without column names, so they follow the table's column order, with the
      // generation last.
      exec("INSERT INTO episodes VALUES (7, 's', '" + k + "', 1, 1, 'E', NULL, NULL, NULL, 'u', " + gen + ")");
    }
  }
  // A guide a refresh is writing beside the shown one is not counted either.
  exec(guide_table_definition("programmes_7_next", 7, 4));
  for (const std::string& table : {test::programmes_of(db_, 7), std::string("programmes_7_next")})
    exec("INSERT INTO " + table +
         "(playlist_id, epg_id, start, stop, title) VALUES (7, 'a', 1, 2, 't'), (7, 'b', 1, 2, 't')");
  auto counts = count_library_rows(db_);
  ASSERT_OK(counts);
  // Programmes show their list's generation; channels, films, series and episodes the lasting one too.
  EXPECT_EQ(counts->channels, 4);
  EXPECT_EQ(counts->movies, 4);
  EXPECT_EQ(counts->series, 4);
  EXPECT_EQ(counts->episodes, 4);
  // Both guide tables hold two rows, and only those of the shown one are counted.
  EXPECT_EQ(counts->programmes, 2);
}

TEST_F(DbTest, DeletingAPlaylistCascadesToProviderRowsOnly) {
  exec("INSERT INTO playlists(id, name, kind, url) VALUES (7, 'P', 'M3U', 'http://x')");
  exec("INSERT INTO channels(playlist_id, source_key, name, stream_url, position) VALUES (7, 'a', 'A', 'u', 0)");
  exec("INSERT INTO guide_channels VALUES (7, 'a', 'a')");
  exec("INSERT INTO " + test::programmes_of(db_, 7) +
       "(playlist_id, epg_id, start, stop, title) VALUES (7, 'a', 1, 2, 't')");
  // Stands for a guide that a refresh is still writing. It is a table of its own, which a foreign
  // key cannot remove.
  exec(guide_table_definition("programmes_7_next", 7, 1));
  exec("INSERT INTO movies(playlist_id, source_key, name, stream_url, position) VALUES (7, 'm', 'M', 'u', 0)");
  exec("INSERT INTO series(playlist_id, source_key, name, position) VALUES (7, 's', 'S', 0)");
  exec("INSERT INTO episodes VALUES (7, 's', 'e', 1, 1, 'E', NULL, NULL, NULL, 'u', 0)");
  exec("INSERT INTO guide_overrides VALUES (7, 'a', 'x')");
  exec(
      "INSERT INTO recordings(playlist_id, channel_key, channel_name, title, start_ms, end_ms, state) "
      "VALUES (7, 'a', 'A', 't', 1, 2, 'SCHEDULED')");
  exec(
      "INSERT INTO downloads(ref, kind, title, playlist_id, stored_url, state, added_at) "
      "VALUES ('7:m', 'MOVIE', 'M', 7, 'u', 'QUEUED', 1)");
  // This mark and the two after it name the channel by the text '7:a', so nothing in the schema
  // ties them to the playlist.
  exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '7:a', 0, 1)");
  exec("INSERT INTO history(profile_id, kind, ref, title, last_watched_at) VALUES (1, 'CHANNEL', '7:a', 'A', 1)");
  exec("INSERT INTO flags(profile_id, kind, ref, hidden) VALUES (1, 'CHANNEL', '7:a', 1)");
  // Goes through `remove_playlist` and not a plain DELETE: the cascade takes rows out of tables,
  // but the guide's tables themselves have to be dropped as well.
  ASSERT_OK(remove_playlist(db_, 7));
  for (const char* t : {"channels", "guide_channels", "movies", "series", "episodes", "guide_overrides"}) {
    EXPECT_EQ(*count_table_rows(db_, t), 0) << t;
  }
  // The guide's tables, the shown one and one a refresh was writing, went with the playlist.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'programmes%'"), 0);
  // What the user made or marked stays: one row in each of these tables, although the playlist
  // they refer to is gone.
  for (const char* t : {"recordings", "downloads", "favorites", "history", "flags"}) {
    EXPECT_EQ(*count_table_rows(db_, t), 1) << t;
  }
}

TEST_F(DbTest, KrAdultFunction) {
  // NULL counts as not adult, so an item without a group or category gives 0 and not NULL.
  EXPECT_EQ(query_int("SELECT kr_adult(NULL)"), 0);
  EXPECT_EQ(query_int("SELECT kr_adult('XXX Movies')"), 1);
  EXPECT_EQ(query_int("SELECT kr_adult('Kids')"), 0);
  // A number is no valid argument. Preparing the query succeeds, and the error comes from the
  // first step, which is when the function runs.
  auto st = db_.prepare("SELECT kr_adult(5)");
  ASSERT_OK(st);
  auto r = st->step();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Database);
}

// A library at `version`, made by running the first migrations only.
Db library_at_version(const std::filesystem::path& path, size_t version) {
  // Opens the file without bringing it up to date; `open_database` would run the remaining
  // migrations at once.
  auto db = detail::open_connection(path);
  EXPECT_TRUE(db);
  auto all = detail::schema_migrations();
  // first(7), for example, runs migrations one to seven and leaves the file at version 7.
  EXPECT_TRUE(detail::run_migrations(*db, all.first(version)));
  return std::move(*db);
}

// A library at `version` holding what `rows` writes, opened (and so migrated) as the program opens it.
Result<Db> upgraded_library(const std::filesystem::path& path, size_t version, const char* rows) {
  {
    // Lives in a block of its own, so the old connection is closed before the file is opened
    // again. A failing insert returns its error to the caller from here.
    Db old = library_at_version(path, version);
    KR_TRY_VOID(old.exec(rows));
  }
  return open_database(path);
}

TEST(MigrationTest, FromSevenRecolorsProfilesAndReachesTheCurrentVersion) {
  TempDir dir;
  // The main profile exists already as id 1, so the new rows begin at 2. A 'silver' profile and
  // the wrongly spelt 'Cyan' must become "cyan", while 'red' is kept.
  auto db = upgraded_library(dir.file("library.db"), 7,
                             "INSERT INTO profiles(id, name, color) VALUES (2, 'Kid', 'silver'), (3, 'Red', 'red'), "
                             "(4, 'Odd', 'Cyan')");
  ASSERT_OK(db);
  EXPECT_EQ(*detail::read_user_version(*db), kSchemaVersion);
  // The inner query does the sorting, as group_concat joins the rows in the order in which it
  // receives them.
  auto st = db->prepare("SELECT group_concat(color, ',') FROM (SELECT color FROM profiles ORDER BY id)");
  ASSERT_OK(st);
  EXPECT_EQ(*sql::scalar<std::string>(*st), "cyan,cyan,red,cyan");
  // Only checks that later columns and tables can be queried: the statements fail if one of them
  // is missing.
  EXPECT_OK(db->exec("SELECT catchup_mode, catchup_days FROM channels; SELECT * FROM downloads;"));
}

// A library of the version before keeps each guide in its playlist's table and shows it from there at once: nothing
// is moved at start. The next import writes the guide's file, shows it and drops the table.
TEST(MigrationTest, FromEighteenShowsTheGuideOfItsTableUntilAnImportWritesAFile) {
  TempDir dir;
  {
    // Builds the table by hand as a library at version 18 has it, with the rows under generation
    // 0, and closes the connection before the upgrade.
    Db old = library_at_version(dir.file("library.db"), 18);
    ASSERT_OK(old.exec(("INSERT INTO playlists(id, name, kind, url) VALUES (1, 'P', 'M3U', 'u');" +
                        guide_table_definition(guide_table(1), 1, 0) +
                        "INSERT INTO programmes_1(playlist_id, epg_id, start, stop, title) VALUES (1, 'a', 1, 2, "
                        "'One'), (1, 'a', 2, 3, 'Two');")
                           .c_str()));
  }
  auto db = open_database(dir.file("library.db"));
  ASSERT_OK(db);
  EXPECT_EQ(*detail::read_user_version(*db), kSchemaVersion);
  const auto titles = [&] {
    std::string out;
    // The range is wide enough for both guides: the old programmes begin at 1 and 2, the imported
    // one in 2026, at about 1.77 trillion milliseconds.
    auto shown = list_programmes_between(*db, 1, "a", 0, 4'000'000'000'000);
    EXPECT_OK(shown);
    for (const Programme& p : shown ? *shown : std::vector<Programme>{}) out += p.title + " ";
    return out;
  };
  EXPECT_EQ(titles(), "One Two ");
  EXPECT_EQ(count_library_rows(*db)->programmes, 2);
  // Opening the library alone must not create the folder for guide files; the guide is still read
  // from the table.
  EXPECT_FALSE(std::filesystem::exists(dir.file("guides")));
  // The outermost bounds are passed, so the programme's date does not decide whether it is taken
  // in.
  ASSERT_OK(import_xmltv(*db, 1,
                         "<tv><channel id=\"a\"><display-name>A</display-name></channel><programme start=\""
                         "20260101000000 +0000\" stop=\"20260101010000 +0000\" channel=\"a\"><title>New</title>"
                         "</programme></tv>",
                         std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
  // The imported guide replaces the old one as a whole: "One" and "Two" belonged to the same
  // channel and are gone.
  EXPECT_EQ(titles(), "New ");
  EXPECT_EQ(*table_exists(*db, guide_table(1)), false);
  // The file is named after the playlist and the generation: the table held generation 0, so the
  // first import writes 1.
  EXPECT_EQ(test::named_files_of(*db), std::vector<std::string>{"1-1.guide"});
}

// A library of the version before keeps its guide, shown as it was.
TEST(MigrationTest, FromTwelveKeepsTheGuide) {
  TempDir dir;
  {
    Db old = library_at_version(dir.file("library.db"), 12);
    // At this version one shared table holds the programmes of the playlists, so the rows carry
    // the playlist id.
    ASSERT_OK(old.exec(
        "INSERT INTO playlists(id, name, kind, url) VALUES (1, 'P', 'M3U', 'u');"
        "INSERT INTO programmes(playlist_id, epg_id, start, stop, title, category) VALUES (1, 'a', 1, 2, 'One', 'c'), "
        "(1, 'a', 2, 3, 'Two', NULL), (1, 'b', 1, 2, 'Three', NULL);"));
  }
  auto db = open_database(dir.file("library.db"));
  ASSERT_OK(db);
  EXPECT_EQ(*detail::read_user_version(*db), kSchemaVersion);
  auto shown = list_programmes_between(*db, 1, "a", 0, 10);
  ASSERT_OK(shown);
  ASSERT_EQ(shown->size(), 2u);
  EXPECT_EQ((*shown)[0].title, "One");
  EXPECT_EQ((*shown)[0].category, "c");
  // The rows of both channels, "a" and "b", are now in the playlist's own table, not just the two
  // listed above.
  EXPECT_EQ(*count_table_rows(*db, guide_table(1)), 3);
  // Also shows that the table exists: a missing one would give an error and no count. The upgrade
  // marks no list as empty.
  EXPECT_EQ(*count_table_rows(*db, "empty_lists"), 0);
}

// A library of the version before moves each playlist's shown guide into a table of its own: the rows of a
// generation not shown (an import stopped half way) and the shared table go.
TEST(MigrationTest, FromSixteenGivesEachPlaylistsGuideATableOfItsOwn) {
  TempDir dir;
  // P shows generation 2, Q generation 0 and R generation 5. P also has a row of an unfinished
  // generation 3, and R has only a row of generation 4, so R has nothing to show.
  auto db = upgraded_library(
      dir.file("library.db"), 16,
      "INSERT INTO playlists(id, name, kind, url, guide_generation) VALUES (1, 'P', 'M3U', 'u', 2), "
      "(2, 'Q', 'M3U', 'u', 0), (3, 'R', 'M3U', 'u', 5);"
      "INSERT INTO programmes(playlist_id, generation, epg_id, start, stop, title, sub_title, description, category) "
      "VALUES (1, 2, 'a', 1, 2, 'One', 's', 'd', 'c'), (1, 2, 'a', 2, 3, 'Two', NULL, NULL, NULL), "
      "(1, 3, 'a', 3, 4, 'Stopped', NULL, NULL, NULL), (2, 0, 'b', 1, 2, 'Other', NULL, NULL, NULL), "
      "(3, 4, 'c', 1, 2, 'Old', NULL, NULL, NULL);");
  ASSERT_OK(db);
  EXPECT_EQ(*detail::read_user_version(*db), kSchemaVersion);
  // Neither the shared "programmes" table nor a table for R is left.
  EXPECT_EQ(query_texts(*db,
                        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'programmes%' ORDER "
                        "BY name"),
            (std::vector<std::string>{"programmes_1", "programmes_2"}));
  // Joining text with NULL gives NULL in SQL, and group_concat skips NULL, so without IFNULL the
  // row "Two" would drop out of the result unseen.
  EXPECT_EQ(query_texts(*db,
                        "SELECT group_concat(playlist_id || ',' || generation || ',' || epg_id || ',' || start || "
                        "',' || stop || ',' || title || ',' || IFNULL(sub_title, '-') || ',' || "
                        "IFNULL(description, '-') || ',' || IFNULL(category, '-'), ';') FROM programmes_1"),
            std::vector<std::string>{"1,2,a,1,2,One,s,d,c;1,2,a,2,3,Two,-,-,-"});
  auto other = list_programmes_between(*db, 2, "b", 0, 10);
  ASSERT_OK(other);
  ASSERT_EQ(other->size(), 1u);
  EXPECT_EQ((*other)[0].title, "Other");
  // A playlist without a guide table is answered with 0 and not with an error.
  EXPECT_EQ(*count_guide_programmes(*db, 3), 0u);
  EXPECT_EQ(count_library_rows(*db)->programmes, 3);
}

// A list kept once before its first empty answer was dated counts its day from the first update after.
TEST(MigrationTest, FromFourteenDatesAnEmptyListMarkAtItsNextRead) {
  TempDir dir;
  // The insert gives two values, as the table has no column for the date at this version. The
  // upgraded row is therefore a mark without a date.
  auto db = upgraded_library(dir.file("library.db"), 14,
                             "INSERT INTO playlists(id, name, kind, url) VALUES (1, 'P', 'M3U', 'u');"
                             "INSERT INTO empty_lists VALUES (1, 'films')");
  ASSERT_OK(db);
  set_now_ms_for_tests(5'000);
  // The first read dates the mark with the current time. A failed read would turn into nullopt
  // here and not equal 5000.
  EXPECT_EQ(list_empty_since(*db, 1, ListKind::Films).value_or(std::nullopt), 5'000);
  // The fallback is 1 and not nullopt, so that a failed read cannot pass for a list that has no
  // mark.
  EXPECT_EQ(list_empty_since(*db, 1, ListKind::Series).value_or(std::optional<int64_t>(1)), std::nullopt);
  // These tests have no fixture to release the clock, so it is done by hand.
  set_now_ms_for_tests(std::nullopt);
}

TEST(MigrationTest, NewerOrCurrentVersionIsLeftAlone) {
  // Covers a file that is up to date and one written by a newer program. In neither case may a
  // migration run or the version be changed.
  for (int version : {kSchemaVersion, kSchemaVersion + 1}) {
    TempDir dir;
    {
      auto db = open_database(dir.file("library.db"));
      ASSERT_OK(db);
      // Migration 8 turns 'silver' into 'cyan'. The colour is set back by hand, so it would change
      // again if that migration were repeated.
      ASSERT_OK(db->exec(
          ("PRAGMA user_version = " + std::to_string(version) + "; UPDATE profiles SET color = 'silver' WHERE id = 1;")
              .c_str()));
    }
    auto db = open_database(dir.file("library.db"));
    ASSERT_OK(db);
    EXPECT_EQ(*detail::read_user_version(*db), version);
    auto st = db->prepare("SELECT color FROM profiles WHERE id = 1");
    EXPECT_EQ(*sql::scalar<std::string>(*st), "silver") << "migration 8 ran again at version " << version;
  }
}

TEST(MigrationTest, FailureInMigrationTenKeepsNineAndTheNextOpenContinues) {
  TempDir dir;
  const auto path = dir.file("library.db");
  {
    auto db = detail::open_connection(path);
    ASSERT_OK(db);
    // Copies the list of pointers, so that one entry can be exchanged without touching the list
    // that the program uses.
    std::vector<const char*> broken(detail::schema_migrations().begin(), detail::schema_migrations().end());
    // Index 9 is the tenth migration. Its first statement succeeds and its second fails, so there
    // is something to take back.
    broken[9] = "CREATE TABLE recordings (id INTEGER PRIMARY KEY); INSERT INTO no_such_table VALUES (1);";
    auto r = detail::run_migrations(*db, broken);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), CoreError::Kind::Database);
    // The nine migrations before it are kept, as each one that succeeds is recorded by itself.
    EXPECT_EQ(*detail::read_user_version(*db), 9);
    // The argument goes into the query as it is, so it can carry a WHERE clause. The table must be
    // gone, or the real migration's CREATE TABLE would fail at the next open.
    EXPECT_EQ(*count_table_rows(*db, "sqlite_schema WHERE name = 'recordings'"), 0);
  }
  auto db = open_database(path);
  ASSERT_OK(db);
  EXPECT_EQ(*detail::read_user_version(*db), kSchemaVersion);
  // The broken migration made the table with an id only, so finding this column shows that the
  // real ones have run.
  EXPECT_OK(db->exec("SELECT padding_after_min FROM recordings"));
}

TEST(OpenDatabaseTest, RefusesPathsThatAreNotText) {
  TempDir dir;
  // The byte 0xFF does not occur in valid UTF-8, so this name cannot be read as text.
  auto r = open_database(dir.path() / std::string("bad\xff.db"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Database);
  // The path is refused before anything is created on disk.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / std::string("bad\xff.db")));
}

TEST(OpenDatabaseTest, SecondConnectionWaitsForTheWriterInsteadOfFailing) {
  TempDir dir;
  auto a = open_database(dir.file("library.db"));
  auto b = open_database(dir.file("library.db"));
  ASSERT_OK(a);
  ASSERT_OK(b);
  // BEGIN IMMEDIATE takes the write lock at once, and the transaction stays open until the COMMIT
  // further down.
  ASSERT_OK(a->exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES ('k', 'v');"));
  // Readers are not blocked by the open write transaction (WAL).
  auto st = b->prepare("SELECT COUNT(*) FROM settings");
  ASSERT_OK(st);
  // The row of the open transaction is not visible to the other connection, and the read does not
  // wait for it.
  EXPECT_EQ(*sql::scalar<int64_t>(*st), 0);
  ASSERT_OK(a->exec("COMMIT"));

  // A second writer waits while the first holds the lock, over many tries, and writes after it.
  st->reset();
  ASSERT_OK(a->exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES ('a', '1');"));
  // Runs on a thread of its own because the call blocks until the lock is free, and it is this
  // thread that frees it.
  auto second = std::async(std::launch::async, [&] { return b->exec("INSERT INTO settings VALUES ('b', '2')"); });
  // Keeps the lock long enough for the second writer to meet it taken, and not just once.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_OK(a->exec("COMMIT"));
  ASSERT_OK(second.get());
  // The rows 'k', 'a' and 'b': both writers succeeded, and the same prepared query now sees what
  // was committed.
  EXPECT_EQ(*sql::scalar<int64_t>(*st), 3);
}

// A write's wait for another connection's lock is counted on its own thread, apart from the write's own work: about
// the time the lock was held from when it began to wait, none for a write that finds the lock free.
TEST(OpenDatabaseTest, AWriteCountsItsWaitForTheLockOnItsOwnThread) {
  using namespace std::chrono_literals;
  TempDir dir;
  auto a = open_database(dir.file("library.db"));
  auto b = open_database(dir.file("library.db"));
  ASSERT_OK(a);
  ASSERT_OK(b);
  const auto free_before = lock_wait_on_this_thread();
  ASSERT_OK(a->exec("INSERT INTO settings VALUES ('free', '1')"));
  // Exact equality, as a write that finds the lock free must add nothing at all.
  EXPECT_EQ(lock_wait_on_this_thread(), free_before);

  // Taken before the lock, so the check for a waiting writer has a starting point that lies before
  // the wait it looks for.
  const auto began = std::chrono::steady_clock::now();
  ASSERT_OK(a->exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES ('a', '1');"));
  // Carries the figures back from the second thread: the wait is counted per thread and could not
  // be read from here.
  struct Write {
    Status status;
    std::chrono::nanoseconds waited;
    std::chrono::nanoseconds took;
  };
  auto second = std::async(std::launch::async, [&] {
    // The wait is measured as a difference, so it does not matter what the thread had counted
    // before.
    const auto before = lock_wait_on_this_thread();
    const auto start = std::chrono::steady_clock::now();
    Status status = b->exec("INSERT INTO settings VALUES ('b', '2')");
    // The values in the braces are evaluated from left to right, so the wait is read before the
    // clock is stopped and cannot come out longer than the whole write.
    return Write{std::move(status), lock_wait_on_this_thread() - before, std::chrono::steady_clock::now() - start};
  });
  while (!another_writer_waits(*a, began)) std::this_thread::sleep_for(1ms);
  // Sleeps only once the other writer is known to be waiting, so these 100 ms fall into its wait
  // however late its thread started.
  std::this_thread::sleep_for(100ms);
  // Read while the lock is still held, to show at the end that holding and releasing it adds no
  // wait to the holder's own thread.
  const auto holder_before = lock_wait_on_this_thread();
  ASSERT_OK(a->exec("COMMIT"));
  const Write write = second.get();
  // Checked before the times, as the figures of a failed write would say nothing.
  ASSERT_OK(write.status);
  // The lower bound lies 5 ms under the sleep, which leaves room for small differences in timing.
  EXPECT_GE(write.waited, 95ms);
  EXPECT_LE(write.waited, write.took);
  EXPECT_EQ(lock_wait_on_this_thread(), holder_before);
}

}  // namespace
}  // namespace kr
