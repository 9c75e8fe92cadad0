#pragma once
// The application's library moved onto a small disk with no room left, for as long as it lives: the next
// write the program makes to it meets the full disk as SQLite reports one. The small disk needs root.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "spine/app_state.h"
#include "support/small_disk.h"

namespace kr::test {

class FullDiskLibrary {
 public:
  FullDiskLibrary(AppStateBox state, const std::filesystem::path& folder) : state_(std::move(state)) {
    move_onto_a_full_disk(folder);
  }
  ~FullDiskLibrary() {
    if (!old_path_) return;
    auto s = state_->write();
    s->db = std::move(old_db_);
    s->db_path = *old_path_;
    if (old_rows_) s->rows_db = std::move(old_rows_);
  }
  FullDiskLibrary(const FullDiskLibrary&) = delete;
  FullDiskLibrary& operator=(const FullDiskLibrary&) = delete;

  // False without root: no small disk could be made.
  bool full() const { return full_; }

 private:
  void move_onto_a_full_disk(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    disk_.emplace(folder, int64_t{4} << 20);
    if (!disk_->mounted()) return;
    auto s = state_->write();
    // The library's log is folded into its file first, so the copy is whole.
    return_log_space(s->db);
    const std::filesystem::path file = folder / "library.db";
    std::filesystem::copy_file(s->db_path, file);
    auto db = open_database(file);
    ASSERT_TRUE(db) << display_core_error(db.error());
    old_db_ = std::move(s->db);
    s->db = std::move(*db);
    old_path_ = std::exchange(s->db_path, file);
    if (s->rows_db) {
      auto rows = open_database(file);
      ASSERT_TRUE(rows) << display_core_error(rows.error());
      old_rows_ = std::exchange(s->rows_db, std::make_shared<Db>(std::move(*rows)));
    }
    // An empty log, then no room: the next write has to grow the log and cannot.
    return_log_space(s->db);
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::vector<char> block(64 * 1024, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    (void)std::fclose(filler);
    full_ = true;
  }

  AppStateBox state_;
  std::optional<SmallDisk> disk_;
  Db old_db_;
  std::shared_ptr<Db> old_rows_;
  std::optional<std::filesystem::path> old_path_;
  bool full_ = false;
};

}  // namespace kr::test
