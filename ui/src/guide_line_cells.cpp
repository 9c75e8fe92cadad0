/*
 * Mirrors a source model's rows into its own list while disturbing the view as little as possible.
 * set_source and the source's change signals all lead to take_rows, which compares the new rows
 * with the held ones and reports just the differences. data serves the held copy, so the cells
 * don't read the source.
 */
#include "guide_line_cells.h"

#include <algorithm>

namespace kr {

namespace {

std::vector<GuideProgrammeRow> rows_of(const QAbstractItemModel* model) {
  if (!model) return {};
  // The known model hands over its rows directly; another is read row by row through its role
  // named row.
  if (const auto* programmes = qobject_cast<const GuideProgrammeModel*>(model)) return programmes->rows();
  const int role = model->roleNames().key("row", -1);
  std::vector<GuideProgrammeRow> rows;
  const int count = model->rowCount();
  rows.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) rows.push_back(model->data(model->index(i, 0), role).value<GuideProgrammeRow>());
  return rows;
}

}  // namespace

int GuideLineCells::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant GuideLineCells::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role != GuideProgrammeModel::kRowRole)
    return {};
  return QVariant::fromValue(rows_[static_cast<size_t>(index.row())]);
}

QHash<int, QByteArray> GuideLineCells::roleNames() const { return {{GuideProgrammeModel::kRowRole, "row"}}; }

void GuideLineCells::set_source(QAbstractItemModel* source) {
  // A source destroyed under the line reads as none; the next one (or none) is still taken.
  if (source && source_ == source) return;
  // Without this the former source's changes would still trigger take_rows.
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    // A source changed in place is taken over the same way as a new one.
    connect(source_, &QAbstractItemModel::modelReset, this, &GuideLineCells::take_rows);
    connect(source_, &QAbstractItemModel::layoutChanged, this, &GuideLineCells::take_rows);
    connect(source_, &QAbstractItemModel::dataChanged, this, &GuideLineCells::take_rows);
    connect(source_, &QAbstractItemModel::rowsInserted, this, &GuideLineCells::take_rows);
    connect(source_, &QAbstractItemModel::rowsRemoved, this, &GuideLineCells::take_rows);
    connect(source_, &QAbstractItemModel::rowsMoved, this, &GuideLineCells::take_rows);
  }
  // Rows are taken first, so handlers of source_changed already see them.
  take_rows();
  emit source_changed();
}

void GuideLineCells::take_rows() {
  std::vector<GuideProgrammeRow> next = rows_of(source_);
  replacing_ = true;
  emit replacing_changed();
  // Rows are matched by position, not by programme: going from 5 rows to 3 removes rows 3 and 4
  // and compares 0 to 2; from 3 to 5, the two extra are inserted at the end.
  const size_t kept = std::min(rows_.size(), next.size());
  if (next.size() < rows_.size()) {
    beginRemoveRows({}, static_cast<int>(kept), static_cast<int>(rows_.size()) - 1);
    rows_.resize(kept);
    endRemoveRows();
  }
  // Runs of changed rows are reported together.
  size_t i = 0;
  while (i < kept) {
    if (rows_[i] == next[i]) {
      ++i;
      continue;
    }
    const size_t first = i;
    while (i < kept && !(rows_[i] == next[i])) {
      rows_[i] = std::move(next[i]);
      ++i;
    }
    // i is one past the run: with rows 1 and 2 changed out of four, this reports 1 to 2.
    emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(i) - 1), {GuideProgrammeModel::kRowRole});
  }
  if (next.size() > kept) {
    beginInsertRows({}, static_cast<int>(kept), static_cast<int>(next.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(kept)),
                 std::make_move_iterator(next.end()));
    endInsertRows();
  }
  // Cleared after the last row signal, so handlers of the row changes see the flag on.
  replacing_ = false;
  emit replacing_changed();
}

}  // namespace kr
