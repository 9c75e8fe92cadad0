#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"
#include "base/sqlite.h"

namespace kr {

using Db = sql::Connection;

inline constexpr int kSchemaVersion = 19;

// Opens (creating when missing) the library database at `path` and migrates it to the
// current schema. The connection belongs to the calling thread.
Result<Db> open_database(const std::filesystem::path& path);

// Whether another connection of this process has waited for the write lock since `since` and still
// waits (it asked within the last few milliseconds). A long write uses it to hand the lock over at
// once rather than on a timer.
bool another_writer_waits(Db& db, std::chrono::steady_clock::time_point since);

// Whether another connection of this process, on a thread that runs no bulk write, waited for the write lock within
// the last `within`: one that writes now and then (the window's) is likely to come again soon.
bool another_writer_waited_within(Db& db, std::chrono::steady_clock::duration within);

// While it lives, the calling thread runs a bulk write: its waits for the lock do not count for
// another_writer_waited_within.
class BulkWritesOnThisThread {
 public:
  BulkWritesOnThisThread();
  ~BulkWritesOnThisThread();
  BulkWritesOnThisThread(const BulkWritesOnThisThread&) = delete;
  BulkWritesOnThisThread& operator=(const BulkWritesOnThisThread&) = delete;
};

// While it lives, the connection's statements give up at once (SQLITE_BUSY) where another connection holds a lock they
// need, rather than wait for it as the library's connections do.
class NoLockWait {
 public:
  explicit NoLockWait(Db& db);
  ~NoLockWait();
  NoLockWait(const NoLockWait&) = delete;
  NoLockWait& operator=(const NoLockWait&) = delete;

 private:
  Db& db_;
};

// How long the connections of the calling thread have waited for another connection's lock, all told, since the
// thread began: what a statement spent waiting apart from its own work is the difference across it.
std::chrono::nanoseconds lock_wait_on_this_thread();

// While it lives, a bulk writer's connection grows the library file only as far as leaves the file system
// kDiskReserveBytes free (as it was at the last keep()), so that when the disk fills, what the writer wrote can still
// be taken back and the UI's small writes go on working. A full file fails with SQLITE_FULL.
class DiskReserve {
 public:
  static constexpr int64_t kDiskReserveBytes = int64_t{16} << 20;
  explicit DiskReserve(Db& db);
  ~DiskReserve();
  DiskReserve(const DiskReserve&) = delete;
  DiskReserve& operator=(const DiskReserve&) = delete;
  // Before each write transaction: measures the free space again. A failed measure leaves the last limit.
  void keep();
  // A file system of this size (the library's files filling it) instead of the real one's free space.
  static void set_disk_size_for_tests(std::optional<int64_t> bytes);
  // What the file system holding the library has free (as keep() measures it); none when it cannot be measured.
  static std::optional<int64_t> free_bytes(Db& db);
  // The same for the file system holding `file`.
  static std::optional<int64_t> free_bytes(const std::filesystem::path& file);

 private:
  Db& db_;
  int64_t limit_before_ = 0;
};

// After a failed bulk write was taken back: copies the log into the file and truncates it, handing its space
// back to the file system. Best effort: a reader still in the log leaves it for later.
void return_log_space(Db& db);

Result<int64_t> count_table_rows(Db& db, std::string_view table);

struct LibraryCounts {
  int64_t channels = 0;
  int64_t movies = 0;
  int64_t series = 0;
  int64_t episodes = 0;
  int64_t programmes = 0;
};
// The rows every playlist shows (its readers' generations), not those an update has written but not shown.
Result<LibraryCounts> count_library_rows(Db& db);

namespace detail {
// The migration batches, migration 1 first.
std::span<const char* const> schema_migrations();
Result<int64_t> read_user_version(Db& db);
// Runs the migrations after the database's version, each in its own transaction.
Status run_migrations(Db& db, std::span<const char* const> migrations);
// Opens and prepares a connection without migrating it.
Result<Db> open_connection(const std::filesystem::path& path);
}  // namespace detail

}  // namespace kr
