#pragma once
// Turns the event loop for a fixed time, for the tests whose subject is a timer of that length.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kr::test {

inline void run_events_for(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace kr::test
