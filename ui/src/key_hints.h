#pragma once
// The key hints name the arrow keys with ← and →, which the UI font lacks (it has ↑ and ↓ only), so a
// fallback font would draw them. They are drawn instead as pictures of the font's own ↑ turned on its
// side, inline in the hint text: `key_hint_markup` gives the styled text with an <img> for each, and the
// "hint_arrow" image provider paints them.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQuickImageProvider>
#include <QSizeF>
#include <QString>

class QQmlEngine;

namespace kr {

// The logical size of an arrow picture for the font: as wide as the turned ↑ with its side bearings, as
// high as the font's ascent (a picture sits on the baseline).
QSizeF hint_arrow_size(const QFont& font);
// The hint as styled text: plain text escaped, each ← or → an inline picture of the font's arrow in
// `colour` (a space that follows one goes, as the picture brings its own).
QString key_hint_markup(const QString& hint, const QFont& font, const QColor& colour);

// Serves "image://hint_arrow/<left|right>/<#AARRGGBB>/<pixel size>/<weight>".
class HintArrowProvider : public QQuickImageProvider {
 public:
  HintArrowProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};
// Installs the provider on an engine that shows key hints.
void install_hint_arrows(QQmlEngine& engine);

class KeyHints : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString markup(const QString& hint, const QFont& font, const QColor& colour) {
    return key_hint_markup(hint, font, colour);
  }
};

}  // namespace kr
