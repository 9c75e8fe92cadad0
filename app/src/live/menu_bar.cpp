/*
 * Detaches the native menu from the window to hide it and attaches the same handle again to show
 * it. The handle waits in a single slot between the two calls, so hiding and showing must pair up
 * on one thread and for one window. Where no native host exists, the calls have no effect.
 */
#include "live/menu_bar.h"

#include <memory>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <QQuickWindow>

#include "live/tuning.h"
#endif

namespace kr {

namespace {

// Stays a slot: the platform window's own menu, hidden by full screen, which every module may switch.
std::optional<uintptr_t>& hidden_menu_slot() {
  // Each thread has its own slot; a show from another thread would find it empty and leave the
  // menu detached.
  thread_local std::optional<uintptr_t> menu;
  return menu;
}

#ifdef _WIN32
class Win32MenuHost : public MenuHost {
 public:
  explicit Win32MenuHost(HWND hwnd) : hwnd_(hwnd) {}
  uintptr_t menu() override { return reinterpret_cast<uintptr_t>(GetMenu(hwnd_)); }
  void set_menu(uintptr_t menu) override { SetMenu(hwnd_, reinterpret_cast<HMENU>(menu)); }
  void redraw_menu_bar() override { DrawMenuBar(hwnd_); }

 private:
  HWND hwnd_;
};

// The platform window that shows this interface.
std::unique_ptr<MenuHost> native_menu_host(WindowScreen& iface) {
  QQuickWindow* quick = native_window_of(iface);
  // Without a platform handle there is no native window yet, and winId() would force one to be
  // created.
  if (!quick || !quick->handle()) return nullptr;
  return std::make_unique<Win32MenuHost>(reinterpret_cast<HWND>(quick->winId()));
}
#else
std::unique_ptr<MenuHost> native_menu_host(WindowScreen&) { return nullptr; }
#endif

}  // namespace

void set_menu_bar_visible(WindowScreen& window, bool visible) {
  if (auto host = native_menu_host(window)) set_menu_bar_visible_on(*host, visible);
}

void set_menu_bar_visible_on(MenuHost& host, bool visible) {
  std::optional<uintptr_t>& slot = hidden_menu_slot();
  if (!visible) {
    if (slot) return;
    const uintptr_t menu = host.menu();
    if (menu == 0) return;
    slot = menu;
    host.set_menu(0);
    return;
  }
  // Emptying the slot while reading it makes a second show harmless and lets the next hide fetch
  // the menu afresh.
  const std::optional<uintptr_t> menu = std::exchange(slot, std::nullopt);
  if (!menu) return;
  host.set_menu(*menu);
  host.redraw_menu_bar();
}

}  // namespace kr
