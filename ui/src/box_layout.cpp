/*
 * Turns size constraints into cell positions and sizes along one axis. QML passes lists of maps to
 * BoxLayout, constraints_from turns each entry into constraints or an absent cell, and the plain
 * C++ functions do the arithmetic. The solver first fits the sizes between their limits and only
 * then places them, so alignment spends just the space that sizing left over.
 */
#include "box_layout.h"

#include <QVariantMap>
#include <algorithm>

namespace kr {

std::vector<BoxCell> solve_box_layout(const std::vector<std::optional<SizeConstraints>>& cells, double available,
                                      double spacing, double padding_start, double padding_end, BoxAlign align) {
  std::vector<BoxCell> out(cells.size());
  std::vector<size_t> present;
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i]) present.push_back(i);
  // Returning here also keeps present.size() - 1 below from wrapping around in unsigned
  // arithmetic.
  if (present.empty()) return out;

  const double gaps = spacing * static_cast<double>(present.size() - 1);
  // Percent limits are taken of this inner size, after padding and gaps. It stops at 0 when those
  // use up everything; minimums still hold then, so the cells run past the available size.
  const double inner = std::max(0.0, available - padding_start - padding_end - gaps);
  struct Work {
    double min, max, size, stretch;
  };
  std::vector<Work> w;
  for (size_t i : present) {
    const SizeConstraints& c = *cells[i];
    double lo = std::max<double>(c.min, c.min_percent * inner / 100.0);
    double hi = std::min<double>(c.max, c.max_percent * inner / 100.0);
    // The minimum wins over a smaller maximum: 50 and 30 give 50 for both. std::clamp below needs
    // the limits in order.
    if (hi < lo) hi = lo;
    w.push_back({lo, hi, std::clamp<double>(c.preferred, lo, hi), std::max(0.0f, c.stretch)});
  }

  auto total = [&] {
    double t = 0;
    for (const Work& x : w) t += x.size;
    return t;
  };
  // Grow (stretch alignment) or shrink towards the limits, a share at a time, until the space is used or
  // every cell is at its limit.
  for (int round = 0; round < 64; ++round) {
    const double spare = inner - total();
    if (std::abs(spare) < 1e-9) break;
    if (spare > 0 && align != BoxAlign::Stretch) break;
    double weight = 0;
    for (const Work& x : w) {
      if (spare > 0 && x.size < x.max) weight += x.stretch;
      if (spare < 0 && x.size > x.min) weight += x.size - x.min;
    }
    if (weight <= 0) break;
    // When growing, a cell that hits its maximum takes less than its share, and the next round
    // deals out the rest. Shrinking goes by the room above the minimum: sizes 80 and 60 with
    // minimums 20 and 40 in a space of 100 lose 30 and 10, ending at 50 each.
    for (Work& x : w) {
      if (spare > 0 && x.size < x.max) x.size = std::min(x.max, x.size + spare * x.stretch / weight);
      if (spare < 0 && x.size > x.min) x.size = std::max(x.min, x.size + spare * (x.size - x.min) / weight);
    }
  }

  // Sizes held up by their minimums can exceed inner; the cells then start at the padding and
  // overflow at the end.
  const double leftover = std::max(0.0, inner - total());
  const double n = static_cast<double>(w.size());
  double pos = padding_start;
  double extra_gap = 0;
  switch (align) {
    case BoxAlign::Center:
      pos += leftover / 2;
      break;
    case BoxAlign::End:
      pos += leftover;
      break;
    case BoxAlign::SpaceBetween:
      extra_gap = w.size() > 1 ? leftover / (n - 1) : 0;
      break;
    case BoxAlign::SpaceAround:
      // A leftover of 60 among three cells gives 20 more per gap and 10 before the first cell;
      // SpaceBetween would give 30 per gap.
      extra_gap = leftover / n;
      pos += extra_gap / 2;
      break;
    case BoxAlign::Stretch:
    case BoxAlign::Start:
      break;
  }
  for (size_t k = 0; k < present.size(); ++k) {
    out[present[k]] = {pos, w[k].size};
    pos += w[k].size + spacing + extra_gap;
  }
  return out;
}

// Takes the largest minimum and preferred height and the smallest maximum and stretch. One
// existing chip is enough to fix the height at 38, whatever it prefers; an absent chip only pulls
// the stretch down to 0.
SizeConstraints combine_chip_row_heights(const std::vector<std::optional<SizeConstraints>>& chips) {
  SizeConstraints out;
  if (chips.empty()) {
    out.stretch = kNoMaximum;
    return out;
  }
  float min = 0, smallest_max = kNoMaximum, preferred = 0, stretch = kNoMaximum;
  for (const auto& chip : chips) {
    SizeConstraints cell;  // an empty cell: no maximum, nothing else
    cell.stretch = 0;
    if (chip) {
      cell.min = cell.max = 38;
      cell.max_percent = std::min(chip->max_percent, 100.0f);
      cell.min_percent = std::max(chip->min_percent, 0.0f);
      cell.preferred = std::max(chip->preferred, 0.0f);
      cell.stretch = std::min(chip->stretch, 1.0f);
    }
    min = std::max(min, cell.min);
    smallest_max = std::min(smallest_max, cell.max);
    preferred = std::max(preferred, cell.preferred);
    stretch = std::min(stretch, cell.stretch);
  }
  out.min = min;
  out.max = std::max(smallest_max, min);
  out.preferred = std::clamp(preferred, out.min, out.max);
  out.stretch = stretch;
  out.min_percent = 0;
  out.max_percent = 100;
  return out;
}

namespace {

// A value that is no map becomes a cell with default constraints, not an absent one; a field whose
// text is no number reads as 0.
std::optional<SizeConstraints> constraints_from(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  const QVariantMap m = v.toMap();
  SizeConstraints c;
  auto read = [&](const char* key, float& field) {
    auto it = m.find(QString::fromLatin1(key));
    if (it != m.end() && it->isValid() && !it->isNull()) field = static_cast<float>(it->toDouble());
  };
  read("min", c.min);
  read("max", c.max);
  read("preferred", c.preferred);
  read("stretch", c.stretch);
  read("min_percent", c.min_percent);
  read("max_percent", c.max_percent);
  return c;
}

}  // namespace

QVariantList BoxLayout::solve(const QVariantList& cells, double available, double spacing, double padding_start,
                              double padding_end, int align) {
  std::vector<std::optional<SizeConstraints>> in;
  for (const QVariant& v : cells) in.push_back(constraints_from(v));
  // An out-of-range alignment goes to the nearest valid one, such as 9 to SpaceAround.
  const auto solved = solve_box_layout(in, available, spacing, padding_start, padding_end,
                                       static_cast<BoxAlign>(std::clamp(align, 0, 5)));
  QVariantList out;
  for (const BoxCell& c : solved) out << c.position << c.size;
  return out;
}

QVariantList BoxLayout::chip_row_height(const QVariantList& chips) {
  std::vector<std::optional<SizeConstraints>> in;
  for (const QVariant& v : chips) in.push_back(constraints_from(v));
  const SizeConstraints c = combine_chip_row_heights(in);
  return {c.min, c.max, c.preferred, c.stretch};
}

}  // namespace kr
