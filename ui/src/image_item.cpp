/*
 * Scales a picture into the item's box and paints it centred. Both setters return early on an
 * unchanged value; otherwise they store it, signal and call update(), which schedules a repaint.
 */
#include "image_item.h"

#include <QPainter>
#include <algorithm>

namespace kr {

QRectF fitted_rect(QSizeF natural, QRectF box, ImageItem::Fit fit) {
  if (natural.width() <= 0 || natural.height() <= 0 || box.width() <= 0 || box.height() <= 0) return {};
  const double sx = box.width() / natural.width(), sy = box.height() / natural.height();
  // A 1920×1080 picture in a 400×400 box has scales of about 0.208 and 0.370. Contain takes the
  // smaller and gives 400×225 at y 87.5; Cover takes the larger and gives about 711×400 at x
  // -155.6.
  const double s = fit == ImageItem::Cover ? std::max(sx, sy) : std::min(sx, sy);
  const double w = natural.width() * s, h = natural.height() * s;
  return {box.x() + (box.width() - w) / 2, box.y() + (box.height() - h) / 2, w, h};
}

ImageItem::ImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setAcceptedMouseButtons(Qt::NoButton);
}

void ImageItem::set_image(const QImage& image) {
  if (image.cacheKey() == image_.cacheKey()) return;
  image_ = image;
  emit image_changed();
  update();
}

void ImageItem::set_fit(Fit f) {
  if (f == fit_) return;
  fit_ = f;
  emit fit_changed();
  update();
}

QRectF ImageItem::painted_rect() const { return fitted_rect(image_.size(), QRectF(0, 0, width(), height()), fit_); }

void ImageItem::paint(QPainter* painter) {
  if (image_.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (fit_ == Cover) painter->setClipRect(QRectF(0, 0, width(), height()));
  painter->drawImage(painted_rect(), image_);
}

}  // namespace kr
