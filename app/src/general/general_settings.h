#pragma once
// The general settings: the accent and text size applied to the window's Theme, the appearance and
// general options shown on the settings page, their switch and choice handlers, and clearing histories.

#include <memory>
#include <string>
#include <string_view>

#include "db/settings_table.h"
#include "playback/player.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class Theme;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class SettingsScreen;
class WindowScreen;

int load_choice_setting(const AppStateBox& state, const setting::Index& key);
bool load_flag_setting(const AppStateBox& state, const setting::Switch& key);

void apply_theme_settings(Theme& theme, const AppStateBox& state);
// The Theme bound to the window's engine; nothing while the window has no engine.
void apply_theme_settings(WindowScreen& window, const AppStateBox& state);
void apply_general_settings(PlayerScreen& player_screen, SettingsScreen& settings_screen, const AppStateBox& state);

// The general settings' screens: the theme on the window, the notices, the player's own settings and the section.
using GeneralChoiceScreens = ScreenSet<WindowScreen, DialogsScreen, PlayerScreen, SettingsScreen>;
// The same with the live list and the guide, which clearing the watch history redraws.
using GeneralScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, SettingsScreen>;

void toggle_general_setting(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                            const AppStateBox& state, const std::string& key);
void choose_general_setting(const GeneralChoiceScreens& w, const AppStateBox& state, const std::string& key, int index);
void clear_watch_history(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                         const AppStateBox& state);
void clear_search_history(DialogsScreen& window, const AppStateBox& state);

// Applies the settings, then installs the appearance, general, history, About and report handlers.
void register_general(const GeneralScreens& w, const AppStateBox& state, const std::shared_ptr<Player>& player);

}  // namespace kr
