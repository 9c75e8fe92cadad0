#include "live/live_hooks.h"

namespace kr {

LiveHooks& live_hooks() {
  static LiveHooks hooks;
  return hooks;
}

}  // namespace kr
