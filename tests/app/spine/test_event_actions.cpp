// Notices that clear themselves: after their time, and never a newer one by an older notice's timer.
#include <gtest/gtest.h>

#include "main_window.h"
#include "run_events.h"
#include "spine/event_actions.h"

namespace kr {
namespace {

using test::run_events_for;

TEST(EventActions, ANewerNoticeIsNotClearedByAnOlderTimer) {
  MainWindow window(nullptr);
  show_toast(window, "First");
  EXPECT_EQ(window.get_toast_text(), "First");
  window.set_toast_text("Second");
  clear_toast_if_unchanged(window, "First");  // the first notice's timer
  EXPECT_EQ(window.get_toast_text(), "Second");
  clear_toast_if_unchanged(window, "Second");
  EXPECT_EQ(window.get_toast_text(), "");
}

TEST(EventActions, ToastClearsItselfAfterItsTime) {
  MainWindow window(nullptr);
  show_toast(window, "Saved");
  run_events_for(2000);
  EXPECT_EQ(window.get_toast_text(), "Saved");
  run_events_for(500);
  EXPECT_EQ(window.get_toast_text(), "");
}

}  // namespace
}  // namespace kr
