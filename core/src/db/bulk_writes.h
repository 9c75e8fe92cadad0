#pragma once

// Imports copy the library's log into the database themselves, on their own threads, after
// their commits. While one runs, a connection set up with `leave_checkpoints_to_bulk_writes`
// (the UI's) skips the copy SQLite would otherwise start at its own commit, so its small writes
// never wait for a log of an import's hundreds of megabytes; without an import it checkpoints
// as SQLite does by default.

#include <memory>
#include <mutex>
#include <string>

#include "db/database.h"

namespace kr {

// Marks a bulk write on `db` for as long as it lives, and holds the library's log in its round (see
// checkpoint_and_rewind_log). When the last one ends, its connection copies what is left of the log (none of the
// skipping connections did) and begins the log again.
class BulkWriting {
 public:
  explicit BulkWriting(Db& db);
  ~BulkWriting();
  BulkWriting(const BulkWriting&) = delete;
  BulkWriting& operator=(const BulkWriting&) = delete;

 private:
  Db& db_;
  BulkWritesOnThisThread thread_;
};

// Holds the library's log in its round for as long as it lives, as a bulk write does, and begins an empty one at once
// (one a killed run left is held as it is, uncopied). The program holds one for its run, so that neither a job's first
// write nor the window's after a job begins a new round (its first write syncs the log's header under the write lock,
// tens of milliseconds on a busy disk). The connection's copies of the log (see leave_checkpoints_to_bulk_writes) move
// the held read on; past its bound, or on a disk with little room, the log begins again as it does without one.
class LogRound {
 public:
  explicit LogRound(Db& db);
  ~LogRound();
  LogRound(const LogRound&) = delete;
  LogRound& operator=(const LogRound&) = delete;

 private:
  std::string file_;
};

// Copies the log into the database without waiting for anyone. While a bulk write runs on the library (on a disk with
// room for twice the bound), the log goes on at its end rather than begin again (see LogPin), up to a bound of
// 128 MiB. Otherwise, when that left no page of the log uncopied (or the log is empty), begins the log again at once
// in a write of its own that changes nothing, unless another connection holds the write lock: the first write of a
// new round of the log syncs its header, which on a disk another program keeps busy took hundreds of milliseconds,
// and a job pays it rather than the next small write (the UI's).
void checkpoint_and_rewind_log(Db& db);

// After a commit of a bulk write: what SQLite's automatic checkpoint does, a copy of the log once 1,000 of its pages
// are left to copy, held in its round as checkpoint_and_rewind_log does (SQLite's own copies no further than the
// last copy by hand while a bulk write runs).
void copy_log_after_bulk_commit(Db& db);

// Does copy_log_after_bulk_commit's copies on a thread and a connection of its own, so that the bulk write goes on
// writing while a copy's writes and syncs run (on its own thread they took a tenth or more of an M3U import's time).
// A copy under way when it ends is waited for; one asked for but not begun is left to the next copy.
class LogCopier {
 public:
  explicit LogCopier(Db& db);
  ~LogCopier();
  LogCopier(const LogCopier&) = delete;
  LogCopier& operator=(const LogCopier&) = delete;

  // After a commit of the bulk write. Without a connection of its own (it could not be opened), the copy runs here.
  void copy_after_commit();
  // Every copier from now on copies on the writer's thread, as one without a connection of its own does.
  static void set_copies_here_for_tests(bool here);

 private:
  struct State;
  Db& db_;
  std::unique_ptr<State> state_;
};

// No copy of the log runs while it lives, nor begins: a checkpoint that truncates the log fails while another runs.
std::unique_lock<std::mutex> pause_log_copies();

// Ends the read that keeps the library's log from beginning again while bulk writes run, until the next copy of
// the log takes it again: a checkpoint that truncates the log waits for every reader.
void let_go_of_log(Db& db);

// Whether a bulk write runs in this process.
bool bulk_writes_running();

// Replaces the connection's automatic checkpoint with one that waits while a bulk write runs.
void leave_checkpoints_to_bulk_writes(Db& db);

}  // namespace kr
