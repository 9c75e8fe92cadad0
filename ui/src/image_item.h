#pragma once
// `ImageItem`: a decoded image from the image caches, drawn to fit its box ("contain": all of it,
// proportions kept, centred; "cover": fills the box, proportions kept, the overflow cut).

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QQuickPaintedItem>

namespace kr {

class ImageItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage image READ image WRITE set_image NOTIFY image_changed)
  Q_PROPERTY(Fit fit READ fit WRITE set_fit NOTIFY fit_changed)
  Q_PROPERTY(double natural_width READ natural_width NOTIFY image_changed)
  Q_PROPERTY(double natural_height READ natural_height NOTIFY image_changed)

 public:
  enum Fit { Contain, Cover };
  Q_ENUM(Fit)

  explicit ImageItem(QQuickItem* parent = nullptr);

  QImage image() const { return image_; }
  void set_image(const QImage& image);
  Fit fit() const { return fit_; }
  void set_fit(Fit f);
  double natural_width() const { return image_.width(); }
  double natural_height() const { return image_.height(); }

  // Where the image is drawn inside the item (before the item's own clip, for "cover").
  Q_INVOKABLE QRectF painted_rect() const;

  void paint(QPainter* painter) override;

 signals:
  void image_changed();
  void fit_changed();

 private:
  QImage image_;
  Fit fit_ = Contain;
};

// The rectangle an image of `natural` size takes in `box` for a fit.
QRectF fitted_rect(QSizeF natural, QRectF box, ImageItem::Fit fit);

}  // namespace kr
