#pragma once
// The TV guide page: its three-hour window and time labels, and what the programme panel shows and acts on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "db/channels.h"
#include "db/guide.h"
#include "spine/app_state.h"

namespace kr {

class GuideScreen;

// Step 0 goes back to the current half hour less 30 minutes; any other step moves by whole hours.
void shift_guide_window(GuideScreen& window, const AppStateBox& state, int32_t step);
// The time labels, the day and the "now" line of the window shown.
void refresh_guide_timeline(GuideScreen& window, const AppStateBox& state);

// The guide's selected programme and its channel, when one is selected.
std::optional<std::pair<Channel, Programme>> selected_guide_programme(const AppStateBox& state);
// What the programme panel's actions act on: the programme picked in the grid, else the current channel's
// programme on now; none without either.
std::optional<std::pair<Channel, Programme>> panel_programme(const AppStateBox& state);
// In the active profile's Watch later list (a failed read counts as no).
bool in_watch_later(const AppStateBox& state, const Channel& channel, const Programme& programme);

}  // namespace kr
