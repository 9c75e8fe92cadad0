// The text field with its hint, the detail row, the panel heading and the recording row button parts.
#include <gtest/gtest.h>

#include <QTest>

#include "component_harness.h"
#include "icon_paths.h"

namespace kr::test {
namespace {

// The hint exists only while the text is empty, whether the text comes from the form, from typing
// or from the initial properties. It is looked up afresh after each change, because the earlier
// item may be gone.
TEST(TextField, PlaceholderFollowsTheText) {
  ComponentHarness h;
  QQuickItem* field = h.load("TextField", {{"width", 468.0}, {"label", "Server"}, {"placeholder", "http://"}});
  ASSERT_TRUE(field);
  QQuickItem* box = h.find("box");
  QQuickItem* hint = h.loaded("placeholder");
  ASSERT_TRUE(hint);
  EXPECT_EQ(h.get(hint, "text").toString(), "http://");
  EXPECT_EQ(hint->x(), 14);
  EXPECT_NEAR(hint->y(), (46 - hint->height()) / 2, 1e-9);
  EXPECT_EQ(h.colour(hint, "color"), QColor("#6E6E76"));

  h.set(field, "text", "a");
  h.settle();
  EXPECT_FALSE(h.loaded("placeholder")) << "the first character removes the hint";
  h.set(field, "text", "");
  h.settle();
  EXPECT_TRUE(h.loaded("placeholder"));

  // Typing reaches `text`; a form clearing it while focused brings the hint back and keeps the focus.
  QQuickItem* input = h.find("input");
  // Key events sent to the window go to the item with active focus, so the click must come before
  // the typing.
  h.click_item(input);
  EXPECT_TRUE(input->hasActiveFocus());
  for (char ch : std::string("abc")) QTest::keyClick(h.window(), ch);
  h.settle();
  EXPECT_EQ(h.get(field, "text").toString(), "abc");
  EXPECT_FALSE(h.loaded("placeholder"));
  h.set(field, "text", "");
  h.settle();
  EXPECT_TRUE(h.loaded("placeholder"));
  // Clearing from outside must not rebuild or unfocus the input, or someone typing would lose the
  // cursor when a form resets the field.
  EXPECT_TRUE(input->hasActiveFocus());
  EXPECT_EQ(box->height(), 46);

  // A form that fills the field at start never shows the hint.
  ComponentHarness h2;
  ASSERT_TRUE(h2.load("TextField", {{"width", 300.0}, {"text", "filled"}, {"placeholder", "hint"}}));
  EXPECT_FALSE(h2.loaded("placeholder"));
}

TEST(TextField, SecretShowsDots) {
  ComponentHarness h;
  QQuickItem* field = h.load("TextField", {{"width", 300.0}, {"label", "Password"}, {"secret", true}});
  ASSERT_TRUE(field);
  QQuickItem* input = h.find("input");
  struct Case {
    QString text;
    QString shown;
  };
  // One dot per character.
  for (const Case& c :
       std::vector<Case>{{"abc", "\u25CF\u25CF\u25CF"}, {"", ""}, {QString::fromUtf8("é ü"), "\u25CF\u25CF\u25CF"}}) {
    h.set(field, "text", c.text);
    h.settle();
    EXPECT_EQ(h.get(input, "displayText").toString(), c.shown) << c.text.toStdString();
    // Only the display is masked; the property still hands the form the real text.
    EXPECT_EQ(h.get(field, "text").toString(), c.text);
  }
  h.set(field, "text", "abc");
  // Switching secret off on a live field reveals the text already in it, with no need to set it
  // again.
  h.set(field, "secret", false);
  h.settle();
  EXPECT_EQ(h.get(input, "displayText").toString(), "abc");
}

TEST(TextField, FocusColoursAndGeometry) {
  ComponentHarness h;
  QQuickItem* field = h.load("TextField", {{"width", 468.0}, {"label", "Name"}});
  ASSERT_TRUE(field);
  QQuickItem* label = h.find("label");
  QQuickItem* box = h.find("box");
  QQuickItem* input = h.find("input");
  // The border is a grouped property, reached as an object of its own. The lambda reads it on each
  // call, so it can be polled while the colour changes.
  auto border = [&] { return h.get(box, "border").value<QObject*>()->property("color").value<QColor>(); };
  // 54 is the 8-px gap plus the 46-high box. The input is inset by 14 on both sides, so 468 - 28 =
  // 440.
  EXPECT_NEAR(field->height(), label->implicitHeight() + 54, 1e-9);
  EXPECT_NEAR(box->y(), label->height() + 8, 1e-9);
  EXPECT_EQ(box->width(), 468);
  EXPECT_EQ(input->x(), 14);
  EXPECT_EQ(input->width(), 440);
  EXPECT_NEAR(input->y(), (46 - input->height()) / 2, 1e-9);
  EXPECT_EQ(h.colour(box, "color"), QColor(255, 255, 255, 0x0A));
  EXPECT_EQ(border(), QColor(255, 255, 255, 0x10));

  input->forceActiveFocus();
  h.wait_until([&] { return border() == QColor(255, 255, 255, 0x59); });
  // Only the border is waited for, so the box colour must have reached its focused value by the
  // time the border has.
  EXPECT_EQ(h.colour(box, "color"), QColor(255, 255, 255, 0x12));
  EXPECT_EQ(border(), QColor(255, 255, 255, 0x59));
  input->setFocus(false);
  h.wait_until([&] { return h.colour(box, "color") == QColor(255, 255, 255, 0x0A); });
  EXPECT_EQ(h.colour(box, "color"), QColor(255, 255, 255, 0x0A));

  // Long text never grows the field; the text scale grows the fonts, not the box.
  h.set(field, "text", QString(300, 'x'));
  h.theme().set_scale(1.15f);
  h.settle();
  EXPECT_EQ(box->height(), 46);
  EXPECT_EQ(box->width(), 468);
  // The base sizes are 13 for the label and 14 for the input: 13 * 1.15 = 14.95 and 14 * 1.15 =
  // 16.1. The input grows taller, so its centring in the fixed box is checked again.
  EXPECT_NEAR(ComponentHarness::font_px(label), 14.95, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(input), 16.1, 0.01);
  EXPECT_NEAR(input->y(), (46 - input->height()) / 2, 1e-9);

  // An empty label keeps its cell; a field made lower gives the label what is left.
  h.set(field, "label", "");
  h.settle();
  EXPECT_GT(label->height(), 0);
  EXPECT_NEAR(box->y(), label->height() + 8, 1e-9);
  // The box and the gap keep their size and the label gives way: 58 - 46 - 8 = 4, which puts the
  // box at 4 + 8 = 12.
  field->setHeight(58);
  h.settle();
  EXPECT_EQ(label->height(), 4);
  EXPECT_EQ(box->y(), 12);
  EXPECT_EQ(box->height(), 46);
}

TEST(TextField, AccessibleTextInput) {
  ComponentHarness h;
  ASSERT_TRUE(h.load("TextField", {{"width", 300.0}, {"label", "User name"}, {"text", "anna"}}));
  const auto nodes = h.accessible_nodes();
  // Asserted, not expected, because the indexing below needs both nodes. The input carries the
  // label's text as its name, so the two nodes differ only in role.
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0], (AccessibleNode{QAccessible::StaticText, "User name"}));
  EXPECT_EQ(nodes[1], (AccessibleNode{QAccessible::EditableText, "User name"}));
}

TEST(DetailRow, CaptionAndWrappedValue) {
  ComponentHarness h;
  const QString long_value =
      "First Actor, Second Actor, Third Actor, Fourth Actor, Fifth Actor, Sixth Actor, Seventh Actor, Eighth "
      "Actor, Ninth Actor, Tenth Actor, Eleventh Actor, Twelfth Actor";
  QQuickItem* row = h.load("DetailRow", {{"width", 300.0}, {"label", "Starring"}, {"value", long_value}});
  ASSERT_TRUE(row);
  QQuickItem* caption = h.find("caption");
  QQuickItem* value = h.find("value");
  EXPECT_EQ(caption->width(), 76);
  EXPECT_EQ(value->x(), 88);
  // The value starts after the 76-px caption and a 12-px gap, at 88, and takes the rest: 300 - 88
  // = 212.
  EXPECT_EQ(value->width(), 212);
  EXPECT_EQ(row->implicitHeight(), 62) << "a long value asks for no more than 62";
  // Nothing in this test sizes the row from its implicit height, so it is applied by hand, here
  // and again after widening.
  row->setHeight(row->implicitHeight());
  h.settle();
  EXPECT_EQ(value->height(), 62);
  EXPECT_TRUE(h.get(value, "truncated").toBool());
  // Widening lets more show; a short value leaves a one-line row.
  row->setWidth(4000);
  row->setHeight(row->implicitHeight());
  h.settle();
  EXPECT_FALSE(h.get(value, "truncated").toBool());
  EXPECT_LT(row->implicitHeight(), 62);
  h.set(row, "value", "");
  h.settle();
  // An empty value does not collapse the row; the caption's single line sets the least height.
  EXPECT_NEAR(row->implicitHeight(), caption->implicitHeight(), 1e-9);

  // A long caption is neither wrapped nor elided; the scale grows the fonts, not the column.
  h.set(row, "label", "A very long caption text");
  h.theme().set_scale(1.15f);
  h.settle();
  EXPECT_EQ(h.get(caption, "wrapMode").toInt(), 0);
  EXPECT_EQ(h.get(caption, "elide").toInt(), Qt::ElideNone);
  EXPECT_EQ(caption->width(), 76);
  EXPECT_NEAR(ComponentHarness::font_px(caption), 14.95, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(value), 16.1, 0.01);
  // The value keeps its accessible node even when empty, with an empty name.
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, "A very long caption text"},
                                                               {QAccessible::StaticText, ""}}));
}

TEST(PanelHeading, RestsOnTheBottomEdge) {
  // The base size of 12 gives 12 * 1.15 = 13.8 at the larger scale, while the height stays 34.
  for (const auto& [scale, px] : std::vector<std::pair<float, double>>{{1.0f, 12}, {1.15f, 13.8}}) {
    ComponentHarness h;
    h.theme().set_scale(scale);
    QQuickItem* heading = h.load("PanelHeading", {{"width", 200.0}, {"text", "PICTURE SIZE  \u00B7  Z"}});
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->height(), 34);
    EXPECT_NEAR(ComponentHarness::font_px(heading), px, 0.01);
    EXPECT_EQ(h.get(heading, "verticalAlignment").toInt(), Qt::AlignBottom);
    EXPECT_EQ(h.colour(heading, "color"), QColor("#8E8E93"));
    EXPECT_EQ(h.accessible_nodes(),
              (std::vector<AccessibleNode>{{QAccessible::StaticText, "PICTURE SIZE  \u00B7  Z"}}));
  }
}

TEST(RecordingRowParts, PlayMarkAndLabels) {
  ComponentHarness h;
  h.theme().apply_accent_index(3);
  // The parts share one root so they can be tested together. The alias exposes the nested label
  // there, which lets the test empty it later through root.
  QQuickItem* root = h.load_qml(R"(
    Item {
      property alias label: text_label.label
      RecordingRowPlayIcon { objectName: "icon"; cell_x: 16 }
      RecordingRowPlayLabel { objectName: "play"; cell_x: 39; cell_width: 40 }
      RecordingRowButtonLabel { id: text_label; objectName: "button_label"; cell_x: 18; label: "Delete" }
    })");
  ASSERT_TRUE(root);
  QQuickItem* icon = h.find("icon");
  // The icon is centred in the 38-high row: (38 - 17) / 2 = 10.5. cell_x is used unchanged as the
  // left edge.
  EXPECT_EQ(h.rect_in(icon), QRectF(16, 10.5, 17, 17));
  EXPECT_TRUE(h.get(icon, "filled").toBool());
  EXPECT_EQ(h.get(icon, "path").toString(), QString(icon::kPlay));
  EXPECT_EQ(h.colour(icon, "tint"), h.theme().accent_text());
  QQuickItem* play = h.find("play");
  EXPECT_EQ(h.rect_in(play), QRectF(39, 0, 40, 38));
  EXPECT_EQ(h.colour(play, "color"), h.theme().accent_text());
  QQuickItem* label = h.loaded("button_label");
  ASSERT_TRUE(label);
  EXPECT_EQ(h.colour(label, "color"), QColor("#F2F2F0"));
  EXPECT_EQ(ComponentHarness::font_weight(label), 600);

  h.theme().apply_accent_index(5);
  h.theme().set_scale(1.15f);
  h.settle();
  // The theme is asked again after the switch, so the parts must follow its current accent text
  // and not the colour they were built with.
  EXPECT_EQ(h.colour(icon, "tint"), h.theme().accent_text());
  EXPECT_EQ(h.colour(play, "color"), h.theme().accent_text());
  EXPECT_NEAR(ComponentHarness::font_px(play), 16.1, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(label), 16.1, 0.01);
  EXPECT_EQ(icon->width(), 17);
  EXPECT_EQ(h.get(label, "verticalAlignment").toInt(), Qt::AlignVCenter);

  h.set(root, "label", "");
  h.settle();
  EXPECT_FALSE(h.loaded("button_label")) << "an empty label shows no text at all";
  // The remaining node is the play label's. The icon adds none, and the emptied button label
  // leaves no blank node behind, unlike an empty value in a detail row.
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, "Play"}}));
}

}  // namespace
}  // namespace kr::test
