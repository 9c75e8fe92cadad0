#pragma once
// The TV guide page's handlers: moving the three-hour window, picking a programme in the grid (which
// fills the programme panel and remembers it for the panel's actions) and watching a row's channel live.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "db/channels.h"
#include "db/guide.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class MainWindow;

// Step 0 goes back to the current half hour less 30 minutes; any other step moves by whole hours.
void shift_guide_window(MainWindow& window, const AppStateBox& state, int32_t step);
// A programme index beyond the row's programmes changes nothing.
void select_guide_programme(MainWindow& window, const AppStateBox& state, Player& player, int32_t row,
                            int32_t programme);
void watch_guide_programme(MainWindow& window, const AppStateBox& state, Player& player, int32_t row);
// "Play from the archive": the programme picked in the grid, through the archive and the channel's lock check.
void play_guide_programme(MainWindow& window, const AppStateBox& state, Player& player);

// The guide's selected programme and its channel, when one is selected.
std::optional<std::pair<Channel, Programme>> selected_guide_programme(const AppStateBox& state);
// What the programme panel's actions act on: the programme picked in the grid, else the current channel's
// programme on now; none without either.
std::optional<std::pair<Channel, Programme>> panel_programme(const AppStateBox& state);
// In the active profile's Watch later list (a failed read counts as no).
bool in_watch_later(const AppStateBox& state, const Channel& channel, const Programme& programme);

// What the guide page asks of the modules above it, filled in when the program is wired up. UI thread only.
struct GuideHooks {
  // Whether the programme shows as recorded or scheduled; an empty hook answers no.
  std::function<bool(const AppStateBox&, const Channel&, const Programme&)> programme_recording;
};
GuideHooks& guide_hooks();

// Connects shift_guide_time, select_guide_programme, watch_guide_programme and play_guide_programme.
void install_guide_page_callbacks(MainWindow& window, const AppStateBox& state, std::shared_ptr<Player> player);

}  // namespace kr
