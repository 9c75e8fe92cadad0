#pragma once
// A list model that can take a new list of rows in place of its own as one change, so that a view keeps the rows
// it built and its place in them instead of building them again.

#include <QAbstractListModel>

namespace kr {

class RowsInPlaceModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

 protected:
  // Runs `take`, which puts `after` rows in place of the `before` shown, inside the notice of the rows the count
  // gained or lost at the end. Telling which kept rows changed is the caller's.
  template <class Take>
  void take_rows_in_place(int before, int after, Take take) {
    if (after > before) {
      beginInsertRows({}, before, after - 1);
      take();
      endInsertRows();
    } else if (after < before) {
      beginRemoveRows({}, after, before - 1);
      take();
      endRemoveRows();
    } else {
      take();
    }
  }
};

}  // namespace kr
