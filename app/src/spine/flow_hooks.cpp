#include "spine/flow_hooks.h"

namespace kr {

FlowHooks& flow_hooks() {
  static FlowHooks hooks;
  return hooks;
}

}  // namespace kr
