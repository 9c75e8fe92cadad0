/*
 * Carries the general settings between the database, the theme and the settings page.
 * register_general first fills the screens from the stored values, then installs the page's
 * handlers, which hold their own copies of the state box. A toggle or a choice writes one value
 * and then reads the settings back, so the page ends up showing what is stored rather than what
 * was asked for. Opening at login goes to the system instead of the database.
 */
#include "general/general_settings.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include "db/lists.h"
#include "db/marks.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "engine_binding.h"
#include "general/about.h"
#include "general/desktop_animations.h"
#include "general/open_at_login.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "playback/playback.h"
#include "player_screen.h"
#include "screen_set.h"
#include "setting_keys.h"
#include "settings_screen.h"
#include "spine/event_actions.h"
#include "spine/setting_saved.h"
#include "theme.h"
#include "window_screen.h"

namespace kr {

namespace {

// The counts declared with the settings must equal the sizes of the theme's own tables, since a
// stored index is handed straight to the theme. An accent or text size added on one side only
// stops the build here.
static_assert(setting::kAccent.count == kThemeAccents.size() && setting::kTextSize.count == kThemeTextScales.size());

// Null when there is no native window or no QML engine behind it, so callers test the pointer
// before using it.
Theme* window_theme(WindowScreen& window) {
  QQuickWindow* native = native_window_of(window);
  QQmlEngine* engine = native ? qmlEngine(native) : nullptr;
  return engine ? bound_to_engine<Theme>(engine, "Theme") : nullptr;
}

}  // namespace

// The handle from write() is a temporary that lives until the end of the return statement, so the
// caller is left holding nothing but the number.
int load_choice_setting(const AppStateBox& state, const setting::Index& key) {
  return static_cast<int>(setting::read(state->write()->db, key));
}

bool load_flag_setting(const AppStateBox& state, const setting::Switch& key) {
  return setting::read(state->write()->db, key);
}

void apply_theme_settings(Theme& theme, const AppStateBox& state) {
  theme.apply_accent_index(load_choice_setting(state, setting::kAccent));
  theme.apply_text_size_index(load_choice_setting(state, setting::kTextSize));
}

void apply_theme_settings(WindowScreen& window, const AppStateBox& state) {
  if (Theme* theme = window_theme(window)) apply_theme_settings(*theme, state);
}

// Takes no hint of what changed and sets each control again, which lets the handlers call it after
// a success, a failure or an unknown key alike.
void apply_general_settings(PlayerScreen& player_screen, SettingsScreen& settings_screen, const AppStateBox& state) {
  settings_screen.set_accent_index(load_choice_setting(state, setting::kAccent));
  settings_screen.set_text_size_index(load_choice_setting(state, setting::kTextSize));
  show_switch_settings(settings_screen, state);
  player_screen.set_player_clock_visible(load_flag_setting(state, setting::kShowClock));
  settings_screen.set_remind_before_index(load_choice_setting(state, setting::kRemindBefore));
  // Asked of the system on each call, so an entry removed outside the program shows up the next
  // time the settings are applied. On Windows the question starts a process and waits for it.
  settings_screen.set_open_at_login_setting(is_open_at_login());
}

void toggle_general_setting(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                            const AppStateBox& state, const std::string& key) {
  if (key == kOpenAtLoginKey) {
    // Read once, before the change, because it decides both the new state and the wording: with
    // was_on true the entry is taken away and the notice says the program will not open.
    const bool was_on = is_open_at_login();
    if (auto done = set_open_at_login(!was_on); !done) {
      show_toast(dialogs_screen, QString::fromStdString("Could not change it: " + done.error()));
    } else {
      show_toast(dialogs_screen, was_on ? QStringLiteral("KORVANTE will not open at login")
                                        : QStringLiteral("KORVANTE will open when you log in"));
    }
  } else if (const setting::Switch* flag = setting::find_switch(key)) {
    const Status written = setting::write(state->write()->db, *flag, !load_flag_setting(state, *flag));
    setting_saved(dialogs_screen, written);
  } else {
    report_unknown_setting("toggle_general_setting", key);
  }
  // Runs after failures too: a switch the user flipped on the page goes back to the real state
  // when the change did not take.
  apply_general_settings(player_screen, settings_screen, state);
}

void choose_general_setting(const GeneralChoiceScreens& w, const AppStateBox& state, const std::string& key,
                            int index) {
  if (const setting::Index* choice = setting::find_index(key)) {
    const Status written = setting::write(state->write()->db, *choice, index);
    setting_saved(w.dialogs, written);
  } else {
    report_unknown_setting("choose_general_setting", key);
  }
  // The theme is set from the database and not from `index`, so a write that failed leaves the old
  // look in place. This happens for any key, even an unknown one.
  apply_theme_settings(w.window, state);
  apply_general_settings(w.player, w.settings, state);
}

void clear_watch_history(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                         const AppStateBox& state) {
  {
    // The inner block ends the handle's life before the refresh below, which is given the state
    // box itself.
    auto s = state->write();
    (void)delete_history(s->db, s->active_profile_id);
  }
  refresh_channel_list(live_screen, guide_screen, state);
  show_toast(dialogs_screen, QStringLiteral("Watch history cleared for this profile"));
}

void clear_search_history(DialogsScreen& window, const AppStateBox& state) {
  {
    auto s = state->write();
    (void)delete_all_searches(s->db, s->active_profile_id);
  }
  show_toast(window, QStringLiteral("Search history cleared for this profile"));
}

void register_general(const GeneralScreens& w, const AppStateBox& state, const std::shared_ptr<Player>& player) {
  // With no engine yet, only the theme part is skipped; the page is still filled and the handlers
  // installed. The animation choice comes from the desktop and is not touched by the later apply
  // calls in this file.
  if (Theme* theme = window_theme(w.window)) {
    theme->set_animations(desktop_animations_enabled());
    apply_theme_settings(*theme, state);
  }
  apply_general_settings(w.player, w.settings, state);
  w.settings.on_choose_general_setting(
      guarded(GeneralChoiceScreens(w), [state](const auto& s, const QString& key, int index) {
        choose_general_setting(s, state, key.toStdString(), index);
      }));
  // The template arguments name the screens the handler's body uses; one that needs another screen
  // must list it here as well.
  w.settings.on_toggle_general_setting(
      guarded<DialogsScreen, PlayerScreen, SettingsScreen>(w, [state](const auto& s, const QString& key) {
        toggle_general_setting(s.dialogs, s.player, s.settings, state, key.toStdString());
      }));
  w.settings.on_clear_watch_history(guarded<DialogsScreen, LiveScreen, GuideScreen>(
      w, [state](const auto& s) { clear_watch_history(s.dialogs, s.live, s.guide, state); }));
  w.settings.on_clear_search_history(
      guarded<DialogsScreen>(w, [state](const auto& s) { clear_search_history(s.dialogs, state); }));
  // The shared pointer is captured by value, so the player lives at least as long as this handler.
  // It is dereferenced without a test, so `player` must not be null.
  w.settings.on_save_diagnostic_report(guarded<WindowScreen, DialogsScreen>(
      w, [state, player](const auto& s) { save_diagnostic_report(s.window, s.dialogs, state, *player); }));
  w.settings.on_refresh_about_info(
      guarded<SettingsScreen>(w, [state, player](const auto& s) { refresh_about_info(s.settings, state, *player); }));
}

}  // namespace kr
