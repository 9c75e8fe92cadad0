/*
 * Reads a monotonic timer that starts at its first use, so times count from then, unless a test
 * has pinned a value.
 */
#include "ui_clock.h"

#include <QElapsedTimer>
#include <atomic>

namespace kr {
namespace {

std::atomic<bool> g_pinned{false};
std::atomic<qint64> g_pinned_ms{0};

const QElapsedTimer& monotonic() {
  static const QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}

}  // namespace

qint64 UiClock::now_ms() {
  if (g_pinned.load()) return g_pinned_ms.load();
  return monotonic().elapsed();
}

void UiClock::set_for_tests(std::optional<qint64> ms) {
  // The value goes in before the flag, so a reader that sees the pin finds its time.
  if (ms) g_pinned_ms.store(*ms);
  g_pinned.store(ms.has_value());
}

}  // namespace kr
