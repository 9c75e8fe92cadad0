#pragma once
// The handlers behind the window frame: pages, the menu bar's commands, typed channel numbers, the
// favourite, full screen and mute. Each takes the window it
// acts on; the callback table holds the weak handle.

#include <QString>
#include <cstdint>

#include "playback/player.h"
#include "settings_sections.h"
#include "spine/app_state.h"
#include "wiring/module_states.h"

namespace kr {

class MainWindow;
class PlayerScreen;

inline constexpr int32_t kAboutSection = settings_section("about");

void show_page(MainWindow& window, const AppStateBox& state, const ModuleStates& modules, const QString& page);
void menu_command(MainWindow& window, const AppStateBox& state, const ProfilesStatePtr& profiles,
                  const QString& command);
// Tunes the channel with the typed number in the list shown, else anywhere, else the typed row.
void type_channel_number(MainWindow& window, const AppStateBox& state, Player& player, const QString& typed);
void toggle_current_favourite(MainWindow& window, const AppStateBox& state);
void toggle_fullscreen(MainWindow& window, const AppStateBox& state);
void exit_fullscreen(MainWindow& window, const AppStateBox& state);
void toggle_mute(PlayerScreen& window, Player& player);
// "A file on this computer" of an add form: the open dialog, then the playlist read from the chosen file, named
// `name` or after the file.
void choose_playlist_file(MainWindow& window, const AppStateBox& state, const PlaylistsStatePtr& playlists,
                          const QString& name);
// A file dropped on the window: one on this computer is read as a playlist; anything else is said not to be one.
void playlist_file_dropped(MainWindow& window, const AppStateBox& state, const PlaylistsStatePtr& playlists,
                           const QString& address);

}  // namespace kr
