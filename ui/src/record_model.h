#pragma once
// A list model over a vector of row records: role `row` gives the whole record, as the shared components
// read it. Rows are replaced whole; `set_row` tells the views which one changed.

#include <QVariant>
#include <algorithm>
#include <utility>
#include <vector>

#include "rows_in_place_model.h"

namespace kr {

template <class Record>
class RecordListModel : public RowsInPlaceModel {
 public:
  static constexpr int kRowRole = Qt::UserRole + 1;

  explicit RecordListModel(std::vector<Record> rows = {}, QObject* parent = nullptr)
      : RowsInPlaceModel(parent), rows_(std::move(rows)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != kRowRole || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size())
      return {};
    return QVariant::fromValue(rows_[static_cast<size_t>(index.row())]);
  }
  QHash<int, QByteArray> roleNames() const override { return {{kRowRole, "row"}}; }

  const std::vector<Record>& rows() const { return rows_; }
  // False when `i` is past the end.
  bool set_row(size_t i, Record record) {
    if (i >= rows_.size()) return false;
    rows_[i] = std::move(record);
    const QModelIndex at = index(static_cast<int>(i));
    emit dataChanged(at, at, {kRowRole});
    return true;
  }
  // Takes `rows` in place of its own: a notice for each row that changed, and the rows the count gained or lost
  // added or removed at the end, so that a view keeps the rows it built and its place.
  void assign_rows(std::vector<Record> rows) {
    const size_t before = rows_.size();
    const size_t after = rows.size();
    std::vector<int> changed;
    for (size_t i = 0; i < std::min(before, after); ++i)
      if (!(rows_[i] == rows[i])) changed.push_back(static_cast<int>(i));
    take_rows_in_place(static_cast<int>(before), static_cast<int>(after), [&] { rows_ = std::move(rows); });
    for (const int i : changed) emit dataChanged(index(i), index(i), {kRowRole});
  }

 private:
  std::vector<Record> rows_;
};

}  // namespace kr
