#pragma once

// The first fill of a playlist's large list (it has no rows of that kind yet) in a run of write
// transactions rather than one long one, so that another connection's small write (the UI's
// history row at tune) never waits long: a transaction commits as soon as another connection of
// the process waits for the lock, and otherwise after a while, since each commit costs time. With nothing old to keep,
// a failure removes what was written; until the last transaction commits other connections may see part of the new
// rows.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/bulk_writes.h"
#include "db/database.h"
#include "db/write_transaction.h"

namespace kr {

// How long to leave the database alone after a write transaction that took `took`, so that a
// writer that waited for it gets its turn before the next one (the library's connections try
// again every millisecond while they wait; see open_database).
std::chrono::milliseconds writer_turn_pause(std::chrono::steady_clock::duration took);

// A large list of a playlist that already has one is written under the next generation of that
// list, which readers do not see, and shown in one short transaction (see show_generation); the
// rows of the old one are removed after. The playlists' column that holds the shown generation of
// `table` (channels, movies, series or episodes; the episodes go with the series).
std::string_view generation_column(std::string_view table);
Result<int64_t> shown_generation(Db& db, std::string_view table, int64_t playlist_id);
// Inside the caller's transaction.
Status show_generation(Db& db, std::string_view table, int64_t playlist_id, int64_t generation);

// Rows in this generation are shown whatever generation their list shows: a first fill writes its
// rows there, and a refresh leaves there the rows it finds unchanged instead of writing them again.
inline constexpr int64_t kLastingGeneration = -1;

// Runs a failed bulk write's `take_back`; when that fails too (a full disk can leave no room in the log for the
// deletes), once more after handing the log's space back.
Status take_back_write(Db& db, const std::function<Status()>& take_back);

class PacedWrite {
 public:
  // Lists shorter than this go in one transaction: it is short anyway.
  static constexpr size_t kMinRows = 20'000;
  // The size from which a list is written in short transactions: kMinRows, unless a test set another so that
  // small lists take the staged road (or large ones the single transaction's).
  static size_t min_rows();
  static void set_min_rows_for_tests(std::optional<size_t> rows);
  // Longest time one transaction holds the write lock while no connection of this process waits
  // for it (another process's writer cannot be seen waiting).
  static constexpr std::chrono::milliseconds kChunkTime{400};
  // While another connection of the process has waited for the lock lately (kBusyWhile), no longer than this: it
  // waits for the open transaction's commit, and that writes all the transaction wrote (a 50-ms one took 4 ms on a
  // busy disk, and the window waited 8 to 11 ms in all).
  static constexpr std::chrono::milliseconds kBusyChunkTime{10};
  static constexpr std::chrono::seconds kBusyWhile{2};
  // The deletes of a clean-up (what a stopped fill wrote, or a replaced list): each transaction holds few
  // of them, so that a writer that comes meanwhile (the window's) waits for little more than one small
  // statement and a short commit.
  static constexpr std::chrono::milliseconds kCleanUpChunkTime{50};
  static constexpr int64_t kCleanUpRows = 500;

  // With a playlist, every commit first checks that it is still there (foreign keys are off for a
  // bulk write).
  PacedWrite(Db& db, std::optional<int64_t> playlist_id, std::chrono::milliseconds chunk_time = kChunkTime)
      : db_(db), bulk_(db), copier_(db), reserve_(db), playlist_id_(playlist_id), chunk_time_(chunk_time) {}

  // Before each row: the open transaction, begun when none is.
  Status open();
  // After each row: commits when another writer waits or the transaction has held the lock for
  // its time, and gives a waiting writer its turn.
  Status wrote();
  // Commits the open transaction, if any (the caller's last statements are in it).
  Status finish();
  // Whether a transaction is open.
  bool holds() const { return tx_.has_value(); }
  // After a failure: rolls the open transaction back.
  void abandon() { tx_.reset(); }
  // Whether the playlist has no rows in `table` (one of our own table names).
  static Result<bool> has_none(Db& db, std::string_view table, int64_t playlist_id);
  // Deletes the playlist's rows of `table` in a clean-up's short transactions.
  static Status remove_rows(Db& db, std::string_view table, int64_t playlist_id);
  // Deletes the playlist's rows of `table` of every generation but `kept` and the lasting one, in a clean-up's
  // short transactions.
  static Status remove_generations(Db& db, std::string_view table, int64_t playlist_id, int64_t kept);

 private:
  // With `give_turn`, then leaves the lock alone a moment for a writer that waited.
  Status commit(bool give_turn = true);

  Db& db_;
  BulkWriting bulk_;
  // Ends before the bulk write, whose end copies what is left of the log.
  LogCopier copier_;
  DiskReserve reserve_;
  std::optional<int64_t> playlist_id_;
  std::chrono::milliseconds chunk_time_;
  std::optional<WriteTransaction> tx_;
};

// What a staged refresh of one table does with the rows it finds already stored for a key (see
// kLastingGeneration). Until the next generation is shown, every change leaves what readers of the shown
// one see as it was: an unchanged row moves into the lasting generation, a lasting row whose key gets
// a new row (or that the refresh never finds) moves back into the shown one only.
class LastingRows {
 public:
  // Over the playlist's rows of `table` as they stand before the refresh writes any (all shown or lasting).
  static Result<LastingRows> prepare(Db& db, std::string_view table, int64_t playlist_id, int64_t shown);
  // The refresh's row for the key of stored row `rowid` (of `generation`) holds the same values.
  Status keep(int64_t rowid, int64_t generation);
  // The key of stored row `rowid` has a new row in the next generation.
  Status replace(int64_t rowid, int64_t generation);
  // Before the next generation is shown: the lasting rows the refresh did not keep, in `paced`'s transactions.
  Status retire_unkept(PacedWrite& paced);
  // Whether rows can be kept: not when the row ids stored are too far apart to mark (then every row is written again).
  bool can_keep() const { return can_keep_; }
  // Row ids this far apart or more are not marked.
  static constexpr int64_t kMaxSpan = int64_t{1} << 27;

 private:
  LastingRows(Db& db, std::string table, int64_t playlist_id, int64_t shown, sql::Statement set_generation)
      : db_(&db),
        table_(std::move(table)),
        playlist_id_(playlist_id),
        shown_(shown),
        set_generation_(std::move(set_generation)) {}
  Status move(int64_t rowid, int64_t generation);
  void mark(int64_t rowid);
  bool kept(int64_t rowid) const;

  Db* db_;
  std::string table_;
  int64_t playlist_id_, shown_;
  sql::Statement set_generation_;
  // A bit for each row id from first_rowid_ to last_rowid_: the row stored before the refresh that it keeps.
  int64_t first_rowid_ = 0;
  int64_t last_rowid_ = -1;
  bool can_keep_ = true;
  std::vector<uint64_t> kept_;
};

}  // namespace kr
