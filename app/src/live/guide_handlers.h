#pragma once
// The TV guide page's handlers that reach playback: picking a programme in the grid (which fills the
// programme panel, remembers it for the panel's actions and switches to what is on now elsewhere), watching
// a row's channel live, and playing a programme from the archive.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "live/live_screens.h"
#include "live/live_state.h"
#include "playback/player.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class GuideScreen;
class LiveScreen;
class DialogsScreen;
class ProfilesScreen;
class WindowScreen;
class PlayerScreen;

// A programme index beyond the row's programmes changes nothing. `tune_live` (a click) switches to what
// is on now elsewhere; a mark moved by keys leaves playback alone.
void select_guide_programme(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                            const AppStateBox& state, Player& player, const LiveState& own, int32_t row,
                            int32_t programme, bool tune_live);
void watch_guide_programme(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                           const AppStateBox& state, Player& player, int32_t row);
// "Play from the archive": the programme picked in the grid, through the archive and the channel's lock check.
void play_guide_programme(const ArchivePlayScreens& w, const AppStateBox& state, Player& player);
// A key of the guide page (the names of `guide_key`): the mark moves over the grid, the window shifting
// past its edges; Return plays what is on now (full screen when it plays already) or from the archive, and
// hands the keys to the panel's actions for anything else. `play_archive` plays the marked programme. The
// answer is "fullscreen" for Return on the programme playing (the key handler's to raise), else empty.
using GuideKeyScreens = ScreenSet<LiveScreen, PlayerScreen, GuideScreen>;
std::string press_guide_key(const GuideKeyScreens& w, const AppStateBox& state, Player& player, const LiveState& own,
                            const std::string& key, const std::function<void()>& play_archive);
// Connects guide_key, shift_guide_time, select_guide_programme, watch_guide_programme and play_guide_programme.
void install_guide_page_callbacks(const LiveControlScreens& w, const AppStateBox& state, std::shared_ptr<Player> player,
                                  LiveStatePtr live);

}  // namespace kr
