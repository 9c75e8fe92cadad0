#include "db/database.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text.h"
#include "db/bulk_writes.h"
#include "db/guide.h"
#include "db/write_transaction.h"
#include "profile/profile.h"

namespace kr {
namespace {

constexpr const char* kMigrations[] = {
    // 1
    R"sql(
CREATE TABLE playlists (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  url TEXT NOT NULL,
  username TEXT,
  enabled INTEGER NOT NULL DEFAULT 1,
  position INTEGER NOT NULL DEFAULT 0,
  last_updated INTEGER,
  last_error TEXT
);
CREATE TABLE channels (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  source_key TEXT NOT NULL,
  name TEXT NOT NULL,
  number INTEGER,
  group_name TEXT,
  logo TEXT,
  stream_url TEXT NOT NULL,
  tvg_id TEXT,
  position INTEGER NOT NULL,
  PRIMARY KEY (playlist_id, source_key)
);
CREATE INDEX channels_by_group ON channels(group_name, playlist_id, position);
CREATE TABLE profiles (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  color TEXT NOT NULL DEFAULT 'silver',
  is_kids INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL DEFAULT 0
);
INSERT INTO profiles(id, name) VALUES (1, 'Main');
CREATE TABLE favorites (
  profile_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  ref TEXT NOT NULL,
  position INTEGER NOT NULL,
  added_at INTEGER NOT NULL,
  PRIMARY KEY (profile_id, kind, ref)
);
CREATE TABLE history (
  profile_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  ref TEXT NOT NULL,
  title TEXT NOT NULL,
  last_watched_at INTEGER NOT NULL,
  position_ms INTEGER NOT NULL DEFAULT 0,
  duration_ms INTEGER NOT NULL DEFAULT 0,
  total_watch_ms INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (profile_id, kind, ref)
);
CREATE INDEX history_recent ON history(profile_id, last_watched_at);
)sql",
    // 2
    R"sql(
ALTER TABLE channels ADD COLUMN epg_id TEXT;
ALTER TABLE playlists ADD COLUMN epg_url TEXT;
ALTER TABLE playlists ADD COLUMN epg_updated INTEGER;
ALTER TABLE playlists ADD COLUMN epg_error TEXT;
CREATE TABLE guide_channels (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  epg_id TEXT NOT NULL,
  name_key TEXT NOT NULL
);
CREATE INDEX guide_channels_by_id ON guide_channels(playlist_id, epg_id);
CREATE TABLE programmes (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  epg_id TEXT NOT NULL,
  start INTEGER NOT NULL,
  stop INTEGER NOT NULL,
  title TEXT NOT NULL,
  sub_title TEXT,
  description TEXT,
  category TEXT,
  PRIMARY KEY (playlist_id, epg_id, start)
);
CREATE INDEX programmes_by_stop ON programmes(playlist_id, epg_id, stop);
)sql",
    // 3
    R"sql(
CREATE TABLE reminders (
  channel_ref TEXT NOT NULL,
  start INTEGER NOT NULL,
  stop INTEGER NOT NULL,
  title TEXT NOT NULL,
  channel_name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (channel_ref, start)
);
)sql",
    // 4
    R"sql(
CREATE TABLE movies (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  source_key TEXT NOT NULL,
  name TEXT NOT NULL,
  category TEXT,
  poster TEXT,
  rating REAL,
  year INTEGER,
  added INTEGER,
  stream_url TEXT NOT NULL,
  plot TEXT,
  position INTEGER NOT NULL,
  PRIMARY KEY (playlist_id, source_key)
);
CREATE INDEX movies_by_category ON movies(category, playlist_id, position);
CREATE INDEX movies_by_added ON movies(added);
CREATE TABLE series (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  source_key TEXT NOT NULL,
  name TEXT NOT NULL,
  category TEXT,
  poster TEXT,
  rating REAL,
  year INTEGER,
  added INTEGER,
  plot TEXT,
  position INTEGER NOT NULL,
  PRIMARY KEY (playlist_id, source_key)
);
CREATE INDEX series_by_category ON series(category, playlist_id, position);
CREATE TABLE episodes (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  series_key TEXT NOT NULL,
  source_key TEXT NOT NULL,
  season INTEGER NOT NULL,
  number INTEGER NOT NULL,
  title TEXT NOT NULL,
  plot TEXT,
  duration_secs INTEGER,
  image TEXT,
  stream_url TEXT NOT NULL,
  PRIMARY KEY (playlist_id, source_key)
);
CREATE INDEX episodes_by_series ON episodes(playlist_id, series_key, season, number);
)sql",
    // 5
    R"sql(
CREATE INDEX channels_by_epg ON channels(playlist_id, epg_id);
CREATE TABLE search_history (
  profile_id INTEGER NOT NULL,
  query TEXT NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY (profile_id, query)
);
)sql",
    // 6
    R"sql(
ALTER TABLE profiles ADD COLUMN pin_hash TEXT;
CREATE TABLE flags (
  profile_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  ref TEXT NOT NULL,
  hidden INTEGER NOT NULL DEFAULT 0,
  locked INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (profile_id, kind, ref)
);
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql",
    // 7
    R"sql(
CREATE TABLE watch_later (
  profile_id INTEGER NOT NULL,
  channel_ref TEXT NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  title TEXT NOT NULL,
  channel_name TEXT NOT NULL,
  epg_id TEXT,
  description TEXT,
  added_at INTEGER NOT NULL,
  PRIMARY KEY (profile_id, channel_ref, start_ms)
);
)sql",
    // 8
    R"sql(
UPDATE profiles SET color = 'cyan' WHERE color NOT IN ('cyan', 'blue', 'green', 'amber', 'orange', 'pink', 'purple', 'red');
)sql",
    // 9
    R"sql(
ALTER TABLE channels ADD COLUMN catchup_mode TEXT;
ALTER TABLE channels ADD COLUMN catchup_days INTEGER;
ALTER TABLE channels ADD COLUMN catchup_source TEXT;
ALTER TABLE playlists ADD COLUMN server_timezone TEXT;
ALTER TABLE playlists ADD COLUMN time_offset_minutes INTEGER NOT NULL DEFAULT 0;
)sql",
    // 10
    R"sql(
CREATE TABLE recordings (
  id INTEGER PRIMARY KEY,
  playlist_id INTEGER NOT NULL,
  channel_key TEXT NOT NULL,
  channel_name TEXT NOT NULL,
  title TEXT NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  state TEXT NOT NULL,
  output_path TEXT,
  bytes_written INTEGER NOT NULL DEFAULT 0,
  error TEXT,
  repeat TEXT,
  padding_before_min INTEGER NOT NULL DEFAULT 0,
  padding_after_min INTEGER NOT NULL DEFAULT 0
);
)sql",
    // 11
    R"sql(
CREATE TABLE guide_overrides (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  source_key TEXT NOT NULL,
  epg_id TEXT NOT NULL,
  PRIMARY KEY (playlist_id, source_key)
);
)sql",
    // 12
    R"sql(
CREATE TABLE downloads (
  id INTEGER PRIMARY KEY,
  ref TEXT NOT NULL,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  playlist_id INTEGER NOT NULL,
  stored_url TEXT NOT NULL,
  path TEXT,
  bytes INTEGER NOT NULL DEFAULT 0,
  total INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL,
  error TEXT,
  added_at INTEGER NOT NULL
);
)sql",
    // 13: a guide refresh writes its programmes under the next generation and makes it the visible one in its
    // last transaction, so that a refresh stopped half way leaves the old guide whole; a list a provider sent
    // empty is kept once; a playlist whose update did not finish is marked until one does.
    R"sql(
ALTER TABLE playlists ADD COLUMN guide_generation INTEGER NOT NULL DEFAULT 0;
ALTER TABLE playlists ADD COLUMN lists_pending INTEGER NOT NULL DEFAULT 0;
CREATE TABLE empty_lists (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  PRIMARY KEY (playlist_id, kind)
);
CREATE TABLE programmes_by_generation (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  epg_id TEXT NOT NULL,
  start INTEGER NOT NULL,
  stop INTEGER NOT NULL,
  title TEXT NOT NULL,
  sub_title TEXT,
  description TEXT,
  category TEXT,
  generation INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (playlist_id, generation, epg_id, start)
);
INSERT INTO programmes_by_generation(playlist_id, epg_id, start, stop, title, sub_title, description, category)
  SELECT playlist_id, epg_id, start, stop, title, sub_title, description, category FROM programmes;
DROP TABLE programmes;
ALTER TABLE programmes_by_generation RENAME TO programmes;
CREATE INDEX programmes_by_stop ON programmes(playlist_id, generation, epg_id, stop);
)sql",
    // 14: a refresh of a large channel, film or series list writes the new rows under the next generation of
    // that list and makes it the shown one in one short transaction, as the guide does; readers see the rows of
    // the shown generation only.
    R"sql(
ALTER TABLE playlists ADD COLUMN channel_generation INTEGER NOT NULL DEFAULT 0;
ALTER TABLE playlists ADD COLUMN film_generation INTEGER NOT NULL DEFAULT 0;
ALTER TABLE playlists ADD COLUMN series_generation INTEGER NOT NULL DEFAULT 0;
CREATE TABLE channels_by_generation (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  source_key TEXT NOT NULL,
  name TEXT NOT NULL,
  number INTEGER,
  group_name TEXT,
  logo TEXT,
  stream_url TEXT NOT NULL,
  tvg_id TEXT,
  position INTEGER NOT NULL,
  epg_id TEXT,
  catchup_mode TEXT,
  catchup_days INTEGER,
  catchup_source TEXT,
  generation INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (playlist_id, source_key, generation)
);
INSERT INTO channels_by_generation(playlist_id, source_key, name, number, group_name, logo, stream_url, tvg_id,
    position, epg_id, catchup_mode, catchup_days, catchup_source)
  SELECT playlist_id, source_key, name, number, group_name, logo, stream_url, tvg_id, position, epg_id, catchup_mode,
    catchup_days, catchup_source FROM channels ORDER BY rowid;
DROP TABLE channels;
ALTER TABLE channels_by_generation RENAME TO channels;
CREATE INDEX channels_by_group ON channels(group_name, playlist_id, position, generation);
CREATE INDEX channels_by_epg ON channels(playlist_id, epg_id);
CREATE TABLE movies_by_generation (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  source_key TEXT NOT NULL,
  name TEXT NOT NULL,
  category TEXT,
  poster TEXT,
  rating REAL,
  year INTEGER,
  added INTEGER,
  stream_url TEXT NOT NULL,
  plot TEXT,
  position INTEGER NOT NULL,
  generation INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (playlist_id, source_key, generation)
);
INSERT INTO movies_by_generation(playlist_id, source_key, name, category, poster, rating, year, added, stream_url,
    plot, position)
  SELECT playlist_id, source_key, name, category, poster, rating, year, added, stream_url, plot, position FROM movies
  ORDER BY rowid;
DROP TABLE movies;
ALTER TABLE movies_by_generation RENAME TO movies;
CREATE INDEX movies_by_category ON movies(category, playlist_id, position, generation);
CREATE INDEX movies_by_added ON movies(added);
CREATE TABLE series_by_generation (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  source_key TEXT NOT NULL,
  name TEXT NOT NULL,
  category TEXT,
  poster TEXT,
  rating REAL,
  year INTEGER,
  added INTEGER,
  plot TEXT,
  position INTEGER NOT NULL,
  generation INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (playlist_id, source_key, generation)
);
INSERT INTO series_by_generation(playlist_id, source_key, name, category, poster, rating, year, added, plot,
    position)
  SELECT playlist_id, source_key, name, category, poster, rating, year, added, plot, position FROM series
  ORDER BY rowid;
DROP TABLE series;
ALTER TABLE series_by_generation RENAME TO series;
CREATE INDEX series_by_category ON series(category, playlist_id, position, generation);
CREATE TABLE episodes_by_generation (
  playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  series_key TEXT NOT NULL,
  source_key TEXT NOT NULL,
  season INTEGER NOT NULL,
  number INTEGER NOT NULL,
  title TEXT NOT NULL,
  plot TEXT,
  duration_secs INTEGER,
  image TEXT,
  stream_url TEXT NOT NULL,
  generation INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (playlist_id, source_key, generation)
);
INSERT INTO episodes_by_generation(playlist_id, series_key, source_key, season, number, title, plot, duration_secs,
    image, stream_url)
  SELECT playlist_id, series_key, source_key, season, number, title, plot, duration_secs, image, stream_url
  FROM episodes ORDER BY rowid;
DROP TABLE episodes;
ALTER TABLE episodes_by_generation RENAME TO episodes;
CREATE INDEX episodes_by_series ON episodes(playlist_id, series_key, season, number);
)sql",
    // 15: a list sent empty is kept until the empty answers span a day, so the first of them is dated.
    R"sql(
ALTER TABLE empty_lists ADD COLUMN since INTEGER;
)sql",
    // 16: a guide link the person typed is theirs: a playlist header's link never replaces it.
    R"sql(
ALTER TABLE playlists ADD COLUMN epg_url_by_hand INTEGER NOT NULL DEFAULT 0;
)sql",
    // 17: each playlist's guide moves into a table of its own (split_guide_table), which a refresh replaces whole
    // without touching the other playlists' guides.
    "",
    // 18: the series page's newest titles are found through an index, as the films page's are.
    R"sql(
CREATE INDEX series_by_added ON series(added);
)sql",
    // 19: each playlist's guide is written into a file of its own, which the playlist's row names once it is
    // whole; a guide from before stays in its table and is read there until the next update writes a file.
    R"sql(
ALTER TABLE playlists ADD COLUMN guide_file TEXT;
)sql",
};

// Migration 17's work: the shown programmes of each playlist go into its own guide table; rows of a generation
// not shown were an import's that did not finish, and go with the shared table.
Status split_guide_table(Db& db) {
  std::vector<std::pair<int64_t, int64_t>> playlists;
  {
    KR_TRY_ASSIGN(auto st,
                  db.prepare("SELECT id, guide_generation FROM playlists p WHERE EXISTS (SELECT 1 FROM "
                             "programmes g WHERE g.playlist_id = p.id AND g.generation = p.guide_generation)"));
    for (;;) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(const int64_t id, st.column_int64(0));
      KR_TRY_ASSIGN(const int64_t generation, st.column_int64(1));
      playlists.emplace_back(id, generation);
    }
  }
  for (const auto& [id, generation] : playlists) {
    const std::string table = guide_table(id);
    KR_TRY_VOID(db.exec(guide_table_definition(table, id, generation).c_str()));
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO " + table +
                                      " SELECT * FROM programmes WHERE playlist_id = ?1 AND generation = ?2 ORDER BY "
                                      "epg_id, start"));
    KR_TRY_VOID(st.bind_all(id, generation).run());
  }
  return db.exec("DROP TABLE programmes");
}

// Work a migration does beyond its statements, by migration number, in its transaction.
Status migration_steps(Db& db, int64_t number) {
  if (number == 17) return split_guide_table(db);
  return {};
}
static_assert(std::size(kMigrations) == kSchemaVersion);

// kr_adult(text): the kids filter's test as an SQL function.
void kr_adult_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_int(ctx, 0);
      return;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
      const int n = sqlite3_value_bytes(argv[0]);
      sqlite3_result_int(ctx, is_adult(std::string_view(p ? p : "", static_cast<size_t>(n))) ? 1 : 0);
      return;
    }
    default:
      sqlite3_result_error(ctx, "kr_adult() takes a text or NULL", -1);
      return;
  }
}

// Waits for another connection's write lock for up to 5 s, as sqlite3_busy_timeout(5000) does,
// but tries again every millisecond for the first 200 ms rather than after SQLite's growing
// steps of up to 100 ms: a UI write that meets an import's short transaction then runs right
// after it instead of up to 25 ms later, and before the import's next one.
// When a connection of this process last waited for the write lock, and which one.
std::atomic<int64_t> g_waited_at_ns{0};
std::atomic<sqlite3*> g_waiter{nullptr};
// The same for waits on threads that run no bulk write (the window's): a job's own waits, for the window's write or
// another job's, never make a job's transactions short.
std::atomic<int64_t> g_light_waited_at_ns{0};
std::atomic<sqlite3*> g_light_waiter{nullptr};
thread_local int t_bulk_writes = 0;
// How long this thread's connections slept waiting for a lock, all told.
thread_local int64_t t_lock_wait_ns = 0;

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int wait_for_lock(void* connection, int tries) {
  const int64_t called_ns = steady_ns();
  if (t_bulk_writes == 0) {
    g_light_waiter.store(static_cast<sqlite3*>(connection), std::memory_order_relaxed);
    g_light_waited_at_ns.store(called_ns, std::memory_order_relaxed);
  }
  g_waiter.store(static_cast<sqlite3*>(connection), std::memory_order_relaxed);
  g_waited_at_ns.store(called_ns, std::memory_order_relaxed);
  constexpr int kQuickTries = 200;
  constexpr int kSlowStepMs = 10;
  constexpr int kTimeoutMs = 5000;
  const int spent_ms = tries <= kQuickTries ? tries : kQuickTries + (tries - kQuickTries) * kSlowStepMs;
  if (spent_ms >= kTimeoutMs) return 0;
  sqlite3_sleep(tries < kQuickTries ? 1 : kSlowStepMs);
  t_lock_wait_ns += steady_ns() - called_ns;
  return 1;
}

}  // namespace

namespace detail {

std::span<const char* const> schema_migrations() { return kMigrations; }

Result<int64_t> read_user_version(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("PRAGMA user_version"));
  return sql::scalar<int64_t>(st);
}

Result<Db> open_connection(const std::filesystem::path& path) {
  const std::string text = path.string();
  if (text.find('\0') != std::string::npos || !is_valid_utf8(text)) {
    return fail(CoreError::database("the database path is not valid UTF-8 text", SQLITE_CANTOPEN));
  }
  // Before SQLite starts (the first open): without its memory statistics an allocation takes no
  // process-wide lock, which import and UI connections would otherwise share.
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  KR_TRY_ASSIGN(Db db, Db::open(text, flags));
  sqlite3_busy_handler(db.raw(), wait_for_lock, db.raw());
  KR_TRY_VOID(db.exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;"));
  // In WAL a commit with synchronous NORMAL survives a killed process and never corrupts the file; only a power
  // cut can lose the last ones. Under FULL every small UI write waits for a disk flush, which a busy disk (an
  // import checkpointing) makes take hundreds of milliseconds. Other journals keep SQLite's FULL.
  {
    KR_TRY_ASSIGN(auto mode, db.prepare("PRAGMA journal_mode"));
    KR_TRY_ASSIGN(const std::string name, sql::scalar<std::string>(mode));
    if (ascii_lower(name) == "wal") KR_TRY_VOID(db.exec("PRAGMA synchronous = NORMAL"));
  }
  const int rc = sqlite3_create_function_v2(db.raw(), "kr_adult", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                            kr_adult_fn, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(sql::error_of(db.raw(), rc));
  return db;
}

Status run_migrations(Db& db, std::span<const char* const> migrations) {
  KR_TRY_ASSIGN(int64_t version, read_user_version(db));
  const int64_t count = static_cast<int64_t>(migrations.size());
  for (int64_t n = version < 0 ? 1 : version + 1; n <= count; ++n) {
    KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
    KR_TRY_VOID(db.exec(migrations[static_cast<size_t>(n - 1)]));
    KR_TRY_VOID(migration_steps(db, n));
    KR_TRY_VOID(db.exec(("PRAGMA user_version = " + std::to_string(n)).c_str()));
    KR_TRY_VOID(tx.commit());
  }
  return {};
}

}  // namespace detail

bool another_writer_waits(Db& db, std::chrono::steady_clock::time_point since) {
  // A waiting connection tries again every millisecond for its first 200 ms, then every 10 ms.
  constexpr int64_t kRecentNs = 12'000'000;
  const int64_t at = g_waited_at_ns.load(std::memory_order_relaxed);
  const int64_t since_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since.time_since_epoch()).count();
  return g_waiter.load(std::memory_order_relaxed) != db.raw() && at > since_ns && steady_ns() - at < kRecentNs;
}

bool another_writer_waited_within(Db& db, std::chrono::steady_clock::duration within) {
  const int64_t at = g_light_waited_at_ns.load(std::memory_order_relaxed);
  return at > 0 && steady_ns() - at < std::chrono::duration_cast<std::chrono::nanoseconds>(within).count() &&
         g_light_waiter.load(std::memory_order_relaxed) != db.raw();
}

BulkWritesOnThisThread::BulkWritesOnThisThread() { ++t_bulk_writes; }

BulkWritesOnThisThread::~BulkWritesOnThisThread() { --t_bulk_writes; }

NoLockWait::NoLockWait(Db& db) : db_(db) { sqlite3_busy_handler(db_.raw(), nullptr, nullptr); }

NoLockWait::~NoLockWait() { sqlite3_busy_handler(db_.raw(), wait_for_lock, db_.raw()); }

std::chrono::nanoseconds lock_wait_on_this_thread() { return std::chrono::nanoseconds(t_lock_wait_ns); }

Result<Db> open_database(const std::filesystem::path& path) {
  KR_TRY_ASSIGN(Db db, detail::open_connection(path));
  KR_TRY_VOID(detail::run_migrations(db, detail::schema_migrations()));
  return db;
}

namespace {
std::atomic<int64_t> g_disk_size_for_tests{-1};

std::optional<int64_t> free_disk_bytes(const std::filesystem::path& file) {
  std::error_code ec;
  if (const int64_t size = g_disk_size_for_tests.load(std::memory_order_relaxed); size >= 0) {
    int64_t used = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const auto n = std::filesystem::file_size(file.string() + suffix, ec);
      if (!ec) used += static_cast<int64_t>(n);
    }
    return size - used;
  }
  const auto space = std::filesystem::space(file.parent_path(), ec);
  if (ec) return std::nullopt;
  return static_cast<int64_t>(std::min<std::uintmax_t>(space.available, INT64_MAX));
}

Result<int64_t> pragma_int(Db& db, const char* pragma) {
  KR_TRY_ASSIGN(auto st, db.prepare(pragma));
  return sql::scalar<int64_t>(st);
}
}  // namespace

void DiskReserve::set_disk_size_for_tests(std::optional<int64_t> bytes) {
  g_disk_size_for_tests.store(bytes ? *bytes : -1, std::memory_order_relaxed);
}

std::optional<int64_t> DiskReserve::free_bytes(Db& db) {
  const char* file = sqlite3_db_filename(db.raw(), "main");
  if (!file || !*file) return std::nullopt;
  return free_disk_bytes(file);
}

std::optional<int64_t> DiskReserve::free_bytes(const std::filesystem::path& file) { return free_disk_bytes(file); }

void DiskReserve::keep() {
  const auto free = free_bytes(db_);
  auto pages = pragma_int(db_, "PRAGMA page_count");
  auto page_size = pragma_int(db_, "PRAGMA page_size");
  if (!free || !pages || !page_size || *page_size <= 0) return;
  const int64_t room = std::max<int64_t>(0, *free - kDiskReserveBytes) / *page_size;
  // A limit below the file's size is taken as its size: the file keeps what it has, free pages included. The
  // statement takes a 32-bit count.
  constexpr int64_t kMostPages = 1'073'741'823;
  (void)db_.exec(("PRAGMA max_page_count = " + std::to_string(std::min(*pages + room, kMostPages))).c_str());
}

DiskReserve::DiskReserve(Db& db) : db_(db) {
  if (auto pages = pragma_int(db_, "PRAGMA max_page_count")) limit_before_ = *pages;
  keep();
}

DiskReserve::~DiskReserve() {
  if (limit_before_ > 0) (void)db_.exec(("PRAGMA max_page_count = " + std::to_string(limit_before_)).c_str());
}

void return_log_space(Db& db) {
  // A copy of the log on a copier's thread would make the truncating checkpoint fail.
  const auto paused = pause_log_copies();
  let_go_of_log(db);
  (void)sqlite3_wal_checkpoint_v2(db.raw(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

Result<int64_t> count_table_rows(Db& db, std::string_view table) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT COUNT(*) FROM " + std::string(table)));
  return sql::scalar<int64_t>(st);
}

namespace {

// The rows of `table` that readers show, of every playlist: an update under way, or one that was stopped, holds
// rows of a generation that is not shown.
Result<int64_t> count_shown_rows(Db& db, std::string_view table, std::string_view shown) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT COUNT(*) FROM " + std::string(table) +
                                    " t JOIN playlists p ON p.id = t.playlist_id WHERE " + std::string(shown)));
  return sql::scalar<int64_t>(st);
}

}  // namespace

Result<LibraryCounts> count_library_rows(Db& db) {
  LibraryCounts c;
  KR_TRY_ASSIGN(c.channels, count_shown_rows(db, "channels", "t.generation IN (-1, p.channel_generation)"));
  KR_TRY_ASSIGN(c.movies, count_shown_rows(db, "movies", "t.generation IN (-1, p.film_generation)"));
  KR_TRY_ASSIGN(c.series, count_shown_rows(db, "series", "t.generation IN (-1, p.series_generation)"));
  KR_TRY_ASSIGN(c.episodes, count_shown_rows(db, "episodes", "t.generation IN (-1, p.series_generation)"));
  KR_TRY_ASSIGN(const auto guides, playlists_with_guides(db));
  for (int64_t playlist : guides) {
    KR_TRY_ASSIGN(const uint64_t n, count_guide_programmes(db, playlist));
    c.programmes += static_cast<int64_t>(n);
  }
  return c;
}

}  // namespace kr
