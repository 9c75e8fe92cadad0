#include "epg/guide_import.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "db/bulk_writes.h"
#include "db/guide_match.h"
#include "db/index_rebuild.h"
#include "db/paced_write.h"
#include "db/write_transaction.h"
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
// Rows one delete statement takes, so that a transaction of deletes stops near its time.
constexpr int64_t kDeleteRows = 5'000;
constexpr int64_t kMostChunkRows = 1'000'000;

// A refresh writes the new generation into a table of its own, with the other playlists' programmes
// copied beside it, which takes the guide table's name in the switch; the old table then goes whole.
// Dropping a table frees its pages without visiting each row through the table and both its indexes,
// which is most of what a refresh in place costs; copying a row costs somewhat less than deleting one.
constexpr std::string_view kNextTable = "kr_next_programmes";
constexpr std::string_view kOldTable = "kr_old_programmes";
// One import at a time in this process builds the side table; another leaves it alone.
std::mutex g_side_table;

// While tables are dropped, the freed pages are not overwritten: they held public listings, and
// overwriting them writes the whole guide again. A table of a million programmes then goes in
// tens of milliseconds instead of a second.
class QuickDrops {
 public:
  explicit QuickDrops(Db& db) : db_(db) {
    if (auto v = read("secure_delete")) secure_delete_ = *v;
    (void)db.exec("PRAGMA secure_delete = FAST");
  }
  ~QuickDrops() {
    if (secure_delete_) (void)db_.exec(("PRAGMA secure_delete = " + std::to_string(*secure_delete_)).c_str());
  }
  QuickDrops(const QuickDrops&) = delete;
  QuickDrops& operator=(const QuickDrops&) = delete;

 private:
  std::optional<int64_t> read(const char* pragma) {
    auto st = db_.prepare(std::string("PRAGMA ") + pragma);
    if (!st) return std::nullopt;
    auto v = sql::scalar<int64_t>(*st);
    st->reset();
    if (!v) return std::nullopt;
    return *v;
  }

  Db& db_;
  std::optional<int64_t> secure_delete_;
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
  void checkpoint() {
    (void)sqlite3_wal_checkpoint_v2(db_.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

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

  // After the commit of a transaction that wrote `rows` programmes, before the next one.
  void committed(Clock::time_point began, int64_t rows) {
    const auto committed_at = Clock::now();
    const auto held = committed_at - began;
    if (!pacing_.fixed_rows && rows > 0) {
      const double ms = std::max(1e-3, std::chrono::duration<double, std::milli>(held).count());
      const double aim = static_cast<double>(pacing_.chunk_time.count());
      const double next = static_cast<double>(rows) * std::clamp(aim / ms, 0.5, 2.0);
      rows_ = std::clamp(static_cast<int64_t>(next), kFewestChunkRows, kMostChunkRows);
    }
    log_.checkpoint();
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
};

Result<bool> table_exists(Db& db, std::string_view table) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
  st.bind(1, table);
  return st.step();
}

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

// Drops one of our own side tables, when there, each index in a transaction of its own and then
// the table, so that no transaction frees more than one tree.
Status drop_side_table(Db& db, std::string_view table, Pacer& pacer) {
  KR_TRY_ASSIGN(const bool there, table_exists(db, table));
  if (!there) return {};
  QuickDrops quick(db);
  KR_TRY_ASSIGN(const auto indexes, index_definitions(db, table));
  std::vector<std::string> drops;
  for (const auto& index : indexes) drops.push_back("DROP INDEX \"" + index.first + "\"");
  drops.push_back("DROP TABLE " + std::string(table));
  for (const std::string& drop : drops) {
    KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
    const auto began = tx.began();
    KR_TRY_VOID(db.exec(drop.c_str()));
    KR_TRY_VOID(tx.commit());
    pacer.committed(began, 0);
  }
  return {};
}

// The text of a definition from its first bracket on: the columns and keys of a table, or the
// columns of an index.
Result<std::string> from_bracket(const std::string& definition) {
  const size_t at = definition.find('(');
  if (at == std::string::npos) return fail(CoreError::message("The guide table's definition could not be read."));
  return definition.substr(at);
}

// Makes the side table the guide table's twin: the same columns, key and indexes. Each index
// takes the other of two names, since the guide table keeps its own until it is dropped.
Status create_side_table(Db& db) {
  std::string table_sql;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'programmes'"));
    KR_TRY_ASSIGN(table_sql, sql::scalar<std::string>(st));
  }
  KR_TRY_ASSIGN(const auto indexes, index_definitions(db, "programmes"));
  KR_TRY_ASSIGN(const std::string columns, from_bracket(table_sql));
  std::string create = "CREATE TABLE " + std::string(kNextTable) + " " + columns + ";\n";
  for (const auto& [name, definition] : indexes) {
    constexpr std::string_view kTwin = "_twin";
    const std::string twin = name.ends_with(kTwin) ? name.substr(0, name.size() - kTwin.size()) : name + "_twin";
    KR_TRY_ASSIGN(const std::string index_columns, from_bracket(definition));
    create += "CREATE INDEX \"" + twin + "\" ON " + std::string(kNextTable) + index_columns + ";\n";
  }
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_VOID(db.exec(create.c_str()));
  return tx.commit();
}

// Reads the guide on a second thread and hands each record to `writer` on this one.
template <class Writer>
Result<XmltvRead> read_guide(ByteReader& guide, int64_t window_start, int64_t window_end, Writer& writer) {
  auto plain = open_guide_stream(guide);
  BatchPipe pipe;
  Result<XmltvRead> read = fail(CoreError::message("The guide was not read."));
  std::thread reader([&] {
    PipeSink sink(pipe);
    read = read_xmltv(*plain, window_start, window_end, sink);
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

// Writes the programmes under the new generation in paced transactions while the guide is read,
// so reading and writing overlap; readers keep seeing the shown generation. The guide channels
// are staged. Once a write fails, the rest of the guide is read and dropped.
class GenerationWriter {
 public:
  // Programmes go in by `single_insert` or, kRowsAtOnce at a time, by `group_insert`.
  static constexpr size_t kRowsAtOnce = 64;
  static constexpr int kColumns = 9;

  GenerationWriter(Db& db, int64_t playlist_id, int64_t generation, bool shared_table, Pacer& pacer,
                   sql::Statement& channel_insert, sql::Statement& single_insert, sql::Statement& group_insert)
      : db_(db),
        reserve_(db),
        playlist_id_(playlist_id),
        generation_(generation),
        shared_table_(shared_table),
        pacer_(pacer),
        channel_insert_(channel_insert),
        single_insert_(single_insert),
        group_insert_(group_insert) {}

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
      errors_.record(insert_rows(n == 1 ? single_insert_ : group_insert_, list.first(n)));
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
    if (shared_table_) note_guide_rows_changed();
    if (!errors_.error()) errors_.record(tx_->commit());
    const auto began = tx_->began();
    tx_.reset();
    if (!errors_.error()) pacer_.committed(began, rows_);
  }

  Db& db_;
  DiskReserve reserve_;
  int64_t playlist_id_;
  int64_t generation_;
  bool shared_table_;
  Pacer& pacer_;
  sql::Statement& channel_insert_;
  sql::Statement& single_insert_;
  sql::Statement& group_insert_;
  std::optional<WriteTransaction> tx_;
  int64_t rows_ = 0;
  FirstError errors_;
};

// Runs `step` (one statement of at most kDeleteRows rows, which says whether it changed any) until it changes
// none, in paced transactions. With `shared_table` the statements change the guide table's rows.
Status run_paced(Db& db, Pacer& pacer, bool shared_table, const std::function<Result<bool>()>& step) {
  for (bool more = true; more;) {
    Clock::time_point began;
    {
      KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
      began = tx.began();
      do {
        KR_TRY_ASSIGN(more, step());
      } while (more && !pacer.over_time(tx) && !another_writer_waits(db, began));
      if (shared_table) note_guide_rows_changed();
      KR_TRY_VOID(tx.commit());
    }
    if (more) pacer.committed(began, 0);
  }
  return {};
}

// Removes the playlist's programmes of every generation but `kept`, in paced transactions: a
// shown guide that was replaced, or what an import that failed or was stopped wrote.
Status remove_other_generations(Db& db, int64_t playlist_id, int64_t kept, Pacer& pacer) {
  // Each side of `kept` is one range of the key.
  for (const char* side : {"<", ">"}) {
    KR_TRY_ASSIGN(auto st, db.prepare(std::string("DELETE FROM programmes WHERE rowid IN (SELECT rowid FROM programmes "
                                                  "WHERE playlist_id = ?1 AND generation ") +
                                      side + " ?2 LIMIT ?3)"));
    KR_TRY_VOID(run_paced(db, pacer, true, [&]() -> Result<bool> {
      st.reset();
      KR_TRY_VOID(st.bind_all(playlist_id, kept, std::min<int64_t>(pacer.rows(), kDeleteRows)).run());
      return db.changes() > 0;
    }));
  }
  return {};
}

// The programmes of the other playlists, which the side table takes along before it replaces the guide
// table: copied in paced transactions, by ranges of the key on each side of the playlist. Whether they
// changed since is told by the count of guide table changes; the switch then copies them again whole.
class OtherGuides {
 public:
  // Whether the other playlists' programmes are no more than the playlist's own: range counts of the key,
  // the playlist's own counted only as far as the others'.
  static Result<bool> fewer_than_own(Db& db, int64_t playlist_id) {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT (SELECT COUNT(*) FROM programmes WHERE playlist_id < ?1) + (SELECT "
                                      "COUNT(*) FROM programmes WHERE playlist_id > ?1)"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(const int64_t others, sql::scalar<int64_t>(st));
    if (others == 0) return true;
    KR_TRY_ASSIGN(auto own,
                  db.prepare("SELECT COUNT(*) FROM (SELECT 1 FROM programmes WHERE playlist_id = ?1 LIMIT ?2)"));
    own.bind_all(playlist_id, others);
    KR_TRY_ASSIGN(const int64_t mine, sql::scalar<int64_t>(own));
    return mine >= others;
  }

  explicit OtherGuides(int64_t playlist_id) : playlist_id_(playlist_id) {}

  Status copy(Db& db, Pacer& pacer) {
    changes_ = guide_rows_changes();
    const std::string next(kNextTable);
    const std::string key = "playlist_id, generation, epg_id, start";
    for (const char* side : {"<", ">"}) {
      const std::string range = "playlist_id " + std::string(side) + " ?1";
      const std::string from = "INSERT INTO " + next + " SELECT * FROM programmes WHERE ";
      KR_TRY_ASSIGN(auto first, db.prepare(from + range + " ORDER BY " + key + " LIMIT ?2"));
      // The key past the last copied row is the range's start; above the playlist it is past the playlist too,
      // and a second start would keep SQLite from seeking to it.
      const std::string past = "(" + key + ") > (?3, ?4, ?5, ?6)";
      KR_TRY_ASSIGN(auto after, db.prepare(from + past + (side == std::string_view("<") ? " AND " + range : "") +
                                           " ORDER BY " + key + " LIMIT ?2"));
      KR_TRY_ASSIGN(auto last, db.prepare("SELECT " + key + " FROM " + next + " WHERE " + range + " ORDER BY " +
                                          "playlist_id DESC, generation DESC, epg_id DESC, start DESC LIMIT 1"));
      KR_TRY_VOID(run_paced(db, pacer, false, [&]() -> Result<bool> {
        last.reset();
        last.bind(1, playlist_id_);
        KR_TRY_ASSIGN(const bool copied_some, last.step());
        sql::Statement& st = copied_some ? after : first;
        st.reset();
        st.bind_all(playlist_id_, std::min<int64_t>(pacer.rows(), kDeleteRows));
        if (copied_some) {
          KR_TRY_ASSIGN(const int64_t p, last.column_int64(0));
          KR_TRY_ASSIGN(const int64_t g, last.column_int64(1));
          KR_TRY_ASSIGN(const std::string e, last.column_text(2));
          KR_TRY_ASSIGN(const int64_t t, last.column_int64(3));
          st.bind(3, p);
          st.bind(4, g);
          st.bind(5, e);
          st.bind(6, t);
        }
        last.reset();
        KR_TRY_VOID(st.run());
        return db.changes() > 0;
      }));
    }
    return {};
  }

  // Under the switch's write lock: brings the side table's copy up to date, cheaply when nothing changed.
  Status bring_up_to_date(Db& db) {
    const std::string next(kNextTable);
    // A playlist removed meanwhile took its rows out of the side table too: it references the playlists as
    // the guide table does.
    if (guide_rows_changes() == changes_) return {};
    // Each side of the playlist is one range of the key, where "<>" would read the whole table.
    for (const char* side : {"<", ">"}) {
      KR_TRY_ASSIGN(auto drop, db.prepare("DELETE FROM " + next + " WHERE playlist_id " + side + " ?1"));
      KR_TRY_VOID(drop.bind(1, playlist_id_).run());
      KR_TRY_ASSIGN(auto st,
                    db.prepare("INSERT INTO " + next + " SELECT * FROM programmes WHERE playlist_id " + side + " ?1"));
      KR_TRY_VOID(st.bind(1, playlist_id_).run());
    }
    return {};
  }

 private:
  int64_t playlist_id_;
  uint64_t changes_ = 0;
};

Result<XmltvRead> write_generation(Db& db, std::string_view table, int64_t playlist_id, int64_t generation,
                                   ByteReader& guide, int64_t window_start, int64_t window_end, Pacer& pacer) {
  KR_TRY_ASSIGN(auto channel_insert, db.prepare("INSERT INTO kr_import.channels(epg_id, name_key) VALUES (?1, ?2)"));
  const std::string insert = "INSERT OR REPLACE INTO " + std::string(table) +
                             "(playlist_id, generation, epg_id, start, stop, title, sub_title, description, "
                             "category) VALUES ";
  const std::string row = "(?, ?, ?, ?, ?, ?, ?, ?, ?)";
  std::string group = insert + row;
  for (size_t i = 1; i < GenerationWriter::kRowsAtOnce; ++i) group += ", " + row;
  KR_TRY_ASSIGN(auto single_insert, db.prepare(insert + row));
  KR_TRY_ASSIGN(auto group_insert, db.prepare(group));
  GenerationWriter writer(db, playlist_id, generation, table == "programmes", pacer, channel_insert, single_insert,
                          group_insert);
  auto read = read_guide(guide, window_start, window_end, writer);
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
};

Result<ShownGuide> shown_guide(Db& db, int64_t playlist_id) {
  ShownGuide shown;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_generation FROM playlists WHERE id = ?1"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(shown.generation, sql::scalar<int64_t>(st));
  }
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT 1 FROM programmes WHERE playlist_id = ?1 AND generation = ?2 LIMIT 1"));
  st.bind_all(playlist_id, shown.generation);
  KR_TRY_ASSIGN(shown.has_programmes, st.step());
  return shown;
}

// The guide channels, the matches, the shown generation and the stamp change together.
// With `side_table`, the side table becomes the guide table in the same transaction.
Result<uint32_t> finish_import(Db& db, int64_t playlist_id, int64_t generation, OtherGuides* side_table) {
  // Read before the write lock: the one job that writes channels is this one.
  KR_TRY_ASSIGN(const NameKeys keys, channel_name_keys(db, playlist_id));
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  if (side_table) {
    // Other playlists' guides may have changed since they were copied, or one may have begun.
    KR_TRY_VOID(side_table->bring_up_to_date(db));
    KR_TRY_VOID(db.exec(("ALTER TABLE programmes RENAME TO " + std::string(kOldTable) + ";\nALTER TABLE " +
                         std::string(kNextTable) + " RENAME TO programmes")
                            .c_str()));
  }
  {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM guide_channels WHERE playlist_id = ?1"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  {
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO guide_channels(playlist_id, epg_id, name_key) SELECT ?1, epg_id, "
                                      "name_key FROM kr_import.channels ORDER BY rowid"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  {
    KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET guide_generation = ?2 WHERE id = ?1"));
    KR_TRY_VOID(st.bind_all(playlist_id, generation).run());
  }
  KR_TRY_ASSIGN(const uint32_t matched, match_guide_channels(db, playlist_id, &keys));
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
                                       int64_t window_end, const GuideImportPacing& pacing) {
  ForeignKeysOff fk_off(db);
  KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  KR_TRY_ASSIGN(const ShownGuide shown, shown_guide(db, playlist_id));
  KR_TRY_ASSIGN(Staging staging, Staging::create(db));
  CheckpointsByHand log(db);
  LogSyncDeferred log_sync(db);
  Pacer pacer(db, pacing, log);
  // What an earlier import left behind when it was stopped.
  KR_TRY_VOID(remove_other_generations(db, playlist_id, shown.generation, pacer));
  std::unique_lock side(g_side_table, std::try_to_lock);
  std::optional<OtherGuides> side_table;
  if (side.owns_lock()) {
    // Tables a stopped import left; while one cannot go, the refresh takes the road in place.
    const bool cleared = drop_side_table(db, kNextTable, pacer) && drop_side_table(db, kOldTable, pacer);
    // A first guide has nothing to drop. Other playlists' guides come along into the side table: that costs
    // less than deleting the old guide's rows through the table and its indexes while they hold no more rows
    // than it.
    if (cleared && shown.has_programmes) {
      KR_TRY_ASSIGN(const bool fewer, OtherGuides::fewer_than_own(db, playlist_id));
      if (fewer) side_table.emplace(playlist_id);
    }
  }
  if (side_table) {
    KR_TRY_VOID(create_side_table(db));
  } else if (side.owns_lock()) {
    side.unlock();
  }
  const int64_t next = shown.generation + 1;
  auto done = [&]() -> Result<GuideImportCounts> {
    KR_TRY_ASSIGN(const XmltvRead read, write_generation(db, side_table ? kNextTable : std::string_view("programmes"),
                                                         playlist_id, next, guide, window_start, window_end, pacer));
    // A guide of channels alone, where the shown one has programmes, is a broken one far more
    // often than a real one: the shown guide stays.
    if (read.programmes == 0 && shown.has_programmes) {
      log_sync.restore();
      KR_TRY_ASSIGN(const uint32_t matched, count_matched_channels(db, playlist_id));
      return GuideImportCounts{read.channels, 0, matched, true, read.before_window, read.after_window};
    }
    if (side_table) KR_TRY_VOID(side_table->copy(db, pacer));
    log_sync.restore();
    KR_TRY_ASSIGN(const uint32_t matched, finish_import(db, playlist_id, next, side_table ? &*side_table : nullptr));
    return GuideImportCounts{read.channels, read.programmes, matched, false, read.before_window, read.after_window};
  }();
  const bool landed = done && !done->kept_shown;
  // What is left when even the second try fails goes with the next import; a guide that landed stays landed.
  Status cleaned;
  if (side_table) {
    // The table that is not shown goes, whichever it is.
    const std::string_view gone = landed ? kOldTable : kNextTable;
    cleaned = take_back_write(db, [&] { return drop_side_table(db, gone, pacer); });
  } else {
    // The generation that is not shown goes, whichever it is.
    const int64_t shown_now = landed ? next : shown.generation;
    cleaned = take_back_write(db, [&] { return remove_other_generations(db, playlist_id, shown_now, pacer); });
  }
  if (!done) return fail(done.error());
  (void)cleaned;
  log.checkpoint();
  return done;
}

Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, std::string_view guide, int64_t window_start,
                                       int64_t window_end, const GuideImportPacing& pacing) {
  MemoryReader text(guide);
  return import_xmltv(db, playlist_id, text, window_start, window_end, pacing);
}

}  // namespace kr
