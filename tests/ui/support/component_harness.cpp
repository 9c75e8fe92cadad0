/*
 * Hosts one QML component in a window and lets tests drive and inspect it. The constructor
 * prepares the engine and its globals; load or load_qml then creates the component and its window,
 * which the pointer helpers and grab need. Pointer positions are given in the root item's
 * coordinates, mapped to the window for the event, and followed by a settle so that the next read
 * sees the effect. Apart from the harness, a collector records toolkit messages, and two functions
 * read and trigger menu entries.
 */
#include "component_harness.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QScreen>
#include <QTest>
#include <functional>
#include <string>

#include "anim_clock.h"
#include "engine_binding.h"
#include "fonts.h"
#include "key_hints.h"
#include "ui_clock.h"

namespace kr::test {
namespace {

// Visits a parent before its children. Returning false prunes only the subtree of that item; its
// siblings are still visited, so a visitor that wants to stop altogether has to keep returning
// false.
void walk(QQuickItem* item, const std::function<bool(QQuickItem*)>& visit) {
  if (!item) return;
  if (!visit(item)) return;
  for (QQuickItem* child : item->childItems()) walk(child, visit);
}

}  // namespace

ComponentHarness::ComponentHarness()
    : engine_(std::make_unique<QQmlEngine>()),
      theme_(std::make_unique<Theme>(nullptr)),
      ads_(std::make_unique<AdSlots>(nullptr)),
      main_window_(std::make_unique<MainWindow>(nullptr)) {
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  install_hint_arrows(*engine_);
  auto fonts = register_ui_fonts();
  EXPECT_TRUE(fonts.has_value()) << (fonts ? "" : fonts.error().toStdString());
  bind_to_engine(engine_.get(), "Theme", theme_.get());
  bind_to_engine(engine_.get(), "AdSlots", ads_.get());
  bind_to_engine(engine_.get(), "MainWindow", main_window_.get());
}

// The pinned clock is static state and would carry over into the next test. The root is deleted
// here because a visual parent does not own its items. The engine goes before Theme, AdSlots and
// MainWindow, which are bound into it; plain member destruction would run the other way round.
ComponentHarness::~ComponentHarness() {
  UiClock::set_for_tests(std::nullopt);
  delete root_;
  root_ = nullptr;
  window_.reset();
  engine_.reset();
}

QQuickItem* ComponentHarness::load(const QString& type, const QVariantMap& properties, QSizeF window_size) {
  QQmlComponent component(engine_.get());
  component.setData(("import QtQuick\nimport Korvante\n" + type + " {}\n").toUtf8(), QUrl("qrc:/test/harness.qml"));
  if (component.isError()) {
    ADD_FAILURE() << component.errorString().toStdString();
    return nullptr;
  }
  // The properties are set before creation completes, so required properties are satisfied and
  // Component.onCompleted already sees the values.
  QObject* object = component.createWithInitialProperties(properties);
  if (!object) {
    ADD_FAILURE() << component.errorString().toStdString();
    return nullptr;
  }
  root_ = qobject_cast<QQuickItem*>(object);
  if (!root_) {
    ADD_FAILURE() << type.toStdString() << " is not an item";
    delete object;
    return nullptr;
  }
  window_ = std::make_unique<QQuickWindow>();
  window_->resize(window_size.toSize());
  // This sets the visual parent only; the harness keeps ownership and deletes the root itself.
  root_->setParentItem(window_->contentItem());
  window_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // The pointer starts outside the component, whatever an earlier test left behind.
  leave();
  return root_;
}

QQuickItem* ComponentHarness::load_qml(const QString& body, QSizeF window_size) {
  QQmlComponent component(engine_.get());
  component.setData(("import QtQuick\nimport Korvante\n" + body + "\n").toUtf8(), QUrl("qrc:/test/harness.qml"));
  QObject* object = component.isError() ? nullptr : component.create();
  if (!object) {
    ADD_FAILURE() << component.errorString().toStdString();
    return nullptr;
  }
  root_ = qobject_cast<QQuickItem*>(object);
  window_ = std::make_unique<QQuickWindow>();
  window_->resize(window_size.toSize());
  root_->setParentItem(window_->contentItem());
  window_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // The pointer starts outside the component, whatever an earlier test left behind.
  leave();
  return root_;
}

QQuickItem* ComponentHarness::find(const QString& object_name, QQuickItem* from) const {
  QQuickItem* found = nullptr;
  walk(from ? from : root_, [&](QQuickItem* item) {
    if (found) return false;
    // An explicit from is never its own result, but with a null from the root itself can match.
    // After a hit, the test of found above prunes what is left of the walk.
    if (item != from && item->objectName() == object_name) {
      found = item;
      return false;
    }
    return true;
  });
  return found;
}

// Unlike find, this also returns from itself when its name matches.
std::vector<QQuickItem*> ComponentHarness::find_all(const QString& object_name, QQuickItem* from) const {
  std::vector<QQuickItem*> out;
  walk(from ? from : root_, [&](QQuickItem* item) {
    if (item->objectName() == object_name) out.push_back(item);
    return true;
  });
  return out;
}

QQuickItem* ComponentHarness::loaded(const QString& loader_name, QQuickItem* from) const {
  QQuickItem* loader = find(loader_name, from);
  if (!loader) return nullptr;
  return get(loader, "item").value<QQuickItem*>();
}

QVariant ComponentHarness::get(const QObject* o, const char* name) {
  if (!o) {
    ADD_FAILURE() << "no object to read " << name << " from";
    return {};
  }
  return o->property(name);
}

void ComponentHarness::set(QObject* o, const char* name, const QVariant& value) {
  // setProperty returns false for a property the object does not declare, so a misspelt name fails
  // the test.
  if (!o || !o->setProperty(name, value)) ADD_FAILURE() << "cannot set " << name;
}

double ComponentHarness::font_px(const QObject* text_item) {
  const QFont f = get(text_item, "font").value<QFont>();
  if (f.pixelSize() > 0) return f.pixelSize();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Reached when the font is sized in points, where pixelSize is -1. A point is 1/72 inch, so 12
  // points at 96 dots per inch give 16 pixels.
  return f.pointSizeF() * screen->logicalDotsPerInch() / 72.0;
}

int ComponentHarness::font_weight(const QObject* text_item) { return get(text_item, "font").value<QFont>().weight(); }

QRectF ComponentHarness::rect_in(const QQuickItem* item, const QQuickItem* ancestor) const {
  if (!item) {
    ADD_FAILURE() << "no item";
    return {};
  }
  const QQuickItem* top = ancestor ? ancestor : root_;
  QRectF r(0, 0, item->width(), item->height());
  // Adds up positions until the ancestor is reached, leaving out its own position; scale and
  // rotation are ignored. An item at 5,5 in a parent at 10,20 below the root gives 15,25, and the
  // root itself gives 0,0.
  for (const QQuickItem* i = item; i && i != top; i = i->parentItem()) r.translate(i->x(), i->y());
  return r;
}

void ComponentHarness::set_clock(qint64 ms) {
  UiClock::set_for_tests(ms);
  // The clock has to be pinned first, so that the refreshed bindings read the new time.
  AnimationClock::refresh_all();
  settle();
}

void ComponentHarness::wait(int ms) { QTest::qWait(ms); }

bool ComponentHarness::wait_until(const std::function<bool()>& done, int limit_ms) {
  return QTest::qWaitFor(done, limit_ms);
}

void ComponentHarness::settle() {
  QCoreApplication::processEvents();
  if (window_) {
    // Polishing runs with the next frame; a short wait lets it happen.
    QTest::qWait(1);
  }
  QCoreApplication::processEvents();
}

namespace {
QPoint to_window(QQuickItem* root, QPointF at) { return root->mapToScene(at).toPoint(); }
}  // namespace

void ComponentHarness::click(QPointF at) {
  QTest::mouseClick(window_.get(), Qt::LeftButton, {}, to_window(root_, at));
  settle();
}

void ComponentHarness::double_click(QPointF at) {
  QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, to_window(root_, at));
  settle();
}

void ComponentHarness::right_click(QPointF at) {
  QTest::mouseClick(window_.get(), Qt::RightButton, {}, to_window(root_, at));
  settle();
}

void ComponentHarness::hover(QPointF at) {
  QTest::mouseMove(window_.get(), to_window(root_, at));
  settle();
}

void ComponentHarness::drag(QPointF from, QPointF via, QPointF to, int hold_ms) {
  QTest::mousePress(window_.get(), Qt::LeftButton, {}, to_window(root_, from));
  for (QPointF a : {from, via}) {
    // The path has two legs of ten moves each, with a 5 ms delay per move. From 0,0 via 100,0 the
    // first leg stops at x 10, 20 and so on to 100, and the second starts from there.
    const QPointF b = a == from ? via : to;
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(window_.get(), to_window(root_, a + (b - a) * (i / 10.0)), 5);
  }
  if (hold_ms > 0) QTest::qWait(hold_ms);
  QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, to_window(root_, to));
  settle();
}

// The pointer ends in the window's bottom right corner, so a component has to leave that corner
// free for this to count as outside.
void ComponentHarness::leave() {
  // Two moves: a move to where the pointer already is may not count as one.
  QTest::mouseMove(window_.get(), QPoint(window_->width() - 2, window_->height() - 2));
  QTest::mouseMove(window_.get(), QPoint(window_->width() - 1, window_->height() - 1));
  settle();
}

std::vector<AccessibleNode> ComponentHarness::accessible_nodes() const {
  std::vector<AccessibleNode> out;
  std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* iface) {
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (!child) continue;
      out.push_back({child->role(), child->text(QAccessible::Name)});
      visit(child);
    }
  };
  if (QAccessibleInterface* w = QAccessible::queryAccessibleInterface(window_.get())) visit(w);
  return out;
}

std::string ComponentHarness::list_reading(QQuickItem* item) {
  QAccessibleInterface* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  if (!iface) return "nothing";
  // A focused list named Songs reads as "list focused Songs"; without focus it is "list Songs".
  return std::string(iface->role() == QAccessible::List ? "list " : "other ") +
         (iface->state().focused ? "focused " : "") + iface->text(QAccessible::Name).toStdString();
}

void ComponentHarness::destroy_root() {
  delete root_;
  // Cleared before events run again; until the next load, find without a starting item then
  // returns null.
  root_ = nullptr;
  settle();
}

QImage ComponentHarness::grab() { return window_->grabWindow(); }

ToolkitWarnings::ToolkitWarnings() {
  seen().clear();
  // A message handler is a plain function pointer, so the lambda cannot capture and the lines live
  // in a static list. They outlast the collector until the next one clears them. Messages are not
  // passed on to the previous handler.
  previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) seen() << text;
  });
}

ToolkitWarnings::~ToolkitWarnings() { qInstallMessageHandler(previous_); }

QStringList& ToolkitWarnings::seen() {
  static QStringList lines;
  return lines;
}

QStringList menu_titles(QObject* menu) {
  QStringList out;
  if (!menu) return out;
  const int n = menu->property("count").toInt();
  for (int i = 0; i < n; ++i) {
    QQuickItem* item = nullptr;
    // Calling itemAt by name needs no Menu type here. The item stays null if the call fails, and
    // the entry is skipped.
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    if (!item) continue;
    const bool separator = QString::fromLatin1(item->metaObject()->className()).contains("Separator");
    out << (separator ? QStringLiteral("-") : item->property("text").toString());
  }
  return out;
}

bool choose_menu_entry(QObject* menu, const QString& title) {
  if (!menu) return false;
  const int n = menu->property("count").toInt();
  for (int i = 0; i < n; ++i) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    // With duplicate titles the first entry is chosen. Emitting triggered runs its handlers
    // without any pointer event.
    if (item && item->property("text").toString() == title) {
      QMetaObject::invokeMethod(item, "triggered");
      return true;
    }
  }
  return false;
}

}  // namespace kr::test
