// The guide grid by keys: where each move takes the mark over a small grid with an empty row, a programme
// that began before the window and one that runs past it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "guide/guide_keys.h"

namespace kr {
namespace {

// Times are in milliseconds and the tests write them as minute offsets from kW, so at(30, 90)
// starts 1,800,000 ms after the window opens and a negative offset lies before it.
constexpr int64_t kMin = 60'000;
constexpr int64_t kW = 1'700'000'000'000;  // the window's start

Programme at(int64_t from, int64_t to) {
  Programme p;
  p.start = kW + from * kMin;
  p.stop = kW + to * kMin;
  return p;
}

const std::map<uint32_t, std::vector<Programme>>& rows() {
  static const std::map<uint32_t, std::vector<Programme>> grid = {
      {0, {at(-30, 30), at(30, 90), at(90, 200)}},
      {1, {at(0, 60), at(60, 180)}},
      {2, {}},
      {3, {at(-60, 240)}},
  };
  return grid;
}

// The window runs 180 minutes and now stands 45 minutes into it. The row callback uses at(), which
// throws for a row outside 0 to 3, so a step that strays past the grid fails the test instead of
// reading nothing.
GuideKeyGrid grid() {
  return {[](uint32_t row) { return rows().at(row); }, 4, kW, kW + 180 * kMin, kW + 45 * kMin};
}

// A cell names a programme by its true start, even when that lies before the window: the only
// programme of row 3 is cell(3, -60), not cell(3, 0).
GuideCell cell(uint32_t row, int64_t start_min) { return {row, kW + start_min * kMin}; }

TEST(GuideKeys, EachMoveTakesTheMarkWhereAPersonExpects) {
  struct Case {
    const char* what;
    std::optional<GuideCell> mark;
    GuideKeyMove move;
    uint32_t page;
    std::optional<GuideCell> lands;
    // A move that leaves the window gives no cell but a shift, with land_at as the time to mark
    // afterwards. Going right that is the programme's stop (200 minutes); going left it is one
    // millisecond before its start, which belongs to the programme before.
    int32_t shift = 0;
    int64_t land_at = 0;
  };
  const std::vector<Case> cases = {
      {"a first key marks what the playing row shows now", std::nullopt, GuideKeyMove::Down, 8, cell(1, 0)},
      {"down keeps the time", cell(0, 30), GuideKeyMove::Down, 8, cell(1, 0)},
      {"an empty row is passed over", cell(1, 60), GuideKeyMove::Down, 8, cell(3, -60)},
      {"down from the last row stays", cell(3, -60), GuideKeyMove::Down, 8, std::nullopt},
      {"up from the first row stays", cell(0, -30), GuideKeyMove::Up, 8, std::nullopt},
      {"up from a programme begun before the window, over the empty row", cell(3, -60), GuideKeyMove::Up, 8,
       cell(1, 0)},
      {"right to the next programme", cell(0, -30), GuideKeyMove::Right, 8, cell(0, 30)},
      {"left to the one before", cell(0, 30), GuideKeyMove::Left, 8, cell(0, -30)},
      {"right past the window's last programme shifts an hour", cell(0, 90), GuideKeyMove::Right, 8, std::nullopt, 1,
       kW + 200 * kMin},
      {"left past the first shifts back", cell(0, -30), GuideKeyMove::Left, 8, std::nullopt, -1, kW - 30 * kMin - 1},
      {"left from a programme starting with the window", cell(1, 0), GuideKeyMove::Left, 8, std::nullopt, -1, kW - 1},
      {"page down by two lands past the empty row", cell(0, 30), GuideKeyMove::PageDown, 2, cell(3, -60)},
      {"page up past the top lands on the first row", cell(3, -60), GuideKeyMove::PageUp, 8, cell(0, -30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Row 1 is the playing row and counts only while nothing is marked: now, at 45 minutes, falls
    // in its 0 to 60 programme, hence cell(1, 0).
    const GuideKeyStep step = guide_key_step(grid(), c.mark, 1, c.move, c.page);
    EXPECT_EQ(step.cell, c.lands);
    EXPECT_EQ(step.shift, c.shift);
    EXPECT_FALSE(step.reset);
    if (c.shift != 0) {
      // Reads the mark unchecked, so a case that expects a shift must also give a mark.
      EXPECT_EQ(step.land_row, c.mark->row);
      EXPECT_EQ(step.land_at, c.land_at);
    }
  }
}

TEST(GuideKeys, HomeGoesBackToNowOnTheMarkedRow) {
  // The playing row is 1 but the mark is on row 0, and the mark's row wins. The landing time is
  // now itself, not the start of the programme then showing.
  const GuideKeyStep step = guide_key_step(grid(), cell(0, 90), 1, GuideKeyMove::Now, 8);
  EXPECT_TRUE(step.reset);
  EXPECT_EQ(step.land_row, 0u);
  EXPECT_EQ(step.land_at, kW + 45 * kMin);
  EXPECT_FALSE(step.cell);
}

TEST(GuideKeys, AnEmptyGridMarksNothing) {
  GuideKeyGrid empty = grid();
  empty.row_count = 0;
  EXPECT_FALSE(guide_key_step(empty, std::nullopt, 0, GuideKeyMove::Down, 8).cell);
  // Three rows exist here but none holds a programme, so passing over empty rows has to end
  // without a mark rather than run on.
  GuideKeyGrid blank{[](uint32_t) { return std::vector<Programme>{}; }, 3, kW, kW + 180 * kMin, kW};
  for (GuideKeyMove move : {GuideKeyMove::Up, GuideKeyMove::Down, GuideKeyMove::Left, GuideKeyMove::Right})
    EXPECT_FALSE(guide_key_step(blank, std::nullopt, 1, move, 8).cell);
}

TEST(GuideKeys, KeyNamesAndTheProgrammeAtATime) {
  EXPECT_EQ(guide_key_move("pagedown"), GuideKeyMove::PageDown);
  EXPECT_EQ(guide_key_move("home"), GuideKeyMove::Now);
  EXPECT_FALSE(guide_key_move("enter"));
  EXPECT_FALSE(guide_key_move("Up"));
  const std::vector<Programme> row = rows().at(0);
  // Minute 30 is both the stop of programme 0 and the start of programme 1; a stop is exclusive,
  // so index 1 is right.
  EXPECT_EQ(programme_at(row, kW + 30 * kMin), 1u) << "a programme covers from its start";
  EXPECT_EQ(programme_at(row, kW + 500 * kMin), 2u) << "past the last: the nearest";
  EXPECT_EQ(programme_at(row, kW - 100 * kMin), 0u);
  EXPECT_FALSE(programme_at({}, kW));
}

}  // namespace
}  // namespace kr
