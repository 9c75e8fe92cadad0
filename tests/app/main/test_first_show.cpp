// The window's first show at start: at the first of the list's first rows and the deadline, once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWindow>
#include <chrono>
#include <memory>

#include "main/first_show.h"
#include "support/run_events.h"

namespace kr::test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNever{60'000};

// Turns the event loop until the window shows or 10 s pass.
bool shows_in_time(const QWindow& window) {
  QElapsedTimer t;
  t.start();
  while (!window.isVisible() && t.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return window.isVisible();
}

TEST(FirstShow, ShowsWhenTheRowsAreInOrTheWaitEnds) {
  struct Case {
    const char* what;
    bool rows_before_start;
    bool wait_for_rows;
    milliseconds wait;
    bool shown_at_start;
  };
  const Case cases[] = {
      {"rows in before the start is done", true, true, kNever, true},
      {"the welcome covers the list", false, false, kNever, true},
      {"rows after the start", false, true, kNever, false},
      {"no rows within the wait", false, true, milliseconds(30), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWindow window;
    const auto first = FirstShow::create(&window);
    if (c.rows_before_start) first->rows_in();
    first->start_done(c.wait_for_rows, c.wait);
    EXPECT_EQ(window.isVisible(), c.shown_at_start);
    if (c.shown_at_start) continue;
    if (c.wait == kNever) {
      run_events_for(50);
      EXPECT_FALSE(window.isVisible()) << "shown before its rows";
      first->rows_in();
      EXPECT_TRUE(window.isVisible());
    } else {
      EXPECT_TRUE(shows_in_time(window)) << "the wait never ended";
    }
  }
}

TEST(FirstShow, ShowsOnceAndOutlivesNothing) {
  // Hidden after its first show (the exit waiting for the keyring), the window stays hidden.
  {
    QWindow window;
    const auto first = FirstShow::create(&window);
    first->start_done(true, milliseconds(10));
    ASSERT_TRUE(shows_in_time(window));
    window.hide();
    first->rows_in();
    EXPECT_FALSE(window.isVisible());
  }
  // The window or the show gone before the wait ends: the timer does nothing.
  {
    auto window = std::make_unique<QWindow>();
    const auto first = FirstShow::create(window.get());
    first->start_done(true, milliseconds(10));
    window.reset();
    first->rows_in();
    run_events_for(50);
  }
  {
    QWindow window;
    auto first = FirstShow::create(&window);
    first->start_done(true, milliseconds(10));
    first.reset();
    run_events_for(50);
    EXPECT_FALSE(window.isVisible());
  }
}

}  // namespace
}  // namespace kr::test
