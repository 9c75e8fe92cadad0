#pragma once
// The Recordings page's side of the window: its three lists are built afresh each time the page opens, so
// the kept programmes' "On now" and the sizes are those of the moment the user looks. The lists belong to
// the recordings, extras (Watch later) and downloads modules, so the page is put together here, above them.

#include "spine/app_state.h"
#include "wiring/module_states.h"

namespace kr {

class MainWindow;

void install_recordings_page(MainWindow& window, const AppStateBox& state, const ModuleStates& modules);

}  // namespace kr
