// The layout check that the smallest window's runs read: each kind of fault in a small scene, and the
// scenes it must let pass (a list that scrolls, a plain text elided to fit, a field's grey hint).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>

#include "main/layout_check.h"

namespace kr {
namespace {

// A 400 × 300 window holding `body` in one layer; a button is a Rectangle named by its accessible name, its
// label a Text.
struct Scene {
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  explicit Scene(const std::string& body) {
    QQmlComponent component(&engine);
    component.setData(QByteArray("import QtQuick\n"
                                 "Window {\n"
                                 "  width: 400; height: 300; visible: true\n"
                                 "  component Button: Rectangle {\n"
                                 "    property alias label: t.text\n"
                                 "    width: 100; height: 40\n"
                                 "    Accessible.role: Accessible.Button; Accessible.name: t.text\n"
                                 "    Text { id: t; anchors.fill: parent; elide: Text.ElideRight;"
                                 "           horizontalAlignment: Text.AlignHCenter; font.pixelSize: 14 }\n"
                                 "  }\n"
                                 "  Item {\n    anchors.fill: parent\n") +
                          QByteArray::fromStdString(body) + "\n  }\n}\n",
                      QUrl());
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
    EXPECT_TRUE(window) << component.errorString().toStdString();
    if (!window) return;
    // A frame drawn: the rows and anchors are laid out by then.
    bool drawn = false;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&drawn] { drawn = true; });
    window->update();
    QElapsedTimer since;
    since.start();
    while (!drawn && since.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(drawn) << "no frame drawn";
  }
  LayoutCheck check() const { return check_layout(window.get()); }
};

std::string joined(const LayoutCheck& c) {
  std::string all;
  for (const std::string& f : c.faults) all += f + "\n";
  return all;
}

TEST(LayoutCheck, EachFaultInASmallScene) {
  struct Case {
    const char* what;
    const char* body;
    const char* fault;  // the start of the one fault found, or empty for none
  };
  const Case cases[] = {
      {"two buttons side by side", "Row { spacing: 8; Button { label: \"Watch\" } Button { label: \"Record\" } }", ""},
      {"a button past the window's right edge", "Button { x: 340; label: \"Watch\" }", "cut: control “Watch”"},
      {"a button whose label is elided", "Button { width: 40; label: \"Favourite\" }",
       "cut: control “Favourite” elides"},
      {"two buttons over each other", "Button { label: \"Watch\" } Button { x: 50; label: \"Record\" }", "overlap: "},
      {"a button out of the box that holds it", "Item { width: 120; height: 60; Button { x: 60; label: \"Watch\" } }",
       "spill: control “Watch”"},
      {"a text elided to a few letters", "Text { width: 20; elide: Text.ElideRight; text: \"World Report tonight\" }",
       "cut: text “World Report tonight” elided"},
      {"a text elided to most of it", "Text { width: 120; elide: Text.ElideRight; text: \"World Report tonight\" }",
       ""},
      {"a button cut by a box that clips it",
       "Item { width: 150; height: 30; clip: true; Button { label: \"Watch\" } }", "cut: control “Watch”"},
      {"a list scrolled past its end",
       "ListView { width: 200; height: 100; clip: true; model: 6; delegate: Button { label: \"Row \" + index } }", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene(c.body);
    ASSERT_TRUE(scene.window);
    const LayoutCheck found = scene.check();
    if (std::string(c.fault).empty()) {
      EXPECT_TRUE(found.faults.empty()) << joined(found);
      EXPECT_GT(found.controls, 0);
    } else {
      ASSERT_FALSE(found.faults.empty());
      EXPECT_EQ(found.faults[0].rfind(c.fault, 0), 0u) << joined(found);
    }
  }
}

}  // namespace
}  // namespace kr
