#pragma once
// `ModalCover`: while a modal dialog is up, what lies beneath it is left out of the accessibility tree,
// as a screen reader's user should meet only the dialog. It stays drawn (the scrim lets it show through)
// and keeps its focus; only the accessible flag of each exposed item beneath is lowered, and raised again
// when the dialog goes. An item whose markup binds the flag and shows it beneath the dialog is hidden
// again at once; one the binding would hide while the dialog is up is shown when the dialog goes until the
// binding next changes (Qt 6.4 gives no way to ask an attached property for its binding).

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <vector>

namespace kr {

class ModalCover : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The layers' common parent, back to front; every child of it below `top` is covered.
  Q_PROPERTY(QQuickItem* scope READ scope WRITE set_scope NOTIFY scope_changed)
  // The topmost modal layer shown, or null when none is.
  Q_PROPERTY(QQuickItem* top READ top WRITE set_top NOTIFY top_changed)
  // A dialog drawn in the window's popup overlay (a file dialog) is up: every child of `scope` is covered
  // but the overlay itself, whatever `top` says.
  Q_PROPERTY(bool whole READ whole WRITE set_whole NOTIFY whole_changed)
  Q_PROPERTY(int hidden_count READ hidden_count NOTIFY hidden_count_changed)

 public:
  explicit ModalCover(QObject* parent = nullptr);
  ~ModalCover() override;

  QQuickItem* scope() const { return scope_; }
  void set_scope(QQuickItem* scope);
  QQuickItem* top() const { return top_; }
  void set_top(QQuickItem* top);
  bool whole() const { return whole_; }
  void set_whole(bool whole);
  // How many exposed items the cover holds out of the tree now.
  int hidden_count() const { return static_cast<int>(hidden_.size()); }

 signals:
  void scope_changed();
  void top_changed();
  void whole_changed();
  void hidden_count_changed();

 private Q_SLOTS:
  // A hidden item's flag changed while the dialog is up: its markup's binding spoke.
  void flag_changed();

 private:
  void cover();
  void uncover();
  void hide_under(QQuickItem* item);

  QPointer<QQuickItem> scope_;
  QPointer<QQuickItem> top_;
  // The accessible attachments whose flag the cover lowered, to raise again.
  std::vector<QPointer<QObject>> hidden_;
  QTimer again_;
  bool writing_ = false;
  bool whole_ = false;
};

}  // namespace kr
