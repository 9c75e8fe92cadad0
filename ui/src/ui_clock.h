#pragma once
// The UI's animation clock: monotonic milliseconds, the one time base of deadlines inside the window.

#include <QtGlobal>
#include <optional>

namespace kr {

class UiClock {
 public:
  static qint64 now_ms();
  // Tests pin the clock; std::nullopt returns it to the monotonic clock.
  static void set_for_tests(std::optional<qint64> ms);
};

}  // namespace kr
