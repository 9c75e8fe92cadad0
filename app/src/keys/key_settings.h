#pragma once
// The keyboard section's side of the key bindings: the two row lists and hint lines, giving a key to an
// action (the capture), clearing an action's keys and putting a scope back as it came.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_bindings.h"
#include "list_records.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class LiveScreen;
class WindowScreen;
class PlayerScreen;
class SettingsScreen;

// The keys bound to the action: its default keys first in their built-in order, then the others by bytes.
std::vector<std::string> sorted_keys_for_action(std::string_view scope, const KeyBindings& bindings,
                                                std::string_view action_id);
std::vector<KeyRowData> build_key_rows(std::string_view scope, const KeyBindings& bindings);
// The player's key-hint lines; a piece whose action has no key is left out.
std::string live_key_hint(const KeyBindings& live);
std::string fullscreen_key_hint(const KeyBindings& vod);

// The Keyboard section's rows and its notices, and the hints on the live page and the player that show the keys.
using KeySettingsScreens = ScreenSet<DialogsScreen, LiveScreen, PlayerScreen, SettingsScreen>;
using KeyRowScreens = ScreenSet<WindowScreen, LiveScreen, PlayerScreen, SettingsScreen>;

void refresh_key_rows(LiveScreen& live_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                      const AppStateBox& state);
// Gives the key to the action waiting in `key_capture_action` ("scope:action"); the wait ends whatever
// the key is.
void capture_key(const KeySettingsScreens& w, const AppStateBox& state, const QString& key_text);
void clear_action_keys(const KeySettingsScreens& w, const AppStateBox& state, const std::string& scope,
                       const std::string& action_id);
void reset_keys(const KeySettingsScreens& w, const AppStateBox& state, const std::string& scope);

// The rows again from the stored keys while settings shows the Keyboard section.
void refresh_key_rows_if_shown(const KeyRowScreens& w, const AppStateBox& state);

// Rows and hints, then the capture, clear and reset handlers.
void register_keys(const KeySettingsScreens& w, const AppStateBox& state);

}  // namespace kr
