// Rows inserted several to a statement must come out as the one-row upsert stores them: the same values, the
// later row of a repeated key winning, the same row ids.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/sqlite.h"
#include "db/batched_insert.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

struct Row {
  std::string key;
  // Optional so that a test can bind NULL to a NOT NULL column.
  std::optional<std::string> value;
  int64_t n = 0;
};

// Both roads use this clause. DO UPDATE changes the stored row in place and keeps its rowid, which
// stored() compares; a replace would give the row a new one.
constexpr const char* kUpsert = " ON CONFLICT(k) DO UPDATE SET v = excluded.v, n = excluded.n";

class BatchedInsertTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    for (const char* table : {"batched", "single"})
      exec(std::string("CREATE TABLE ") + table + " (k TEXT NOT NULL, v TEXT NOT NULL, n INTEGER, PRIMARY KEY (k))");
  }

  // Rows with keys k0, k1, ... and values of their place.
  static std::vector<Row> rows(size_t count) {
    std::vector<Row> out;
    for (size_t i = 0; i < count; ++i)
      out.push_back({"k" + std::to_string(i), "v" + std::to_string(i), static_cast<int64_t>(i)});
    return out;
  }

  // The 3 is the number of columns in a row; the callback binds row i to the parameters that start
  // at first.
  Status insert_batched(const std::vector<Row>& list) {
    KR_TRY_ASSIGN(auto insert, BatchedInsert::prepare(db_, "batched(k, v, n)", 3, kUpsert));
    return insert.insert(list.size(), nullptr, [&](sql::Statement& st, int first, size_t i) {
      st.bind_all_at(first, list[i].key, list[i].value, list[i].n);
    });
  }

  // The road the batches stand in for: one upsert per row.
  Status insert_one_by_one(const std::vector<Row>& list) {
    KR_TRY_ASSIGN(auto st, db_.prepare(std::string("INSERT INTO single(k, v, n) VALUES (?1, ?2, ?3)") + kUpsert));
    for (const Row& row : list) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      st.reset();
      KR_TRY_VOID(st.bind_all(row.key, row.value, row.n).run());
    }
    return {};
  }

  // Puts the table into one string such as 1:k0=v0/0 2:k1=v1/1, in rowid order, so a wrong value
  // or a wrong rowid makes the strings differ.
  std::string stored(const std::string& table) {
    auto st = db_.prepare(
        "SELECT group_concat(rowid || ':' || k || '=' || v || '/' || n, ' ') FROM (SELECT rowid, * "
        "FROM " +
        table + " ORDER BY rowid)");
    EXPECT_TRUE(st);
    if (!st) return {};
    // group_concat over no rows is NULL, hence the optional inside the result; it becomes an empty
    // string.
    auto text = sql::scalar<std::optional<std::string>>(*st);
    EXPECT_TRUE(text);
    return text && *text ? **text : std::string();
  }
};

TEST_F(BatchedInsertTest, StoresWhatOneUpsertARowStores) {
  const size_t n = 2 * BatchedInsert::kRows + 6;  // two full batches and a rest
  struct Case {
    const char* what;
    std::vector<Row> before;  // stored first, one by one
    std::vector<Row> list;
  };
  std::vector<Case> cases;
  cases.push_back({"distinct keys", {}, rows(n)});
  {
    auto list = rows(n);
    list[10].key = list[3].key;
    cases.push_back({"a key twice in one batch", {}, list});
  }
  {
    auto list = rows(n);
    list[40].key = list[5].key;
    list[n - 1].key = list[33].key;
    cases.push_back({"a key in two batches and in the rest", {}, list});
  }
  {
    auto list = rows(n);
    // Places 2, 9 and 31 share a batch, and 5 and 40 above do not, only while kRows is from 32 to
    // 40; another size needs other places.
    list[9].key = list[31].key = list[2].key;
    cases.push_back({"a key three times in one batch", {}, list});
  }
  // k7 and k50 are updated and keep their rowids, while gone is not in the list and has to stay as
  // it was.
  cases.push_back({"keys stored before", {{"k7", "old", -1}, {"k50", "old", -2}, {"gone", "kept", -3}}, rows(n)});
  {
    std::vector<Row> list(BatchedInsert::kRows + 8, Row{"same", "v", 0});
    for (size_t i = 0; i < list.size(); ++i) list[i].n = static_cast<int64_t>(i);
    cases.push_back({"one key throughout", {}, list});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM batched; DELETE FROM single");
    ASSERT_OK(insert_one_by_one(c.before));
    exec("INSERT INTO batched SELECT * FROM single");
    ASSERT_OK(insert_batched(c.list));
    ASSERT_OK(insert_one_by_one(c.list));
    EXPECT_EQ(stored("batched"), stored("single"));
    // Two empty tables would compare equal too.
    EXPECT_FALSE(stored("batched").empty());
  }
}

TEST_F(BatchedInsertTest, RefusesARowThatBreaksAConstraintInsteadOfLeavingItOut) {
  auto list = rows(BatchedInsert::kRows * 2);
  // The bad row sits in the second batch, behind a full good one, so the error has to come out of
  // a later batch as well.
  list[BatchedInsert::kRows + 7].value.reset();  // v is NOT NULL
  const auto inserted = insert_batched(list);
  ASSERT_FALSE(inserted);
  EXPECT_NE(display_core_error(inserted.error()).find("NOT NULL"), std::string::npos)
      << display_core_error(inserted.error());
}

}  // namespace
}  // namespace kr
