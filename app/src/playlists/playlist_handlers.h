#pragma once
// The handlers of the playlist rows (update now, remove) and the installation of the playlist callbacks
// that main connects.

#include <cstdint>
#include <memory>

#include "playback/player.h"
#include "playlists/playlists_state.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class GuideScreen;
class LiveScreen;
class PlaylistsScreen;
class WindowScreen;

// The playlist list and what a deleted playlist takes with it: the channel list and the guide.
using PlaylistListScreens = ScreenSet<WindowScreen, LiveScreen, GuideScreen, PlaylistsScreen>;

// Starts an update of the playlist at `row` of the playlist list. A playlist already updating is not
// started twice: the status line says so and the queue moves on.
void refresh_playlist_clicked(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                              const PlaylistsStatePtr& playlists, int32_t row);
// Removes the playlist at `row` with its secret and its portal session; stops it when it plays.
void delete_playlist(const PlaylistListScreens& w, const AppStateBox& state, Player& player, int32_t row);

// Installs `add_playlist_submitted`, `refresh_playlist_clicked` and `delete_playlist`.
void install_playlist_callbacks(const PlaylistListScreens& w, const AppStateBox& state, std::shared_ptr<Player> player,
                                PlaylistsStatePtr playlists);

}  // namespace kr
