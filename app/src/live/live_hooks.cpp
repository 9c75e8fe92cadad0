#include "live/live_hooks.h"

namespace kr {

// Stays a slot: the overlay and the channel menu ask it from tuning's many callers, which carry no module state.
LiveHooks& live_hooks() {
  static LiveHooks hooks;
  return hooks;
}

}  // namespace kr
