#pragma once
// The programme cells' list of one TV guide line, copied from its row's programmes model. A line given
// another row (the grid showing it for another channel, a new selection, the window moved) keeps its
// cells: rows that differ are reported changed, and only a change of count adds or removes cells.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

#include "guide_records.h"

namespace kr {

class GuideLineCells : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // The row's programmes model (a GuideProgrammeModel, or any model with a `row` role of
  // GuideProgrammeRow records); none shows no cells.
  Q_PROPERTY(QAbstractItemModel* source READ source WRITE set_source NOTIFY source_changed)
  // True while a new source's rows are being taken over: the cells show them at once, unanimated.
  Q_PROPERTY(bool replacing READ replacing NOTIFY replacing_changed)

 public:
  explicit GuideLineCells(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QAbstractItemModel* source() const { return source_; }
  void set_source(QAbstractItemModel* source);
  bool replacing() const { return replacing_; }
  const std::vector<GuideProgrammeRow>& rows() const { return rows_; }

 signals:
  void source_changed();
  void replacing_changed();

 private:
  void take_rows();

  QPointer<QAbstractItemModel> source_;
  std::vector<GuideProgrammeRow> rows_;
  bool replacing_ = false;
};

}  // namespace kr
