#pragma once
// The main window's native menu bar, hidden in full screen where the platform has one.

#include <cstdint>

namespace kr {

class WindowScreen;

// The native menu bar of a window, where the platform has one. Menus are opaque handles; 0 is none.
class MenuHost {
 public:
  virtual ~MenuHost() = default;
  virtual uintptr_t menu() = 0;
  virtual void set_menu(uintptr_t menu) = 0;
  virtual void redraw_menu_bar() = 0;
};
// Hides or shows the main window's native menu bar; does nothing when the window is not a Win32 window.
void set_menu_bar_visible(WindowScreen& window, bool visible);
// The same on a given host: a hidden menu is kept in a UI-thread slot until it is shown again; a second
// hide keeps the first menu.
void set_menu_bar_visible_on(MenuHost& host, bool visible);

}  // namespace kr
