/*
 * Copies tables from an attached source database into a fresh one and times only the transaction
 * that inserts the rows. Opening the new file, attaching the source, copying playlists and making
 * tables all come before the clock starts. FloorRounds runs the copy with indexes and then bare,
 * keeps the two times as a pair and prints their medians. The option parser builds a FloorRounds
 * from the end of a command line, for a command that runs rounds beside its own work.
 */
#include "bench/floor_copy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/sqlite.h"
#include "bench/commands.h"
#include "db/database.h"

namespace kr::bench {

namespace {

// The CREATE statements of TABLE and its indexes in the attached library `src`, table first; none when the
// new library has the table already.
Result<std::string> missing_table_definition(Db& db, const std::string& table) {
  KR_TRY_ASSIGN(auto here, db.prepare("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?1"));
  KR_TRY_ASSIGN(const int64_t found, sql::scalar<int64_t>(here.bind(1, table)));
  if (found > 0) return std::string();
  // An index carries its table's name in tbl_name, so one query finds both. Indexes SQLite makes
  // for a key or UNIQUE have no sql and come with the CREATE TABLE itself. The comparison is 1 for
  // the table and 0 for the rest, so DESC puts the table first.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT sql FROM src.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
                                    "ORDER BY type = 'table' DESC"));
  st.bind(1, table);
  KR_TRY_ASSIGN(auto parts, sql::collect<std::string>(st, [](sql::Statement& s) { return s.column_text(0); }));
  if (parts.empty()) return fail(CoreError::database("no such table: " + table));
  std::string sql;
  // SQLite stores these statements without a schema name, so running them creates the table and
  // indexes in main, not in src.
  for (const auto& part : parts) sql += part + ";";
  return sql;
}

}  // namespace

int floor_copy(const std::filesystem::path& src, const std::filesystem::path& dst,
               const std::vector<std::string>& tables, bool bare, double& seconds) {
  std::error_code ec;
  // The log and shared-memory files go too, as a log left from an earlier copy must not be met by
  // the new file. A missing file is no error here.
  for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(dst.string() + tail, ec);
  auto db = open_database(dst);
  if (!db) return fail_with(db.error());
  // The import connection's settings: foreign keys off for bulk writes, a 16 MB page cache.
  std::string setup = "PRAGMA foreign_keys = OFF; PRAGMA cache_size = -16384; ATTACH '" + src.string() + "' AS src;";
  if (auto st = db->exec(setup.c_str()); !st) return fail_with(st.error());
  // A guide's own file holds its programmes alone.
  auto has_playlists = db->prepare("SELECT COUNT(*) FROM src.sqlite_master WHERE name = 'playlists'");
  if (!has_playlists) return fail_with(has_playlists.error());
  auto playlists = sql::scalar<int64_t>(*has_playlists);
  if (!playlists) return fail_with(playlists.error());
  // The statement lives to the end of the function. Reset, it holds no read open while tables are
  // dropped and made.
  has_playlists->reset();
  setup = *playlists > 0 ? "INSERT INTO playlists SELECT * FROM src.playlists;" : "";
  for (const auto& t : tables) {
    // Named with its schema: an unqualified DROP of a table main lacks would drop the source's.
    if (bare)
      setup +=
          "DROP TABLE IF EXISTS main." + t + "; CREATE TABLE main." + t + " AS SELECT * FROM src." + t + " WHERE 0;";
  }
  if (auto st = db->exec(setup.c_str()); !st) return fail_with(st.error());
  std::string made;
  // Bare tables were all made above from their columns, so only an indexed copy looks for missing
  // definitions.
  for (const auto& t : bare ? std::vector<std::string>{} : tables) {
    auto definition = missing_table_definition(*db, t);
    if (!definition) return fail_with(definition.error());
    made += *definition;
  }
  if (auto st = db->exec(made.c_str()); !st) return fail_with(st.error());
  // "WHERE rowid > 0" keeps SQLite from copying the stored records and indexes page by page.
  std::string copy = "BEGIN IMMEDIATE;";
  for (const auto& t : tables) copy += "INSERT INTO main." + t + " SELECT * FROM src." + t + " WHERE rowid > 0;";
  copy += "COMMIT;";
  // The COMMIT is part of the timed text, so the figure includes making the rows durable as the
  // connection is set up to do. `seconds` is written only on success.
  const auto start = std::chrono::steady_clock::now();
  if (auto st = db->exec(copy.c_str()); !st) return fail_with(st.error());
  seconds = seconds_since(start);
  return 0;
}

FloorRounds::FloorRounds(std::filesystem::path dir, std::vector<std::string> tables)
    : dir_(std::move(dir)), tables_(std::move(tables)) {}

int FloorRounds::add(const std::filesystem::path& src) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  double indexed = 0, bare = 0;
  if (const int rc = floor_copy(src, dir_ / "indexed.db", tables_, false, indexed); rc != 0) return rc;
  if (const int rc = floor_copy(src, dir_ / "bare.db", tables_, true, bare); rc != 0) return rc;
  // Both times are stored only once both copies have succeeded, so the two vectors stay the same
  // length, which print() relies on when it pairs them by index.
  indexed_.push_back(indexed);
  bare_.push_back(bare);
  for (const char* name : {"indexed.db", "bare.db"})
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(dir_ / (std::string(name) + tail), ec);
  return 0;
}

void FloorRounds::print() const {
  std::printf("# floor rounds (indexed/bare seconds):");
  for (size_t i = 0; i < indexed_.size(); ++i) std::printf(" %.3f/%.3f", indexed_[i], bare_[i]);
  std::printf("\nindexed_seconds: %.3f\nbare_seconds: %.3f\n", median_of(indexed_), median_of(bare_));
}

// For example, {"lib", "--floor", "/tmp/f", "channels"} leaves {"lib"} in `args` and a FloorRounds
// on /tmp/f with the one table. Everything after the folder is taken as a table name, so the
// option has to come last.
bool take_floor_option(std::vector<std::string>& args, std::vector<std::string> none_tables,
                       std::optional<FloorRounds>& floor) {
  floor.reset();
  const auto at = std::find(args.begin(), args.end(), "--floor");
  if (at == args.end()) return true;
  if (at + 1 == args.end()) return false;
  std::vector<std::string> tables(at + 2, args.end());
  if (tables.empty()) tables = std::move(none_tables);
  floor.emplace(*(at + 1), std::move(tables));
  // Erased last, because `at` and the folder name it leads to are used up to here.
  args.erase(at, args.end());
  return true;
}

}  // namespace kr::bench
