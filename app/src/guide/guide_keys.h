#pragma once
// The TV guide grid by keys: where the mark goes for each move, over the programmes each row shows in the
// three-hour window. Rows without a programme are passed over; a move past the window's first or last
// programme asks for the window to shift an hour and says what time the mark should then cover.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "db/guide.h"

namespace kr {

enum class GuideKeyMove { Up, Down, Left, Right, PageUp, PageDown, Now };

// The move a key name of the guide's callback stands for ("up", "down", "left", "right", "pageup",
// "pagedown", "home"); none for any other.
std::optional<GuideKeyMove> guide_key_move(std::string_view name);

// A programme of the grid: its row and its start.
struct GuideCell {
  uint32_t row = 0;
  int64_t start = 0;
  bool operator==(const GuideCell&) const = default;
};

struct GuideKeyStep {
  std::optional<GuideCell> cell;  // what to mark, when it lies in the window shown
  int32_t shift = 0;              // hours to move the window first (Now: 0 with `reset`)
  bool reset = false;             // the window goes back to now
  uint32_t land_row = 0;          // with a shift or reset: the row and time the new mark covers
  int64_t land_at = 0;
};

struct GuideKeyGrid {
  std::function<std::vector<Programme>(uint32_t)> programmes_of;  // a row's programmes, by start
  uint32_t row_count = 0;
  int64_t window_start = 0;
  int64_t window_end = 0;
  int64_t now = 0;
};

// `mark` is the programme marked, if any; without one the first move marks what `start_row` shows at the
// time in view nearest now.
GuideKeyStep guide_key_step(const GuideKeyGrid& grid, const std::optional<GuideCell>& mark, uint32_t start_row,
                            GuideKeyMove move, uint32_t page_rows);

// The programme covering `at`, else the one nearest it; none in an empty row.
std::optional<size_t> programme_at(const std::vector<Programme>& programmes, int64_t at);

}  // namespace kr
