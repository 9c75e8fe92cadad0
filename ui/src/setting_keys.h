#pragma once
// `SettingKeys`: the names of the settings the settings pages toggle and choose, taken from the library's
// settings table, so a page names a key as `SettingKeys.show_numbers` and a misspelt one is no silent text.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <string_view>

namespace kr {

// The one switch the pages name that the library does not store: the desktop's own start-up entry.
inline constexpr std::string_view kOpenAtLoginKey = "open_at_login";

class SettingKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString picture READ picture CONSTANT)
  Q_PROPERTY(QString buffer READ buffer CONSTANT)
  Q_PROPERTY(QString seek_back READ seek_back CONSTANT)
  Q_PROPERTY(QString seek_forward READ seek_forward CONSTANT)
  Q_PROPERTY(QString info_timeout READ info_timeout CONSTANT)
  Q_PROPERTY(QString external_player READ external_player CONSTANT)
  Q_PROPERTY(QString subs_on READ subs_on CONSTANT)
  Q_PROPERTY(QString hwdec READ hwdec CONSTANT)
  Q_PROPERTY(QString autoplay_next READ autoplay_next CONSTANT)
  Q_PROPERTY(QString resume_last READ resume_last CONSTANT)
  Q_PROPERTY(QString accent READ accent CONSTANT)
  Q_PROPERTY(QString text_size READ text_size CONSTANT)
  Q_PROPERTY(QString show_clock READ show_clock CONSTANT)
  Q_PROPERTY(QString remember_searches READ remember_searches CONSTANT)
  Q_PROPERTY(QString remind_before READ remind_before CONSTANT)
  Q_PROPERTY(QString open_at_login READ open_at_login CONSTANT)
  Q_PROPERTY(QString show_numbers READ show_numbers CONSTANT)
  Q_PROPERTY(QString show_logos READ show_logos CONSTANT)
  Q_PROPERTY(QString tidy_prefixes READ tidy_prefixes CONSTANT)
  Q_PROPERTY(QString tidy_suffixes READ tidy_suffixes CONSTANT)
  Q_PROPERTY(QString update_on_start READ update_on_start CONSTANT)
  Q_PROPERTY(QString dim_past READ dim_past CONSTANT)

 public:
  using QObject::QObject;
  static QString picture();
  static QString buffer();
  static QString seek_back();
  static QString seek_forward();
  static QString info_timeout();
  static QString external_player();
  static QString subs_on();
  static QString hwdec();
  static QString autoplay_next();
  static QString resume_last();
  static QString accent();
  static QString text_size();
  static QString show_clock();
  static QString remember_searches();
  static QString remind_before();
  static QString open_at_login();
  static QString show_numbers();
  static QString show_logos();
  static QString tidy_prefixes();
  static QString tidy_suffixes();
  static QString update_on_start();
  static QString dim_past();
};

}  // namespace kr
