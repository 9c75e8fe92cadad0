#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/error.h"
#include "base/sqlite.h"

namespace kr {

using Db = sql::Connection;

inline constexpr int kSchemaVersion = 15;

// Opens (creating when missing) the library database at `path` and migrates it to the
// current schema. The connection belongs to the calling thread.
Result<Db> open_database(const std::filesystem::path& path);

// Whether another connection of this process has waited for the write lock since `since` and still
// waits (it asked within the last few milliseconds). A long write uses it to hand the lock over at
// once rather than on a timer.
bool another_writer_waits(Db& db, std::chrono::steady_clock::time_point since);

Result<int64_t> count_table_rows(Db& db, std::string_view table);

struct LibraryCounts {
  int64_t channels = 0;
  int64_t movies = 0;
  int64_t series = 0;
  int64_t episodes = 0;
  int64_t programmes = 0;
};
// The rows every playlist shows (its readers' generations), not those an update has written but not shown.
Result<LibraryCounts> count_library_rows(Db& db);

namespace detail {
// The migration batches, migration 1 first.
std::span<const char* const> schema_migrations();
Result<int64_t> read_user_version(Db& db);
// Runs the migrations after the database's version, each in its own transaction.
Status run_migrations(Db& db, std::span<const char* const> migrations);
// Opens and prepares a connection without migrating it.
Result<Db> open_connection(const std::filesystem::path& path);
}  // namespace detail

}  // namespace kr
