/*
 * Each getter hands QML the key text of one setting. All but `open_at_login` read it from an entry
 * of the settings table, so a key changed there is followed here without an edit, and an entry
 * that is removed stops the build instead of leaving a dead name.
 */
#include "setting_keys.h"

#include "db/settings_table.h"

namespace kr {

namespace {

// The size is passed along because a string_view need not end in a zero byte. The QString owns its
// own copy of the text.
QString name(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

}  // namespace

QString SettingKeys::picture() { return name(setting::kPicture.name); }
QString SettingKeys::buffer() { return name(setting::kBuffer.name); }
QString SettingKeys::seek_back() { return name(setting::kSeekBack.name); }
QString SettingKeys::seek_forward() { return name(setting::kSeekForward.name); }
QString SettingKeys::info_timeout() { return name(setting::kInfoTimeout.name); }
QString SettingKeys::external_player() { return name(setting::kExternalPlayer.name); }
QString SettingKeys::subs_on() { return name(setting::kSubsOn.name); }
QString SettingKeys::hwdec() { return name(setting::kHwdec.name); }
QString SettingKeys::autoplay_next() { return name(setting::kAutoplayNext.name); }
QString SettingKeys::resume_last() { return name(setting::kResumeLast.name); }
QString SettingKeys::accent() { return name(setting::kAccent.name); }
QString SettingKeys::text_size() { return name(setting::kTextSize.name); }
QString SettingKeys::show_clock() { return name(setting::kShowClock.name); }
QString SettingKeys::remember_searches() { return name(setting::kRememberSearches.name); }
QString SettingKeys::remind_before() { return name(setting::kRemindBefore.name); }
// This key has no entry in the settings table, so the header's constant is passed as it is,
// without `.name`.
QString SettingKeys::open_at_login() { return name(kOpenAtLoginKey); }
QString SettingKeys::show_numbers() { return name(setting::kShowNumbers.name); }
QString SettingKeys::show_logos() { return name(setting::kShowLogos.name); }
QString SettingKeys::tidy_prefixes() { return name(setting::kTidyPrefixes.name); }
QString SettingKeys::tidy_suffixes() { return name(setting::kTidySuffixes.name); }
QString SettingKeys::update_on_start() { return name(setting::kUpdateOnStart.name); }
QString SettingKeys::dim_past() { return name(setting::kDimPast.name); }

}  // namespace kr
