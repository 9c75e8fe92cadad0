// floor SRC DIR TABLE...: what SQLite alone needs to write rows an import stored. The rows of each
// TABLE in the library SRC are copied into a new library in DIR in one transaction, with the
// library's indexes, then into bare tables (no key, no index): no parsing, no binding, no pacing.
// Read next to an import's own figure, it tells how much of it is the store's own floor. A table a new
// library lacks (a guide file's programmes) is made from SRC's definition, with its indexes; SRC may be a guide's
// own file. Each figure is the median of three copies.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/sqlite.h"
#include "bench/commands.h"
#include "db/database.h"

namespace {

// The CREATE statements of TABLE and its indexes in the attached library `src`, table first; none when the
// new library has the table already.
kr::Result<std::string> missing_table_definition(kr::Db& db, const std::string& table) {
  KR_TRY_ASSIGN(auto here, db.prepare("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?1"));
  KR_TRY_ASSIGN(const int64_t found, kr::sql::scalar<int64_t>(here.bind(1, table)));
  if (found > 0) return std::string();
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT sql FROM src.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
                                    "ORDER BY type = 'table' DESC"));
  st.bind(1, table);
  KR_TRY_ASSIGN(auto parts, kr::sql::collect<std::string>(st, [](kr::sql::Statement& s) { return s.column_text(0); }));
  if (parts.empty()) return kr::fail(kr::CoreError::database("no such table: " + table));
  std::string sql;
  for (const auto& part : parts) sql += part + ";";
  return sql;
}

// Copies the tables in one transaction; with `bare`, into tables made from the columns alone.
int copy_rows(const std::filesystem::path& src, const std::filesystem::path& dst,
              const std::vector<std::string>& tables, bool bare, double& seconds) {
  std::error_code ec;
  for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(dst.string() + tail, ec);
  auto db = kr::open_database(dst);
  if (!db) return kr::bench::fail_with(db.error());
  // The import connection's settings: foreign keys off for bulk writes, a 16 MB page cache.
  std::string setup = "PRAGMA foreign_keys = OFF; PRAGMA cache_size = -16384; ATTACH '" + src.string() + "' AS src;";
  if (auto st = db->exec(setup.c_str()); !st) return kr::bench::fail_with(st.error());
  // A guide's own file holds its programmes alone.
  auto has_playlists = db->prepare("SELECT COUNT(*) FROM src.sqlite_master WHERE name = 'playlists'");
  if (!has_playlists) return kr::bench::fail_with(has_playlists.error());
  auto playlists = kr::sql::scalar<int64_t>(*has_playlists);
  if (!playlists) return kr::bench::fail_with(playlists.error());
  has_playlists->reset();
  setup = *playlists > 0 ? "INSERT INTO playlists SELECT * FROM src.playlists;" : "";
  for (const auto& t : tables) {
    // Named with its schema: an unqualified DROP of a table main lacks would drop the source's.
    if (bare)
      setup +=
          "DROP TABLE IF EXISTS main." + t + "; CREATE TABLE main." + t + " AS SELECT * FROM src." + t + " WHERE 0;";
  }
  if (auto st = db->exec(setup.c_str()); !st) return kr::bench::fail_with(st.error());
  std::string made;
  for (const auto& t : bare ? std::vector<std::string>{} : tables) {
    auto definition = missing_table_definition(*db, t);
    if (!definition) return kr::bench::fail_with(definition.error());
    made += *definition;
  }
  if (auto st = db->exec(made.c_str()); !st) return kr::bench::fail_with(st.error());
  // "WHERE rowid > 0" keeps SQLite from copying the stored records and indexes page by page.
  std::string copy = "BEGIN IMMEDIATE;";
  for (const auto& t : tables) copy += "INSERT INTO main." + t + " SELECT * FROM src." + t + " WHERE rowid > 0;";
  copy += "COMMIT;";
  const auto start = std::chrono::steady_clock::now();
  if (auto st = db->exec(copy.c_str()); !st) return kr::bench::fail_with(st.error());
  seconds = kr::bench::seconds_since(start);
  return 0;
}

int floor(const std::vector<std::string>& args) {
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: korvante-bench floor SRC DIR TABLE...\n");
    return 2;
  }
  const std::filesystem::path src(args[0]);
  const std::filesystem::path dir(args[1]);
  const std::vector<std::string> tables(args.begin() + 2, args.end());
  std::filesystem::create_directories(dir);
  // Each copy three times, alternating, and the median of each: an import's figure over it moves with its noise
  // too.
  constexpr int kRounds = 3;
  std::vector<double> indexed(kRounds), bare(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    if (const int rc = copy_rows(src, dir / "indexed.db", tables, false, indexed[i]); rc != 0) return rc;
    if (const int rc = copy_rows(src, dir / "bare.db", tables, true, bare[i]); rc != 0) return rc;
  }
  std::printf("# rounds (indexed/bare seconds):");
  for (int i = 0; i < kRounds; ++i) std::printf(" %.3f/%.3f", indexed[i], bare[i]);
  std::printf("\nindexed_seconds: %.3f\nbare_seconds: %.3f\n", kr::bench::median_of(indexed),
              kr::bench::median_of(bare));
  std::error_code ec;
  for (const char* name : {"indexed.db", "bare.db"})
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(dir / (std::string(name) + tail), ec);
  return 0;
}

const kr::bench::Register reg("floor", "SRC DIR TABLE...", floor);

}  // namespace
