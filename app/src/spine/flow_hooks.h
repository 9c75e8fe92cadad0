#pragma once
// The flows that step through several modules live in the wiring, above all of them. A module below that
// starts one calls it through these, filled in when the program is wired up. UI thread only.

#include <functional>

#include "spine/app_state.h"

namespace kr {

struct FlowHooks {
  // After a profile, playlist or library change: both lists, then the open page. It takes no window: the wiring
  // refreshes the window it was wired to, and nothing once that has gone.
  std::function<void(const AppStateBox&)> refresh_after_change;
  // The active profile is about to change: what plays on demand stops while its profile is still the active
  // one, so its watch position goes to that profile's history. No window, as above.
  std::function<void(const AppStateBox&)> before_profile_switch;
  // The active profile changed: what belonged to the last one goes, the new one's lists and channel show. No
  // window, as above.
  std::function<void(const AppStateBox&)> apply_profile_switch;
};
FlowHooks& flow_hooks();

}  // namespace kr
