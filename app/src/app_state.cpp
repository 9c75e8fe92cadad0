/*
 * Rounds a time down to the half hour, then steps back one more half hour.
 */
#include "app_state.h"

namespace kr {

int64_t initial_guide_start_ms(int64_t now_unix_ms) {
  constexpr int64_t kHalfHour = 1'800'000;
  int64_t floored = now_unix_ms / kHalfHour * kHalfHour;
  if (now_unix_ms % kHalfHour < 0) floored -= kHalfHour;
  return floored - kHalfHour;
}

}  // namespace kr
