#pragma once
// The films and series pages' handlers, installed in the callback table's order: the grid, the detail
// column, the on-demand player bar and the poster viewer, then the poster and backdrop listeners and the
// once-a-second on-demand tick.

#include <QTimer>
#include <memory>

#include "screen_set.h"
#include "spine/app_state.h"
#include "vod/vod_module_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class Player;
class PlayerScreen;
class ProfilesScreen;
class RecordingsScreen;
class VodScreen;
class WindowScreen;

using VodUiScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, VodScreen,
                               RecordingsScreen, ProfilesScreen>;

// Installs the handlers on the window and returns the 1-second on-demand timer, which the caller keeps for
// the life of the program. Until the window's page switch has a handler of its own, one is installed here
// that shows the page and, for "films" and "series", switches the page's kind.
std::unique_ptr<QTimer> install_vod_ui(const VodUiScreens& screens, const AppStateBox& state,
                                       std::shared_ptr<Player> player, VodStatePtr vod);

}  // namespace kr
