/*
 * Builds the main window from QML and returns it with the objects it depends on, or an error text.
 * The interface, theme and ad objects are bound to the engine before the component is created,
 * since its bindings may read them during creation.
 */
#include "main_window_handle.h"

#include <QQmlComponent>

#include "engine_binding.h"
#include "key_hints.h"

namespace kr {

MainWindowHandle::~MainWindowHandle() {
  // The window goes before the engine, because its QML objects still use the engine while they are
  // destroyed.
  delete window;
  window = nullptr;
  engine.reset();
}

std::expected<std::unique_ptr<MainWindowHandle>, QString> new_main_window() {
  auto handle = std::make_unique<MainWindowHandle>();
  handle->iface = std::make_unique<MainWindow>(nullptr);
  handle->theme = std::make_unique<Theme>(nullptr);
  handle->ads = std::make_unique<AdSlots>(nullptr);
  handle->engine = std::make_unique<QQmlEngine>();
  handle->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  install_hint_arrows(*handle->engine);
  bind_to_engine(handle->engine.get(), "MainWindow", handle->iface.get());
  bind_to_engine(handle->engine.get(), "Theme", handle->theme.get());
  bind_to_engine(handle->engine.get(), "AdSlots", handle->ads.get());

  QQmlComponent component(handle->engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Korvante/Main.qml")));
  QObject* object = component.create();
  if (!object) {
    QString detail;
    for (const QQmlError& e : component.errors()) detail += e.toString() + '\n';
    return std::unexpected(QStringLiteral("The main window could not be built:\n") + detail.trimmed());
  }
  handle->window = qobject_cast<QQuickWindow*>(object);
  if (!handle->window) {
    // The failed cast left `window` null, so the handle's destructor would not free this object.
    delete object;
    return std::unexpected(QStringLiteral("The main window's root is not a window."));
  }
  handle->root = new WindowRoot(*handle->iface, *handle->ads, handle->window);
  return handle;
}

}  // namespace kr
