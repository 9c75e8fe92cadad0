#pragma once
// The sets of screens the live page's functions reach, each made from the whole window in one call.

#include "screen_set.h"

namespace kr {

// The channel list with its notices, the guide it feeds and the channel display settings.
using ChannelListScreens = ScreenSet<DialogsScreen, LiveScreen, GuideScreen, SettingsScreen>;
// Tuning a channel from elsewhere: full screen, notices, the list, the player and the guide.
using ChannelPlayScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen>;
// What starting a film or an episode reaches: full screen, its notices, the live page it leaves and the player.
using OnDemandScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen>;
// Tuning a row straight into full screen.
using FullScreenTuneScreens = ScreenSet<WindowScreen, LiveScreen, PlayerScreen, GuideScreen>;
// Playing a programme from the archive, behind the channel's lock and the profile's PIN.
using ArchivePlayScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, ProfilesScreen>;
// The live controls and the guide page's handlers: tuning and the archive both.
using LiveControlScreens =
    ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, ProfilesScreen>;
// Locking and unlocking a channel or group: its notice, the list and guide redrawn, and the PIN dialog.
using ChannelLockScreens = ScreenSet<DialogsScreen, LiveScreen, GuideScreen, ProfilesScreen>;
// What the channel menu's actions reach: tuning and full screen, the notices, the lists, the PIN of a lock,
// the guide matching, a custom recording and the multiview window.
using ChannelMenuScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen,
                                     RecordingsScreen, ProfilesScreen, PlaylistsScreen>;

}  // namespace kr
