#pragma once
// The guide-matching dialog's handlers: open it for a channel of the list, narrow its guide ids as the
// user types, and store the user's choice (a guide id, or back to automatic matching).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "playlists/playlists_state.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlaylistsScreen;

// The matching page, its notices, and the channel list and guide that a new match redraws.
using GuideMatchingScreens = ScreenSet<DialogsScreen, LiveScreen, GuideScreen, PlaylistsScreen>;

// Installs the three callbacks of the dialog.
void install_guide_matching(const GuideMatchingScreens& w, const AppStateBox& state,
                            const PlaylistsStatePtr& playlists);

// Opens the dialog for the channel at `index` of the list shown; an index past the end changes nothing.
void open_guide_matching(PlaylistsScreen& window, const AppStateBox& state, PlaylistsState& playlists, int32_t index);
// A negative row gives the channel back to automatic matching; a row the list no longer has changes
// nothing, so a click that lands after the rows were replaced never drops a manual match.
void choose_guide_channel(const GuideMatchingScreens& w, const AppStateBox& state, const PlaylistsState& playlists,
                          int32_t row);

// "Matched by hand to …", "Not matched to the guide" or "Matched automatically to …".
std::string matching_current_text(const std::optional<std::string>& manual, const std::optional<std::string>& matched);

}  // namespace kr
