#pragma once
// The settings page's sections in the order its list shows them: a section's index, the value of
// `settings_section_index` that shows it, is its place here. The page takes its headings and its sections'
// places from this list by key, and the application names a section by key, so neither counts.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string_view>

namespace kr {

struct SettingsSectionEntry {
  // The page's section component is `<key>_settings`.
  std::string_view key;
  std::string_view heading;
};

inline constexpr std::array<SettingsSectionEntry, 12> kSettingsSections{{
    {"playlists", "Playlists"},
    {"profiles", "Profiles"},
    {"parental", "Parental control"},
    {"recording", "Recording"},
    {"sync", "Sync with your devices"},
    {"backup", "Backup"},
    {"playback", "Playback"},
    {"channels", "Channels"},
    {"guide", "TV guide"},
    {"appearance", "Appearance"},
    {"keyboard", "Keyboard"},
    {"about", "About"},
}};

// A key that names no section does not compile.
consteval int32_t settings_section(std::string_view key) {
  for (size_t i = 0; i < kSettingsSections.size(); ++i)
    if (kSettingsSections[i].key == key) return static_cast<int32_t>(i);
  throw "no such settings section";
}

// The list for QML: `SettingsSections.keys`, `SettingsSections.headings`, `SettingsSections.index("about")`.
class SettingsSections : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QStringList keys READ keys CONSTANT)
  Q_PROPERTY(QStringList headings READ headings CONSTANT)

 public:
  using QObject::QObject;
  static QStringList keys();
  static QStringList headings();
  // -1 for a key that names no section.
  Q_INVOKABLE static int index(const QString& key);
};

}  // namespace kr
