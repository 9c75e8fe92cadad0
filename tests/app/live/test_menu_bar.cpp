// The native menu bar that full screen hides.
#include <gtest/gtest.h>

#include "live/menu_bar.h"
#include "main_window.h"

namespace kr {
namespace {

class FakeMenuHost : public MenuHost {
 public:
  uintptr_t current = 0;
  int redraws = 0;
  uintptr_t menu() override { return current; }
  void set_menu(uintptr_t m) override { current = m; }
  void redraw_menu_bar() override { ++redraws; }
};

TEST(MenuBar, HidingTwiceAndShowingOnceBringsTheFirstMenuBack) {
  FakeMenuHost host;
  host.current = 7;
  set_menu_bar_visible_on(host, false);
  EXPECT_EQ(host.current, 0u);
  host.current = 9;  // a menu set meanwhile is not taken the second time
  set_menu_bar_visible_on(host, false);
  EXPECT_EQ(host.current, 9u);
  set_menu_bar_visible_on(host, true);
  EXPECT_EQ(host.current, 7u);
  EXPECT_EQ(host.redraws, 1);
  set_menu_bar_visible_on(host, true);  // nothing kept: nothing to do
  EXPECT_EQ(host.current, 7u);
  EXPECT_EQ(host.redraws, 1);

  // Not a native Win32 window here: nothing happens.
  MainWindow window(nullptr);
  set_menu_bar_visible(window, false);
  set_menu_bar_visible(window, true);
}

}  // namespace
}  // namespace kr
