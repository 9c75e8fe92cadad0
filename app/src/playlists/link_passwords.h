#pragma once
// A library made before M3U links kept their passwords apart holds them in the playlists' links. At start
// each such password goes to the credential store, and once the store has taken it the library keeps the
// link without it.

#include "spine/app_state.h"

namespace kr {

// The UI thread, once the hand-back is set: queues the saves; each link changes when its save succeeds.
void move_link_passwords_to_store(const AppStateBox& state);

}  // namespace kr
