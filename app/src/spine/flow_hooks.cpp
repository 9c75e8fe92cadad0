#include "spine/flow_hooks.h"

namespace kr {

// Stays a slot: the modules below the wiring that start a flow carry no module state; the wiring fills it once.
FlowHooks& flow_hooks() {
  static FlowHooks hooks;
  return hooks;
}

}  // namespace kr
