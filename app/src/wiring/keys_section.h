#pragma once
// The Keyboard section opens on the stored keys: they can change while it is closed (a restored backup, a
// sync), so its rows are built again each time settings shows it. The page and the section are the
// window's, the rows the keys module's, so the two meet here.

#include "spine/app_state.h"

namespace kr {

class MainWindow;

void install_keys_section(MainWindow& window, const AppStateBox& state);

}  // namespace kr
