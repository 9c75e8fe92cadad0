#pragma once
// The soft halo behind the large screens: an elliptical radial gradient from `tint` in the middle to
// transparent at 70.7 % of the ellipse through the four corners, i.e. at the middle of each side.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickPaintedItem>

namespace kr {

// Alpha (0..255) of the halo at a point of a box of that size, for a tint of alpha `alpha`.
double halo_alpha_at(double x, double y, double width, double height, double alpha);

class HaloItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor tint READ tint WRITE set_tint NOTIFY tint_changed)

 public:
  explicit HaloItem(QQuickItem* parent = nullptr);
  QColor tint() const { return tint_; }
  void set_tint(const QColor& c);
  void paint(QPainter* painter) override;

 signals:
  void tint_changed();

 private:
  QColor tint_{0, 0, 0, 0};
};

}  // namespace kr
