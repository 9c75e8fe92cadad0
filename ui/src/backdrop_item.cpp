#include "backdrop_item.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace kr {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLastStop = 0.707;
// The gradient is smooth: a texture of at most this many pixels on its longer side, drawn scaled up with
// linear filtering, looks the same. A window-sized halo is then painted and uploaded in a tenth of the
// time, on the first frame and on every frame of a tint change; a small one keeps its own size.
constexpr double kLongestTextureSide = 400;

}  // namespace

double halo_alpha_at(double x, double y, double width, double height, double alpha) {
  if (width <= 0 || height <= 0) return 0;
  const double rx = std::max(0.001, width / 2 * kSqrt2);
  const double ry = std::max(0.001, height / 2 * kSqrt2);
  const double dx = (x - width / 2) / rx;
  const double dy = (y - height / 2) / ry;
  const double t = std::sqrt(dx * dx + dy * dy);
  if (t >= kLastStop) return 0;
  return alpha * (1 - t / kLastStop);
}

HaloItem::HaloItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  const auto resize = [this] {
    const double scale = std::min(1.0, kLongestTextureSide / std::max({width(), height(), 1.0}));
    setTextureSize(QSize(std::max(1, int(std::ceil(width() * scale))), std::max(1, int(std::ceil(height() * scale)))));
    update();
  };
  connect(this, &QQuickItem::widthChanged, this, resize);
  connect(this, &QQuickItem::heightChanged, this, resize);
}

void HaloItem::set_tint(const QColor& c) {
  if (c.rgba() == tint_.rgba()) return;
  tint_ = c;
  emit tint_changed();
  update();
}

void HaloItem::paint(QPainter* painter) {
  const double w = width();
  const double h = height();
  if (w <= 0 || h <= 0 || tint_.alpha() == 0) return;
  // A unit circle stretched to the corner ellipse: the stops are fractions of its radius.
  QRadialGradient gradient(QPointF(0, 0), 1.0);
  QColor clear = tint_;
  clear.setAlpha(0);
  gradient.setColorAt(0, tint_);
  gradient.setColorAt(kLastStop, clear);
  gradient.setColorAt(1, clear);
  QBrush brush(gradient);
  QTransform t;
  t.translate(w / 2, h / 2);
  t.scale(std::max(0.001, w / 2 * kSqrt2), std::max(0.001, h / 2 * kSqrt2));
  brush.setTransform(t);
  painter->fillRect(QRectF(0, 0, w, h), brush);
}

}  // namespace kr
