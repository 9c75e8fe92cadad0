#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/guide.h"

namespace kr::test {

// The playlist's guide table, created empty when it has none, for a test that writes or reads its rows itself.
inline std::string programmes_of(Db& db, int64_t playlist_id) {
  auto made = create_guide_table(db, playlist_id);
  EXPECT_TRUE(made) << (made ? "" : display_core_error(made.error()));
  return guide_table(playlist_id);
}

// A statement that puts a table no guide read understands in the place of the playlist's guide table, which it
// keeps aside (put_guide_table_back restores it), so that reads of that guide fail.
inline std::string set_guide_table_aside(int64_t playlist_id) {
  const std::string table = guide_table(playlist_id);
  return "ALTER TABLE " + table + " RENAME TO " + table + "_away; CREATE TABLE " + table + "(unreadable INTEGER)";
}
inline std::string put_guide_table_back(int64_t playlist_id) {
  const std::string table = guide_table(playlist_id);
  return "DROP TABLE " + table + "; ALTER TABLE " + table + "_away RENAME TO " + table;
}

// Every playlist's shown guide as one row source, for a query's FROM: the guide tables side by side.
inline std::string all_programmes(Db& db) {
  auto playlists = playlists_with_guide_tables(db);
  EXPECT_TRUE(playlists) << (playlists ? "" : display_core_error(playlists.error()));
  std::string rows;
  for (int64_t id : playlists ? *playlists : std::vector<int64_t>{})
    rows += (rows.empty() ? "(" : " UNION ALL ") + ("SELECT * FROM " + guide_table(id));
  if (rows.empty())
    return "(SELECT NULL AS playlist_id, NULL AS epg_id, NULL AS start, NULL AS stop, NULL AS title, NULL AS "
           "sub_title, NULL AS description, NULL AS category, NULL AS generation WHERE 0)";
  return rows + ")";
}

// The programmes every playlist's guide shows, as readers count them.
inline int64_t count_all_programmes(Db& db) {
  auto counts = count_library_rows(db);
  EXPECT_TRUE(counts) << (counts ? "" : display_core_error(counts.error()));
  return counts ? counts->programmes : -1;
}

}  // namespace kr::test
