#include "epg/guide_import.h"

#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "db/guide_match.h"
#include "epg/guide_stream.h"
#include "epg/xmltv.h"

namespace kr {
namespace {

// Writes guide channel rows and programmes through statements prepared once per import.
class Store {
 public:
  Store(int64_t playlist_id, sql::Statement& channel_insert, sql::Statement& programme_insert)
      : playlist_id_(playlist_id), channel_insert_(channel_insert), programme_insert_(programme_insert) {}

  // A failed insert does not stop the import's reading; the first failure is kept.
  void channel_row(const std::string& epg_id, const std::string& name_key) {
    channel_insert_.reset();
    channel_insert_.bind_all(playlist_id_, epg_id, name_key);
    record(channel_insert_.run());
  }

  void programme(const Programme& p) {
    // Bound without copies: the record outlives the step.
    sqlite3_stmt* st = programme_insert_.raw();
    sqlite3_reset(st);
    auto text = [st](int index, const std::string* v) {
      return v ? sqlite3_bind_text64(st, index, v->data(), v->size(), SQLITE_STATIC, SQLITE_UTF8)
               : sqlite3_bind_null(st, index);
    };
    auto opt = [](const std::optional<std::string>& v) { return v ? &*v : nullptr; };
    int rc = sqlite3_bind_int64(st, 1, playlist_id_);
    if (rc == SQLITE_OK) rc = text(2, &p.epg_id);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, 3, p.start);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, 4, p.stop);
    if (rc == SQLITE_OK) rc = text(5, &p.title);
    if (rc == SQLITE_OK) rc = text(6, opt(p.sub_title));
    if (rc == SQLITE_OK) rc = text(7, opt(p.description));
    if (rc == SQLITE_OK) rc = text(8, opt(p.category));
    if (rc != SQLITE_OK) {
      record(fail(sql::error_of(sqlite3_db_handle(st), rc)));
    } else {
      record(programme_insert_.run());
    }
    sqlite3_clear_bindings(st);
  }

  const std::optional<CoreError>& first_error() const { return first_error_; }

 private:
  void record(Status status) {
    if (!status && !first_error_) first_error_ = status.error();
  }

  int64_t playlist_id_;
  sql::Statement& channel_insert_;
  sql::Statement& programme_insert_;
  std::optional<CoreError> first_error_;
};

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

// Foreign-key checks make SQLite keep a statement journal for every insert, which costs more
// than the insert itself on a large guide. They are switched off for the import's own
// connection while it runs (the pragma only works outside a transaction), and the one
// reference they would check, the playlist, is checked once under the write lock instead.
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Db& db) : db_(db) {
    if (!sqlite3_get_autocommit(db.raw())) return;
    auto st = db.prepare("PRAGMA foreign_keys");
    if (!st) return;
    auto on = sql::scalar<int64_t>(*st);
    if (on && *on == 1 && db.exec("PRAGMA foreign_keys = OFF")) restore_ = true;
  }
  ~ForeignKeysOff() {
    if (restore_) (void)db_.exec("PRAGMA foreign_keys = ON");
  }
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

 private:
  Db& db_;
  bool restore_ = false;
};

Status check_playlist_exists(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT 1 FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(bool found, st.step());
  if (!found) return fail(CoreError::database("FOREIGN KEY constraint failed", SQLITE_CONSTRAINT_FOREIGNKEY));
  return {};
}

}  // namespace

Status mark_guide_updated(Db& db, int64_t playlist_id, int64_t time_ms) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET epg_updated = ?2, epg_error = NULL WHERE id = ?1"));
  st.bind_all(playlist_id, time_ms);
  return st.run();
}

Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, ByteReader& guide, int64_t window_start,
                                       int64_t window_end) {
  ForeignKeysOff fk_off(db);
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM guide_channels WHERE playlist_id = ?1"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM programmes WHERE playlist_id = ?1"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  GuideImportCounts counts;
  {
    KR_TRY_ASSIGN(auto channel_insert,
                  db.prepare("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (?1, ?2, ?3)"));
    KR_TRY_ASSIGN(auto programme_insert,
                  db.prepare("INSERT OR REPLACE INTO programmes(playlist_id, epg_id, start, stop, title, sub_title, "
                             "description, category)\n                 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    Store store(playlist_id, channel_insert, programme_insert);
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
        store.channel_row(batch->channel_rows[i].first, batch->channel_rows[i].second);
      }
      for (size_t i = 0; i < batch->programme_count; ++i) store.programme(batch->programmes[i]);
      pipe.recycle(std::move(batch));
    }
    reader.join();
    if (!read) return fail(read.error());
    if (store.first_error()) return fail(*store.first_error());
    counts.channels = read->channels;
    counts.programmes = read->programmes;
  }
  KR_TRY_ASSIGN(counts.matched, match_guide_channels(db, playlist_id));
  KR_TRY_VOID(mark_guide_updated(db, playlist_id, now_ms()));
  KR_TRY_VOID(tx.commit());
  return counts;
}

Result<GuideImportCounts> import_xmltv(Db& db, int64_t playlist_id, std::string_view guide, int64_t window_start,
                                       int64_t window_end) {
  MemoryReader text(guide);
  return import_xmltv(db, playlist_id, text, window_start, window_end);
}

}  // namespace kr
