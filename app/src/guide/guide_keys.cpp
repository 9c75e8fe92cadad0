#include "guide/guide_keys.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kr {

std::optional<GuideKeyMove> guide_key_move(std::string_view name) {
  static constexpr std::pair<std::string_view, GuideKeyMove> kNames[] = {
      {"up", GuideKeyMove::Up},       {"down", GuideKeyMove::Down},     {"left", GuideKeyMove::Left},
      {"right", GuideKeyMove::Right}, {"pageup", GuideKeyMove::PageUp}, {"pagedown", GuideKeyMove::PageDown},
      {"home", GuideKeyMove::Now}};
  for (const auto& [text, move] : kNames)
    if (text == name) return move;
  return std::nullopt;
}

std::optional<size_t> programme_at(const std::vector<Programme>& programmes, int64_t at) {
  std::optional<size_t> best;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < programmes.size(); ++i) {
    const Programme& p = programmes[i];
    if (p.start <= at && at < p.stop) return i;
    const int64_t distance = at < p.start ? p.start - at : at - p.stop + 1;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

namespace {

std::optional<GuideCell> cell_at(const GuideKeyGrid& grid, uint32_t row, int64_t at) {
  const auto programmes = grid.programmes_of(row);
  const auto i = programme_at(programmes, at);
  if (!i) return std::nullopt;
  return GuideCell{row, programmes[*i].start};
}

// The row `target` (within the grid), else the nearest row with a programme going on the same way, else the
// nearest one back towards `from`; none when every row between is empty.
std::optional<GuideCell> row_cell(const GuideKeyGrid& grid, uint32_t from, int64_t target, int64_t at) {
  const int64_t last = static_cast<int64_t>(grid.row_count) - 1;
  const int64_t clamped = std::clamp<int64_t>(target, 0, last);
  const int64_t way = target < static_cast<int64_t>(from) ? -1 : 1;
  for (int64_t r = clamped; r >= 0 && r <= last; r += way)
    if (auto cell = cell_at(grid, static_cast<uint32_t>(r), at)) return cell;
  for (int64_t r = clamped - way; r != static_cast<int64_t>(from) && r >= 0 && r <= last; r -= way)
    if (auto cell = cell_at(grid, static_cast<uint32_t>(r), at)) return cell;
  return std::nullopt;
}

}  // namespace

GuideKeyStep guide_key_step(const GuideKeyGrid& grid, const std::optional<GuideCell>& mark, uint32_t start_row,
                            GuideKeyMove move, uint32_t page_rows) {
  GuideKeyStep step;
  if (grid.row_count == 0) return step;
  const uint32_t row = std::min(mark ? mark->row : start_row, grid.row_count - 1);
  if (move == GuideKeyMove::Now) {
    step.reset = true;
    step.land_row = row;
    step.land_at = grid.now;
    return step;
  }
  // The time the mark stands for: its programme's start, or now, kept inside the window shown.
  const int64_t in_view = std::clamp(mark ? mark->start : grid.now, grid.window_start, grid.window_end - 1);
  if (!mark) {
    step.cell = row_cell(grid, row, row, in_view);
    return step;
  }
  const int64_t page = std::max<uint32_t>(page_rows, 1);
  switch (move) {
    case GuideKeyMove::Up:
    case GuideKeyMove::Down:
    case GuideKeyMove::PageUp:
    case GuideKeyMove::PageDown: {
      const bool up = move == GuideKeyMove::Up || move == GuideKeyMove::PageUp;
      const int64_t by = move == GuideKeyMove::Up || move == GuideKeyMove::Down ? 1 : page;
      const int64_t target = static_cast<int64_t>(row) + (up ? -by : by);
      if (target < 0 && row == 0) return step;
      if (target > static_cast<int64_t>(grid.row_count) - 1 && row == grid.row_count - 1) return step;
      step.cell = row_cell(grid, row, target, in_view);
      return step;
    }
    case GuideKeyMove::Left:
    case GuideKeyMove::Right: {
      const auto programmes = grid.programmes_of(row);
      const auto at = std::find_if(programmes.begin(), programmes.end(),
                                   [&](const Programme& p) { return p.start == mark->start; });
      if (at == programmes.end()) {
        step.cell = cell_at(grid, row, in_view);
        return step;
      }
      const size_t i = static_cast<size_t>(at - programmes.begin());
      if (move == GuideKeyMove::Left && i > 0 && programmes[i - 1].stop > grid.window_start) {
        step.cell = GuideCell{row, programmes[i - 1].start};
      } else if (move == GuideKeyMove::Right && i + 1 < programmes.size() &&
                 programmes[i + 1].start < grid.window_end) {
        step.cell = GuideCell{row, programmes[i + 1].start};
      } else {
        // Past the window's edge: an hour earlier or later, to the programme before or after this one.
        step.shift = move == GuideKeyMove::Left ? -1 : 1;
        step.land_row = row;
        step.land_at = move == GuideKeyMove::Left ? programmes[i].start - 1 : programmes[i].stop;
      }
      return step;
    }
    case GuideKeyMove::Now:
      break;
  }
  return step;
}

}  // namespace kr
