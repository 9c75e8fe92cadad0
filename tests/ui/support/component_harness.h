#pragma once
// The harness of the QML component tests: one component instance in an offscreen window, with the
// window's globals (Theme, AdSlots, MainWindow) bound and the UI font registered. Tests set properties,
// drive the animation clock, press and hover, and read geometry, texts, colours and the accessibility
// tree as a screen reader sees it.

#include <QAccessible>
#include <QColor>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QVariantMap>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ad_slots.h"
#include "main_window.h"
#include "theme.h"

// An end state that animations reach: polled until it holds, for up to 3 s, so a slow machine only
// takes longer. (The Behaviors run on real time.)
#define KR_EXPECT_SOON(condition) EXPECT_TRUE(QTest::qWaitFor([&] { return (condition); }, 3000)) << #condition

namespace kr::test {

struct AccessibleNode {
  QAccessible::Role role;
  QString name;
  bool operator==(const AccessibleNode&) const = default;
};

class ComponentHarness {
 public:
  ComponentHarness();
  ~ComponentHarness();

  // Builds `type` from the Korvante module with initial properties inside a window of `window_size`.
  // Fails the test (and returns null) when the component has errors.
  QQuickItem* load(const QString& type, const QVariantMap& properties = {}, QSizeF window_size = {800, 600});
  // Builds a piece of QML (imports of QtQuick and Korvante are added).
  QQuickItem* load_qml(const QString& body, QSizeF window_size = {800, 600});

  QQuickItem* root() const { return root_; }
  QQuickWindow* window() const { return window_.get(); }
  QQmlEngine& engine() { return *engine_; }
  Theme& theme() { return *theme_; }
  AdSlots& ads() { return *ads_; }
  MainWindow& main_window() { return *main_window_; }

  // The first item below `from` (the root when null) in the visual tree with that objectName; items that
  // Loaders made count as children of their Loader.
  QQuickItem* find(const QString& object_name, QQuickItem* from = nullptr) const;
  std::vector<QQuickItem*> find_all(const QString& object_name, QQuickItem* from = nullptr) const;
  // The item a Loader holds (null while inactive).
  QQuickItem* loaded(const QString& loader_name, QQuickItem* from = nullptr) const;

  static QVariant get(const QObject* o, const char* name);
  static void set(QObject* o, const char* name, const QVariant& value);
  static double num(const QObject* o, const char* name) { return get(o, name).toDouble(); }
  static QColor colour(const QObject* o, const char* name) { return get(o, name).value<QColor>(); }
  // Pixel size of a Text's font (the components set point sizes).
  static double font_px(const QObject* text_item);
  static int font_weight(const QObject* text_item);

  // The item's rectangle in the coordinates of `ancestor` (the root when null), before transforms of the
  // ancestors above it.
  QRectF rect_in(const QQuickItem* item, const QQuickItem* ancestor = nullptr) const;

  // Animation clock: pins UiClock at `ms` and refreshes every listening binding.
  void set_clock(qint64 ms);
  // Lets Behaviors and timers run for `ms` of real time.
  void wait(int ms);
  // Lets them run until `done` holds, for up to `limit_ms` (a loaded machine animates late); whether it held.
  bool wait_until(const std::function<bool()>& done, int limit_ms = 5000);
  // Processes pending events and polishes.
  void settle();

  // Pointer input at a point of the root's coordinates.
  void click(QPointF at);
  void double_click(QPointF at);
  void right_click(QPointF at);
  void hover(QPointF at);
  // Left button pressed at `from`, moved in ten steps through `via` to `to`, held `hold_ms`, released.
  void drag(QPointF from, QPointF via, QPointF to, int hold_ms = 0);
  void leave();
  void click_item(const QQuickItem* item) { click(rect_in(item).center()); }

  // The accessibility tree under the window, depth first: every element a screen reader sees.
  std::vector<AccessibleNode> accessible_nodes() const;
  // How a screen reader meets `item`, a list: "list", "focused" while it has the keys, then its name;
  // "nothing" when it is not exposed.
  static std::string list_reading(QQuickItem* item);

  // Destroys the component (as a list rebuild would) while the window stays.
  void destroy_root();

  // Renders the window to an image (software renderer under offscreen).
  QImage grab();

 private:
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<Theme> theme_;
  std::unique_ptr<AdSlots> ads_;
  std::unique_ptr<MainWindow> main_window_;
  std::unique_ptr<QQuickWindow> window_;
  QQuickItem* root_ = nullptr;
  QPointF last_mouse_{-1, -1};
};

// The toolkit's warnings (a QML handler's ReferenceError among them) while it lives.
class ToolkitWarnings {
 public:
  ToolkitWarnings();
  ~ToolkitWarnings();
  static QStringList& seen();

 private:
  QtMessageHandler previous_ = nullptr;
};

// Menu entries as shown: the title of each entry, "-" for a separator.
QStringList menu_titles(QObject* menu);
// Chooses the entry with that title in an open menu (as a click on it would).
bool choose_menu_entry(QObject* menu, const QString& title);

}  // namespace kr::test
