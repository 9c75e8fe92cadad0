#pragma once
// Builds the multiview window: its interface object and the QML root, in an engine of its own that shares
// the main window's Theme object (so accent, text-on-accent and text scale follow the main window). The
// engine holds no MainWindow, so lookups of the main window by its engine never find this one.

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <expected>
#include <memory>

#include "multiview_window.h"
#include "theme.h"

namespace kr {

struct MultiviewWindowHandle {
  // The engine (and the QML window with it) goes first, the interface last.
  std::unique_ptr<MultiviewWindow> iface;
  std::unique_ptr<QQmlEngine> engine;
  QQuickWindow* window = nullptr;  // owned by the engine's object tree

  ~MultiviewWindowHandle();
};

// Four empty tile rows: the window's `tiles` until the application sets its own.
std::shared_ptr<QAbstractItemModel> empty_tile_rows();

// Needs a QGuiApplication. The window is created hidden. `theme` must outlive the handle.
std::expected<std::unique_ptr<MultiviewWindowHandle>, QString> new_multiview_window(Theme* theme);

}  // namespace kr
