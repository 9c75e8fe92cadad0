#pragma once
// `PathItem`: one SVG path drawn anti-aliased at any size. The view box is fitted, proportions kept and
// centred, into the item's rectangle less `inset` on every side; the stroke width is in pixels whatever
// the scale; caps and joins are round (miter limit 4). Used for icons and the parts of the logo mark.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace kr {

class PathItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE set_path NOTIFY appearance_changed)
  Q_PROPERTY(QRectF view_box READ view_box WRITE set_view_box NOTIFY appearance_changed)
  Q_PROPERTY(QColor stroke READ stroke WRITE set_stroke NOTIFY appearance_changed)
  Q_PROPERTY(QColor fill READ fill WRITE set_fill NOTIFY appearance_changed)
  Q_PROPERTY(double stroke_width READ stroke_width WRITE set_stroke_width NOTIFY appearance_changed)
  Q_PROPERTY(double inset READ inset WRITE set_inset NOTIFY appearance_changed)

 public:
  explicit PathItem(QQuickItem* parent = nullptr);
  ~PathItem() override;

  QString path() const { return path_; }
  QRectF view_box() const { return view_box_; }
  QColor stroke() const { return stroke_; }
  QColor fill() const { return fill_; }
  double stroke_width() const { return stroke_width_; }
  double inset() const { return inset_; }
  void set_path(const QString& p);
  void set_view_box(const QRectF& r);
  void set_stroke(const QColor& c);
  void set_fill(const QColor& c);
  void set_stroke_width(double w);
  void set_inset(double i);

  // Pixels per view-box unit at the current size.
  Q_INVOKABLE double scale_factor() const;
  // The SVG document that is drawn (escaped path data, stroke width in view-box units).
  Q_INVOKABLE QString svg_document() const;
  // Where the view box lands inside the item.
  Q_INVOKABLE QRectF view_box_target() const;

  void paint(QPainter* painter) override;

 signals:
  void appearance_changed();

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override;

 private:
  void changed();

  QString path_;
  QRectF view_box_{0, 0, 24, 24};
  QColor stroke_{Qt::transparent};
  QColor fill_{Qt::transparent};
  double stroke_width_ = 0;
  double inset_ = 0;
  std::unique_ptr<QSvgRenderer> renderer_;
  bool dirty_ = true;
};

}  // namespace kr
