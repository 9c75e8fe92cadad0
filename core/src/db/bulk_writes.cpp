#include "db/bulk_writes.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "db/write_transaction.h"

namespace kr {

namespace {

// SQLite's own threshold for an automatic checkpoint, in log pages.
constexpr int kCheckpointPages = 1000;

std::atomic<int> g_bulk_writes{0};

// A read of the library held open while bulk writes run on it, at the end of the log as it was at the last copy.
// A checkpoint copies the log only up to it, and no write begins the log again while a read is in it: the first
// write of a new round syncs the log's header, which on a disk another program keeps busy took 10 to 70 ms, and
// the writer holds the write lock meanwhile, so the window's next write waited for it. Pinned, the writes of a job
// go on at the end of the log (no sync), and each copy moves the read to the log's new end first.
class LogPin {
 public:
  explicit LogPin(std::string file) : file_(std::move(file)) {}

  // Begins a read at the log's end on the spare connection, then ends the one held. A read begun while the log
  // holds no page that is not copied yet pins nothing; copy_log_under_pin sees to it that one does.
  void move() {
    const int spare = held_ == 0 ? 1 : 0;
    if (!reads_[spare]) {
      auto db = Db::open(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
      if (!db) return;
      sqlite3_busy_timeout(db->raw(), 100);
      reads_[spare].emplace(std::move(*db));
    }
    Db& db = *reads_[spare];
    if (!db.exec("BEGIN; SELECT 1 FROM sqlite_schema LIMIT 1;")) {
      (void)db.exec("ROLLBACK");
      return;
    }
    end_held();
    held_ = spare;
  }
  // Ends the read and closes the connections.
  void release() {
    end_held();
    reads_[0].reset();
    reads_[1].reset();
  }
  bool held() const { return held_ >= 0; }

 private:
  void end_held() {
    if (held_ >= 0) (void)reads_[held_]->exec("COMMIT");
    held_ = -1;
  }

  std::string file_;
  std::optional<Db> reads_[2];
  int held_ = -1;
};

struct PinnedLog {
  int marks = 0;
  LogPin pin;
  // The log's pages at the window's last copy of it while held: a held log keeps its copied pages, so SQLite's
  // count of them alone would copy at every commit.
  int copied_to = 0;
};

// By library file. The pins' connections are used only under the mutex.
std::mutex g_pins_mutex;
std::map<std::string, PinnedLog> g_pins;

// Log pages past which the pinned log begins again all the same (then a job pays one header sync): 128 MiB of
// 4-KiB pages, more than the first fill of a playlist of 200,000 entries writes (about 70 MiB). The log's file
// then grows no further than that and the transaction that crossed it.
constexpr int64_t kMostPinnedLogPages = 32'768;

// Held in its round, the log grows by what the job writes up to its bound; on a disk with less room than twice
// that it begins again at each copy, as without a bulk write.
bool room_for_the_log(Db& db) {
  const auto free = DiskReserve::free_bytes(db);
  return free && *free >= 2 * kMostPinnedLogPages * 4096 + DiskReserve::kDiskReserveBytes;
}

bool room_for_the_log(const char* file) {
  const auto free = DiskReserve::free_bytes(std::filesystem::path(file));
  return free && *free >= 2 * kMostPinnedLogPages * 4096 + DiskReserve::kDiskReserveBytes;
}

std::string library_file(Db& db) {
  const char* file = sqlite3_db_filename(db.raw(), "main");
  return file ? std::string(file) : std::string();
}

// A log of no more holds no page.
constexpr uintmax_t kLogHeaderBytes = 32;

bool checkpoint(Db& db, int& frames, int& copied) {
  frames = copied = -1;
  const int rc = sqlite3_wal_checkpoint_v2(db.raw(), "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
  return rc == SQLITE_OK && frames >= 0;
}

// A write that changes nothing: the header's application id written again as it is, one page of the log. Never
// waited for: a writer that holds the lock meanwhile writes to the log itself.
bool write_nothing(Db& db) {
  const NoLockWait at_once(db);
  auto tx = WriteTransaction::begin(db);
  if (!tx) return false;
  auto id = db.prepare("PRAGMA main.application_id");
  if (!id) return false;
  auto value = sql::scalar<int64_t>(*id);
  id->reset();
  if (!value || !db.exec(("PRAGMA main.application_id = " + std::to_string(*value)).c_str())) return false;
  return static_cast<bool>(tx->commit());
}

void checkpoint_and_rewind_unpinned(Db& db) {
  int frames = -1;
  int copied = -1;
  // A failed or partial checkpoint is left to the next one; the log goes on where it is.
  if (!checkpoint(db, frames, copied) || copied != frames || sqlite3_get_autocommit(db.raw()) == 0) return;
  (void)write_nothing(db);
}

// Runs `use` on the library's pin under the mutex; false when no bulk write runs on the library.
template <class Use>
bool with_pin(const std::string& file, Use use) {
  std::lock_guard lock(g_pins_mutex);
  const auto it = g_pins.find(file);
  if (it == g_pins.end()) return false;
  use(it->second.pin);
  return true;
}

// Held by every copy of the log, and by whoever must not meet one (see pause_log_copies). Taken before g_pins_mutex.
std::mutex g_copy_mutex;

// While a bulk write runs on the library: copies the log into the database up to its end, the pin moved there
// first, so that the log goes on without a new round; nothing when fewer than `least` pages are left to copy. False
// when no bulk write runs on it, or the disk has little room (then the pin is let go of). The copy itself runs outside
// the pins' mutex, which the window's commits take: its syncs take long on a busy disk.
//
// With `bound_reached`, a log at its bound is only copied, and *bound_reached set: beginning it again needs the write
// lock for a moment, which a copier beside a running bulk write almost never finds free.
bool copy_log_under_pin(Db& db, int least, std::atomic<bool>* bound_reached = nullptr) {
  const std::lock_guard copying(g_copy_mutex);
  const std::string file = library_file(db);
  if (file.empty()) return false;
  // One let go of (or never taken) is taken again first, while what was just written is not copied.
  const bool roomy = room_for_the_log(db);
  if (!with_pin(file,
                [&](LogPin& pin) {
                  if (!roomy)
                    pin.release();
                  else if (!pin.held())
                    pin.move();
                }) ||
      !roomy)
    return false;
  int frames = -1;
  int copied = -1;
  // Up to the pin: a failed one is left to the next.
  if (!checkpoint(db, frames, copied) || frames - copied < least) return true;
  if (frames >= kMostPinnedLogPages && bound_reached) {
    bound_reached->store(true);
    return true;
  }
  if (frames >= kMostPinnedLogPages) {
    // At its bound the log begins again, as it does without a bulk write, and the pin is taken in the new round.
    (void)with_pin(file, [](LogPin& pin) { pin.release(); });
    checkpoint_and_rewind_unpinned(db);
    (void)with_pin(file, [](LogPin& pin) { pin.move(); });
    return true;
  }
  // Every page copied: either nothing was written since the pin moved, or the pin pins nothing (it was taken when
  // every page was copied). A page written now is one the new pin is sure to hold back; the write begins the log
  // again only in the second case.
  if (copied == frames && sqlite3_get_autocommit(db.raw()) != 0) (void)write_nothing(db);
  (void)with_pin(file, [](LogPin& pin) { pin.move(); });
  (void)checkpoint(db, frames, copied);
  return true;
}

void pin_log(Db& db) {
  const std::string file = library_file(db);
  if (file.empty()) return;
  std::lock_guard lock(g_pins_mutex);
  auto& pinned = g_pins.try_emplace(file, PinnedLog{0, LogPin(file)}).first->second;
  if (pinned.marks++ == 0 && room_for_the_log(db)) pinned.pin.move();
}

void unpin_log(const std::string& file) {
  if (file.empty()) return;
  std::lock_guard lock(g_pins_mutex);
  const auto it = g_pins.find(file);
  if (it == g_pins.end() || --it->second.marks > 0) return;
  it->second.pin.release();
  g_pins.erase(it);
}

int checkpoint_unless_bulk_writing(void*, sqlite3* db, const char* schema, int pages) {
  if (pages < kCheckpointPages || bulk_writes_running()) return SQLITE_OK;
  // A log held in its round for the program's run goes on at its new end, as a job's copies do, up to its bound or
  // while the disk has room for it; else this copy lets it begin again.
  if (const char* file = sqlite3_db_filename(db, schema); file && *file) {
    std::lock_guard lock(g_pins_mutex);
    if (const auto it = g_pins.find(file); it != g_pins.end()) {
      PinnedLog& pinned = it->second;
      if (pinned.pin.held()) {
        if (pages < pinned.copied_to) pinned.copied_to = 0;  // it began again all the same
        if (pages - pinned.copied_to < kCheckpointPages) return SQLITE_OK;
      }
      if (pages < kMostPinnedLogPages && room_for_the_log(file))
        pinned.pin.move();
      else
        pinned.pin.release();
      pinned.copied_to = pinned.pin.held() ? pages : 0;
    }
  }
  // A failed or busy checkpoint is left to the next commit, as SQLite's own does.
  (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace

BulkWriting::BulkWriting(Db& db) : db_(db) {
  g_bulk_writes.fetch_add(1);
  pin_log(db_);
}

BulkWriting::~BulkWriting() {
  unpin_log(library_file(db_));
  if (g_bulk_writes.fetch_sub(1) == 1) checkpoint_and_rewind_log(db_);
}

LogRound::LogRound(Db& db) : file_(library_file(db)) {
  pin_log(db);
  // A log the last run left (it was killed) is held as it is, its copy left to the next job or commit; an empty one
  // (the last run closed the library) is begun here, with nobody waiting, and the pin taken in it.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_ + "-wal", ec);
  if ((!ec && size > kLogHeaderBytes) || !room_for_the_log(db) || !write_nothing(db)) return;
  (void)with_pin(file_, [](LogPin& pin) { pin.move(); });
}

LogRound::~LogRound() { unpin_log(file_); }

void checkpoint_and_rewind_log(Db& db) {
  if (!copy_log_under_pin(db, 0)) checkpoint_and_rewind_unpinned(db);
}

void copy_log_after_bulk_commit(Db& db) { (void)copy_log_under_pin(db, kCheckpointPages); }

namespace {
std::atomic<bool> g_copies_here_for_tests{false};

// Pages the connection wrote, to the log in WAL mode: each written page is one more of the log's.
int64_t pages_written(Db& db) {
  int now = 0;
  int most = 0;
  return sqlite3_db_status(db.raw(), SQLITE_DBSTATUS_CACHE_WRITE, &now, &most, 0) == SQLITE_OK ? now : 0;
}
}  // namespace

void LogCopier::set_copies_here_for_tests(bool here) { g_copies_here_for_tests.store(here); }

struct LogCopier::State {
  std::mutex mutex;
  std::condition_variable wake;
  bool wanted = false;
  bool stopping = false;
  bool tried = false;                      // the connection was tried
  std::atomic<bool> bound_reached{false};  // the log is at its bound: the writer begins it again
  int64_t written_since_begun = 0;         // the writer's pages_written when it last began the log again
  std::optional<Db> db;                    // the copier's own
  std::thread thread;

  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return wanted || stopping; });
        if (stopping) return;
        wanted = false;
      }
      (void)copy_log_under_pin(*db, kCheckpointPages, &bound_reached);
    }
  }
};

LogCopier::LogCopier(Db& db) : db_(db), state_(std::make_unique<State>()) {
  state_->written_since_begun = pages_written(db_);
}

LogCopier::~LogCopier() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  if (state_->thread.joinable()) state_->thread.join();
}

void LogCopier::copy_after_commit() {
  State& s = *state_;
  if (!s.tried) {
    s.tried = true;
    // Its syncs as the library's own connections make them (see open_database).
    const std::string file = library_file(db_);
    if (!file.empty() && !g_copies_here_for_tests.load())
      if (auto own = Db::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
          own && own->exec("PRAGMA synchronous = NORMAL")) {
        s.db.emplace(std::move(*own));
        s.thread = std::thread([&s] { s.run(); });
      }
  }
  if (!s.thread.joinable()) {
    copy_log_after_bulk_commit(db_);
    return;
  }
  // Between two of its transactions the writer holds no lock: the log begins again here, as it did before copies
  // had a thread of their own (what is left to copy the copier mostly copied already). The writer counts its own
  // pages too: on a busy disk the copier's copies took long enough for the log to grow past twice its bound before
  // one of them found it there. The count begins again only with the writer's own: the copier's finding may be of
  // the round just begun, and then the log goes on where it is.
  const bool counted = pages_written(db_) - s.written_since_begun >= kMostPinnedLogPages;
  if (s.bound_reached.exchange(false) || counted) {
    checkpoint_and_rewind_log(db_);
    if (counted) s.written_since_begun = pages_written(db_);
    return;
  }
  {
    const std::lock_guard lock(s.mutex);
    s.wanted = true;
  }
  s.wake.notify_one();
}

std::unique_lock<std::mutex> pause_log_copies() { return std::unique_lock(g_copy_mutex); }

void let_go_of_log(Db& db) {
  const std::string file = library_file(db);
  if (!file.empty()) (void)with_pin(file, [](LogPin& pin) { pin.release(); });
}

bool bulk_writes_running() { return g_bulk_writes.load() > 0; }

void leave_checkpoints_to_bulk_writes(Db& db) { sqlite3_wal_hook(db.raw(), checkpoint_unless_bulk_writing, nullptr); }

}  // namespace kr
