#pragma once
// Each window has its own instances of its interface and globals; QML reaches them as singletons of the
// engine that shows that window.

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace kr {

inline QByteArray engine_binding_key(const char* type_name) { return QByteArray("kr_bound_") + type_name; }

// Makes `instance` the singleton of `type_name` for this engine. Call before loading any QML.
inline void bind_to_engine(QQmlEngine* engine, const char* type_name, QObject* instance) {
  engine->setProperty(engine_binding_key(type_name).constData(), QVariant::fromValue(instance));
}

template <class T>
T* bound_to_engine(QQmlEngine* engine, const char* type_name) {
  auto* instance = qobject_cast<T*>(engine->property(engine_binding_key(type_name).constData()).value<QObject*>());
  // The window owns its interface objects; the engine must never delete them.
  if (instance) QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

}  // namespace kr
