/*
 * Builds the multiview window in a fixed order: interface object, placeholder tiles, engine,
 * bindings, then the QML root, whose bindings may read all of these as it is created. A failure at
 * any step returns a message, and the partly filled handle cleans up after itself.
 */
#include "multiview_window_handle.h"

#include <QQmlComponent>

#include "engine_binding.h"
#include "list_records.h"
#include "record_model.h"

namespace kr {

MultiviewWindowHandle::~MultiviewWindowHandle() {
  // The window goes while its engine, and the interface its bindings read, are still alive; the
  // interface follows as a member after this body.
  delete window;
  window = nullptr;
  engine.reset();
}

std::shared_ptr<QAbstractItemModel> empty_tile_rows() {
  return std::make_shared<RecordListModel<TileRow>>(std::vector<TileRow>(4));
}

std::expected<std::unique_ptr<MultiviewWindowHandle>, QString> new_multiview_window(Theme* theme) {
  if (!theme) return std::unexpected(QStringLiteral("the main window's theme is missing"));
  auto handle = std::make_unique<MultiviewWindowHandle>();
  handle->iface = std::make_unique<MultiviewWindow>(nullptr);
  handle->iface->set_tiles(empty_tile_rows());
  handle->engine = std::make_unique<QQmlEngine>();
  handle->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  bind_to_engine(handle->engine.get(), "MultiviewWindow", handle->iface.get());
  bind_to_engine(handle->engine.get(), "Theme", theme);

  // Declared after `handle`, so an early return destroys the component before the engine it uses.
  QQmlComponent component(handle->engine.get(),
                          QUrl(QStringLiteral("qrc:/qt/qml/Korvante/screens/multiview/Multiview.qml")));
  QObject* object = component.create();
  if (!object) {
    QString detail;
    for (const QQmlError& e : component.errors()) detail += e.toString() + '\n';
    return std::unexpected(QStringLiteral("the window could not be built: ") + detail.trimmed());
  }
  handle->window = qobject_cast<QQuickWindow*>(object);
  if (!handle->window) {
    // The handle never received this object, so it has to be deleted here.
    delete object;
    return std::unexpected(QStringLiteral("the window's root is not a window"));
  }
  return handle;
}

}  // namespace kr
