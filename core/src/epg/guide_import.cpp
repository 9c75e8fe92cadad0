#include "epg/guide_import.h"

#include <sqlite3.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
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
// Programmes of one transaction of a new guide file: nobody waits for its lock, and each transaction measures the
// free space again.
constexpr int64_t kFileChunkRows = 250'000;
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

// Writes the programmes, under the new generation, into the new guide file while the guide is read, so reading and
// writing overlap; readers keep seeing the shown guide, and no lock of the library is taken. The guide channels
// are staged beside the library. Once a write fails, the rest of the guide is read and dropped.
class GenerationWriter {
 public:
  // Programmes go in by `single_insert` or, kRowsAtOnce at a time, by `group_insert` (see insert_group).
  static constexpr size_t kRowsAtOnce = 64;
  static constexpr int kColumns = 9;

  GenerationWriter(Db& file, int64_t playlist_id, int64_t generation, const GuideImportPacing& pacing,
                   sql::Statement& channel_insert, sql::Statement& single_insert, sql::Statement& group_insert,
                   sql::Statement& remove_stored)
      : file_(file),
        reserve_(file),
        playlist_id_(playlist_id),
        generation_(generation),
        pacing_(pacing),
        chunk_rows_(pacing.fixed_rows ? std::max<int64_t>(1, pacing.chunk_rows) : kFileChunkRows),
        channel_insert_(channel_insert),
        single_insert_(single_insert),
        group_insert_(group_insert),
        remove_stored_(remove_stored) {}

  void channel_row(const std::string& epg_id, const std::string& name_key) {
    if (errors_.error()) return;
    channel_insert_.reset();
    errors_.record(channel_insert_.bind_all(epg_id, name_key).run());
  }

  void programmes(std::span<const Programme> list) {
    while (!list.empty() && open()) {
      const int64_t room = chunk_rows_ - rows_;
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
    auto tx = sql::Transaction::begin(file_);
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
    const auto stored = static_cast<int64_t>(sqlite3_changes64(file_.raw()));
    if (stored == static_cast<int64_t>(list.size())) return {};
    if (stored > 0) {
      // Those rows took the highest row ids, one after another.
      remove_stored_.reset();
      KR_TRY_VOID(remove_stored_.bind(1, int64_t{sqlite3_last_insert_rowid(file_.raw())} - stored).run());
    }
    for (size_t i = 0; i < list.size(); ++i) KR_TRY_VOID(insert_rows(single_insert_, list.subspan(i, 1)));
    return {};
  }

  void wrote(int64_t rows) {
    rows_ += rows;
    if (errors_.error()) {
      tx_.reset();
    } else if (rows_ >= chunk_rows_) {
      commit();
    }
  }

  void commit() {
    errors_.record(tx_->commit());
    tx_.reset();
    if (!errors_.error() && pacing_.between_chunks) pacing_.between_chunks();
  }

  Db& file_;
  DiskReserve reserve_;
  int64_t playlist_id_;
  int64_t generation_;
  const GuideImportPacing& pacing_;
  int64_t chunk_rows_;
  sql::Statement& channel_insert_;
  sql::Statement& single_insert_;
  sql::Statement& group_insert_;
  sql::Statement& remove_stored_;
  std::optional<sql::Transaction> tx_;
  int64_t rows_ = 0;
  FirstError errors_;
};

Result<XmltvRead> write_generation(Db& db, Db& file, int64_t playlist_id, int64_t generation, ByteReader& guide,
                                   uint64_t max_bytes, int64_t window_start, int64_t window_end,
                                   const GuideImportPacing& pacing) {
  KR_TRY_ASSIGN(auto channel_insert, db.prepare("INSERT INTO kr_import.channels(epg_id, name_key) VALUES (?1, ?2)"));
  const std::string into =
      " INTO programmes(playlist_id, generation, epg_id, start, stop, title, sub_title, description, category) VALUES ";
  const std::string row = "(?, ?, ?, ?, ?, ?, ?, ?, ?)";
  std::string group = "INSERT OR IGNORE" + into + row;
  for (size_t i = 1; i < GenerationWriter::kRowsAtOnce; ++i) group += ", " + row;
  KR_TRY_ASSIGN(auto single_insert, file.prepare("INSERT OR REPLACE" + into + row));
  KR_TRY_ASSIGN(auto group_insert, file.prepare(group));
  KR_TRY_ASSIGN(auto remove_stored, file.prepare("DELETE FROM programmes WHERE rowid > ?1"));
  KR_TRY_ASSIGN(const GuideChannelUse use, GuideChannelUse::load(db, playlist_id));
  GenerationWriter writer(file, playlist_id, generation, pacing, channel_insert, single_insert, group_insert,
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
  bool has_programmes = false;
  std::optional<std::string> file;  // the guide file its row names; none for a guide of the library's own table
};

Result<bool> shows_no_programmes(Db& db, int64_t playlist_id);

Result<ShownGuide> shown_guide(Db& db, int64_t playlist_id) {
  ShownGuide shown;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_generation, guide_file FROM playlists WHERE id = ?1"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(const bool row, st.step());
    if (!row) return fail(CoreError::message("The playlist is no longer in the library."));
    KR_TRY_ASSIGN(shown.generation, st.column_int64(0));
    KR_TRY_ASSIGN(shown.file, st.column_opt_text(1));
    st.reset();
  }
  // Counted only when the guide stays: counting a large guide reads all of its index.
  KR_TRY_ASSIGN(const bool none, shows_no_programmes(db, playlist_id));
  shown.has_programmes = !none;
  return shown;
}

// Guide files removed from the folder, each held open here until its blocks are freed. The last close of a removed
// file frees them, which for a large guide takes hundreds of milliseconds, and SQLite closes a file holding the lock
// every connection of the process needs to open or lock one: the close of a reader that still had the old file
// would stall the window's writes. Held here, the readers' closes (at their next read of the guide) are not the
// last; the file is emptied here and closed once no read can still be in it.
struct RemovedFile {
  int fd;
  Clock::time_point removed;
};
std::mutex g_removed_mutex;
std::vector<RemovedFile> g_removed_files;
// A read that began before the switch has ended by then.
constexpr std::chrono::seconds kRemovedFileGrace{10};

void let_go_of_removed_files(Clock::duration grace) {
  std::vector<RemovedFile> due;
  {
    std::lock_guard lock(g_removed_mutex);
    const auto now = Clock::now();
    auto kept = std::partition(g_removed_files.begin(), g_removed_files.end(),
                               [&](const RemovedFile& f) { return now - f.removed < grace; });
    due.assign(kept, g_removed_files.end());
    g_removed_files.erase(kept, g_removed_files.end());
  }
#ifndef _WIN32
  for (const RemovedFile& f : due) {
    (void)::ftruncate(f.fd, 0);
    ::close(f.fd);
  }
#endif
}

// Removes a guide file the switch replaced; the import's own connection lets go of it first. With `later` (the
// playlist job), its blocks are freed by a drop_unshown_guide_tables once no read can be in it, else now.
void remove_replaced_file(Db& db, const std::filesystem::path& path, bool later) {
  if (auto attached = db.prepare("SELECT name FROM pragma_database_list WHERE file = ?1")) {
    attached->bind(1, path.string());
    std::vector<std::string> names;
    while (attached->step().value_or(false)) names.push_back(attached->column_text(0).value_or(""));
    attached->reset();
    for (const std::string& name : names)
      if (name.starts_with("kr_guide_")) (void)db.exec(("DETACH DATABASE " + name).c_str());
  }
#ifndef _WIN32
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    std::lock_guard lock(g_removed_mutex);
    g_removed_files.push_back(RemovedFile{fd, Clock::now()});
  }
#endif
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (!later) let_go_of_removed_files(Clock::duration::zero());
}

std::mutex g_file_hook_mutex;
std::function<void(Db*)> g_file_hook;

void tell_file_hook(Db* file) {
  std::lock_guard lock(g_file_hook_mutex);
  if (g_file_hook) g_file_hook(file);
}

// A new guide file, written apart: nobody reads it until the library names it, so that it needs no journal and
// no sync per transaction; it is synced once before it is switched in. Removed unless kept.
class NewGuideFile {
 public:
  static Result<NewGuideFile> create(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // One an import of the same generation left when it was stopped.
    std::filesystem::remove(path, ec);
    NewGuideFile out(path);
    // URI names for attach_guide_file; the file's own name is a plain path.
    KR_TRY_ASSIGN(out.db_, Db::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                                       SQLITE_OPEN_NOMUTEX));
    KR_TRY_VOID(out.db_.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"));
    KR_TRY_VOID(out.db_.exec(guide_file_definition().c_str()));
    return out;
  }
  NewGuideFile(NewGuideFile&& other) noexcept
      : path_(std::move(other.path_)), db_(std::move(other.db_)), kept_(other.kept_) {
    other.kept_ = true;
  }
  NewGuideFile& operator=(NewGuideFile&&) = delete;
  ~NewGuideFile() {
    if (db_.raw()) tell_file_hook(nullptr);
    db_ = Db();
    std::error_code ec;
    if (!kept_) std::filesystem::remove(path_, ec);
  }

  Db& db() { return db_; }
  // Once the file is where it stays.
  void opened() { tell_file_hook(&db_); }
  // Closes the file and makes it and its name durable: the one sync before it is switched in.
  Status close_and_sync() {
    tell_file_hook(nullptr);
    db_ = Db();
    KR_TRY_VOID(sync_path(path_));
    return sync_path(path_.parent_path());
  }
  void keep() { kept_ = true; }

 private:
  explicit NewGuideFile(std::filesystem::path path) : path_(std::move(path)) {}

  static Status sync_path(const std::filesystem::path& path) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(CoreError::message("The new TV guide could not be saved to disk."));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) return fail(CoreError::message("The new TV guide could not be saved to disk."));
#else
    (void)path;
#endif
    return {};
  }

  std::filesystem::path path_;
  Db db_;
  bool kept_ = false;
};

// A guide that malformed XML ended early keeps what it did not reach: the shown guide's programmes of each
// guide id from the end of the last one read for it (all of them, for an id it did not reach), within the window,
// and the guide channels of the ids it did not reach. The programmes are copied into the new file before the
// switch, reading the shown guide from its own file (or the library's table of a guide from before), which takes
// no lock of the library. Gives the programmes kept.
Result<uint64_t> keep_unreached(Db& db, Db& file, int64_t playlist_id, int64_t generation, int64_t window_start,
                                int64_t window_end) {
  // Staged beside the new programmes and the import's channels, where no lock of the library is taken.
  KR_TRY_VOID(
      file.exec("CREATE TEMP TABLE reached(epg_id TEXT PRIMARY KEY, until INTEGER NOT NULL) WITHOUT ROWID;\n"
                "INSERT INTO temp.reached SELECT epg_id, MAX(stop) FROM main.programmes GROUP BY epg_id;"));
  KR_TRY_VOID(db.exec("CREATE INDEX kr_import.channels_by_id ON channels(epg_id);"));
  {
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO kr_import.channels(epg_id, name_key) SELECT g.epg_id, g.name_key "
                                      "FROM guide_channels g WHERE g.playlist_id = ?1 AND NOT EXISTS (SELECT 1 FROM "
                                      "kr_import.channels c WHERE c.epg_id = g.epg_id) ORDER BY g.rowid"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  KR_TRY_ASSIGN(const ShownGuide shown, shown_guide(db, playlist_id));
  std::filesystem::path source;
  std::string table = "kr_shown.programmes";
  if (shown.file) {
    KR_TRY_ASSIGN(const auto folder, guides_folder(db));
    source = folder / *shown.file;
  } else {
    KR_TRY_ASSIGN(const bool there, table_exists(db, guide_table(playlist_id)));
    if (!there) return uint64_t{0};
    source = sqlite3_db_filename(db.raw(), "main");
    table = "kr_shown." + guide_table(playlist_id);
  }
  // A shown file cleared away since its row was read has nothing to keep.
  KR_TRY_ASSIGN(const bool there, attach_guide_file(file, source, "kr_shown"));
  if (!there) return uint64_t{0};
  uint64_t kept = 0;
  {
    KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(file));
    KR_TRY_ASSIGN(auto copy,
                  file.prepare("INSERT OR IGNORE INTO main.programmes(playlist_id, generation, epg_id, start, stop, "
                               "title, sub_title, description, category) SELECT s.playlist_id, ?1, s.epg_id, s.start, "
                               "s.stop, s.title, s.sub_title, s.description, s.category FROM " +
                               table +
                               " s LEFT JOIN temp.reached r ON r.epg_id = s.epg_id WHERE s.stop > ?2 AND s.start < ?3 "
                               "AND (r.until IS NULL OR s.start >= r.until) ORDER BY s.rowid"));
    KR_TRY_VOID(copy.bind_all(generation, window_start, window_end).run());
    kept = static_cast<uint64_t>(sqlite3_changes64(file.raw()));
    copy.reset();
    KR_TRY_VOID(tx.commit());
  }
  KR_TRY_VOID(file.exec("DETACH DATABASE kr_shown"));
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

// Whether the playlist shows no programme: it has no guide, or an empty one.
Result<bool> shows_no_programmes(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(const auto shown, shown_guide_table(db, playlist_id));
  if (!shown) return true;
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT NOT EXISTS(SELECT 1 FROM " + *shown + ")"));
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

// A first guide's guide channels for a playlist that has none, written ahead of the switch in short transactions as
// its matches are: inserted by the switch they held its lock for tens of milliseconds on a large guide, and the switch
// now finds them written (see guide_channels_unchanged). Nothing shown reads them before the guide is; a guide that
// does not land takes them out again.
class GuideChannelsAhead {
 public:
  Status write(Db& db, int64_t playlist_id, Pacer& pacer) {
    // Each read ends before the first write: a read left open would hold a snapshot the window's writes make stale.
    {
      KR_TRY_ASSIGN(auto st, db.prepare("SELECT EXISTS(SELECT 1 FROM guide_channels WHERE playlist_id = ?1)"));
      st.bind(1, playlist_id);
      KR_TRY_ASSIGN(const int64_t some, sql::scalar<int64_t>(st));
      st.reset();
      if (some != 0) return {};
    }
    int64_t last = 0;
    {
      KR_TRY_ASSIGN(auto st, db.prepare("SELECT IFNULL(MAX(rowid), 0) FROM kr_import.channels"));
      KR_TRY_ASSIGN(last, sql::scalar<int64_t>(st));
      st.reset();
    }
    playlist_ = playlist_id;
    const int64_t rows = std::min(pacer.rows(), kRowsEach);
    for (int64_t after = 0; after < last; after += rows) {
      KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
      KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO guide_channels(playlist_id, epg_id, name_key) SELECT ?1, epg_id, "
                                        "name_key FROM kr_import.channels WHERE rowid > ?2 AND rowid <= ?3 ORDER BY "
                                        "rowid"));
      KR_TRY_VOID(st.bind_all(playlist_id, after, after + rows).run());
      const auto began = tx.began();
      KR_TRY_VOID(tx.commit());
      pacer.committed(began, 0);
    }
    return {};
  }

  Status take_back(Db& db, Pacer& pacer) {
    if (!playlist_) return {};
    for (;;) {
      KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
      KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM guide_channels WHERE rowid IN (SELECT rowid FROM guide_channels "
                                        "WHERE playlist_id = ?1 LIMIT ?2)"));
      KR_TRY_VOID(st.bind_all(*playlist_, kRowsEach).run());
      const bool more = sqlite3_changes(db.raw()) > 0;
      const auto began = tx.began();
      KR_TRY_VOID(tx.commit());
      pacer.committed(began, 0);
      if (!more) break;
    }
    playlist_.reset();
    return {};
  }

 private:
  // A few milliseconds of the write lock each.
  static constexpr int64_t kRowsEach = 1'000;
  std::optional<int64_t> playlist_;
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

// None when the playlist is gone (the switch refuses it).
Result<std::optional<int64_t>> shown_generation_of(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_generation FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(const bool row, st.step());
  std::optional<int64_t> generation;
  if (row) {
    KR_TRY_ASSIGN(generation, st.column_int64(0));
  }
  st.reset();
  return generation;
}

// The switch: the playlist's row names the new file, and the guide channels, the matches (those not written ahead),
// the shown generation and the stamp change with it, in one short transaction of the library.
Result<uint32_t> finish_import(Db& db, int64_t playlist_id, int64_t generation, const std::string& file) {
  // Worked out before the write lock: matching every channel inside it held the lock for tens of milliseconds on
  // a large playlist, and a refresh of the same guide changes almost no match.
  KR_TRY_ASSIGN(const GuideMatcher guide, staged_guide(db));
  KR_TRY_ASSIGN(const GuideMatchPlan plan, GuideMatchPlan::work_out(db, playlist_id, guide));
  // Compared before the write lock too: reading both lists of a large guide was most of the switch's hold. Only a
  // switch writes a playlist's guide channels, and it changes the shown generation with them: under the lock, an
  // unchanged generation says the comparison still holds.
  KR_TRY_ASSIGN(const auto shown_before, shown_generation_of(db, playlist_id));
  KR_TRY_ASSIGN(const bool unchanged_before, guide_channels_unchanged(db, playlist_id));
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  KR_TRY_ASSIGN(const auto shown, shown_generation_of(db, playlist_id));
  bool unchanged = unchanged_before;
  if (shown != shown_before) {
    KR_TRY_ASSIGN(unchanged, guide_channels_unchanged(db, playlist_id));
  }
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
    KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET guide_generation = ?2, guide_file = ?3 WHERE id = ?1"));
    KR_TRY_VOID(st.bind_all(playlist_id, generation, file).run());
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
  KR_TRY_ASSIGN(const auto folder, guides_folder(db));
  KR_TRY_ASSIGN(Staging staging, Staging::create(db));
  CheckpointsByHand log(db);
  Pacer pacer(db, pacing, log);
  // What an import of a library from before guide files left behind when it was stopped.
  KR_TRY_VOID(drop_guide_table(db, next_table(playlist_id), pacer, pacing));
  KR_TRY_VOID(drop_guide_table(db, old_table(playlist_id), pacer, pacing));
  const int64_t next = shown.generation + 1;
  const std::string name = guide_file_name(playlist_id, next);
  KR_TRY_ASSIGN(NewGuideFile file, NewGuideFile::create(folder / name));
  file.opened();
  MatchesAhead ahead;
  GuideChannelsAhead channels_ahead;
  auto done = [&]() -> Result<GuideImportCounts> {
    KR_TRY_ASSIGN(const XmltvRead read, write_generation(db, file.db(), playlist_id, next, guide, max_bytes,
                                                         window_start, window_end, pacing));
    GuideImportCounts counts{read.channels,     read.programmes, 0, false,     read.before_window,
                             read.after_window, read.cut,        0, read.cuts, read.impossible_times};
    // A guide of channels alone, where the shown one has programmes, is a broken one far more
    // often than a real one: the shown guide stays.
    if (read.programmes == 0 && shown.has_programmes) {
      KR_TRY_ASSIGN(counts.matched, count_matched_channels(db, playlist_id));
      counts.kept_shown = true;
      KR_TRY_ASSIGN(counts.kept_programmes, count_guide_programmes(db, playlist_id));
      return counts;
    }
    if (read.cut) {
      KR_TRY_ASSIGN(counts.kept_programmes, keep_unreached(db, file.db(), playlist_id, next, window_start, window_end));
    }
    KR_TRY_VOID(file.close_and_sync());
    if (!shown.has_programmes) {
      KR_TRY_VOID(ahead.write(db, playlist_id, pacer, pacing));
      KR_TRY_VOID(channels_ahead.write(db, playlist_id, pacer));
    }
    KR_TRY_ASSIGN(counts.matched, finish_import(db, playlist_id, next, name));
    file.keep();
    return counts;
  }();
  const bool landed = done && !done->kept_shown;
  if (!landed) {
    (void)take_back_write(db, [&] { return channels_ahead.take_back(db, pacer); });
    (void)take_back_write(db, [&] { return ahead.take_back(db, pacer, pacing); });
  }
  if (landed) {
    // The file it replaced goes at once (a connection that still reads it keeps its open file); a guide of the
    // library's own table goes in short transactions, unless the caller leaves it for later.
    if (shown.file) remove_replaced_file(db, folder / *shown.file, pacing.leave_unshown_table);
    if (!pacing.leave_unshown_table)
      (void)take_back_write(db, [&] { return drop_guide_table(db, guide_table(playlist_id), pacer, pacing); });
  }
  if (!done) return fail(done.error());
  log.checkpoint();
  return done;
}

Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, std::string_view guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing, uint64_t max_bytes) {
  MemoryReader text(guide);
  return import_xmltv(db, playlist_id, text, window_start, window_end, pacing, max_bytes);
}

void set_new_guide_file_hook_for_tests(std::function<void(Db*)> hook) {
  std::lock_guard lock(g_file_hook_mutex);
  g_file_hook = std::move(hook);
}

void free_replaced_guide_files_now() { let_go_of_removed_files(Clock::duration::zero()); }

Status drop_unshown_guide_tables(Db& db, const GuideImportPacing& pacing) {
  let_go_of_removed_files(kRemovedFileGrace);
  // Tables of a library from before guide files: those an import left, and the guides a file replaced.
  std::vector<std::pair<std::string, int64_t>> left;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND (name GLOB "
                                      "'programmes_[0-9]*_next' OR name GLOB 'programmes_[0-9]*_old' OR (name GLOB "
                                      "'programmes_[0-9]*' AND substr(name, 12) NOT GLOB '*[^0-9]*' AND "
                                      "CAST(substr(name, 12) AS INTEGER) IN (SELECT id FROM playlists WHERE guide_file "
                                      "IS NOT NULL)))"));
    while (true) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(std::string name, st.column_text(0));
      const size_t end = name.find('_', 11);
      const auto id =
          parse_decimal<int64_t>(std::string_view(name).substr(11, end == std::string::npos ? end : end - 11));
      if (id) left.emplace_back(std::move(name), *id);
    }
  }
  if (!left.empty()) {
    CheckpointsByHand log(db);
    Pacer pacer(db, pacing, log);
    for (const auto& [table, playlist_id] : left) {
      // An import of that playlist under way owns its tables.
      const ImportTurn turn(playlist_id, std::try_to_lock);
      if (!turn.held()) continue;
      KR_TRY_VOID(drop_guide_table(db, table, pacer, pacing));
    }
  }
  // Guide files no playlist's row names: an import's that was stopped, or one replaced or cleared whose removal did
  // not happen. Each is looked at again under its playlist's turn: an import under way names its file only then.
  KR_TRY_ASSIGN(const auto folder, guides_folder(db));
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    files.push_back(it->path());
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    const auto id = parse_decimal<int64_t>(std::string_view(name).substr(0, name.find('-')));
    std::optional<ImportTurn> turn;
    if (id) {
      turn.emplace(*id, std::try_to_lock);
      if (!turn->held()) continue;
    }
    KR_TRY_ASSIGN(const auto named, named_guide_files(db));
    if (std::find(named.begin(), named.end(), path) == named.end()) std::filesystem::remove_all(path, ec);
  }
  return {};
}

}  // namespace kr
