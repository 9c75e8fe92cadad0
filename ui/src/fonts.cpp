/*
 * Loads the embedded font files one by one and makes their family the application's default font.
 */
#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace kr {

std::expected<void, QString> register_ui_fonts() {
  static bool registered = false;
  if (!registered) {
    for (int weight : {400, 500, 600, 700, 800}) {
      const QString path = QStringLiteral(":/fonts/KumbhSans-%1.woff2").arg(weight);
      const int id = QFontDatabase::addApplicationFont(path);
      if (id < 0) return std::unexpected(QStringLiteral("The UI font could not be loaded from ") + path + ".");
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      // A font asked for by a missing family name would silently be replaced by another, so the
      // name is checked here.
      if (!families.contains(QString::fromLatin1(kUiFontFamily)))
        return std::unexpected(QStringLiteral("The UI font file ") + path + " holds no " + kUiFontFamily + " face.");
    }
    // Set only after every weight has loaded, so a failed call is tried again in full.
    registered = true;
  }
  QFont font(QString::fromLatin1(kUiFontFamily));
  QGuiApplication::setFont(font);
  return {};
}

}  // namespace kr
