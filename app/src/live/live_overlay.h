#pragma once
// Time-dependent texts of the main window: the live view's programme strip (and the guide's programme
// panel while nothing is picked there) and the reminder notice. Each call recomputes
// its texts from the state, the library and the clock; none changes the state.

#include "dialogs_screen.h"
#include "guide_screen.h"
#include "live_screen.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;

void refresh_now_next(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state);
void show_reminder_toast(DialogsScreen& window, const AppStateBox& state);

}  // namespace kr
