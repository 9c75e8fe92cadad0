#pragma once
// What the live module asks of the modules above it, filled in when the program is wired up. UI thread only.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "db/channels.h"
#include "live/live_screens.h"
#include "playback/player.h"
#include "spine/app_state.h"
#include "spine/pin_modes.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class ProfilesScreen;
class RecordingsScreen;
class WindowScreen;

struct LiveHooks {
  // Whether a recording of the channel is running; an empty hook answers no.
  std::function<bool(const AppStateBox&, const Channel&)> channel_recording;
  // The channel menu's "custom", "multiview" and "lock" (the lock through the parental PIN).
  std::function<void(RecordingsScreen&, const AppStateBox&, const Channel&)> open_custom_recording;
  std::function<void(const ChannelPlayScreens&, const AppStateBox&, const Channel&)> open_multiview;
  std::function<void(const ChannelLockScreens&, const AppStateBox&, const std::string& channel_ref, bool was_locked)>
      toggle_channel_lock;
  // Runs the action now, or after the parental PIN.
  std::function<void(ProfilesScreen&, const AppStateBox&, const QString& prompt, bool always_ask, PinAction)>
      require_parental_pin;
  // A programme from the archive plays as on-demand playback does.
  std::function<void(const OnDemandScreens&, const AppStateBox&, Player&, const std::string& url,
                     const std::string& title)>
      play_on_demand;
  // The channel menu's "match" (the playlists module's guide matching for the row) and the group menu's "lock"
  // of the group just selected (the profiles module's, through the parental PIN). They take no window: the
  // wiring acts on the one it was wired to, and on none before or after.
  std::function<void(int32_t row)> open_guide_matching;
  std::function<void()> toggle_group_lock;
};
LiveHooks& live_hooks();

}  // namespace kr
