/*
 * Serves a vector of programme records as a flat list model under one role.
 */
#include "guide_records.h"

namespace kr {

int GuideProgrammeModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant GuideProgrammeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role != kRowRole) return {};
  return QVariant::fromValue(rows_[static_cast<size_t>(index.row())]);
}

QHash<int, QByteArray> GuideProgrammeModel::roleNames() const { return {{kRowRole, "row"}}; }

void GuideProgrammeModel::set_rows(std::vector<GuideProgrammeRow> rows) {
  // endResetModel emits modelReset, on which GuideLineCells copies the rows again, so the new ones
  // must be in place before it.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

}  // namespace kr
