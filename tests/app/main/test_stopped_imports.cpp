// The tables a killed guide import left go at start, on a worker, only when this copy owns the data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "db/database.h"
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

TEST(StoppedGuideImports, GoAtStartOnlyForTheCopyThatOwnsTheFolder) {
  struct Case {
    bool owns_the_folder;
    const char* tables_after;
  };
  const Case cases[] = {
      {true, "programmes_1 "},
      // Another copy may be importing into this library: nothing of it is touched.
      {false, "programmes_1 programmes_9_next programmes_9_old "},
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
    }
    WorkerRegistry workers;
    EXPECT_EQ(drop_stopped_guide_imports_at_start(workers, path, c.owns_the_folder), c.owns_the_folder);
    EXPECT_TRUE(workers.join_all(std::chrono::seconds(30)).empty());
    auto db = open_database(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(guide_tables(*db), c.tables_after);
  }
}

}  // namespace
}  // namespace kr::test
