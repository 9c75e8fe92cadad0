#pragma once
// The actions the parental PIN guards: opening Settings and its Playlists section, watching a locked channel,
// locking and unlocking channels and groups. Each asks through require_parental_pin and does its work in the
// action that runs after the PIN.

#include <cstdint>
#include <string>

#include "live/live_screens.h"
#include "profiles/profiles_state.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class ProfilesScreen;
class SettingsScreen;
class WindowScreen;

// Opening Settings: full screen left, the player stopped while it shows, and the PIN dialog.
using SettingsGateScreens = ScreenSet<WindowScreen, LiveScreen, PlayerScreen, SettingsScreen, ProfilesScreen>;
using PlaylistSettingsGateScreens = ScreenSet<LiveScreen, PlayerScreen, SettingsScreen, ProfilesScreen>;
// Watching the locked channel: it is tuned again once the PIN is given.
using UnlockScreens = ScreenSet<LiveScreen, PlayerScreen, GuideScreen, ProfilesScreen>;

void open_settings_guarded(const SettingsGateScreens& w, const AppStateBox& state, const ProfilesStatePtr& profiles,
                           int32_t section);
// Shows a section and loads its values; the Playlists section (0) waits for the PIN while it is protected,
// a PIN exists and the unlock has run out, with Profiles shown behind the dialog.
void open_playlist_settings_guarded(const PlaylistSettingsGateScreens& w, const AppStateBox& state,
                                    ProfilesState& profiles, int32_t section);
// "Enter the PIN" on the lock screen: the current channel plays after the PIN, its lock check passed once.
void unlock_current_channel(const UnlockScreens& w, const AppStateBox& state, ProfilesState& profiles);
void toggle_current_channel_lock(const ChannelLockScreens& w, const AppStateBox& state, ProfilesState& profiles);
// The selected group of the group list.
void toggle_group_lock(const ChannelLockScreens& w, const AppStateBox& state, ProfilesState& profiles);
// A channel row's lock, for the channel menu's "lock".
void toggle_channel_row_lock(const ChannelLockScreens& w, const AppStateBox& state, ProfilesState& profiles,
                             const std::string& channel_ref, bool was_locked);

}  // namespace kr
