#pragma once

// A bulk insert binds several rows to one statement: SQLite then starts the statement, opens the table's and
// indexes' cursors and ends it once per batch instead of once per row, which was about a quarter of the store
// thread's work in a first import. The rows come out as the one-row upsert stores them, in their order: a later row of
// a key already stored replaces its values and keeps its row id.
//
// The batch statement ignores a key already stored rather than upserting it: an upsert in a statement of
// several rows makes SQLite copy every page it touches to a statement journal, since its update may abort
// half way, which cost more than the batch saved. When a batch leaves a row out that way, all its rows go
// again through the one-row upsert, in order: rows it stored get the same values again, the others take the
// later values over, and the row ids stay those the one-row road gives.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "db/database.h"
#include "db/paced_write.h"

namespace kr {

// "(?1, ..., ?n), (?n+1, ..., ?2n), ..." for `rows` rows of `columns` values each.
std::string insert_values_sql(int columns, int rows);

class BatchedInsert {
 public:
  // Rows a batch statement holds: 32 rows of up to 14 values stay far below SQLite's parameter limit.
  static constexpr size_t kRows = 32;

  // "INSERT INTO `into` VALUES (...) `upsert`" one row at a time, and "INSERT OR IGNORE INTO `into` VALUES
  // (...), (...), ..." for a batch; both borrow their texts (see Statement::borrow_texts).
  static Result<BatchedInsert> prepare(Db& db, std::string_view into, int columns, std::string_view upsert);

  // The one-row statement, for a caller that inserts row by row.
  sql::Statement& one() { return one_; }

  // Inserts rows 0 .. count-1: kRows to a statement while as many are left, the rest one at a time.
  // bind(st, first, i) binds row i's values from parameter `first` on. With `paced`, each statement runs in
  // its transactions.
  template <class Bind>
  Status insert(size_t count, PacedWrite* paced, Bind&& bind) {
    size_t i = 0;
    for (; i + kRows <= count; i += kRows) {
      if (paced) KR_TRY_VOID(paced->open());
      batch_.reset();
      for (size_t r = 0; r < kRows; ++r) bind(batch_, 1 + static_cast<int>(r) * columns_, i + r);
      KR_TRY_VOID(batch_.run());
      if (static_cast<size_t>(db_->changes()) != kRows) {
        for (size_t r = 0; r < kRows; ++r) KR_TRY_VOID(insert_one(bind, i + r));
      }
      if (paced) KR_TRY_VOID(paced->wrote());
    }
    for (; i < count; ++i) {
      if (paced) KR_TRY_VOID(paced->open());
      KR_TRY_VOID(insert_one(bind, i));
      if (paced) KR_TRY_VOID(paced->wrote());
    }
    return {};
  }

 private:
  BatchedInsert(Db& db, sql::Statement one, sql::Statement batch, int columns)
      : db_(&db), one_(std::move(one)), batch_(std::move(batch)), columns_(columns) {}
  template <class Bind>
  Status insert_one(Bind& bind, size_t i) {
    one_.reset();
    bind(one_, 1, i);
    return one_.run();
  }
  Db* db_;
  sql::Statement one_;
  sql::Statement batch_;
  int columns_;
};

}  // namespace kr
