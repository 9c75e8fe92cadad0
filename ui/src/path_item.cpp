/*
 * Draws a path by writing it into a one-path SVG document and rendering that with QSvgRenderer.
 * Setters and size changes only mark the document stale; the next paint rebuilds it, so several
 * property changes before a frame cost one parse. Scale, target rectangle and stroke width all
 * derive from scale_factor(), which keeps them in agreement.
 */
#include "path_item.h"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

namespace kr {
namespace {

// HexRgb drops the alpha, so partly transparent colours also need the opacity attributes that
// svg_document() adds.
QString paint_value(const QColor& c) { return c.alpha() == 0 ? QStringLiteral("none") : c.name(QColor::HexRgb); }

QString number(double v) { return QString::number(v, 'g', 10); }

}  // namespace

PathItem::PathItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setAcceptedMouseButtons(Qt::NoButton);
}

// Defined here, where QSvgRenderer is a complete type, as the header only declares it and
// unique_ptr must delete it.
PathItem::~PathItem() = default;

void PathItem::changed() {
  dirty_ = true;
  emit appearance_changed();
  update();
}

void PathItem::set_path(const QString& p) {
  if (p == path_) return;
  path_ = p;
  changed();
}
void PathItem::set_view_box(const QRectF& r) {
  if (r == view_box_) return;
  view_box_ = r;
  changed();
}
void PathItem::set_stroke(const QColor& c) {
  // Compared as 8-bit RGBA, so the same colour given in another colour model causes no repaint.
  if (c.rgba() == stroke_.rgba()) return;
  stroke_ = c;
  changed();
}
void PathItem::set_fill(const QColor& c) {
  if (c.rgba() == fill_.rgba()) return;
  fill_ = c;
  changed();
}
void PathItem::set_stroke_width(double w) {
  if (w == stroke_width_) return;
  stroke_width_ = w;
  changed();
}
void PathItem::set_inset(double i) {
  if (i == inset_) return;
  inset_ = i;
  changed();
}

void PathItem::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickPaintedItem::geometryChange(next, previous);
  if (next.size() != previous.size()) dirty_ = true;  // the stroke width in view-box units follows the scale
}

QRectF PathItem::view_box_target() const {
  const double area_w = std::max(0.0, width() - 2 * inset_);
  const double area_h = std::max(0.0, height() - 2 * inset_);
  // A 24 by 24 box in a 48 by 32 item with inset 4 has an area of 40 by 24, so the scale is 1 and
  // the box lands at (12, 4).
  const double s = scale_factor();
  const double w = view_box_.width() * s, h = view_box_.height() * s;
  return {inset_ + (area_w - w) / 2, inset_ + (area_h - h) / 2, w, h};
}

double PathItem::scale_factor() const {
  // An empty view box gives scale 0, as does an inset that uses up the item; paint() then draws
  // nothing and svg_document() leaves the stroke out instead of dividing by zero.
  if (view_box_.width() <= 0 || view_box_.height() <= 0) return 0;
  const double area_w = std::max(0.0, width() - 2 * inset_);
  const double area_h = std::max(0.0, height() - 2 * inset_);
  return std::min(area_w / view_box_.width(), area_h / view_box_.height());
}

QString PathItem::svg_document() const {
  const double s = scale_factor();
  const bool stroked = stroke_.alpha() > 0 && stroke_width_ > 0 && s > 0;
  QString doc =
      QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"") +
      number(view_box_.x()) + ' ' + number(view_box_.y()) + ' ' + number(view_box_.width()) + ' ' +
      number(view_box_.height()) + QStringLiteral("\"><path d=\"") + path_.toHtmlEscaped() +
      QStringLiteral("\" fill=\"") + paint_value(fill_) + '"';
  if (fill_.alpha() > 0 && fill_.alpha() < 255)
    doc += QStringLiteral(" fill-opacity=\"") + number(fill_.alphaF()) + '"';
  if (stroked) {
    doc += QStringLiteral(" stroke=\"") + paint_value(stroke_) + QStringLiteral("\" stroke-width=\"") +
           number(stroke_width_ / s) +
           QStringLiteral("\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-miterlimit=\"4\"");
    if (stroke_.alpha() < 255) doc += QStringLiteral(" stroke-opacity=\"") + number(stroke_.alphaF()) + '"';
  } else {
    doc += QStringLiteral(" stroke=\"none\"");
  }
  doc += QStringLiteral("/></svg>");
  return doc;
}

void PathItem::paint(QPainter* painter) {
  if (path_.isEmpty() || scale_factor() <= 0) return;
  if (dirty_ || !renderer_) {
    renderer_ = std::make_unique<QSvgRenderer>(svg_document().toUtf8());
    renderer_->setAspectRatioMode(Qt::KeepAspectRatio);
    // Cleared even when the document does not parse, so a bad path is not parsed again on each
    // paint, only after a change.
    dirty_ = false;
  }
  if (!renderer_->isValid()) return;
  painter->setRenderHint(QPainter::Antialiasing, true);
  renderer_->render(painter, view_box_target());
}

}  // namespace kr
