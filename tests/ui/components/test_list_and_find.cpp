// The side-list entry and the find box: layout, states, menu, keys and accessibility.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"
#include "component_records.h"

namespace kr::test {
namespace {

// Drives the side-list entry and the find box with simulated pointer and key input and checks
// their layout, looks, signals and accessible nodes. Entries are given to the component as whole
// records, so a change of selection means setting a new record on the same item. Animated values
// are awaited, while a read straight after a settle shows whether a change jumps or fades. Key
// tests focus the input first, because key events sent to the window go to the item that has the
// focus.
QVariant entry(QString label, QString count, bool selected) {
  // The record's order is count, label, selected, unlike this helper's parameters. Both texts are
  // strings, so swapping them would compile and only show up as wrong cells.
  return QVariant::fromValue(ListEntryData{count, label, selected});
}

// The label takes what 16 px on the left, a 10-px gap, the count and 10 px on the right leave
// over. With no count its width is 200 − 36 = 164, so it ends at 180, 20 px before the edge.
TEST(ListEntry, CellsAcrossTheWidth) {
  struct Case {
    QString count;
    double width;
  };
  for (const Case& c : std::vector<Case>{{"", 200}, {"128", 200}, {"7", 320}}) {
    ComponentHarness h;
    QQuickItem* e = h.load("ListEntry", {{"entry", entry("Sports", c.count, false)}, {"width", c.width}});
    ASSERT_TRUE(e);
    QQuickItem* label = h.find("label");
    QQuickItem* count = h.find("count");
    EXPECT_EQ(e->height(), 36);
    EXPECT_EQ(label->x(), 16);
    EXPECT_NEAR(label->width(), c.width - 36 - count->width(), 1e-9) << c.count.toStdString();
    EXPECT_NEAR(count->x(), 16 + label->width() + 10, 1e-9);
    // Count, then the 10-px right padding.
    EXPECT_NEAR(count->x() + count->width() + 10, c.width, 1e-9);
    if (c.count.isEmpty()) EXPECT_NEAR(label->x() + label->width(), c.width - 20, 1e-9);
    // Centred in the fixed height: (36 − 6) / 2 = 15.
    EXPECT_EQ(h.rect_in(h.find("marker")), QRectF(0, 15, 6, 6));
  }
}

// The same entry goes from plain to hovered, selected and back, so each stage depends on the
// pointer and record left by the one before.
TEST(ListEntry, SelectedAndHoveredLooks) {
  ComponentHarness h;
  QQuickItem* e = h.load("ListEntry", {{"entry", entry("Films", "12", false)}, {"width", 240}});
  ASSERT_TRUE(e);
  QQuickItem* label = h.find("label");
  QQuickItem* marker = h.find("marker");
  EXPECT_EQ(ComponentHarness::font_weight(label), 500);
  EXPECT_EQ(h.colour(label, "color"), QColor("#8E8E93"));
  EXPECT_EQ(marker->opacity(), 0);
  EXPECT_EQ(h.colour(h.find("count"), "color"), QColor("#6E6E76"));

  // Hovered, unselected: bright text at weight 500, no marker.
  h.hover({100, 18});
  EXPECT_TRUE(h.get(e, "hovered").toBool());
  KR_EXPECT_SOON(h.colour(label, "color") == QColor("#F2F2F0"));
  EXPECT_EQ(ComponentHarness::font_weight(label), 500);
  EXPECT_EQ(marker->opacity(), 0);

  // Selected: weight 700 at once, the marker fades and grows in over 300 ms.
  h.set(e, "entry", entry("Films", "12", true));
  h.settle();
  EXPECT_EQ(ComponentHarness::font_weight(label), 700);
  // Must be read before the 300 ms are over: a marker that jumped to full opacity would fail here,
  // and a late read would fail for a marker that fades.
  EXPECT_LT(marker->opacity(), 1);
  KR_EXPECT_SOON(marker->opacity() == 1);
  EXPECT_EQ(h.num(h.find("marker_scale"), "mark_scale"), 1.0);
  // The pointer has rested on the entry since the hover step. It has to leave first, or the bright
  // label could come from the hover and not from the selection.
  h.leave();
  h.wait(260);
  EXPECT_EQ(h.colour(label, "color"), QColor("#F2F2F0")) << "selected keeps the bright colour";

  h.set(e, "entry", entry("Films", "12", false));
  KR_EXPECT_SOON(marker->opacity() == 0);
  // The unselected marker rests at a scale of 0.2 and not at 0; it is the opacity that hides it.
  EXPECT_NEAR(h.num(h.find("marker_scale"), "mark_scale"), 0.2, 1e-9);
  EXPECT_EQ(h.colour(label, "color"), QColor("#8E8E93"));
}

// The base sizes are 15 and 12 px: 15 × 1.15 = 17.25 and 12 × 1.15 = 13.8. The entry's height does
// not grow with the text.
TEST(ListEntry, TextScale) {
  ComponentHarness h;
  h.theme().set_scale(1.15f);
  ASSERT_TRUE(h.load("ListEntry", {{"entry", entry("Films", "12", false)}, {"width", 240}}));
  EXPECT_NEAR(ComponentHarness::font_px(h.find("label")), 17.25, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(h.find("count")), 13.8, 0.01);
  EXPECT_EQ(h.root()->height(), 36);
}

TEST(ListEntry, ClickAndGroupMenu) {
  ComponentHarness h;
  QQuickItem* e = h.load("ListEntry", {{"entry", entry("Kids", "4", false)}, {"width", 240}});
  ASSERT_TRUE(e);
  QSignalSpy clicked(e, SIGNAL(clicked()));
  QSignalSpy action(e, SIGNAL(menu_action(QString)));
  h.click({200, 18});
  EXPECT_EQ(clicked.count(), 1);

  // Without the menu switch, a right click offers nothing.
  QQuickItem* area = h.find("menu_area");
  h.right_click({100, 18});
  // The area's menu property stays null until a menu is really offered, so null is the proof that
  // the right click did nothing.
  EXPECT_EQ(h.get(area, "menu").value<QObject*>(), nullptr);

  h.set(e, "menu_enabled", true);
  h.right_click({100, 18});
  QObject* menu = h.get(area, "menu").value<QObject*>();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu_titles(menu), (QStringList{"Hide this group", "Lock or unlock this group"}));
  ASSERT_TRUE(choose_menu_entry(menu, "Lock or unlock this group"));
  ASSERT_EQ(action.count(), 1);
  // The signal carries a short key, "lock" or "hide", and not the title shown in the menu, so
  // retitling an entry need not affect its receivers.
  EXPECT_EQ(action.at(0).at(0).toString(), "lock");
  h.right_click({100, 18});
  // The menu is fetched again after the second right click, as the earlier pointer may belong to a
  // menu that is gone.
  ASSERT_TRUE(choose_menu_entry(h.get(area, "menu").value<QObject*>(), "Hide this group"));
  EXPECT_EQ(action.at(1).at(0).toString(), "hide");
  EXPECT_EQ(clicked.count(), 1) << "the right click is not a click";
}

TEST(ListEntry, AccessibleTexts) {
  ComponentHarness h;
  ASSERT_TRUE(h.load("ListEntry", {{"entry", entry("Kids", "4", false)}, {"width", 240}}));
  EXPECT_EQ(h.accessible_nodes(),
            (std::vector<AccessibleNode>{{QAccessible::StaticText, "Kids"}, {QAccessible::StaticText, "4"}}));
}

// The text starts after the 16-px magnifier and an 8-px gap, and gets the rest of the width: 220 −
// 24 = 196. At 20 px the rest would be −4, and the container stops at 0. The underline is the last
// pixel row of the 44.
TEST(SearchField, GeometryAndWidths) {
  struct Case {
    double width, container_x, container_width;
  };
  for (const Case c : std::vector<Case>{{220, 24, 196}, {300, 24, 276}, {20, 24, 0}}) {
    ComponentHarness h;
    QQuickItem* f = h.load("SearchField", {{"width", c.width}, {"placeholder", "Find a channel"}});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->height(), 44);
    EXPECT_EQ(h.rect_in(h.find("magnifier")), QRectF(0, 14, 16, 16));
    QQuickItem* box = h.find("text_container");
    EXPECT_NEAR(box->x(), c.container_x, 1e-9) << c.width;
    EXPECT_NEAR(box->width(), c.container_width, 1e-9) << c.width;
    EXPECT_EQ(h.rect_in(h.find("underline")), QRectF(0, 43, c.width, 1));
    QQuickItem* input = h.find("input");
    // Centred by the input's own implicit height, so the check does not depend on the metrics of
    // the font in use.
    EXPECT_NEAR(input->y(), (44 - input->implicitHeight()) / 2, 1e-9);
  }
}

TEST(SearchField, PlaceholderAndEditedFromTypingOnly) {
  ComponentHarness h;
  QQuickItem* f = h.load("SearchField", {{"placeholder", "Find a film"}});
  ASSERT_TRUE(f);
  QSignalSpy edited(f, SIGNAL(edited(QString)));
  ASSERT_TRUE(h.loaded("placeholder"));
  EXPECT_EQ(h.get(h.loaded("placeholder"), "text").toString(), "Find a film");
  EXPECT_EQ(h.colour(h.loaded("placeholder"), "color"), QColor("#8E8E93"));

  QMetaObject::invokeMethod(f, "focus_input");
  h.settle();
  for (char c : std::string("ab")) QTest::keyClick(h.window(), c);
  h.settle();
  EXPECT_EQ(h.get(f, "text").toString(), "ab");
  EXPECT_EQ(h.loaded("placeholder"), nullptr);
  // Each key raises one signal with the whole text so far, not just the new character.
  ASSERT_EQ(edited.count(), 2);
  EXPECT_EQ(edited.at(0).at(0).toString(), "a");
  EXPECT_EQ(edited.at(1).at(0).toString(), "ab");
  QTest::keyClick(h.window(), Qt::Key_Backspace);
  QTest::keyClick(h.window(), Qt::Key_Backspace);
  h.settle();
  // The two deletions add one signal each, and the last one carries the empty text, so a listener
  // learns that the search was cleared.
  EXPECT_EQ(edited.count(), 4);
  EXPECT_EQ(edited.at(3).at(0).toString(), "");
  EXPECT_TRUE(h.loaded("placeholder")) << "deleting the last character brings the placeholder back";

  // Writing the text from outside shows or hides the placeholder but raises nothing.
  h.set(f, "text", "news");
  h.settle();
  EXPECT_EQ(h.loaded("placeholder"), nullptr);
  h.set(f, "text", "");
  h.settle();
  EXPECT_TRUE(h.loaded("placeholder"));
  EXPECT_EQ(edited.count(), 4);
}

// Return and the keypad's Enter are separate key codes, so both are sent. The count of 3 also
// shows that the field keeps the focus after finishing; otherwise the later keys would not reach
// it. Typing 'x' raises nothing here.
TEST(SearchField, EscapeAndReturnFinishOtherKeysPass) {
  ComponentHarness h;
  QQuickItem* f = h.load("SearchField");
  ASSERT_TRUE(f);
  QSignalSpy finished(f, SIGNAL(finished()));
  QMetaObject::invokeMethod(f, "focus_input");
  h.settle();
  QTest::keyClick(h.window(), 'x');
  QTest::keyClick(h.window(), Qt::Key_Escape);
  QTest::keyClick(h.window(), Qt::Key_Return);
  QTest::keyClick(h.window(), Qt::Key_Enter);
  h.settle();
  EXPECT_EQ(finished.count(), 3);
  EXPECT_EQ(h.get(f, "text").toString(), "x") << "the keys are not typed";
  QTest::keyClick(h.window(), Qt::Key_Tab);
  QTest::keyClick(h.window(), Qt::Key_Left);
  EXPECT_EQ(finished.count(), 3);
}

TEST(SearchField, UnderlineFollowsTheFocus) {
  ComponentHarness h;
  // A second input is needed so that the focus has somewhere to go when it leaves the field.
  QQuickItem* f = h.load_qml(
      "Item { width: 400; height: 100; SearchField { objectName: \"field\" } "
      "TextInput { objectName: \"other\"; y: 60; width: 100; height: 20 } }");
  ASSERT_TRUE(f);
  QQuickItem* field = h.find("field");
  QQuickItem* line = h.find("underline", field);
  EXPECT_EQ(h.colour(line, "color"), QColor(255, 255, 255, 0x29));
  QMetaObject::invokeMethod(field, "focus_input");
  h.settle();
  // Only a settle separates this read from the focus change, so the final colour here would mean
  // that there is no fade.
  EXPECT_NE(h.colour(line, "color"), QColor("#F2F2F0")) << "the colour fades, it does not jump";
  KR_EXPECT_SOON(h.colour(line, "color") == QColor("#F2F2F0"));
  h.find("other")->forceActiveFocus();
  KR_EXPECT_SOON(h.colour(line, "color") == QColor(255, 255, 255, 0x29));
}

TEST(SearchField, TextScaleAndAccessibility) {
  ComponentHarness h;
  h.theme().set_scale(1.15f);
  QQuickItem* f = h.load("SearchField", {{"placeholder", "Find a channel"}});
  ASSERT_TRUE(f);
  QQuickItem* input = h.find("input");
  EXPECT_NEAR(ComponentHarness::font_px(input), 16.1, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(h.loaded("placeholder")), 16.1, 0.01);
  // Two nodes in all: the magnifier and the underline are not announced. The placeholder is listed
  // because the field is still empty.
  auto nodes = h.accessible_nodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].role, QAccessible::EditableText);
  EXPECT_EQ(nodes[1], (AccessibleNode{QAccessible::StaticText, "Find a channel"}));
}

}  // namespace
}  // namespace kr::test
