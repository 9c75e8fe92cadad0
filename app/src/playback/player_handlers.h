#pragma once
// What the sound and picture panel, the skip keys of live TV and the playback settings do to the main
// player: the handlers behind the playback module's callbacks.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "playback/playback_state.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class SettingsScreen;
class PlayerScreen;

inline constexpr const char* kNoGuideForSleepText = "No programme information on this channel: pick a time";

// Live time shift: back always (while a channel plays), forward only up to the live edge.
void skip_step(PlayerScreen& window, const AppStateBox& state, Player& player, int direction,
               std::chrono::steady_clock::time_point now);
void open_sound_and_picture(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback,
                            Player& player);
void choose_audio_track(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback, Player& player,
                        int track_id);
// Below 1: subtitles off.
void choose_subtitle_track(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback,
                           Player& player, int track_id);
// The volume a step (in per cent) away, kept within 0 to 100; a step up brings a muted sound back. The
// level shows on screen, even when the volume is already at its end.
void change_volume(PlayerScreen& window, Player& player, int step);
// An index outside the list plays at 1× and marks that chip.
void choose_speed(PlayerScreen& window, Player& player, int index);
// The index wraps into the five sizes; the size is stored, applied and announced.
void choose_picture_size(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                         const AppStateBox& state, Player& player, int index);
// 0 off, 1-5 minutes from now, 6 the end of the programme on now; anything else switches it off.
void choose_sleep_timer(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, const AppStateBox& state,
                        PlaybackState& playback, int index);

// Split at commas and blanks, lower-cased, empty pieces dropped.
std::vector<std::string> split_lower_words(const std::string& text);
void toggle_playback_setting(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                             SettingsScreen& settings_screen, const AppStateBox& state, Player& player,
                             const std::string& key);
void choose_playback_setting(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                             SettingsScreen& settings_screen, const AppStateBox& state, Player& player,
                             const std::string& key, int index);
void save_audio_languages(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                          const AppStateBox& state, Player& player, const std::string& text);

// The playback module's callbacks, in their order: the panel's, `skip_step` and `change_volume`, then the
// settings page's.
void install_panel_handlers(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                            const AppStateBox& state, const PlaybackStatePtr& playback,
                            const std::shared_ptr<Player>& player);
void install_setting_handlers(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                              SettingsScreen& settings_screen, const AppStateBox& state,
                              const std::shared_ptr<Player>& player);

}  // namespace kr
