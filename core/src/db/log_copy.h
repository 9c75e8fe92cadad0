#pragma once

// A bulk write's own copying of the library's log (the WAL) into the database file, in place of
// SQLite's automatic one, which would run inside whichever connection's commit crossed the
// threshold, a UI write's among them. The writer asks for a copy right after each commit, while
// the write lock is free, which is when a waiting writer takes its turn. The copy runs on a
// connection and thread of its own, so that its disk writes and flushes overlap the writer's next
// transaction. The log starts over from its beginning only when a transaction begins with all of
// it copied, so once it has grown to half the threshold the writer waits for the copy: a UI write
// seldom finds the log past the threshold, where its own commit would copy and flush it.

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "db/database.h"

namespace kr {

class CheckpointsByHand {
 public:
  // SQLite's threshold, in pages, when the connection had none.
  static constexpr int kDefaultPages = 1000;

  // Turns the connection's automatic copying off for as long as this lives.
  explicit CheckpointsByHand(Db& db);
  ~CheckpointsByHand();
  CheckpointsByHand(const CheckpointsByHand&) = delete;
  CheckpointsByHand& operator=(const CheckpointsByHand&) = delete;

  // After a commit. A failed or partial copy is left to the next one.
  void checkpoint();
  // A copy of the whole log, waited for (after the last commit).
  void checkpoint_now();

 private:
  void start_copier();
  void run_copier();
  int start_over_frames() const;

  Db& db_;
  int pages_ = 0;
  sqlite3* copy_db_ = nullptr;
  std::thread copier_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t wanted_ = 0;
  uint64_t done_ = 0;
  int log_frames_ = 0;  // in the log at the last copy
  bool stop_ = false;
};

}  // namespace kr
