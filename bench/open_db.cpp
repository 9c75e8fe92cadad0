/*
 * Times a single kr::open_database call on the path given and prints the seconds it took; wrong
 * usage exits with 2, a failed open with 1 and its error on stderr.
 */
#include <cstdio>
#include <filesystem>

#include "bench/commands.h"
#include "db/database.h"

namespace {

int open_db(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: korvante-bench open-db PATH\n");
    return 2;
  }
  const std::filesystem::path path(args[0]);
  if (path.has_parent_path()) {
    // The error is dropped here: without the folder, the open below fails.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  const auto start = std::chrono::steady_clock::now();
  auto db = kr::open_database(path);
  const double secs = kr::bench::seconds_since(start);
  if (!db) {
    std::fprintf(stderr, "%s\n", kr::display_core_error(db.error()).c_str());
    return 1;
  }
  std::printf("seconds: %.6f\n", secs);
  return 0;
}

const kr::bench::Register reg("open-db", "PATH", open_db);

}  // namespace
