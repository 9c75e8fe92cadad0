// The guide files no playlist names and the tables a killed guide import left go at start, on a worker, only when this
// copy owns the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/guide.h"
#include "main/stopped_imports.h"
#include "support/temp_dir.h"

namespace kr::test {
namespace {

std::string guide_tables(Db& db) {
  std::string out;
  auto st = db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'programmes%' ORDER BY name");
  EXPECT_TRUE(st);
  while (st && *st->step()) out += *st->column_text(0) + " ";
  return out;
}

std::string guide_files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) out += name + " ";
  return out;
}

TEST(StoppedGuideImports, GoAtStartOnlyForTheCopyThatOwnsTheFolder) {
  struct Case {
    bool owns_the_folder;
    const char* tables_after;
    const char* files_after;
  };
  const Case cases[] = {
      {true, "programmes_1 ", "2-0.guide "},
      // Another copy may be importing into this library: nothing of it is touched.
      {false, "programmes_1 programmes_9_next programmes_9_old ", "2-0.guide 2-1.guide 9-3.guide "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owns_the_folder ? "owns the folder" : "does not own it");
    TempDir dir;
    const auto path = dir.file("library.db");
    {
      auto db = open_database(path);
      ASSERT_TRUE(db);
      for (const char* table : {"programmes_1", "programmes_9_next", "programmes_9_old"}) {
        ASSERT_TRUE(db->exec((std::string("CREATE TABLE ") + table + "(epg_id TEXT, title TEXT)").c_str()));
        ASSERT_TRUE(db->exec((std::string("INSERT INTO ") + table + " VALUES ('one.uk', 'Half written')").c_str()));
      }
      // Playlist 2's shown guide file, and two no row names: its own next one and one of a playlist gone.
      ASSERT_TRUE(db->exec("INSERT INTO playlists(id, name, kind, url) VALUES (2, 'P', 'M3U', 'u')"));
      ASSERT_TRUE(create_guide_file(*db, 2));
      for (const char* name : {"2-1.guide", "9-3.guide"}) std::ofstream(dir.file("guides") / name) << "half written";
    }
    WorkerRegistry workers;
    EXPECT_EQ(drop_stopped_guide_imports_at_start(workers, path, c.owns_the_folder), c.owns_the_folder);
    EXPECT_TRUE(workers.join_all(std::chrono::seconds(30)).empty());
    auto db = open_database(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(guide_tables(*db), c.tables_after);
    EXPECT_EQ(guide_files(dir.file("guides")), c.files_after);
  }
}

}  // namespace
}  // namespace kr::test
