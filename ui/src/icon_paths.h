#pragma once
// The outlines of the UI's line icons, SVG path data on the 24 × 24 grid of `StrokeIcon`. Every icon of
// the UI takes its path from here; QML reads them through the `IconPaths` global.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace kr::icon {

// A bell: a dome of radius 6 from (6, 9) to (18, 9), flaring to a base from (21, 17) to (3, 17), and a
// clapper arc below it.
inline constexpr const char* kBell = "M6 9a6 6 0 0 1 12 0c0 6 3 8 3 8H3s3-2 3-8M10 20a2 2 0 0 0 4 0";
// Back in time: a clock face turning back, an arrow corner, and the two hands.
inline constexpr const char* kHistory = "M3 12a9 9 0 1 0 3-6.7M3 4v5h5M12 8v4l3 2";
// A triangle pointing right, drawn filled.
inline constexpr const char* kPlay = "M7 5v14l12-7z";
inline constexpr const char* kChevronRight = "M9 6l6 6-6 6";
inline constexpr const char* kCross = "M6 6l12 12M18 6L6 18";
inline constexpr const char* kPlus = "M12 5v14M5 12h14";
// A stroke with a chevron at its left end: the keypad's back key.
inline constexpr const char* kBackArrow = "M20 12H8M12 7l-5 5 5 5";
// An arrow towards the top-right corner leaving an open box.
inline constexpr const char* kExternalLink =
    "M14 4h6v6M20 4l-9 9M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5";

}  // namespace kr::icon

namespace kr {

class IconPaths : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString bell READ bell CONSTANT)
  Q_PROPERTY(QString history READ history CONSTANT)
  Q_PROPERTY(QString play READ play CONSTANT)
  Q_PROPERTY(QString chevron_right READ chevron_right CONSTANT)
  Q_PROPERTY(QString cross READ cross CONSTANT)
  Q_PROPERTY(QString plus READ plus CONSTANT)
  Q_PROPERTY(QString back_arrow READ back_arrow CONSTANT)
  Q_PROPERTY(QString external_link READ external_link CONSTANT)

 public:
  using QObject::QObject;
  static QString bell() { return QString::fromUtf8(icon::kBell); }
  static QString history() { return QString::fromUtf8(icon::kHistory); }
  static QString play() { return QString::fromUtf8(icon::kPlay); }
  static QString chevron_right() { return QString::fromUtf8(icon::kChevronRight); }
  static QString cross() { return QString::fromUtf8(icon::kCross); }
  static QString plus() { return QString::fromUtf8(icon::kPlus); }
  static QString back_arrow() { return QString::fromUtf8(icon::kBackArrow); }
  static QString external_link() { return QString::fromUtf8(icon::kExternalLink); }
};

}  // namespace kr
