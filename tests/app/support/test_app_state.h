#pragma once
// An application state over a real library file, as main builds it: the UI thread's connection and the row
// models' second one.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "db/database.h"
#include "spine/app_state.h"

namespace kr::test {

inline AppStateBox open_test_state(const std::filesystem::path& db_path) {
  auto db = open_database(db_path);
  EXPECT_TRUE(db) << (db ? "" : display_core_error(db.error()));
  auto rows = open_database(db_path);
  EXPECT_TRUE(rows);
  auto state = std::make_shared<BorrowCell<AppState>>();
  auto s = state->write();
  if (db) s->db = std::move(*db);
  if (rows) s->rows_db = std::make_shared<Db>(std::move(*rows));
  s->db_path = db_path;
  return state;
}

}  // namespace kr::test
