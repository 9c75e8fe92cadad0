#pragma once

// Bulk replacement of a table's rows: when a transaction replaces every row of a table with a
// large batch, the table's secondary indexes are dropped before the delete and the inserts and
// built again after them. One sorted build costs far less than keeping each index up row by row; the
// rebuilt indexes are the same, so no query changes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/bulk_writes.h"
#include "db/database.h"

namespace kr {

class IndexRebuild {
 public:
  // Batches smaller than this keep their indexes: the rebuild would cost more than the upkeep.
  static constexpr size_t kMinRows = 20'000;

  // Inside the caller's transaction, before it deletes the playlist's rows: drops the secondary
  // indexes of `table` (one of our own table names, never outside text) when it holds no other
  // playlist's rows and `new_rows` is large. The delete then has no indexes to keep up either.
  static Result<IndexRebuild> drop_if_worthwhile(Db& db, std::string_view table, int64_t playlist_id, size_t new_rows);

  // Builds the dropped indexes again; call it before the transaction commits (a transaction
  // that rolls back restores them by itself).
  Status rebuild();

 private:
  IndexRebuild(Db& db, std::vector<std::string> definitions) : db_(&db), definitions_(std::move(definitions)) {}
  Db* db_;
  std::vector<std::string> definitions_;
};

// A page cache sized for a bulk write on the writing connection, for as long as it lives: with
// SQLite's default of 2 MB a replace of a few hundred thousand rows spills its dirty pages to the
// log mid-transaction and reads them back for every index it builds. The old size comes back after.
// It marks a bulk write too (see BulkWriting).
class BulkWriteCache {
 public:
  static constexpr int64_t kKibibytes = 16'384;
  // For a refresh's staged fills: they look each row up among the stored ones, pages scattered over the table and its
  // key index that a larger cache would mostly spend itself on (the refresh then needed more memory than the first
  // import), and they write only the rows that changed.
  static constexpr int64_t kStagedKibibytes = 4'096;

  explicit BulkWriteCache(Db& db, int64_t kibibytes = kKibibytes);
  ~BulkWriteCache();
  // At least `kibibytes` from now on (a first fill joins a staged one).
  void raise_to(int64_t kibibytes);
  BulkWriteCache(const BulkWriteCache&) = delete;
  BulkWriteCache& operator=(const BulkWriteCache&) = delete;

 private:
  Db& db_;
  BulkWriting bulk_;
  std::optional<int64_t> saved_;
  int64_t kibibytes_ = 0;
};

// Foreign-key checks make SQLite keep a statement journal for every insert, which costs more
// than the insert itself in a bulk write. They are switched off on the writing connection while
// it runs (the pragma only works outside a transaction), and the one reference they would
// check, the playlist, is checked under the write lock of each transaction instead
// (check_playlist_exists).
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Db& db);
  ~ForeignKeysOff();
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

 private:
  Db& db_;
  bool restore_ = false;
};

// Fails as the foreign key would when the playlist is gone (removed by another connection).
Status check_playlist_exists(Db& db, int64_t playlist_id);

}  // namespace kr
