#include "key_hints.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QStringList>
#include <QtMath>
#include <algorithm>

namespace kr {

namespace {

constexpr char16_t kLeftArrow = u'\u2190';
constexpr char16_t kRightArrow = u'\u2192';
constexpr char16_t kUpArrow = u'\u2191';
constexpr char16_t kMinus = u'\u2212';
constexpr const char* kProvider = "hint_arrow";

QPainterPath glyph(const QFont& font, char16_t c) {
  QPainterPath path;
  path.addText(0, 0, font, QString(QChar(c)));
  return path;
}

// The ↑ of the font with the side bearing of its advance, and the height of the arrows' axis above the
// baseline (the middle of the minus sign, where the font puts horizontal strokes).
struct ArrowShape {
  QPainterPath up;
  double bearing = 0;
  double axis = 0;
  QSize size;
};

ArrowShape arrow_shape(const QFont& font) {
  ArrowShape shape;
  shape.up = glyph(font, kUpArrow);
  const QFontMetricsF metrics(font);
  const QRectF box = shape.up.boundingRect();
  const double advance = metrics.horizontalAdvance(QChar(kUpArrow));
  shape.bearing = std::max(0.0, (advance - box.width()) / 2);
  const QRectF minus = glyph(font, kMinus).boundingRect();
  shape.axis = minus.isEmpty() ? metrics.xHeight() / 2 : -minus.center().y();
  shape.size = QSize(qCeil(box.height() + 2 * shape.bearing), qRound(metrics.ascent()));
  return shape;
}

QString argb_hex(const QColor& colour) { return colour.name(QColor::HexArgb).mid(1).toUpper(); }

}  // namespace

QSizeF hint_arrow_size(const QFont& font) { return arrow_shape(font).size; }

QString key_hint_markup(const QString& hint, const QFont& font, const QColor& colour) {
  const QSize size = arrow_shape(font).size;
  // Top-aligned and as high as the ascent, the picture's bottom edge is the baseline.
  const QString tail = QStringLiteral("/%1/%2/%3\" width=\"%4\" height=\"%5\" align=\"top\">")
                           .arg(argb_hex(colour))
                           .arg(font.pointSizeF(), 0, 'f', 3)
                           .arg(font.weight())
                           .arg(size.width())
                           .arg(size.height());
  QString out;
  out.reserve(hint.size() * 2);
  for (qsizetype i = 0; i < hint.size(); ++i) {
    const char16_t c = hint[i].unicode();
    if (c == kLeftArrow || c == kRightArrow) {
      out += QStringLiteral("<img src=\"image://") + kProvider + (c == kLeftArrow ? "/left" : "/right") + tail;
      // The picture is followed by a space of its own.
      if (i + 1 < hint.size() && hint[i + 1] == u' ') ++i;
    } else if (c == u'&') {
      out += QStringLiteral("&amp;");
    } else if (c == u'<') {
      out += QStringLiteral("&lt;");
    } else if (c == u'>') {
      out += QStringLiteral("&gt;");
    } else if (c == u'"') {
      out += QStringLiteral("&quot;");
    } else {
      out += hint[i];
    }
  }
  return out;
}

QImage HintArrowProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
  const QStringList parts = id.split(u'/');
  bool point_ok = false;
  bool weight_ok = false;
  const double points = parts.size() == 4 ? parts[2].toDouble(&point_ok) : 0;
  const int weight = parts.size() == 4 ? parts[3].toInt(&weight_ok) : 0;
  const QColor colour = parts.size() == 4 ? QColor(u'#' + parts[1]) : QColor();
  if (!point_ok || !weight_ok || points <= 0 || points > 400 || !colour.isValid() ||
      (parts[0] != u"left" && parts[0] != u"right")) {
    if (size) *size = QSize();
    return {};
  }
  QFont font(QGuiApplication::font());
  font.setPointSizeF(points);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
  const ArrowShape shape = arrow_shape(font);
  // Painted finer than the text's pixels, so it stays sharp when scaled on a dense screen.
  double scale = std::max(2.0, std::ceil(qApp ? qApp->devicePixelRatio() : 1.0));
  if (requested_size.width() > 0 && shape.size.width() > 0)
    scale = std::max(1.0, static_cast<double>(requested_size.width()) / shape.size.width());
  QImage image(qCeil(shape.size.width() * scale), qCeil(shape.size.height() * scale),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  // The baseline is the picture's bottom edge; the turned arrow is centred on the axis.
  painter.translate(shape.size.width() / 2.0, shape.size.height() - shape.axis);
  painter.rotate(parts[0] == u"left" ? -90 : 90);
  painter.translate(-shape.up.boundingRect().center());
  painter.fillPath(shape.up, colour);
  painter.end();
  if (size) *size = image.size();
  return image;
}

void install_hint_arrows(QQmlEngine& engine) {
  if (!engine.imageProvider(QString::fromLatin1(kProvider)))
    engine.addImageProvider(QString::fromLatin1(kProvider), new HintArrowProvider);
}

}  // namespace kr
