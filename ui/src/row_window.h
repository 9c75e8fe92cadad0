#pragma once
// The rows of a long list that a view near its place on the page needs: `first` to `last` of the source's
// rows, and `kept` wherever it is (the row being edited keeps what was typed into it). Each row gives its
// place in the whole list as `source_row`. A move of the range adds and removes only the rows that came in
// or went out, so the delegates that stay are kept; it takes effect once the event loop runs, with every
// bound that changed meanwhile.

#include <QtQml/qqmlregistration.h>

#include <QMetaObject>
#include <QSortFilterProxyModel>
#include <array>
#include <vector>

namespace kr {

class RowWindow : public QSortFilterProxyModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* source READ sourceModel WRITE set_source NOTIFY source_changed)
  Q_PROPERTY(int first READ first WRITE set_first NOTIFY range_changed)
  Q_PROPERTY(int last READ last WRITE set_last NOTIFY range_changed)
  Q_PROPERTY(int kept READ kept WRITE set_kept NOTIFY range_changed)
  // The rows of the whole list.
  Q_PROPERTY(int source_count READ source_count NOTIFY source_count_changed)

 public:
  static constexpr int kSourceRowRole = Qt::UserRole + 100;

  explicit RowWindow(QObject* parent = nullptr);

  void set_source(QAbstractItemModel* source);
  int first() const { return first_; }
  int last() const { return last_; }
  int kept() const { return kept_; }
  int source_count() const { return source_count_; }
  void set_first(int first);
  void set_last(int last);
  void set_kept(int kept);

  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void source_changed();
  void range_changed();
  void source_count_changed();

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  void set_range(int first, int last, int kept);
  void count_source_rows();
  void apply_range();

  int first_ = 0;
  int last_ = -1;
  int kept_ = -1;
  int source_count_ = 0;
  // The range the rows follow: first, last, kept.
  std::array<int, 3> applied_{0, -1, -1};
  bool apply_pending_ = false;
  std::vector<QMetaObject::Connection> source_connections_;
};

}  // namespace kr
