#pragma once

// A transaction that takes the write lock at its start (BEGIN IMMEDIATE), waiting for it as any write
// does. A transaction that reads before it writes would otherwise hold a snapshot that another
// connection's commit can make stale, and SQLite refuses that write at once, without waiting: a
// playlist update failed with "database is locked" whenever the UI saved a row at that moment.

#include <chrono>
#include <optional>

#include "base/error.h"
#include "db/database.h"

namespace kr {

class WriteTransaction {
 public:
  static Result<WriteTransaction> begin(Db& db) {
    KR_TRY_VOID(db.exec("BEGIN IMMEDIATE"));
    return WriteTransaction(db);
  }
  WriteTransaction(WriteTransaction&& other) noexcept : db_(other.db_), began_(other.began_) { other.db_ = nullptr; }
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  ~WriteTransaction() {
    if (db_) (void)db_->exec("ROLLBACK");
  }
  Status commit() {
    KR_TRY_VOID(db_->exec("COMMIT"));
    db_ = nullptr;
    return {};
  }
  // When the write lock was taken.
  std::chrono::steady_clock::time_point began() const { return began_; }

 private:
  explicit WriteTransaction(Db& db) : db_(&db), began_(std::chrono::steady_clock::now()) {}
  Db* db_;
  std::chrono::steady_clock::time_point began_;
};

// A (deferred) transaction of our own unless the caller already holds one.
inline Result<std::optional<sql::Transaction>> begin_unless_in_transaction(Db& db) {
  std::optional<sql::Transaction> tx;
  if (sqlite3_get_autocommit(db.raw()) != 0) {
    KR_TRY_ASSIGN(auto t, sql::Transaction::begin(db));
    tx.emplace(std::move(t));
  }
  return tx;
}

}  // namespace kr
