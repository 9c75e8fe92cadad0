#pragma once
// The context menus of the channel list and the group list, the channel display switches, and opening a
// channel in another player or in multiview.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "db/channels.h"
#include "live/live_screens.h"
#include "live/live_state.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class PlaylistsScreen;
class ProfilesScreen;
class RecordingsScreen;
class SettingsScreen;
class WindowScreen;

inline constexpr const char* kHiddenNoticeSuffix = " is hidden. Settings › Channels shows it again.";
inline constexpr const char* kChoosePlayerText = "Choose a player first: Settings › Playback › Open in another player";
// A stored 2 names the other desktop system's player (a backup made there can bring it).
inline constexpr const char* kOtherSystemPlayerText =
    "The player chosen is not available on this system: choose VLC in Settings › Playback › Open in another player";
inline constexpr const char* kMissingPasswordText = "The password for this playlist is missing";
// Stands until the portal answers with the channel's link or its refusal.
inline constexpr const char* kAskingPortalText = "Asking the portal for this channel's link…";

// Rows are positions of the shown list; rows outside it and unknown actions change nothing.
void channel_menu_action(const ChannelMenuScreens& screens, const AppStateBox& state, const LiveStatePtr& live,
                         Player& player, int32_t row, const QString& action);
// What a favourite the library did not take is told: a full disk as one sentence, else the library's cause.
QString favourite_not_changed_text(const CoreError& error);
// Adds the channel to the active profile's favourites or removes it, and says which; a library failure is
// shown as such and changes no mark.
void toggle_channel_favourite(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                              const AppStateBox& state, const std::string& ref);
// Only group rows (past the three fixed views) have a menu: "hide" and "lock".
void group_menu_action(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                       const AppStateBox& state, int32_t row, const QString& action);
// Turns a channel display switch over and redraws the list and the playing channel's name.
void toggle_channel_setting(const ChannelListScreens& w, const AppStateBox& state, const QString& key);

// Opens the multiview window with the channel on a tile.
void open_channel_in_multiview(const ChannelPlayScreens& w, const AppStateBox& state, const Channel& channel);

// The program and shown name of the `external_player` choice; none when unset or unknown.
struct ExternalPlayer {
  std::string program;
  std::string shown;
};
std::optional<ExternalPlayer> external_player_choice(const std::optional<std::string>& stored);
// A playlist file of one entry for another player, readable by the user only and removed with `live` (at
// exit): the address carries the account's password, which must not show in the process list.
std::optional<std::filesystem::path> write_external_playlist(LiveState& live, const std::string& name,
                                                             const std::string& address);
void open_in_external_player(DialogsScreen& window, const AppStateBox& state, const LiveStatePtr& live,
                             const Channel& channel);

}  // namespace kr
