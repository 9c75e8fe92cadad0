/*
 * Checks the rounding of the guide's start, a fresh AppState's defaults, and BorrowCell, whose
 * guards hold their borrow until they leave scope.
 */
#include <gtest/gtest.h>

#include "spine/app_state.h"
#include "spine/borrow_cell.h"

namespace kr {
namespace {

TEST(AppState, GuideStartIsHalfHourFlooredLessHalfAnHour) {
  // A time exactly on a half hour still goes back a full one; -1 floors to -1'800'000, then loses
  // another 1'800'000.
  const std::vector<std::pair<int64_t, int64_t>> cases = {
      {1'800'000 * 10 + 5, 1'800'000 * 9},
      {1'800'000 * 10, 1'800'000 * 9},
      {0, -1'800'000},
      {-1, -3'600'000},  // flooring before 1970 goes down, not towards zero
      {-1'800'000, -3'600'000},
  };
  for (auto [now, start] : cases) EXPECT_EQ(initial_guide_start_ms(now), start) << now;
}

TEST(AppState, StartsOnTheFirstProfileWithNothingTuned) {
  AppState s;
  EXPECT_EQ(s.active_profile_id, 1);
  EXPECT_FALSE(s.current_index.has_value());
  EXPECT_EQ(s.unlocked_until_ms, 0);
  EXPECT_FALSE(s.fullscreen);
}

TEST(BorrowCell, ManyReadersOrOneWriter) {
  BorrowCell<int> cell(1);
  {
    auto a = cell.read();
    auto b = cell.read();
    EXPECT_EQ(*a + *b, 2);
    EXPECT_TRUE(cell.borrowed());
  }
  {
    // The block must end before the checks below, as the guard keeps the cell borrowed while it
    // lives.
    auto w = cell.write();
    *w = 5;
  }
  EXPECT_FALSE(cell.borrowed());
  EXPECT_EQ(*cell.read(), 5);
}

TEST(BorrowCellDeathTest, ConflictingBorrowIsAProgrammingError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BorrowCell<int> cell(1);
  // The statement runs in a child process, so its guards never leave this process's cell borrowed
  // for the second check.
  EXPECT_DEATH(
      {
        auto r = cell.read();
        auto w = cell.write();
      },
      "written while it is borrowed");
  EXPECT_DEATH(
      {
        auto w = cell.write();
        auto r = cell.read();
      },
      "read while it is being written");
}

}  // namespace
}  // namespace kr
