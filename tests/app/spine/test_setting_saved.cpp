// A setting the library does not take says so in one sentence, and what is stored stays as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db/settings.h"
#include "general/general_settings.h"
#include "keys/key_settings.h"
#include "live/channel_list.h"
#include "live/channel_menu.h"
#include "live/test_tuning_support.h"
#include "playback/player_handlers.h"
#include "playlists/playlist_editor.h"
#include "profiles/pin_prompt.h"
#include "profiles/profile_actions.h"
#include "spine/setting_saved.h"

namespace kr::test {
namespace {

class SettingWrites : public TuningTest {
 protected:
  std::optional<std::string> stored(std::string_view key) { return get_setting(state_->write()->db, key).value(); }
  std::string toast() const { return window_.get_toast_text().toStdString(); }
  // The library answers reads but refuses every write, as a read-only file would.
  void refuse_writes() { ASSERT_TRUE(state_->write()->db.exec("PRAGMA query_only = ON")); }
};

TEST_F(SettingWrites, AFailedWriteIsToldAndKeepsTheStoredValue) {
  ProfilesState profiles;
  struct Case {
    const char* key;
    std::optional<std::string> before;
    std::function<void(MainWindow&, const AppStateBox&, Player&)> change;
  };
  const Case cases[] = {
      {"show_numbers", "1",
       [](auto& w, auto& s, auto&) { toggle_channel_setting(w, s, QStringLiteral("show_numbers")); }},
      {"channel_sort", "1", [](auto& w, auto& s, auto&) { choose_channel_sort(w, s, 2); }},
      {"show_clock", std::nullopt, [](auto& w, auto& s, auto&) { toggle_general_setting(w, w, w, s, "show_clock"); }},
      {"accent", "3", [](auto& w, auto& s, auto&) { choose_general_setting(w, s, "accent", 5); }},
      {"subs_on", "0", [](auto& w, auto& s, auto& p) { toggle_playback_setting(w, w, w, s, p, "subs_on"); }},
      {"seek_back", std::nullopt,
       [](auto& w, auto& s, auto& p) { choose_playback_setting(w, w, w, s, p, "seek_back", 3); }},
      {"picture", "1", [](auto& w, auto& s, auto& p) { choose_picture_size(w, w, w, s, p, 3); }},
      {"audio_lang", "en", [](auto& w, auto& s, auto& p) { save_audio_languages(w, w, w, s, p, "de fr"); }},
      {"ask_who", "1", [](auto& w, auto& s, auto&) { toggle_ask_who(w, w, s); }},
      {"protect_settings", std::nullopt,
       [&profiles](auto& w, auto& s, auto&) { toggle_pin_protection(w, w, s, profiles, QStringLiteral("settings")); }},
      {"unlock_duration", "4", [](auto& w, auto& s, auto&) { choose_unlock_duration(w, w, s, 1); }},
      {"keys_live", R"({"K":"mute"})", [](auto& w, auto& s, auto&) { reset_keys(w, s, "live"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(state_->write()->db.exec("PRAGMA query_only = OFF"));
    ASSERT_TRUE(set_setting(state_->write()->db, c.key, c.before));
    window_.set_toast_text(QString());
    refuse_writes();
    c.change(window_, state_, *player_);
    EXPECT_TRUE(toast().starts_with("The setting could not be saved (")) << toast();
    EXPECT_TRUE(toast().ends_with(").")) << toast();
    EXPECT_EQ(stored(c.key), c.before);
  }
}

TEST_F(SettingWrites, AStoredSettingShowsNoNotice) {
  window_.set_toast_text(QString());
  toggle_channel_setting(window_, state_, QStringLiteral("show_logos"));
  EXPECT_EQ(stored("show_logos"), "0");
  EXPECT_EQ(toast(), "");
  reset_keys(window_, state_, "live");
  EXPECT_EQ(toast(), "Keys back as they came");
}

// A full disk is said one way whichever write met it, and says what stays; other causes keep their own words.
TEST_F(SettingWrites, AFullDiskIsSaidAsOneSentence) {
  auto s = state_->write();
  ASSERT_TRUE(s->db.exec("CREATE TABLE filler (b BLOB)"));
  // The page limit is held at the file's size (it cannot go below it): the next page the write needs is refused
  // with SQLite's own full-disk code, as on a disk with no room.
  ASSERT_TRUE(s->db.exec("PRAGMA max_page_count = 1"));
  const Status full = s->db.exec("INSERT INTO filler VALUES (zeroblob(1048576))");
  ASSERT_FALSE(full);
  struct Case {
    QString text;
    const char* full_disk;
  };
  const Case cases[] = {
      {setting_not_saved_text(full.error()),
       "The disk is full, so the setting could not be saved; the one you had is kept."},
      {store_failure_text(full.error()), "The disk is full, so the change could not be saved; what you had is kept."},
      {favourite_not_changed_text(full.error()),
       "The disk is full, so the favourite was not changed; your favourites are as they were."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.toStdString(), c.full_disk);
  const CoreError locked = CoreError::database("database is locked", 5);
  EXPECT_EQ(setting_not_saved_text(locked).toStdString(),
            "The setting could not be saved (database: database is locked).");
  EXPECT_TRUE(favourite_not_changed_text(locked).startsWith(QStringLiteral("The favourite was not changed: ")));
}

}  // namespace
}  // namespace kr::test
