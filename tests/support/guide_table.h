#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "db/guide.h"

namespace kr::test {

// The playlist's shown guide table (its guide file's, attached to `db`), a file made empty when it has none, for a
// test that writes or reads its rows itself.
inline std::string programmes_of(Db& db, int64_t playlist_id) {
  auto made = create_guide_file(db, playlist_id);
  EXPECT_TRUE(made) << (made ? "" : display_core_error(made.error()));
  auto table = shown_guide_table(db, playlist_id);
  EXPECT_TRUE(table && *table) << (table ? "no guide" : display_core_error(table.error()));
  return table && *table ? **table : std::string("no_guide");
}

// A statement that puts a table no guide read understands in the place of the playlist's guide table, which it
// keeps aside (put_guide_table_back restores it), so that reads of that guide fail.
inline std::string set_guide_table_aside(Db& db, int64_t playlist_id) {
  const std::string table = programmes_of(db, playlist_id);
  return "ALTER TABLE " + table + " RENAME TO programmes_away; CREATE TABLE " + table + "(unreadable INTEGER)";
}
inline std::string put_guide_table_back(Db& db, int64_t playlist_id) {
  const std::string table = programmes_of(db, playlist_id);
  const std::string schema = table.substr(0, table.find('.'));
  return "DROP TABLE " + table + "; ALTER TABLE " + schema + ".programmes_away RENAME TO programmes";
}

// Every playlist's shown guide as one row source, for a query's FROM: the guide tables side by side.
inline std::string all_programmes(Db& db) {
  auto playlists = playlists_with_guides(db);
  EXPECT_TRUE(playlists) << (playlists ? "" : display_core_error(playlists.error()));
  std::string rows;
  for (int64_t id : playlists ? *playlists : std::vector<int64_t>{}) {
    auto table = shown_guide_table(db, id);
    if (table && *table) rows += (rows.empty() ? "(" : " UNION ALL ") + ("SELECT * FROM " + **table);
  }
  if (rows.empty())
    return "(SELECT NULL AS playlist_id, NULL AS epg_id, NULL AS start, NULL AS stop, NULL AS title, NULL AS "
           "sub_title, NULL AS description, NULL AS category, NULL AS generation WHERE 0)";
  return rows + ")";
}

// The playlist's shown guide as a row source: its table, or none when it shows no guide.
inline std::string guide_of(Db& db, int64_t playlist_id) {
  auto table = shown_guide_table(db, playlist_id);
  EXPECT_TRUE(table) << (table ? "" : display_core_error(table.error()));
  if (table && *table) return **table;
  return "(SELECT NULL AS playlist_id, NULL AS epg_id, NULL AS start, NULL AS stop, NULL AS title, NULL AS "
         "sub_title, NULL AS description, NULL AS category, NULL AS generation WHERE 0)";
}

// The files in the library's guides folder that no playlist's row names.
inline std::vector<std::string> unnamed_guide_files(Db& db) {
  std::vector<std::string> out;
  auto folder = guides_folder(db);
  auto named = named_guide_files(db);
  EXPECT_TRUE(folder && named);
  if (!folder || !named) return out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (std::find(named->begin(), named->end(), it->path()) == named->end())
      out.push_back(it->path().filename().string());
  }
  return out;
}

// The guide files the library names, by name.
inline std::vector<std::string> named_files_of(Db& db) {
  std::vector<std::string> out;
  auto named = named_guide_files(db);
  EXPECT_TRUE(named);
  for (const auto& path : named ? *named : std::vector<std::filesystem::path>{})
    out.push_back(path.filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Puts the playlist's shown guide into a table of the library, as a library from before guide files held it, and
// removes its file.
inline void move_guide_into_the_library(Db& db, int64_t playlist_id) {
  const std::string shown = programmes_of(db, playlist_id);
  auto files = named_guide_files(db);
  ASSERT_TRUE(files);
  const std::string table = guide_table(playlist_id);
  const std::string sql =
      guide_table_definition(table, playlist_id, 0) + "INSERT INTO " + table + " SELECT * FROM " + shown +
      " ORDER BY rowid; UPDATE playlists SET guide_file = NULL WHERE id = " + std::to_string(playlist_id);
  auto moved = db.exec(sql.c_str());
  ASSERT_TRUE(moved) << display_core_error(moved.error());
  remove_unnamed_guide_files(db, *files);
}

// The programmes every playlist's guide shows, as readers count them.
inline int64_t count_all_programmes(Db& db) {
  auto counts = count_library_rows(db);
  EXPECT_TRUE(counts) << (counts ? "" : display_core_error(counts.error()));
  return counts ? counts->programmes : -1;
}

}  // namespace kr::test
