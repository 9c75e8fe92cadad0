/*
 * Copies the write-ahead log into the database through a second connection on its own thread. Two
 * counters under one mutex carry the requests: a caller raises wanted_, and the copier sets done_
 * to the request number it read before copying. One condition variable wakes both sides. If that
 * thread could not be started, the same calls copy on the caller's connection.
 */
#include "db/log_copy.h"

#include <string>

namespace kr {
namespace {

// A passive checkpoint copies what it can without waiting for readers or writers.
void copy(sqlite3* db) { (void)sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

}  // namespace

CheckpointsByHand::CheckpointsByHand(Db& db) : db_(db) {
  auto st = db.prepare("PRAGMA wal_autocheckpoint");
  if (!st) return;
  auto pages = sql::scalar<int64_t>(*st);
  st->reset();
  // pages_ stays 0 when automatic copying was already off, and the destructor then leaves it off.
  if (pages && *pages > 0 && sqlite3_wal_autocheckpoint(db.raw(), 0) == SQLITE_OK) pages_ = static_cast<int>(*pages);
  start_copier();
}

CheckpointsByHand::~CheckpointsByHand() {
  if (copier_.joinable()) {
    {
      // Set under the mutex, so the copier cannot miss it between its test and its sleep. A stop
      // goes before a waiting request.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    copier_.join();
  }
  // Closed only after the join, as the thread uses this connection until it ends.
  if (copy_db_) sqlite3_close_v2(copy_db_);
  if (pages_ > 0) sqlite3_wal_autocheckpoint(db_.raw(), pages_);
}

void CheckpointsByHand::checkpoint() {
  if (!copier_.joinable()) {
    copy(db_.raw());
    return;
  }
  std::unique_lock lock(mutex_);
  // One commit's pages at most wait to be copied.
  changed_.wait(lock, [&] { return done_ >= wanted_; });
  // Judged by the log's size at the last finished copy. With 1,000 pages the limit is 500: 499
  // frames return at once, 500 wait for the new copy.
  const bool start_over = log_frames_ >= start_over_frames();
  const uint64_t wanted = ++wanted_;
  changed_.notify_all();
  if (start_over) changed_.wait(lock, [&] { return done_ >= wanted; });
}

int CheckpointsByHand::start_over_frames() const { return (pages_ > 0 ? pages_ : kDefaultPages) / 2; }

void CheckpointsByHand::checkpoint_now() {
  if (!copier_.joinable()) {
    copy(db_.raw());
    return;
  }
  std::unique_lock lock(mutex_);
  // A new number is needed even while a copy runs, since that copy may have begun before the last
  // commit.
  const uint64_t wanted = ++wanted_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return done_ >= wanted; });
}

// Without a file of its own (a database in memory) or a second connection, the writer copies on
// its own thread.
void CheckpointsByHand::start_copier() {
  const char* file = sqlite3_db_filename(db_.raw(), "main");
  if (!file || !*file) return;
  // The synchronous level belongs to a connection, so the copier's is set to match the writer's.
  auto st = db_.prepare("PRAGMA synchronous");
  if (!st) return;
  auto level = sql::scalar<int64_t>(*st);
  st->reset();
  if (!level) return;
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(file, &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_exec(conn, ("PRAGMA synchronous = " + std::to_string(*level)).c_str(), nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    // SQLite can hand back a connection even when opening fails, and it must be closed; closing
    // null does nothing.
    sqlite3_close_v2(conn);
    return;
  }
  copy_db_ = conn;
  copier_ = std::thread([this] { run_copier(); });
}

void CheckpointsByHand::run_copier() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || done_ < wanted_; });
    if (stop_) return;
    // Read before unlocking: a request made during the copy gets a higher number and causes
    // another round.
    const uint64_t wanted = wanted_;
    lock.unlock();
    int frames = 0;
    (void)sqlite3_wal_checkpoint_v2(copy_db_, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr);
    lock.lock();
    log_frames_ = frames;
    // Set even if the copy failed, so that waiting callers go on.
    done_ = wanted;
    changed_.notify_all();
  }
}

}  // namespace kr
