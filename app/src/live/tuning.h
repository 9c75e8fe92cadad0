#pragma once
// The road of a live channel from the channel list to the player: tuning a list position, resolving its
// stream (portal links on a worker thread), loading it with the track choices, and the ways in: resume at
// start, a channel known only as a record, stepping through the list, full screen.

#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "db/channels.h"
#include "live/live_screens.h"
#include "playback/player.h"
#include "spine/app_state.h"
#include "spine/slots.h"

class QQuickWindow;

namespace kr {

class GuideScreen;
class LiveScreen;
class DialogsScreen;
class PlayerScreen;
class WindowScreen;

inline constexpr const char* kPortalDetailsMissing =
    "This playlist's portal details are missing: add it again in Settings › Playlists";
// The status line while a stream link is asked for.
inline constexpr const char* kTuningText = "Tuning…";
inline constexpr const char* kPasswordMissing = "The password for this playlist is missing: Settings › Playlists";

// What the player area shows of a channel just tuned, from what was read for it.
struct TunedChannelInputs {
  Channel channel;
  uint32_t position = 0;  // in the shown list: the number when the channel has none
  bool favourite = false;
  bool locked = false;    // by its own lock or its group's
  bool own_lock = false;  // the channel itself is locked
  bool lock_passed = false;
  int64_t unlocked_until_ms = 0;  // the PIN's grace ends then
  int64_t now_ms = 0;
  bool tidy_prefixes = false;
  bool tidy_suffixes = false;
};
struct TunedChannelView {
  QString name;
  QString number;  // the channel's number, else its list place, then its group
  bool favourite = false;
  bool own_lock = false;
  bool lock_shown = false;  // locked, the guard not passed and no grace left
  QColor tint;
};
TunedChannelView tuned_channel_view(const TunedChannelInputs& in);

// Plays the channel at `position` of the shown list; a position beyond it changes nothing. Every failure
// ends in a status text. `lock_passed`: the parental PIN guard was passed for this one tune.
void tune_channel(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                  const AppStateBox& state, Player& player, uint32_t position, bool lock_passed = false);
// Loads an address with the track choices, or stops and shows the error.
void play_resolved_stream(PlayerScreen& window, const AppStateBox& state, Player& player, const LinkResult& result);
// Plays `result` through the player slot when `channel_ref` is still the current channel's reference (both
// none counts as equal); otherwise the result is stale and dropped.
void apply_stream_result(PlayerScreen& window, const AppStateBox& state, const std::optional<std::string>& channel_ref,
                         const LinkResult& result);
// The profile's most recently watched channel, else the first unlocked one, else stops.
void resume_last_channel(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                         const AppStateBox& state, Player& player);
// A channel given as a record (search, reminders, multiview): shows all channels when it is not listed.
void play_channel_record(const ChannelPlayScreens& w, const AppStateBox& state, Player& player, const Channel& channel);
void set_fullscreen(WindowScreen& window_screen, PlayerScreen& player_screen, const AppStateBox& state, bool on);
// Tunes the channel `step` places from the current one, wrapping at both ends; with none current the step
// counts from -1. Nothing on an empty list.
void zap_channels(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                  const AppStateBox& state, Player& player, int32_t step);
// The platform window that shows this interface, when there is one.
QQuickWindow* native_window_of(WindowScreen& iface);
// The player area's tint by the channel's name and group.
QColor channel_tint(const Channel& channel);

// The channel list's handlers; rows outside the list are ignored.
void play_channel_row(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                      const AppStateBox& state, Player& player, int32_t row);
void play_channel_fullscreen(const FullScreenTuneScreens& w, const AppStateBox& state, Player& player, int32_t row);
// Connects play_channel_row, play_channel_fullscreen and tune_channel_index (zap_channels).
void install_tuning_callbacks(const FullScreenTuneScreens& w, const AppStateBox& state, std::shared_ptr<Player> player);

}  // namespace kr
