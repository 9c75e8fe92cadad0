#include "epg/guide_import.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "db/bulk_writes.h"
#include "db/guide.h"
#include "db/guide_match.h"
#include "db/index_rebuild.h"
#include "db/paced_write.h"
#include "db/write_transaction.h"
#include "epg/guide_filter.h"
#include "epg/guide_stream.h"
#include "epg/xmltv.h"

namespace kr {
namespace {

using Clock = std::chrono::steady_clock;

// The guide channels are read into a private database attached to the connection (a file
// SQLite deletes itself), which takes no lock of the library; they move into the library in the
// last transaction. Nothing of it outlives the import, so it keeps no journal.
constexpr const char* kAttachStaging =
    "ATTACH DATABASE '' AS kr_import;\n"
    "PRAGMA kr_import.journal_mode = OFF;\n"
    "PRAGMA kr_import.synchronous = OFF;\n"
    "CREATE TABLE kr_import.channels(epg_id TEXT NOT NULL, name_key TEXT NOT NULL);";

constexpr int64_t kFewestChunkRows = 500;
// Rows of the shown guide one statement looks at when a cut guide keeps what it did not reach.
constexpr int64_t kCopyRowsAtOnce = 2'000;
constexpr int64_t kMostChunkRows = 1'000'000;
// Rows of a replaced guide table one statement deletes when it is emptied before its drop: a few milliseconds.
constexpr int64_t kDeleteRowsAtOnce = 2'000;
// Rows of a replaced guide table whose indexes are dropped before its rows go: each index then goes in one
// transaction, and the rows after it without visiting them, which is about three times quicker. A larger table is
// emptied through its indexes down to this many rows first: an index drop cannot stop when a writer waits, and one
// of 1.2M programmes took 25 to 65 ms on a loaded machine (one of 200,000 about 11 ms).
constexpr int64_t kIndexesFirstRows = 400'000;
// Longest time one transaction of that emptying holds the lock: its commit writes every page it changed, and a
// waiting writer waits for that too.
constexpr std::chrono::milliseconds kEmptyingChunkTime{20};
// The same for the matches written ahead of a first guide's switch: each one changes pages of the channels table and
// its guide-id index anywhere, so that the commit takes about half as long again.
constexpr std::chrono::milliseconds kMatchChunkTime{10};
// Chunks of programmes written between two copies of the log into the database.
constexpr int kCopyEveryChunks = 5;

// A refresh writes the new guide into a table of its own beside the playlist's shown one, which takes the
// shown table's name in the last transaction; the old table then goes whole, or for the most part row by row when
// it is large. Dropping a table frees its pages without visiting each row through the table and its indexes, and
// no other playlist's guide is touched.
std::string next_table(int64_t playlist_id) { return guide_table(playlist_id) + "_next"; }
std::string old_table(int64_t playlist_id) { return guide_table(playlist_id) + "_old"; }

// One import of a playlist's guide at a time in this process: another of the same playlist waits for it.
class ImportTurn {
 public:
  explicit ImportTurn(int64_t playlist_id) : playlist_id_(playlist_id) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !importing_.contains(playlist_id_); });
    importing_.insert(playlist_id_);
    held_ = true;
  }
  // Taken only when no import of the playlist runs; held() tells.
  ImportTurn(int64_t playlist_id, std::try_to_lock_t) : playlist_id_(playlist_id) {
    std::lock_guard lock(mutex_);
    held_ = importing_.insert(playlist_id_).second;
  }
  ~ImportTurn() {
    if (!held_) return;
    std::lock_guard lock(mutex_);
    importing_.erase(playlist_id_);
    changed_.notify_all();
  }
  bool held() const { return held_; }
  ImportTurn(const ImportTurn&) = delete;
  ImportTurn& operator=(const ImportTurn&) = delete;

 private:
  static inline std::mutex mutex_;
  static inline std::condition_variable changed_;
  static inline std::set<int64_t> importing_;
  int64_t playlist_id_;
  bool held_ = false;
};

class Staging {
 public:
  static Result<Staging> create(Db& db) {
    // One left by an import that could not detach it.
    (void)db.exec("DETACH DATABASE kr_import");
    KR_TRY_VOID(db.exec(kAttachStaging));
    return Staging(db);
  }
  Staging(Staging&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Staging& operator=(Staging&&) = delete;
  ~Staging() {
    if (db_) (void)db_->exec("DETACH DATABASE kr_import");
  }

 private:
  explicit Staging(Db& db) : db_(&db) {}
  Db* db_;
};

// Binds a programme's fields from parameter `first` on, without copies: the record outlives the
// step. Gives the SQLite result code.
int bind_programme(sqlite3_stmt* st, int first, const Programme& p) {
  auto text = [st](int index, const std::string* v) {
    return v ? sqlite3_bind_text64(st, index, v->data(), v->size(), SQLITE_STATIC, SQLITE_UTF8)
             : sqlite3_bind_null(st, index);
  };
  auto opt = [](const std::optional<std::string>& v) { return v ? &*v : nullptr; };
  int rc = text(first, &p.epg_id);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, first + 1, p.start);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, first + 2, p.stop);
  if (rc == SQLITE_OK) rc = text(first + 3, &p.title);
  if (rc == SQLITE_OK) rc = text(first + 4, opt(p.sub_title));
  if (rc == SQLITE_OK) rc = text(first + 5, opt(p.description));
  if (rc == SQLITE_OK) rc = text(first + 6, opt(p.category));
  return rc;
}

// Reading and storing overlap: a reader thread parses the guide into batches of records, the
// connection's own thread stores them. The pipe holds a few batches, so memory stays flat.
struct Batch {
  static constexpr size_t kSize = 2048;
  std::vector<std::pair<std::string, std::string>> channel_rows;  // (guide id, name key), in order
  size_t channel_count = 0;
  std::vector<Programme> programmes;  // in order; entries are reused between batches
  size_t programme_count = 0;
  bool full() const { return channel_count >= kSize || programme_count >= kSize; }
};

class BatchPipe {
 public:
  static constexpr size_t kDepth = 4;

  // Reader side: the batch being filled.
  Batch& filling() {
    if (!filling_) filling_ = take_free();
    return *filling_;
  }
  void pass_on_if_full() {
    if (filling_ && filling_->full()) pass_on();
  }
  void finish() {
    if (filling_) pass_on();
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }

  // Store side: the next batch, or none at the end.
  std::unique_ptr<Batch> next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !full_.empty() || done_; });
    if (full_.empty()) return nullptr;
    auto batch = std::move(full_.front());
    full_.pop_front();
    changed_.notify_all();
    return batch;
  }
  void recycle(std::unique_ptr<Batch> batch) {
    batch->channel_count = 0;
    batch->programme_count = 0;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(batch));
  }

 private:
  std::unique_ptr<Batch> take_free() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return std::make_unique<Batch>();
    auto batch = std::move(free_.back());
    free_.pop_back();
    return batch;
  }
  void pass_on() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return full_.size() < kDepth; });
    full_.push_back(std::move(filling_));
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> full_;
  std::vector<std::unique_ptr<Batch>> free_;
  std::unique_ptr<Batch> filling_;
  bool done_ = false;
};

// The reader thread's sink: copies each record into the pipe.
class PipeSink final : public GuideSink {
 public:
  explicit PipeSink(BatchPipe& pipe) : pipe_(pipe) {}

  Status channel(std::string_view epg_id, std::span<const std::string> display_names) override {
    for (const std::string& name : display_names) {
      Batch& b = pipe_.filling();
      if (b.channel_count == b.channel_rows.size()) b.channel_rows.emplace_back();
      auto& row = b.channel_rows[b.channel_count++];
      row.first.assign(epg_id);
      row.second = guide_name_key(name);
      pipe_.pass_on_if_full();
    }
    return {};
  }

  Status programme(const Programme& p) override {
    Batch& b = pipe_.filling();
    if (b.programme_count == b.programmes.size()) b.programmes.emplace_back();
    b.programmes[b.programme_count++] = p;
    pipe_.pass_on_if_full();
    return {};
  }

 private:
  BatchPipe& pipe_;
};

// The import copies the library's log into the database itself, right after each commit: that
// has to be done anyway, and it is done while the write lock is free, which is when a waiting
// writer takes its turn.
class CheckpointsByHand {
 public:
  explicit CheckpointsByHand(Db& db) : db_(db), bulk_(db) {
    auto st = db.prepare("PRAGMA wal_autocheckpoint");
    if (!st) return;
    auto pages = sql::scalar<int64_t>(*st);
    if (pages && *pages > 0 && sqlite3_wal_autocheckpoint(db.raw(), 0) == SQLITE_OK) pages_ = static_cast<int>(*pages);
  }
  ~CheckpointsByHand() {
    if (pages_ > 0) sqlite3_wal_autocheckpoint(db_.raw(), pages_);
  }
  CheckpointsByHand(const CheckpointsByHand&) = delete;
  CheckpointsByHand& operator=(const CheckpointsByHand&) = delete;

  // A failed or partial checkpoint is left to the next one.
  void checkpoint() { checkpoint_and_rewind_log(db_); }

 private:
  Db& db_;
  BulkWriting bulk_;
  int pages_ = 0;
};

// The chunks' commits skip syncing the log (synchronous NORMAL, under which a WAL database never
// corrupts): the checkpoint after each syncs it anyway, without holding the write lock. A power
// cut may lose the last chunks, as a crash would have left them unwritten; the final transaction
// commits with the connection's own setting, which makes every chunk before it durable.
class LogSyncDeferred {
 public:
  explicit LogSyncDeferred(Db& db) : db_(db) {
    auto mode = db.prepare("PRAGMA journal_mode");
    if (!mode) return;
    auto name = sql::scalar<std::string>(*mode);
    mode->reset();
    if (!name || ascii_lower(*name) != "wal") return;
    auto st = db.prepare("PRAGMA synchronous");
    if (!st) return;
    auto level = sql::scalar<int64_t>(*st);
    st->reset();
    if (level && *level > 1 && db.exec("PRAGMA synchronous = NORMAL")) saved_ = *level;
  }
  ~LogSyncDeferred() { restore(); }
  LogSyncDeferred(const LogSyncDeferred&) = delete;
  LogSyncDeferred& operator=(const LogSyncDeferred&) = delete;

  void restore() {
    if (saved_) (void)db_.exec(("PRAGMA synchronous = " + std::to_string(*saved_)).c_str());
    saved_.reset();
  }

 private:
  Db& db_;
  std::optional<int64_t> saved_;
};

// Sizes the write transactions by the time they hold the write lock, and gives a waiting writer
// its turn after each (the writers commit as soon as one of this process waits).
class Pacer {
 public:
  Pacer(Db& db, const GuideImportPacing& pacing, CheckpointsByHand& log)
      : db_(db),
        pacing_(pacing),
        log_(log),
        rows_(std::max<int64_t>(pacing.chunk_rows, pacing.fixed_rows ? 1 : kFewestChunkRows)) {}

  int64_t rows() const { return rows_; }
  bool over_time(const WriteTransaction& tx) const { return Clock::now() - tx.began() >= pacing_.chunk_time; }

  // After the commit of a transaction that wrote `rows` programmes, before the next one. The log is copied into
  // the database after each, but after one that only emptied a replaced table no sooner than a chunk's time after
  // the last copy: every copy syncs the log and the database, which on a busy disk takes longer than the 20-ms
  // transaction itself, and what such short ones change is copied as well a few at a time. After one that wrote
  // programmes, no sooner than kCopyEveryChunks chunks' time after it: a copy after every chunk was a third of the
  // store thread's time, and the log then holds about a second of writing.
  void committed(Clock::time_point began, int64_t rows, bool emptying = false) {
    const auto committed_at = Clock::now();
    const auto held = committed_at - began;
    if (!pacing_.fixed_rows && rows > 0) {
      const double ms = std::max(1e-3, std::chrono::duration<double, std::milli>(held).count());
      const double aim = static_cast<double>(pacing_.chunk_time.count());
      const double next = static_cast<double>(rows) * std::clamp(aim / ms, 0.5, 2.0);
      rows_ = std::clamp(static_cast<int64_t>(next), kFewestChunkRows, kMostChunkRows);
    }
    const auto gap = emptying   ? Clock::duration(pacing_.chunk_time)
                     : rows > 0 ? Clock::duration(pacing_.chunk_time * kCopyEveryChunks)
                                : Clock::duration::zero();
    if (committed_at - checkpointed_ >= gap) {
      log_.checkpoint();
      checkpointed_ = Clock::now();
    }
    // A writer that waited gets its turn; with none, the next transaction begins at once.
    if (another_writer_waits(db_, began)) {
      const auto left = writer_turn_pause(held) - (Clock::now() - committed_at);
      if (left > Clock::duration::zero()) std::this_thread::sleep_for(left);
    }
    if (pacing_.between_chunks) pacing_.between_chunks();
  }

 private:
  Db& db_;
  const GuideImportPacing& pacing_;
  CheckpointsByHand& log_;
  int64_t rows_;
  Clock::time_point checkpointed_;
};

// The definitions of `table`'s own indexes (not those behind its key), by name.
Result<std::vector<std::pair<std::string, std::string>>> index_definitions(Db& db, std::string_view table) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND "
                                    "sql IS NOT NULL ORDER BY name"));
  st.bind(1, table);
  using Index = std::pair<std::string, std::string>;
  return sql::collect<Index>(st, [](sql::Statement& s) -> Result<Index> {
    KR_TRY_ASSIGN(std::string name, s.column<std::string>(0));
    KR_TRY_ASSIGN(std::string definition, s.column<std::string>(1));
    return Index{std::move(name), std::move(definition)};
  });
}

// Empties a guide table down to `keep` rows (by row id), a few milliseconds a statement, in short transactions
// that hand the lock to a waiting writer as soon as one waits. Dropping a table frees every page of its trees in
// one transaction: for a table of millions of programmes that held the lock for over 100 ms. Nobody reads or writes
// the table meanwhile but a clearing of the guides, which may drop it.
Status empty_large_table(Db& db, std::string_view table, Pacer& pacer, const GuideImportPacing& pacing, int64_t keep) {
  int64_t first = 0;
  int64_t last = 0;
  {
    // Each in a query of its own, which reads one end of the table: together they read every row.
    const std::string t(table);
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT COALESCE((SELECT MIN(rowid) FROM " + t + "), 0), COALESCE((SELECT " +
                                      "MAX(rowid) FROM " + t + "), 0)"));
    KR_TRY_ASSIGN(const bool row, st.step());
    if (row) {
      KR_TRY_ASSIGN(first, st.column_int64(0));
      KR_TRY_ASSIGN(last, st.column_int64(1));
    }
    st.reset();
  }
  // Row ids above `end` stay for the drop; the span of row ids counts every row, and gaps as rows.
  const int64_t end = last - std::max<int64_t>(0, keep);
  if (first > end) return {};
  KR_TRY_ASSIGN(auto remove, db.prepare("DELETE FROM " + std::string(table) + " WHERE rowid >= ?1 AND rowid < ?2"));
  const int64_t at_once = std::min(kDeleteRowsAtOnce, pacer.rows());
  const auto chunk_time = std::min(pacing.chunk_time, kEmptyingChunkTime);
  for (int64_t from = first; from <= end;) {
    KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
    KR_TRY_ASSIGN(const bool still, table_exists(db, table));
    if (!still) return {};
    int64_t spanned = 0;
    do {
      const int64_t to = std::min(from + at_once, end + 1);
      remove.reset();
      KR_TRY_VOID(remove.bind_all(from, to).run());
      spanned += to - from;
      from = to;
    } while (from <= end && spanned < pacer.rows() && Clock::now() - tx.began() < chunk_time &&
             !another_writer_waits(db, tx.began()));
    const auto began = tx.began();
    KR_TRY_VOID(tx.commit());
    pacer.committed(began, 0, true);
  }
  return {};
}

// Drops a guide table, when there: each index in a transaction of its own, then the table, so that no transaction
// frees more than one tree. A large table loses its rows before its drop, a very large one some of them before its
// indexes go.
Status drop_guide_table(Db& db, std::string_view table, Pacer& pacer, const GuideImportPacing& pacing) {
  KR_TRY_ASSIGN(const bool there, table_exists(db, table));
  if (!there) return {};
  QuickDrops quick(db);
  KR_TRY_VOID(empty_large_table(db, table, pacer, pacing, std::max(kIndexesFirstRows, pacing.drop_whole_rows)));
  // Whether the table was still there for `drop`: it may go with a clearing of the guides meanwhile.
  const auto drop_alone = [&](const std::string& drop) -> Result<bool> {
    KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
    const auto began = tx.began();
    KR_TRY_ASSIGN(const bool still, table_exists(db, table));
    if (!still) return false;
    KR_TRY_VOID(db.exec(drop.c_str()));
    KR_TRY_VOID(tx.commit());
    pacer.committed(began, 0);
    return true;
  };
  KR_TRY_ASSIGN(const auto indexes, index_definitions(db, table));
  for (const auto& index : indexes) {
    KR_TRY_ASSIGN(const bool still, drop_alone("DROP INDEX \"" + index.first + "\""));
    if (!still) return {};
  }
  KR_TRY_VOID(empty_large_table(db, table, pacer, pacing, pacing.drop_whole_rows));
  KR_TRY_ASSIGN(const bool still, drop_alone("DROP TABLE " + std::string(table)));
  (void)still;
  return {};
}

// Reads the guide on a second thread and hands each record to `writer` on this one.
template <class Writer>
Result<XmltvRead> read_guide(ByteReader& guide, uint64_t max_bytes, int64_t window_start, int64_t window_end,
                             const GuideChannelUse& use, Writer& writer) {
  auto plain = open_guide_stream(guide, max_bytes);
  BatchPipe pipe;
  Result<XmltvRead> read = fail(CoreError::message("The guide was not read."));
  std::thread reader([&] {
    PipeSink sink(pipe);
    GuideChannelFilter kept(sink, use);
    read = read_xmltv(*plain, window_start, window_end, kept);
    if (read) read->cuts.too_many += kept.left_out();
    pipe.finish();
  });
  while (auto batch = pipe.next()) {
    for (size_t i = 0; i < batch->channel_count; ++i) {
      writer.channel_row(batch->channel_rows[i].first, batch->channel_rows[i].second);
    }
    writer.programmes(std::span<const Programme>(batch->programmes.data(), batch->programme_count));
    pipe.recycle(std::move(batch));
  }
  reader.join();
  return read;
}

// A failed insert does not stop the reading; the first failure is kept.
class FirstError {
 public:
  void record(Status status) {
    if (!status && !error_) error_ = status.error();
  }
  const std::optional<CoreError>& error() const { return error_; }

 private:
  std::optional<CoreError> error_;
};

// Writes the programmes, under the new generation, into the table beside the shown one in paced
// transactions while the guide is read, so reading and writing overlap; readers keep seeing the
// shown table. The guide channels are staged. Once a write fails, the rest of the guide is read and dropped.
class GenerationWriter {
 public:
  // Programmes go in by `single_insert` or, kRowsAtOnce at a time, by `group_insert` (see insert_group).
  static constexpr size_t kRowsAtOnce = 64;
  static constexpr int kColumns = 9;

  GenerationWriter(Db& db, int64_t playlist_id, int64_t generation, Pacer& pacer, sql::Statement& channel_insert,
                   sql::Statement& single_insert, sql::Statement& group_insert, sql::Statement& remove_stored)
      : db_(db),
        reserve_(db),
        playlist_id_(playlist_id),
        generation_(generation),
        pacer_(pacer),
        channel_insert_(channel_insert),
        single_insert_(single_insert),
        group_insert_(group_insert),
        remove_stored_(remove_stored) {}

  void channel_row(const std::string& epg_id, const std::string& name_key) {
    if (!open()) return;
    channel_insert_.reset();
    errors_.record(channel_insert_.bind_all(epg_id, name_key).run());
    wrote(1);
  }

  void programmes(std::span<const Programme> list) {
    while (!list.empty() && open()) {
      const int64_t room = pacer_.rows() - rows_;
      const size_t n = list.size() >= kRowsAtOnce && room >= static_cast<int64_t>(kRowsAtOnce) ? kRowsAtOnce : 1;
      errors_.record(n == 1 ? insert_rows(single_insert_, list.first(1)) : insert_group(list.first(n)));
      wrote(static_cast<int64_t>(n));
      list = list.subspan(n);
    }
  }

  // After the whole guide was read: commits what is left.
  Status finish() {
    if (tx_ && !errors_.error()) commit();
    tx_.reset();
    if (errors_.error()) return fail(*errors_.error());
    return {};
  }

  // After a failed read: drops what is not committed.
  void abandon() { tx_.reset(); }

 private:
  bool open() {
    if (errors_.error()) return false;
    if (tx_) return true;
    reserve_.keep();
    auto tx = WriteTransaction::begin(db_);
    errors_.record(tx ? Status{} : fail(tx.error()));
    if (!tx) return false;
    tx_.emplace(std::move(*tx));
    rows_ = 0;
    return true;
  }

  Status insert_rows(sql::Statement& insert, std::span<const Programme> list) {
    sqlite3_stmt* st = insert.raw();
    sqlite3_reset(st);
    int rc = SQLITE_OK;
    for (size_t i = 0; i < list.size() && rc == SQLITE_OK; ++i) {
      const int first = static_cast<int>(i) * kColumns + 1;
      rc = sqlite3_bind_int64(st, first, playlist_id_);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, first + 1, generation_);
      if (rc == SQLITE_OK) rc = bind_programme(st, first + 2, list[i]);
    }
    Status status = rc == SQLITE_OK ? insert.run() : fail(sql::error_of(sqlite3_db_handle(st), rc));
    sqlite3_clear_bindings(st);
    return status;
  }

  // The group statement leaves out a row whose key is stored already (an upsert or replace in a statement of
  // several rows makes SQLite copy each page it changes to a statement journal first, and the inserts took about
  // a third longer). A group that left one out goes again row by row through the replacing statement, after
  // the rows it stored are removed, so that the rows and their row ids are those the replacing statement gives.
  Status insert_group(std::span<const Programme> list) {
    KR_TRY_VOID(insert_rows(group_insert_, list));
    const auto stored = static_cast<int64_t>(sqlite3_changes64(db_.raw()));
    if (stored == static_cast<int64_t>(list.size())) return {};
    if (stored > 0) {
      // Those rows took the highest row ids, one after another.
      remove_stored_.reset();
      KR_TRY_VOID(remove_stored_.bind(1, int64_t{sqlite3_last_insert_rowid(db_.raw())} - stored).run());
    }
    for (size_t i = 0; i < list.size(); ++i) KR_TRY_VOID(insert_rows(single_insert_, list.subspan(i, 1)));
    return {};
  }

  void wrote(int64_t rows) {
    rows_ += rows;
    if (errors_.error()) {
      tx_.reset();
    } else if (rows_ >= pacer_.rows() || another_writer_waits(db_, tx_->began())) {
      commit();
    }
  }

  void commit() {
    // Foreign keys are off: the playlist is checked under the write lock instead.
    errors_.record(check_playlist_exists(db_, playlist_id_));
    if (!errors_.error()) errors_.record(tx_->commit());
    const auto began = tx_->began();
    tx_.reset();
    if (!errors_.error()) pacer_.committed(began, rows_);
  }

  Db& db_;
  DiskReserve reserve_;
  int64_t playlist_id_;
  int64_t generation_;
  Pacer& pacer_;
  sql::Statement& channel_insert_;
  sql::Statement& single_insert_;
  sql::Statement& group_insert_;
  sql::Statement& remove_stored_;
  std::optional<WriteTransaction> tx_;
  int64_t rows_ = 0;
  FirstError errors_;
};

Result<XmltvRead> write_generation(Db& db, std::string_view table, int64_t playlist_id, int64_t generation,
                                   ByteReader& guide, uint64_t max_bytes, int64_t window_start, int64_t window_end,
                                   Pacer& pacer) {
  KR_TRY_ASSIGN(auto channel_insert, db.prepare("INSERT INTO kr_import.channels(epg_id, name_key) VALUES (?1, ?2)"));
  const std::string into = " INTO " + std::string(table) +
                           "(playlist_id, generation, epg_id, start, stop, title, sub_title, description, "
                           "category) VALUES ";
  const std::string row = "(?, ?, ?, ?, ?, ?, ?, ?, ?)";
  std::string group = "INSERT OR IGNORE" + into + row;
  for (size_t i = 1; i < GenerationWriter::kRowsAtOnce; ++i) group += ", " + row;
  KR_TRY_ASSIGN(auto single_insert, db.prepare("INSERT OR REPLACE" + into + row));
  KR_TRY_ASSIGN(auto group_insert, db.prepare(group));
  KR_TRY_ASSIGN(auto remove_stored, db.prepare("DELETE FROM " + std::string(table) + " WHERE rowid > ?1"));
  KR_TRY_ASSIGN(const GuideChannelUse use, GuideChannelUse::load(db, playlist_id));
  GenerationWriter writer(db, playlist_id, generation, pacer, channel_insert, single_insert, group_insert,
                          remove_stored);
  auto read = read_guide(guide, max_bytes, window_start, window_end, use, writer);
  if (!read) {
    writer.abandon();
    return fail(read.error());
  }
  KR_TRY_VOID(writer.finish());
  return read;
}

struct ShownGuide {
  int64_t generation = 0;
  uint64_t programmes = 0;
};

Result<ShownGuide> shown_guide(Db& db, int64_t playlist_id) {
  ShownGuide shown;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_generation FROM playlists WHERE id = ?1"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(shown.generation, sql::scalar<int64_t>(st));
  }
  KR_TRY_ASSIGN(shown.programmes, count_guide_programmes(db, playlist_id));
  return shown;
}

Status create_next_table(Db& db, int64_t playlist_id, int64_t generation) {
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_VOID(db.exec(guide_table_definition(next_table(playlist_id), playlist_id, generation).c_str()));
  return tx.commit();
}

// A guide that malformed XML ended early keeps what it did not reach: the shown guide's programmes of each
// guide id from the end of the last one read for it (all of them, for an id it did not reach), within the window,
// and the guide channels of the ids it did not reach. The programmes are copied into the new table in paced
// transactions, before the switch, so that the switch is not longer for it. Gives the programmes kept.
Result<uint64_t> keep_unreached(Db& db, int64_t playlist_id, int64_t generation, int64_t window_start,
                                int64_t window_end, Pacer& pacer) {
  const std::string shown = guide_table(playlist_id);
  const std::string next = next_table(playlist_id);
  // Staged beside the import's channels, where no lock of the library is taken.
  KR_TRY_VOID(db.exec(("CREATE TABLE kr_import.reached(epg_id TEXT PRIMARY KEY, until INTEGER NOT NULL) WITHOUT "
                       "ROWID;\n"
                       "INSERT INTO kr_import.reached SELECT epg_id, MAX(stop) FROM " +
                       next +
                       " GROUP BY epg_id;\n"
                       "CREATE INDEX kr_import.channels_by_id ON channels(epg_id);")
                          .c_str()));
  {
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO kr_import.channels(epg_id, name_key) SELECT g.epg_id, g.name_key "
                                      "FROM guide_channels g WHERE g.playlist_id = ?1 AND NOT EXISTS (SELECT 1 FROM "
                                      "kr_import.channels c WHERE c.epg_id = g.epg_id) ORDER BY g.rowid"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  KR_TRY_ASSIGN(const bool there, table_exists(db, shown));
  if (!there) return uint64_t{0};
  int64_t last_row = 0;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT COALESCE(MAX(rowid), 0) FROM " + shown));
    KR_TRY_ASSIGN(last_row, sql::scalar<int64_t>(st));
    st.reset();
  }
  KR_TRY_ASSIGN(auto copy,
                db.prepare("INSERT OR IGNORE INTO " + next +
                           "(playlist_id, generation, epg_id, start, stop, title, sub_title, description, category) "
                           "SELECT s.playlist_id, ?3, s.epg_id, s.start, s.stop, s.title, s.sub_title, s.description, "
                           "s.category FROM " +
                           shown +
                           " s LEFT JOIN kr_import.reached r ON r.epg_id = s.epg_id WHERE s.rowid > ?1 AND s.rowid <= "
                           "?2 AND s.stop > ?4 AND s.start < ?5 AND (r.until IS NULL OR s.start >= r.until)"));
  uint64_t kept = 0;
  for (int64_t from = 0; from < last_row;) {
    KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
    // The shown guide may go meanwhile (the guides were cleared): nothing of it is kept then.
    KR_TRY_ASSIGN(const bool still, table_exists(db, shown));
    if (!still) return uint64_t{0};
    KR_TRY_VOID(check_playlist_exists(db, playlist_id));
    // A few milliseconds a statement, so that a writer that comes to wait has its turn soon.
    int64_t spanned = 0;
    do {
      const int64_t to = from + kCopyRowsAtOnce;
      copy.reset();
      KR_TRY_VOID(copy.bind_all(from, to, generation, window_start, window_end).run());
      kept += static_cast<uint64_t>(sqlite3_changes64(db.raw()));
      spanned += to - from;
      from = to;
    } while (from < last_row && spanned < pacer.rows() && !pacer.over_time(tx) &&
             !another_writer_waits(db, tx.began()));
    const auto began = tx.began();
    KR_TRY_VOID(tx.commit());
    pacer.committed(began, spanned);
  }
  return kept;
}

// The staged guide channels, which no other connection sees.
Result<GuideMatcher> staged_guide(Db& db) {
  GuideMatcher guide;
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT epg_id, name_key FROM kr_import.channels"));
  for (;;) {
    KR_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(std::string id, st.column_text(0));
    KR_TRY_ASSIGN(std::string key, st.column_text(1));
    guide.add(std::move(id), std::move(key));
  }
  st.reset();
  return guide;
}

// Whether the playlist shows no programme: it has no guide table, or an empty one.
Result<bool> shows_no_programmes(Db& db, int64_t playlist_id) {
  const std::string shown = guide_table(playlist_id);
  KR_TRY_ASSIGN(const bool there, table_exists(db, shown));
  if (!there) return true;
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT NOT EXISTS(SELECT 1 FROM " + shown + ")"));
  KR_TRY_ASSIGN(const int64_t none, sql::scalar<int64_t>(st));
  st.reset();
  return none != 0;
}

// The matches to a guide for a playlist that shows no programme yet (a first guide), written before the switch in
// short transactions: a match shows nothing until its channel has programmes, and every channel's match changes,
// which in the switch held the lock for over 100 ms on a large playlist. The switch writes what is left. A guide
// that does not land takes them back.
class MatchesAhead {
 public:
  Status write(Db& db, int64_t playlist_id, Pacer& pacer, const GuideImportPacing& pacing) {
    KR_TRY_ASSIGN(const GuideMatcher guide, staged_guide(db));
    KR_TRY_ASSIGN(plan_, GuideMatchPlan::work_out(db, playlist_id, guide));
    bool stale = false;
    while (written_ < plan_->changes() && !stale) {
      KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
      // A changed channel list or manual choice, or programmes shown meanwhile: the switch matches on its own.
      KR_TRY_ASSIGN(const bool current, plan_->still_current(db));
      KR_TRY_ASSIGN(const bool none_shown, shows_no_programmes(db, playlist_id));
      if (!current || !none_shown) break;
      KR_TRY_ASSIGN(written_, plan_->write_ahead(db, written_, enough(db, tx, pacer, pacing), stale));
      const auto began = tx.began();
      KR_TRY_VOID(tx.commit());
      pacer.committed(began, 0);
    }
    return {};
  }

  // The channels written ahead hold the matches they had before again, but those changed since (by a new channel
  // list or a manual choice), which stay as that change left them.
  Status take_back(Db& db, Pacer& pacer, const GuideImportPacing& pacing) {
    if (!plan_) return {};
    while (taken_back_ < written_) {
      KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
      KR_TRY_ASSIGN(taken_back_, plan_->take_back_ahead(db, taken_back_, written_, enough(db, tx, pacer, pacing)));
      const auto began = tx.began();
      KR_TRY_VOID(tx.commit());
      pacer.committed(began, 0);
    }
    return {};
  }

 private:
  // Whether the transaction has written enough, counting a row each call.
  static std::function<bool()> enough(Db& db, const WriteTransaction& tx, const Pacer& pacer,
                                      const GuideImportPacing& pacing) {
    const auto chunk_time = std::min(pacing.chunk_time, kMatchChunkTime);
    return [&db, &tx, &pacer, chunk_time, rows = int64_t{0}]() mutable {
      return ++rows >= pacer.rows() || Clock::now() - tx.began() >= chunk_time || another_writer_waits(db, tx.began());
    };
  }

  std::optional<GuideMatchPlan> plan_;
  size_t written_ = 0;
  size_t taken_back_ = 0;
};

// Whether the playlist's stored guide channels are the staged ones in the same order (a refresh of the same guide):
// the switch then leaves them as they are. Reading them is much quicker than rewriting them.
Result<bool> guide_channels_unchanged(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto stored, db.prepare("SELECT epg_id, name_key FROM guide_channels WHERE playlist_id = ?1 ORDER "
                                        "BY rowid"));
  stored.bind(1, playlist_id);
  KR_TRY_ASSIGN(auto staged, db.prepare("SELECT epg_id, name_key FROM kr_import.channels ORDER BY rowid"));
  bool same = true;
  while (same) {
    KR_TRY_ASSIGN(const bool a, stored.step());
    KR_TRY_ASSIGN(const bool b, staged.step());
    if (!a || !b) {
      same = a == b;
      break;
    }
    for (int column = 0; column < 2 && same; ++column) {
      KR_TRY_ASSIGN(const std::string x, stored.column_text(column));
      KR_TRY_ASSIGN(const std::string y, staged.column_text(column));
      same = x == y;
    }
  }
  stored.reset();
  staged.reset();
  return same;
}

// The new guide table takes the shown one's name, and the guide channels, the matches (those not written ahead), the
// shown generation and the stamp change with it, in one transaction.
Result<uint32_t> finish_import(Db& db, int64_t playlist_id, int64_t generation) {
  // Worked out before the write lock: matching every channel inside it held the lock for tens of milliseconds on
  // a large playlist, and a refresh of the same guide changes almost no match.
  KR_TRY_ASSIGN(const GuideMatcher guide, staged_guide(db));
  KR_TRY_ASSIGN(const GuideMatchPlan plan, GuideMatchPlan::work_out(db, playlist_id, guide));
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  const std::string shown = guide_table(playlist_id);
  // The shown table may have gone meanwhile (the guides were cleared).
  KR_TRY_ASSIGN(const bool had_table, table_exists(db, shown));
  std::string rename;
  if (had_table) rename = "ALTER TABLE " + shown + " RENAME TO " + old_table(playlist_id) + ";\n";
  rename += "ALTER TABLE " + next_table(playlist_id) + " RENAME TO " + shown;
  KR_TRY_VOID(db.exec(rename.c_str()));
  KR_TRY_ASSIGN(const bool unchanged, guide_channels_unchanged(db, playlist_id));
  if (!unchanged) {
    {
      KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM guide_channels WHERE playlist_id = ?1"));
      KR_TRY_VOID(st.bind(1, playlist_id).run());
    }
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO guide_channels(playlist_id, epg_id, name_key) SELECT ?1, epg_id, "
                                      "name_key FROM kr_import.channels ORDER BY rowid"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  {
    KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET guide_generation = ?2 WHERE id = ?1"));
    KR_TRY_VOID(st.bind_all(playlist_id, generation).run());
  }
  KR_TRY_ASSIGN(const uint32_t matched, plan.apply(db));
  KR_TRY_VOID(mark_guide_updated(db, playlist_id, now_ms()));
  KR_TRY_VOID(tx.commit());
  return matched;
}

}  // namespace

Status mark_guide_updated(Db& db, int64_t playlist_id, int64_t time_ms) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET epg_updated = ?2, epg_error = NULL WHERE id = ?1"));
  st.bind_all(playlist_id, time_ms);
  return st.run();
}

Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, ByteReader& guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing, uint64_t max_bytes) {
  ForeignKeysOff fk_off(db);
  KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  ImportTurn turn(playlist_id);
  KR_TRY_ASSIGN(const ShownGuide shown, shown_guide(db, playlist_id));
  KR_TRY_ASSIGN(Staging staging, Staging::create(db));
  CheckpointsByHand log(db);
  LogSyncDeferred log_sync(db);
  Pacer pacer(db, pacing, log);
  // What an earlier import left behind when it was stopped.
  KR_TRY_VOID(drop_guide_table(db, next_table(playlist_id), pacer, pacing));
  KR_TRY_VOID(drop_guide_table(db, old_table(playlist_id), pacer, pacing));
  const int64_t next = shown.generation + 1;
  KR_TRY_VOID(create_next_table(db, playlist_id, next));
  MatchesAhead ahead;
  auto done = [&]() -> Result<GuideImportCounts> {
    KR_TRY_ASSIGN(const XmltvRead read, write_generation(db, next_table(playlist_id), playlist_id, next, guide,
                                                         max_bytes, window_start, window_end, pacer));
    GuideImportCounts counts{read.channels,     read.programmes, 0, false,     read.before_window,
                             read.after_window, read.cut,        0, read.cuts, read.impossible_times};
    // A guide of channels alone, where the shown one has programmes, is a broken one far more
    // often than a real one: the shown guide stays.
    if (read.programmes == 0 && shown.programmes > 0) {
      log_sync.restore();
      KR_TRY_ASSIGN(counts.matched, count_matched_channels(db, playlist_id));
      counts.kept_shown = true;
      counts.kept_programmes = shown.programmes;
      return counts;
    }
    if (read.cut) {
      KR_TRY_ASSIGN(counts.kept_programmes, keep_unreached(db, playlist_id, next, window_start, window_end, pacer));
    }
    if (shown.programmes == 0) KR_TRY_VOID(ahead.write(db, playlist_id, pacer, pacing));
    log_sync.restore();
    KR_TRY_ASSIGN(counts.matched, finish_import(db, playlist_id, next));
    return counts;
  }();
  const bool landed = done && !done->kept_shown;
  if (!landed) (void)take_back_write(db, [&] { return ahead.take_back(db, pacer, pacing); });
  // The table that is not shown goes, whichever it is. What is left when even the second try fails goes with
  // the next import; a guide that landed stays landed.
  const std::string gone = landed ? old_table(playlist_id) : next_table(playlist_id);
  const Status cleaned = pacing.leave_unshown_table
                             ? Status{}
                             : take_back_write(db, [&] { return drop_guide_table(db, gone, pacer, pacing); });
  if (!done) return fail(done.error());
  (void)cleaned;
  log.checkpoint();
  return done;
}

Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, std::string_view guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing, uint64_t max_bytes) {
  MemoryReader text(guide);
  return import_xmltv(db, playlist_id, text, window_start, window_end, pacing, max_bytes);
}

Status drop_unshown_guide_tables(Db& db, const GuideImportPacing& pacing) {
  std::vector<std::pair<std::string, int64_t>> left;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND (name GLOB "
                                      "'programmes_[0-9]*_next' OR name GLOB 'programmes_[0-9]*_old')"));
    while (true) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(std::string name, st.column_text(0));
      const std::string_view digits = std::string_view(name).substr(11, name.rfind('_') - 11);
      const auto id = parse_decimal<int64_t>(digits);
      if (id) left.emplace_back(std::move(name), *id);
    }
  }
  if (left.empty()) return {};
  CheckpointsByHand log(db);
  Pacer pacer(db, pacing, log);
  for (const auto& [table, playlist_id] : left) {
    // An import of that playlist under way owns its tables.
    const ImportTurn turn(playlist_id, std::try_to_lock);
    if (!turn.held()) continue;
    KR_TRY_VOID(drop_guide_table(db, table, pacer, pacing));
  }
  return {};
}

}  // namespace kr
