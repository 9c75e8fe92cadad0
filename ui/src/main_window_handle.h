#pragma once
// Builds the main window: its interface object, its own Theme and AdSlots, the QML root and the C++ half
// of the root. The application reaches the window only through `iface` (and the two globals).

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <expected>
#include <memory>

#include "ad_slots.h"
#include "main_window.h"
#include "theme.h"
#include "window_root.h"

namespace kr {

struct MainWindowHandle {
  // Declared so that the engine (and the QML window with it) goes first and the interface last.
  std::unique_ptr<MainWindow> iface;
  std::unique_ptr<Theme> theme;
  std::unique_ptr<AdSlots> ads;
  WindowRoot* root = nullptr;  // child of iface
  std::unique_ptr<QQmlEngine> engine;
  QQuickWindow* window = nullptr;  // owned by the engine's object tree

  ~MainWindowHandle();
};

// Needs a QGuiApplication. The window is created hidden; the caller shows it.
std::expected<std::unique_ptr<MainWindowHandle>, QString> new_main_window();

}  // namespace kr
