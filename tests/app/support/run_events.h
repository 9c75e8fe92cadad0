#pragma once
// Turns the event loop for a fixed time, for the tests whose subject is a timer of that length, or until a
// condition holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace kr::test {

// Whether `done` came to hold within `limit_ms`.
inline bool run_events_until(const std::function<bool()>& done, int limit_ms = 20'000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline void run_events_for(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace kr::test
