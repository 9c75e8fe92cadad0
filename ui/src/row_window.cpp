/*
 * Filters a source model down to a range of rows plus one kept row. Setters record the wanted
 * range at once, but the filter reads `applied_`, which changes only in a queued apply_range(), so
 * several writes lead to one refilter. The source's full row count is tracked separately, since
 * changes outside the range never reach this model's own row signals.
 */
#include "row_window.h"

#include <QMetaObject>

namespace kr {

RowWindow::RowWindow(QObject* parent) : QSortFilterProxyModel(parent) {
  connect(this, &QAbstractItemModel::rowsInserted, this, &RowWindow::count_source_rows);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &RowWindow::count_source_rows);
  connect(this, &QAbstractItemModel::modelReset, this, &RowWindow::count_source_rows);
}

void RowWindow::set_source(QAbstractItemModel* source) {
  if (source == sourceModel()) return;
  // The old source may live on, and without this its changes would still trigger recounts here.
  for (const QMetaObject::Connection& c : source_connections_) disconnect(c);
  source_connections_.clear();
  setSourceModel(source);
  // The source's own changes, for rows outside the range that this model never shows.
  if (source) {
    source_connections_ = {
        connect(source, &QAbstractItemModel::rowsInserted, this, &RowWindow::count_source_rows),
        connect(source, &QAbstractItemModel::rowsRemoved, this, &RowWindow::count_source_rows),
        connect(source, &QAbstractItemModel::modelReset, this, &RowWindow::count_source_rows),
        connect(source, &QObject::destroyed, this, &RowWindow::count_source_rows, Qt::QueuedConnection)};
  }
  count_source_rows();
  emit source_changed();
}

void RowWindow::count_source_rows() {
  const int count = sourceModel() ? sourceModel()->rowCount() : 0;
  // One source change can arrive through both the source's signals and this model's own; only the
  // first to find a new count emits.
  if (count == source_count_) return;
  source_count_ = count;
  emit source_count_changed();
}

void RowWindow::set_first(int first) { set_range(first, last_, kept_); }
void RowWindow::set_last(int last) { set_range(first_, last, kept_); }
void RowWindow::set_kept(int kept) { set_range(first_, last_, kept); }

void RowWindow::set_range(int first, int last, int kept) {
  if (first == first_ && last == last_ && kept == kept_) return;
  first_ = first;
  last_ = last;
  kept_ = kept;
  emit range_changed();
  // The view's bindings write `first` and `last` one after the other: taken together once both are in, a jump
  // never passes through a range of thousands of rows.
  if (apply_pending_) return;
  apply_pending_ = true;
  QMetaObject::invokeMethod(this, &RowWindow::apply_range, Qt::QueuedConnection);
}

void RowWindow::apply_range() {
  // Cleared before the comparison, so that a range which moved and came back, and needs no
  // refilter, does not block later changes from being queued.
  apply_pending_ = false;
  if (applied_ == std::array{first_, last_, kept_}) return;
  applied_ = {first_, last_, kept_};
  invalidateRowsFilter();
}

bool RowWindow::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (source_parent.isValid()) return false;
  // With `applied_` at {10, 12, 40}, source rows 10, 11, 12 and 40 pass. The initial {0, -1, -1}
  // accepts no row.
  const auto [first, last, kept] = applied_;
  return (source_row >= first && source_row <= last) || source_row == kept;
}

QVariant RowWindow::data(const QModelIndex& index, int role) const {
  // Answered from the proxy's mapping, not the source's data: in that example proxy row 3 reports
  // 40.
  if (role == kSourceRowRole) return index.isValid() ? mapToSource(index).row() : -1;
  return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> RowWindow::roleNames() const {
  QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
  names.insert(kSourceRowRole, "source_row");
  return names;
}

}  // namespace kr
