#pragma once
// The player is read on timers, never through its events: the 150 ms poll that ends the loading state,
// the 1 s watchdog (status line, no-picture texts, quality badge, clock) and the playback module's 1 s
// timer (behind-live label, sleep timer). Each tick takes the monotonic `now`, so tests can move time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "playback/playback_state.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class WindowScreen;
class PlayerScreen;

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr const char* kNoPictureText = "No picture after 20 seconds: this channel may be off air right now";
inline constexpr const char* kDidNotPlayText =
    "This channel did not play: it may be off air, or the provider refused it";
inline constexpr const char* kSleepEndedText = "Sleep timer ended playback";
// How long a stream may take before it is said not to play, a channel's and a film's alike: an engine idle
// this long after the load has given up, and one with no picture by the second limit never began.
inline constexpr double kIdleFailSeconds = 3.0;
inline constexpr double kNoPictureFailSeconds = 20.0;

// Seconds from `start` to `now`, never below zero.
double elapsed_seconds(SteadyTime now, SteadyTime start);

// Empty, "SD", "HD", "FHD" or "4K" by the decoded picture height.
std::string quality_badge_text(std::optional<int64_t> height);
// "<n> s behind live" or "<m> min <ss> s behind live"; empty below one second unless paused.
std::string behind_live_label(double seconds, bool paused);

void player_poll_tick(PlayerScreen& window, Player& player, SteadyTime now);
void playback_watchdog_tick(WindowScreen& window_screen, PlayerScreen& player_screen, const AppStateBox& state,
                            Player& player, SteadyTime now);
// `stop_on_demand` saves and ends a film or episode that plays (the films module's; none: nothing to save).
void playback_timer_tick(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, const AppStateBox& state,
                         PlaybackState& playback, Player& player, SteadyTime now,
                         const std::function<void()>& stop_on_demand = {});

}  // namespace kr
