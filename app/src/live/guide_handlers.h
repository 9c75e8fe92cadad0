#pragma once
// The TV guide page's handlers that reach playback: picking a programme in the grid (which fills the
// programme panel, remembers it for the panel's actions and switches to what is on now elsewhere), watching
// a row's channel live, and playing a programme from the archive.

#include <cstdint>
#include <memory>

#include "live/live_screens.h"
#include "live/live_state.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class GuideScreen;
class LiveScreen;
class DialogsScreen;
class ProfilesScreen;
class WindowScreen;
class PlayerScreen;

// A programme index beyond the row's programmes changes nothing.
void select_guide_programme(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                            const AppStateBox& state, Player& player, const LiveState& own, int32_t row,
                            int32_t programme);
void watch_guide_programme(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                           const AppStateBox& state, Player& player, int32_t row);
// "Play from the archive": the programme picked in the grid, through the archive and the channel's lock check.
void play_guide_programme(const ArchivePlayScreens& w, const AppStateBox& state, Player& player);
// Connects shift_guide_time, select_guide_programme, watch_guide_programme and play_guide_programme.
void install_guide_page_callbacks(const LiveControlScreens& w, const AppStateBox& state, std::shared_ptr<Player> player,
                                  LiveStatePtr live);

}  // namespace kr
