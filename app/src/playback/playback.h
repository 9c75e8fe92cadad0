#pragma once
// The playback module: the playback settings with their defaults, turned into libmpv options; the
// settings page's copy of them; the seek steps; the track choices reset before each stream; and the
// module's registration with the main window.

#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/settings_table.h"
#include "playback/playback_state.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class PlayerScreen;
class SettingsScreen;

// The index rule: an unsigned decimal (digits with an optional leading "+"), below `length`; anything else
// gives `fallback`.
size_t playback_index(std::optional<std::string_view> stored, size_t fallback, size_t length);

bool load_playback_flag(const AppStateBox& state, const setting::Switch& key);
size_t load_playback_number(const AppStateBox& state, const setting::Index& key);

void apply_picture_mode(Player& player, size_t index);
void apply_playback_settings(const AppStateBox& state, Player& player);
void load_playback_settings(PlayerScreen& player_screen, SettingsScreen& settings_screen, const AppStateBox& state);
int seek_back_seconds(const AppStateBox& state);
int seek_forward_seconds(const AppStateBox& state);
// Before a new stream: `aid` auto, `sid` auto or no by `subs_on`, speed 1.
void reset_track_choices(const AppStateBox& state, Player& player);

// The window callbacks the playback module connects; their handlers belong to the UI wiring, which passes
// them here, installing them on the window it wires. Each is installed only when given.
struct PlaybackHandlers {
  std::function<void(const AppStateBox&, const PlaybackStatePtr&, const std::shared_ptr<Player>&)> install;
};

// Applies and shows the settings, installs the handlers, and starts the module's one-second timer
// (behind-live label and sleep timer); the caller keeps the timer until shutdown.
std::unique_ptr<QTimer> register_playback(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                                          SettingsScreen& settings_screen, AppStateBox state, PlaybackStatePtr playback,
                                          std::shared_ptr<Player> player, const PlaybackHandlers& handlers = {});

}  // namespace kr
