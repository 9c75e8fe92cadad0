#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "epg/guide_import.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace kr::test {

// Every byte the library at `path` keeps on disk, as another program would read them: the file, its log and
// its journal.
inline std::string library_file_bytes(const std::filesystem::path& path) {
  std::string out;
  for (const char* tail : {"", "-wal", "-journal"}) {
    std::ifstream in(path.string() + tail, std::ios::binary);
    out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

// The connection of the guide file an import of this process is writing, while there is one.
inline Db* g_writing_guide_file = nullptr;

// A test with a freshly created and migrated library database in its own folder.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_new_guide_file_hook_for_tests([](Db* file) { g_writing_guide_file = file; });
    auto opened = open_database(dir_.file("library.db"));
    ASSERT_TRUE(opened) << display_core_error(opened.error());
    db_ = std::move(*opened);
  }

  // Runs a statement that must succeed (test set-up).
  void exec(const std::string& sql) {
    auto r = db_.exec(sql.c_str());
    ASSERT_TRUE(r) << sql << ": " << display_core_error(r.error());
  }

  // Makes every later insert into a guide table there now (the ones shown and any a refresh writes beside one) that
  // matches `when`, a condition on NEW, fail as a full disk would.
  void fail_programme_inserts_when(const std::string& when) {
    std::vector<std::string> tables;
    {
      auto st = db_.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'programmes%'");
      ASSERT_TRUE(st);
      while (sqlite3_step(st->raw()) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 0)));
    }
    for (const std::string& table : tables)
      exec("CREATE TRIGGER full_disk_" + table + " BEFORE INSERT ON " + table + " WHEN " + when +
           " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    // And the new guide file an import is writing.
    if (g_writing_guide_file) {
      auto made = g_writing_guide_file->exec(("CREATE TRIGGER full_disk BEFORE INSERT ON programmes WHEN " + when +
                                              " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                                                 .c_str());
      ASSERT_TRUE(made) << display_core_error(made.error());
    }
  }

  // The single integer a query gives.
  int64_t query_int(const std::string& sql) {
    auto st = db_.prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return -1;
    auto v = sql::scalar<int64_t>(*st);
    EXPECT_TRUE(v) << sql << ": " << (v ? "" : display_core_error(v.error()));
    return v ? *v : -1;
  }

  // Closes the library, lays a small disk of `bytes` over the test's folder and opens a new library on it. Close
  // db_ again before the disk goes.
  std::unique_ptr<SmallDisk> library_on_small_disk(int64_t bytes) {
    db_ = Db();
    auto disk = std::make_unique<SmallDisk>(dir_.path(), bytes);
    auto opened = open_database(dir_.file("library.db"));
    EXPECT_TRUE(opened) << display_core_error(opened.error());
    if (opened) db_ = std::move(*opened);
    return disk;
  }

  TempDir dir_;
  Db db_;
};

}  // namespace kr::test

// Asserts a Result holds a value, printing the error text otherwise.
#define ASSERT_OK(expr)                                                                           \
  do {                                                                                            \
    const auto& kr_ok_ = (expr);                                                                  \
    ASSERT_TRUE(kr_ok_.has_value()) << #expr << ": " << ::kr::display_core_error(kr_ok_.error()); \
  } while (false)
#define EXPECT_OK(expr)                                                                           \
  do {                                                                                            \
    const auto& kr_ok_ = (expr);                                                                  \
    EXPECT_TRUE(kr_ok_.has_value()) << #expr << ": " << ::kr::display_core_error(kr_ok_.error()); \
  } while (false)
