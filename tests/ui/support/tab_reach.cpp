/*
 * Climbs through a QML item tree from a root and lists the items where a tap does something but
 * Tab cannot get to them. For each shown, enabled item the walk first asks its tap handlers
 * whether a slot or QML handler listens, then searches the item and its parents for a Tab stop.
 * Names go into one list, parents before their children.
 */
#include "tab_reach.h"

#include <QMetaMethod>
#include <QObject>

namespace kr::test {
namespace {

// QObject::receivers is protected; it counts the connections QML's signal handlers make too.
struct SignalPeek : QObject {
  using QObject::receivers;
};

bool acts_on_tap(const QObject* handler) {
  if (!(handler->property("acceptedButtons").toInt() & Qt::LeftButton)) return false;
  const QMetaObject* meta = handler->metaObject();
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    if (m.methodType() != QMetaMethod::Signal || (m.name() != "tapped" && m.name() != "doubleTapped")) continue;
    // receivers() wants the text the SIGNAL macro builds: the code digit followed by the
    // signature.
    const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + m.methodSignature();
    if (static_cast<const SignalPeek*>(handler)->receivers(signal.constData()) > 0) return true;
  }
  return false;
}

bool held_by_a_tab_stop(const QQuickItem* item, const QQuickItem* root) {
  for (const QQuickItem* at = item; at; at = at->parentItem()) {
    if (at->activeFocusOnTab() && at->isEnabled()) return true;
    // The root is tested before the climb ends, so a root that is itself a Tab stop holds
    // everything below it.
    if (at == root) break;
  }
  return false;
}

void walk(QQuickItem* item, QQuickItem* root, const QStringList& allowed, QStringList& misses) {
  // A control switched off takes no tap either.
  if (!item->isVisible() || !item->isEnabled()) return;
  for (QObject* child : item->children()) {
    // The handler is matched by class name, which needs no private Qt header.
    if (!child->inherits("QQuickTapHandler") || !acts_on_tap(child)) continue;
    const QString name = item->objectName().isEmpty() ? QString(item->metaObject()->className()) : item->objectName();
    if (held_by_a_tab_stop(item, root) || allowed.contains(name)) continue;
    // Named after the nearest named item above it too, which tells which control it is.
    const QQuickItem* above = item->parentItem();
    while (above && above->objectName().isEmpty()) above = above->parentItem();
    misses << (above ? above->objectName() + "/" : QString()) + name;
  }
  for (QQuickItem* child : item->childItems()) walk(child, root, allowed, misses);
}

}  // namespace

QStringList controls_tab_misses(QQuickItem* root, const QStringList& allowed) {
  QStringList misses;
  if (root) walk(root, root, allowed, misses);
  return misses;
}

}  // namespace kr::test
