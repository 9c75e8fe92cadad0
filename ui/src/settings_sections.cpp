/*
 * Turns the compile-time section table into Qt lists, built anew on each call in table order, so
 * both lists and `index` agree on places.
 */
#include "settings_sections.h"

#include <QString>

namespace kr {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QStringList SettingsSections::keys() {
  QStringList out;
  for (const SettingsSectionEntry& s : kSettingsSections) out << text(s.key);
  return out;
}

QStringList SettingsSections::headings() {
  QStringList out;
  for (const SettingsSectionEntry& s : kSettingsSections) out << text(s.heading);
  return out;
}

// The match is exact: "about" gives 11, "About" gives -1.
int SettingsSections::index(const QString& key) { return static_cast<int>(keys().indexOf(key)); }

}  // namespace kr
