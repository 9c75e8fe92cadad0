// The caption card, the profile badge, the poster tile and the choice row with its chips.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"
#include "component_records.h"
#include "shade.h"

namespace kr::test {
namespace {

// Loads single components and checks their geometry, looks, accessible nodes and signals, at rest
// and after hover, clicks, keys or property changes. Changes that may take time are awaited with
// KR_EXPECT_SOON, while plain checks after a settle or a short wait cover what must already hold.
// Theme settings live in the harness, so a scale or accent set in one test does not reach another.
TEST(ImageCaptionBlock, TextsAndHoverLift) {
  ComponentHarness h;
  const QString long_title =
      "A very long programme title that certainly needs more than two lines in a narrow card to be shown";
  QQuickItem* block =
      h.load("ImageCaptionBlock", {{"width", 200.0}, {"info", QVariant::fromValue(CaptionInfo{"NEXT", long_title})}});
  ASSERT_TRUE(block);
  QQuickItem* card = h.find("card");
  QQuickItem* caption = h.find("caption");
  QQuickItem* title = h.find("title");
  EXPECT_EQ(block->height(), 80);
  EXPECT_EQ(card->height(), 80);
  EXPECT_EQ(caption->x(), 14);
  EXPECT_EQ(caption->y(), 12);
  EXPECT_EQ(caption->width(), 200 - 28);
  // The title follows the measured caption: top padding 12, the caption's height, then a gap of 6.
  EXPECT_NEAR(title->y(), 12 + caption->height() + 6, 1e-9);
  EXPECT_LE(title->height(), 38);
  EXPECT_TRUE(h.get(title, "truncated").toBool()) << "a long title wraps, then is elided";
  // Keeps the bottom padding of 10, with one pixel of slack for rounding the line heights.
  EXPECT_LE(title->y() + title->height(), 80 - 10 + 1);
  EXPECT_EQ(h.colour(card, "color"), QColor(255, 255, 255, 10));

  h.hover({100, 40});
  KR_EXPECT_SOON(card->y() == -2);
  KR_EXPECT_SOON(h.colour(card, "color") == QColor(255, 255, 255, 18));
  h.leave();
  KR_EXPECT_SOON(card->y() == 0);

  // Text grows with the theme, 12 to 13.8 and 14 to 16.1, but the card must stay 80 high.
  h.theme().set_scale(1.15f);
  h.settle();
  EXPECT_NEAR(ComponentHarness::font_px(caption), 13.8, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(title), 16.1, 0.01);
  EXPECT_EQ(block->height(), 80);
  const auto nodes = h.accessible_nodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0], (AccessibleNode{QAccessible::StaticText, "NEXT"}));
  // A reader gets the whole title although the screen shows it elided.
  EXPECT_EQ(nodes[1].name, long_title);
}

TEST(ProfileAvatar, LetterSizeAndCentring) {
  struct Case {
    double size, letter_px, radius;
    QString initial;
  };
  // The letter is 0.42 of the size, 40 × 0.42 = 16.8, and the radius is half of it. Two letters,
  // no letter and a wide one in a tiny circle are the edge cases for centring.
  for (const Case& c : std::vector<Case>{
           {40, 16.8, 20, "A"}, {42, 17.64, 21, "B"}, {108, 45.36, 54, "CD"}, {40, 16.8, 20, ""}, {8, 3.36, 4, "W"}}) {
    ProfileInfo p;
    p.initial = c.initial;
    p.colour = QColor("#60A5FA");
    p.text_colour = QColor("#0B0E12");
    ComponentHarness h;
    QQuickItem* avatar = h.load("ProfileAvatar", {{"size", c.size}, {"profile", QVariant::fromValue(p)}});
    ASSERT_TRUE(avatar);
    QQuickItem* letter = h.find("letter");
    EXPECT_EQ(avatar->width(), c.size);
    EXPECT_EQ(h.num(avatar, "radius"), c.radius);
    EXPECT_EQ(h.colour(avatar, "color"), QColor("#60A5FA"));
    EXPECT_NEAR(ComponentHarness::font_px(letter), c.letter_px, 0.01);
    EXPECT_EQ(h.colour(letter, "color"), QColor("#0B0E12"));
    // Centred by placement, even when wider than the circle (negative x).
    EXPECT_NEAR(letter->x(), (c.size - letter->width()) / 2, 1e-9);
    EXPECT_NEAR(letter->y(), (c.size - letter->height()) / 2, 1e-9);
    // An empty initial still leaves one text node, with an empty name.
    EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, c.initial}}));
  }
}

// Builds a card for the tile tests. The image is filled in together with has_poster, at 300 × 450,
// twice the tile's 150 × 225 poster area, so it has the same proportions.
PosterCard card(bool selected, bool has_poster, float progress) {
  PosterCard c;
  c.title = "A film";
  c.meta_line = "2024";
  c.initials = "AF";
  c.selected = selected;
  c.has_poster = has_poster;
  c.progress = progress;
  if (has_poster) {
    c.poster_image = QImage(300, 450, QImage::Format_ARGB32);
    c.poster_image.fill(Qt::green);
  }
  return c;
}

TEST(PosterTile, HoverAndSelection) {
  ComponentHarness h;
  QQuickItem* tile = h.load("PosterTile", {{"card", QVariant::fromValue(card(false, false, 0))}});
  ASSERT_TRUE(tile);
  QQuickItem* group = h.find("poster_group");
  EXPECT_EQ(tile->width(), 150);
  EXPECT_EQ(tile->height(), 280);
  EXPECT_EQ(group->y(), 8);
  EXPECT_EQ(h.num(tile, "zoom"), 1.0);
  EXPECT_EQ(h.colour(h.find("shadow"), "color").alpha(), 0);
  EXPECT_EQ(ComponentHarness::font_weight(h.find("title")), 600);

  // Hover: the shadow at once, scale and lift over 300 ms.
  h.hover({75, 120});
  h.wait(20);
  // Full strength after 20 ms, well before the 300 ms movement ends; a shadow that faded in with
  // it would fail here. Alpha 0xCC is 204, 80 %.
  EXPECT_EQ(h.colour(h.find("shadow"), "color"), QColor(0, 0, 0, 0xCC));
  KR_EXPECT_SOON(h.num(tile, "zoom") == 1.04);
  // The group rises by 6, from 8 to 2, and goes back when the pointer leaves.
  KR_EXPECT_SOON(group->y() == 2);
  h.leave();
  h.wait(20);
  EXPECT_FALSE(h.get(tile, "hovered").toBool());
  EXPECT_EQ(h.colour(h.find("shadow"), "color").alpha(), 0);
  KR_EXPECT_SOON(group->y() == 8);

  // Selected, not hovered: risen with the frame, scale 1, bold title.
  h.set(tile, "card", QVariant::fromValue(card(true, false, 0)));
  KR_EXPECT_SOON(group->y() == 2);
  EXPECT_EQ(h.num(tile, "zoom"), 1.0);
  // border is a grouped property, read as an object whose own width is then asked for.
  EXPECT_EQ(h.get(h.find("selection_frame"), "border").value<QObject*>()->property("width").toInt(), 2);
  EXPECT_EQ(ComponentHarness::font_weight(h.find("title")), 700);
  // Hovering the caption below the poster changes nothing.
  h.hover({75, 260});
  h.wait(100);
  EXPECT_FALSE(h.get(tile, "hovered").toBool());
}

TEST(PosterTile, ConditionalPartsClicksAndScale) {
  ComponentHarness h;
  QQuickItem* tile = h.load("PosterTile", {{"card", QVariant::fromValue(card(false, false, 0))}});
  ASSERT_TRUE(tile);
  QSignalSpy clicked(tile, SIGNAL(clicked()));
  QSignalSpy doubled(tile, SIGNAL(double_clicked()));
  EXPECT_TRUE(h.loaded("initials"));
  EXPECT_FALSE(h.loaded("poster_image"));
  EXPECT_FALSE(h.loaded("progress"));
  EXPECT_FALSE(h.loaded("ad_caption"));
  // One percent is enough to load the progress bar, while 0 leaves it out. The poster image takes
  // the place of the initials.
  h.set(tile, "card", QVariant::fromValue(card(false, true, 0.01f)));
  h.set(tile, "sponsored", true);
  h.settle();
  EXPECT_FALSE(h.loaded("initials"));
  EXPECT_TRUE(h.loaded("poster_image"));
  EXPECT_TRUE(h.loaded("progress"));
  EXPECT_TRUE(h.loaded("ad_caption"));

  h.double_click({75, 120});
  // Each press of a double click counts as a click as well, so a handler of clicked runs twice.
  EXPECT_EQ(clicked.count(), 2);
  EXPECT_EQ(doubled.count(), 1);
  // Long enough that the next click is not joined to the double click before it.
  h.wait(500);
  h.click({75, 260});
  EXPECT_EQ(clicked.count(), 2) << "the caption column is not the touch area";

  // Base sizes 13 and 12 times the scale: 13 × 1.15 = 14.95, 12 × 0.9 = 10.8.
  for (const auto& [scale, title_px, meta_px] :
       std::vector<std::tuple<float, double, double>>{{1.15f, 14.95, 13.8}, {0.9f, 11.7, 10.8}}) {
    h.theme().set_scale(scale);
    h.settle();
    EXPECT_NEAR(ComponentHarness::font_px(h.find("title")), title_px, 0.01);
    EXPECT_NEAR(ComponentHarness::font_px(h.find("meta_line")), meta_px, 0.01);
  }
}

TEST(ChoiceRow, ChipsPackToTheLeft) {
  ComponentHarness h;
  QQuickItem* row = h.load("ChoiceRow", {{"width", 400.0},
                                         {"title", "Text size"},
                                         {"options", QStringList{"Small", "Normal", "Large"}},
                                         {"selected", 1}});
  ASSERT_TRUE(row);
  const QVariantList cells = h.get(row, "chip_cells").toList();
  // Three options give six cells, two per chip, while three touch areas are found.
  ASSERT_EQ(cells.size(), 6);
  auto chips = h.find_all("touch_area");
  ASSERT_EQ(chips.size(), 3u);
  double x = 0;
  for (int i = 0; i < 3; ++i) {
    // The touch area lies directly in its chip, so the parent is the item to measure.
    QQuickItem* chip = chips[static_cast<size_t>(i)]->parentItem();
    EXPECT_NEAR(h.rect_in(chip, h.find("strip")).x(), x, 1e-6) << i;
    EXPECT_EQ(chip->height(), 38);
    // Next chip starts 8 after this one ends: chips 60 and 70 wide would put the third at 68 + 78
    // = 146.
    x += chip->width() + 8;
  }
  EXPECT_LT(x, 400) << "leftover width stays at the right";
  EXPECT_NEAR(row->height(), h.find("caption")->implicitHeight() + 10 + 38, 1e-9);
  // A list with one height per strip line; value(0) of an empty list would convert to 0 and fail
  // the check.
  EXPECT_EQ(h.get(row, "strip_height").toList().value(0).toDouble(), 38);
}

TEST(ChoiceRow, SelectionLooksAndChosen) {
  ComponentHarness h;
  h.theme().apply_accent_index(2);
  QQuickItem* row =
      h.load("ChoiceRow", {{"width", 400.0}, {"options", QStringList{"Off", "5 min", "10 min"}}, {"selected", 0}});
  ASSERT_TRUE(row);
  QSignalSpy chosen(row, SIGNAL(chosen(int)));
  auto labels = h.find_all("label");
  ASSERT_EQ(labels.size(), 3u);
  // Reads the loader's current item on every call, so a label that is rebuilt after a change of
  // selection is still the one measured.
  auto label_text = [&](int i) { return h.get(labels[static_cast<size_t>(i)], "item").value<QQuickItem*>(); };
  EXPECT_EQ(ComponentHarness::font_weight(label_text(0)), 700);
  EXPECT_EQ(h.colour(label_text(0), "color"), h.theme().accent_text());
  EXPECT_EQ(ComponentHarness::font_weight(label_text(1)), 600);
  EXPECT_EQ(h.colour(label_text(1), "color"), QColor("#F2F2F0"));
  EXPECT_NEAR(ComponentHarness::font_px(label_text(1)), 14, 0.01);

  // The bold weight has to move: the old chip goes back to 600 as the new one gets 700.
  h.set(row, "selected", 2);
  h.settle();
  EXPECT_EQ(ComponentHarness::font_weight(label_text(0)), 600);
  EXPECT_EQ(ComponentHarness::font_weight(label_text(1)), 600);
  EXPECT_EQ(ComponentHarness::font_weight(label_text(2)), 700);

  QQuickItem* second = h.find_all("touch_area")[1];
  h.click(h.rect_in(second).center());
  // Keeps the two clicks apart in time, so that they do not count as one double click.
  h.wait(450);
  h.click(h.rect_in(h.find_all("touch_area")[2]).center());
  ASSERT_EQ(chosen.count(), 2);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
  EXPECT_EQ(chosen.at(1).at(0).toInt(), 2) << "the marked chip reports itself again";
  EXPECT_EQ(h.get(row, "selected").toInt(), 2) << "the row does not move the choice itself";

  // -1 matches no index, so no chip may look picked.
  h.set(row, "selected", -1);
  h.settle();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ComponentHarness::font_weight(label_text(i)), 600);
}

// A screen reader hears which choice is picked, and the keys reach every choice: Tab moves along the row,
// the chip that has the keys is marked, and Space or Return chooses it.
TEST(ChoiceRow, TheReaderHearsThePickedChoiceAndTheKeysChooseAnother) {
  ComponentHarness h;
  QQuickItem* row =
      h.load("ChoiceRow", {{"width", 400.0}, {"options", QStringList{"Off", "5 min", "10 min"}}, {"selected", 1}});
  ASSERT_TRUE(row);
  QSignalSpy chosen(row, SIGNAL(chosen(int)));
  std::vector<QQuickItem*> chips;
  for (QQuickItem* area : h.find_all("touch_area")) chips.push_back(area->parentItem());
  ASSERT_EQ(chips.size(), 3u);
  // Needs the radio-button role and both states; a chip without an accessible interface counts as
  // not checked.
  const auto checked = [&](size_t i) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chips[i]);
    return a && a->role() == QAccessible::RadioButton && a->state().checkable && a->state().checked;
  };
  EXPECT_FALSE(checked(0));
  EXPECT_TRUE(checked(1));
  EXPECT_FALSE(checked(2));
  h.set(row, "selected", 2);
  h.settle();
  EXPECT_FALSE(checked(1));
  EXPECT_TRUE(checked(2));

  // Key focus needs an active window; hasActiveFocus() would stay false without it.
  h.window()->requestActivate();
  // Looks for the focus mark by the start of its class name, because the QML engine adds a suffix
  // to the type names it generates. A chip without such a child counts as unmarked.
  const auto marked = [&](size_t i) {
    for (QQuickItem* child : chips[i]->childItems())
      if (QString(child->metaObject()->className()).startsWith("FocusMark")) return child->isVisible();
    return false;
  };
  QTest::keyClick(h.window(), Qt::Key_Tab);
  KR_EXPECT_SOON(chips[0]->hasActiveFocus());
  EXPECT_TRUE(marked(0));
  EXPECT_FALSE(marked(1));
  QTest::keyClick(h.window(), Qt::Key_Tab);
  KR_EXPECT_SOON(chips[1]->hasActiveFocus());
  EXPECT_FALSE(marked(0));
  EXPECT_TRUE(marked(1));
  // Focus is on chip 1, so Space chooses it; Tab then moves to chip 2 and Return chooses that one,
  // which gives 1 and 2 in the spy.
  QTest::keyClick(h.window(), Qt::Key_Space);
  QTest::keyClick(h.window(), Qt::Key_Tab);
  QTest::keyClick(h.window(), Qt::Key_Return);
  ASSERT_EQ(chosen.count(), 2);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
  EXPECT_EQ(chosen.at(1).at(0).toInt(), 2);
}

TEST(ChoiceRow, EmptyOptions) {
  ComponentHarness h;
  QQuickItem* row = h.load("ChoiceRow", {{"width", 300.0}, {"title", "Buffer"}});
  ASSERT_TRUE(row);
  // With no options the strip takes no height, but the 10-px gap below the caption stays.
  EXPECT_NEAR(row->height(), h.find("caption")->implicitHeight() + 10, 1e-9);
  EXPECT_TRUE(h.find_all("touch_area").empty());
}

TEST(ChoiceChip, BackgroundByState) {
  ComponentHarness h;
  h.theme().apply_accent_index(2);
  QQuickItem* chip = h.load("ChoiceChip", {{"label", "Normal"}});
  ASSERT_TRUE(chip);
  EXPECT_EQ(h.colour(chip, "color"), QColor(255, 255, 255, 0x12));
  // 0x12 and 0x1F are alphas of white, 18 at rest and 31 under the pointer.
  h.hover({20, 19});
  KR_EXPECT_SOON(h.colour(chip, "color") == QColor(255, 255, 255, 0x1F));
  h.set(chip, "selected", true);
  // rgb() compares 8-bit channels and leaves out alpha, so small rounding in the brightened colour
  // does not matter. The pointer is still over the chip, hence brighter than the plain accent.
  KR_EXPECT_SOON(h.colour(chip, "color").rgb() == Shade::brighter(h.theme().accent(), 0.08).rgb());
  EXPECT_GT(h.colour(chip, "color").valueF(), h.theme().accent().valueF());
  h.leave();
  KR_EXPECT_SOON(h.colour(chip, "color") == h.theme().accent());
  // An empty label: a blank 35-px pill.
  h.set(chip, "label", "");
  h.settle();
  EXPECT_EQ(chip->width(), 35);
  // The label part is unloaded, yet the chip remains a radio button for the reader, with an empty
  // name.
  EXPECT_EQ(h.loaded("label"), nullptr);
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::RadioButton, ""}}));
}

}  // namespace
}  // namespace kr::test
