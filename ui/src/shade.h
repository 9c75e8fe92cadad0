#pragma once
// Colour shading of the UI: darker by f divides the HSV value by (1 + f), brighter by f multiplies it
// by (1 + f); hue, saturation and alpha stay, channels are limited to 255. (Qt's lighter()/darker()
// compute something else.)

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>

namespace kr {

QColor shade_darker(const QColor& c, double f);
QColor shade_brighter(const QColor& c, double f);

class Shade : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QColor darker(const QColor& c, double f) { return shade_darker(c, f); }
  Q_INVOKABLE static QColor brighter(const QColor& c, double f) { return shade_brighter(c, f); }
};

}  // namespace kr
