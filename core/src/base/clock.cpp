/*
 * Gives the time from one process-wide atomic that holds either a pinned value or a marker for the
 * system clock.
 */
#include "base/clock.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace kr {
namespace {
// The smallest int64 marks "not pinned", so that 0 and other negative values can be pinned; those
// negatives read as 0.
constexpr int64_t kSystemClock = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> g_fixed{kSystemClock};
}  // namespace

int64_t now_ms() {
  const int64_t fixed = g_fixed.load(std::memory_order_relaxed);
  if (fixed != kSystemClock) return fixed < 0 ? 0 : fixed;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : ms;
}

void set_now_ms_for_tests(std::optional<int64_t> fixed) {
  g_fixed.store(fixed ? *fixed : kSystemClock, std::memory_order_relaxed);
}

}  // namespace kr
