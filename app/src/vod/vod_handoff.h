#pragma once
// Where recordings, downloads and Watch later hand over to the films-and-series player and page.

#include <string>

#include "db/downloads.h"
#include "db/vod.h"
#include "live/live_screens.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class LiveScreen;
class PlayerScreen;
class VodScreen;
class WindowScreen;

// On-demand playback of an address or a local file from its start, full screen, under `title`.
void play_on_demand_file(const OnDemandScreens& w, const AppStateBox& state, Player& player, const std::string& address,
                         const std::string& title);
// A finished download played as its film or episode (the path in place of the stream reference).
void play_downloaded_title(const OnDemandScreens& w, const AppStateBox& state, Player& player,
                           const Download& download);
// A followed series opened on the series page.
void open_followed_series(WindowScreen& window_screen, VodScreen& vod_screen, const AppStateBox& state,
                          const std::string& series_name);

}  // namespace kr
