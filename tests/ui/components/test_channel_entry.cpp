// The live channel entry with its parts and its context menu.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "component_harness.h"
#include "component_records.h"
#include "image_item.h"

namespace kr::test {
namespace {

// The baseline row for these tests. It sets just the number, name, initials and colour, so a test
// that needs a programme, lock, favourite mark or subtitle sets that field on its own copy and the
// other parts stay absent.
ChannelRow plain_row() {
  ChannelRow r;
  r.number = "42";
  r.name = "News One";
  r.initials = "NO";
  r.colour = QColor("#1E4E8C");
  return r;
}

// The harness hands properties over as QVariant, so a row must be wrapped before it can be loaded
// or set. The QVariant holds a copy: changing r later has no effect on the component until the row
// is set again.
QVariant v(const ChannelRow& r) { return QVariant::fromValue(r); }

// One loaded entry with the harness that built it. Keep the Entry in a named local for the whole
// test, since root is a plain pointer to the item the harness loaded.
struct Entry {
  ComponentHarness h;
  QQuickItem* root = nullptr;
  explicit Entry(const ChannelRow& row, QVariantMap more = {}) {
    more["row"] = v(row);
    // A caller's own width wins, while "row" above is overwritten. The default of 400 gives the
    // 388-wide card that the expected numbers count on: 400 minus 6 on both sides.
    if (!more.contains("width")) more["width"] = 400.0;
    root = h.load("ChannelEntry", more);
  }
  QQuickItem* card() { return h.find("card"); }
  // Measures relative to the card and not the entry, so expected positions leave out the card's
  // own offset of (6, 2).
  QRectF in_card(const char* name) { return h.rect_in(h.find(name), card()); }
};

TEST(ChannelEntry, RowLayoutCells) {
  ChannelRow full = plain_row();
  full.has_programme = true;
  full.time_left = "25 min left";
  full.locked = true;
  full.favourite = true;
  // The expected text cell is written as a sum so each term can be matched to a cell or gap. With
  // number and logo it starts at 12 + 26 + 14 + 42 + 14 = 108 and is 264 wide. With every mark
  // there are six cells and five gaps, which leaves 90.
  struct Case {
    const char* what;
    ChannelRow row;
    bool numbers, logos;
    double text_x, text_width;
  };
  // Card 388 wide: padding 12 and 16, spacing 14.
  const std::vector<Case> cases = {
      {"number and logo", plain_row(), true, true, 12 + 26 + 14 + 42 + 14, 388 - 12 - 16 - 26 - 42 - 28},
      {"numbers and logos off", plain_row(), false, false, 12, 388 - 28},
      {"every mark", full, true, true, 108, 388 - 28 - 26 - 42 - 98 - 17 - 17 - 5 * 14},
  };
  for (const Case& c : cases) {
    // A fresh entry per case, so the two switches are tested as load-time values and no case
    // inherits loaded parts from the one before.
    Entry e(c.row, {{"show_number", c.numbers}, {"show_logo", c.logos}});
    ASSERT_TRUE(e.root) << c.what;
    EXPECT_EQ(e.root->height(), 72);
    EXPECT_EQ(e.h.rect_in(e.card()), QRectF(6, 2, 388, 68));
    EXPECT_NEAR(e.in_card("text_column").x(), c.text_x, 1e-6) << c.what;
    EXPECT_NEAR(e.in_card("text_column").width(), c.text_width, 1e-6) << c.what;
    EXPECT_EQ(e.h.loaded("number_label") != nullptr, c.numbers) << c.what;
    EXPECT_EQ(e.h.loaded("logo_tile") != nullptr, c.logos) << c.what;
  }
  // Loaded without the two switches, so the positions below also pin that number and logo show by
  // default: the tile can only start at 52 if the number cell is there.
  Entry e(full);
  // Marks at the right end: heart, 14, padlock, 16-px end padding.
  EXPECT_NEAR(e.in_card("favourite_icon").x(), 388 - 16 - 17, 1e-6);
  // Counted from the right edge: the heart starts at 355, the padlock at 324 and the time text at
  // 212. That agrees with the row case above, where the text cell ends at 108 + 90 = 198 and a 14
  // gap follows.
  EXPECT_NEAR(e.in_card("lock_icon").x(), 388 - 16 - 17 - 14 - 17, 1e-6);
  // Vertical centring in the 68-high card: (68 - 17) / 2 = 25.5 for an icon, and (68 - 42) / 2 =
  // 13 for the logo tile below.
  EXPECT_NEAR(e.in_card("favourite_icon").y(), 25.5, 1e-9);
  EXPECT_NEAR(e.h.loaded("favourite_icon")->width(), 17, 1e-9);
  EXPECT_NEAR(e.in_card("time_left").x(), 388 - 16 - 17 - 14 - 17 - 14 - 98, 1e-6);
  EXPECT_NEAR(e.in_card("logo_tile").x(), 12 + 26 + 14, 1e-6);
  EXPECT_NEAR(e.in_card("logo_tile").y(), 13, 1e-9);
}

TEST(ChannelEntry, NameAloneOrWithTheProgrammeIsCentred) {
  Entry alone(plain_row());
  ASSERT_TRUE(alone.root);
  QQuickItem* line = alone.h.find("first_line");
  // 34 is half of the 68-high card. With no subtitle the name line is centred by itself, and the
  // second line is not loaded at all, so it cannot push the name up.
  EXPECT_NEAR(line->y() + line->height() / 2, 34, 1e-6);
  EXPECT_EQ(alone.h.loaded("now_line"), nullptr);

  ChannelRow r = plain_row();
  r.subtitle = "Morning bulletin";
  Entry both(r);
  QQuickItem* first = both.h.find("first_line");
  QQuickItem* now = both.h.loaded("now_line");
  ASSERT_TRUE(now);
  // The position comes from the found item and the height from the loaded one, because the loaded
  // part sits inside a holder that the layout places.
  EXPECT_NEAR(both.h.find("now_line")->y(), first->y() + first->height() + 4, 1e-6);
  const double top = first->y(), bottom = both.h.find("now_line")->y() + now->height();
  // The two lines are centred as one block, gap included, so adding a subtitle moves the name up
  // from its lone position.
  EXPECT_NEAR((top + bottom) / 2, 34, 1e-6);
  EXPECT_EQ(both.h.get(now, "text").toString(), "Morning bulletin");
}

TEST(ChannelEntry, CurrentRowLook) {
  ComponentHarness* hp = nullptr;
  ChannelRow r = plain_row();
  r.has_programme = true;
  r.time_left = "25 min left";
  r.progress = 0.5f;
  r.favourite = true;
  r.subtitle = "Bulletin";
  Entry e(r);
  hp = &e.h;
  ComponentHarness& h = *hp;
  // The accent changes after the entry has been built. Both theme colours must be read after this
  // call, or the comparisons further down would use the previous accent.
  h.theme().apply_accent_index(2);  // blue accent, dark text
  const QColor accent = h.theme().accent(), on_accent = h.theme().accent_text();
  QQuickItem* card = e.card();
  // QColor equality compares the colour channels as well as alpha, so this expects fully
  // transparent white; transparent black would fail.
  EXPECT_EQ(h.colour(card, "color"), QColor(255, 255, 255, 0));
  EXPECT_EQ(h.colour(h.find("name"), "color"), QColor("#F2F2F0"));
  EXPECT_EQ(h.colour(h.loaded("number_label"), "color"), QColor("#8E8E93"));
  EXPECT_EQ(h.colour(h.find("track"), "color"), QColor(255, 255, 255, 26));
  EXPECT_EQ(h.get(h.loaded("favourite_icon"), "tint").value<QColor>(), QColor("#B4B4BA"));
  EXPECT_EQ(h.num(h.find("scale_transform"), "lift_scale"), 1.0);

  r.playing = true;
  h.set(e.root, "row", v(r));
  h.settle();
  // The shadow switches at once; the card colour and the scale animate.
  EXPECT_EQ(h.colour(h.find("shadow"), "color"), QColor(0, 0, 0, 0xE6));
  // Must run straight after settling, while the scale is still on its way. If the change were not
  // animated, the value would already be 1.015 here and the check would fail.
  EXPECT_LT(h.num(h.find("scale_transform"), "lift_scale"), 1.015);
  KR_EXPECT_SOON(h.colour(card, "color") == accent);
  KR_EXPECT_SOON(h.num(h.find("scale_transform"), "lift_scale") == 1.015);
  EXPECT_NEAR(h.num(h.find("scale_transform"), "lift_scale"), 1.015, 1e-9);
  EXPECT_EQ(h.colour(h.find("name"), "color"), on_accent);
  QColor secondary = on_accent;
  // Secondary text on the current card is the accent text at 60% of its alpha. Alpha is compared
  // with a tolerance and the channels separately, through rgb(), which ignores alpha.
  secondary.setAlphaF(on_accent.alphaF() * 0.6f);
  EXPECT_NEAR(h.colour(h.loaded("number_label"), "color").alphaF(), secondary.alphaF(), 0.01);
  EXPECT_EQ(h.colour(h.loaded("number_label"), "color").rgb(), on_accent.rgb());
  EXPECT_NEAR(h.colour(h.find("track"), "color").alphaF(), 0.18, 0.01);
  EXPECT_EQ(h.colour(h.find("fill"), "color"), on_accent);
  EXPECT_EQ(h.get(h.loaded("favourite_icon"), "tint").value<QColor>(), on_accent);
  // Hovering the current entry changes nothing.
  h.hover({200, 36});
  // A change that must not happen cannot be polled for, so the test waits a fixed time in which a
  // hover colour would have begun to show.
  h.wait(350);
  EXPECT_EQ(h.colour(card, "color"), accent);

  // Tuning away: back to the plain look.
  r.playing = false;
  h.set(e.root, "row", v(r));
  h.settle();
  EXPECT_EQ(h.colour(h.find("shadow"), "color").alpha(), 0);
  // The pointer is still over the card from the hover step. It has to leave first, because a
  // non-current card under the pointer takes the hover tint and its alpha would not reach 0.
  h.leave();
  KR_EXPECT_SOON(h.colour(card, "color").alpha() == 0);
  KR_EXPECT_SOON(h.num(h.find("scale_transform"), "lift_scale") == 1.0);
  EXPECT_EQ(h.num(h.find("scale_transform"), "lift_scale"), 1.0);
}

TEST(ChannelEntry, HoverLightsANonCurrentCard) {
  Entry e(plain_row());
  ASSERT_TRUE(e.root);
  e.h.hover({200, 36});
  // The tint is white at alpha 10 of 255. It is polled because the card colour animates.
  KR_EXPECT_SOON(e.h.colour(e.card(), "color") == QColor(255, 255, 255, 0x0A));
}

TEST(ChannelEntry, ClickDoubleClickAndMenu) {
  ChannelRow r = plain_row();
  Entry e(r);
  ASSERT_TRUE(e.root);
  ComponentHarness& h = e.h;
  QSignalSpy clicked(e.root, SIGNAL(clicked()));
  QSignalSpy doubled(e.root, SIGNAL(double_clicked()));
  QSignalSpy action(e.root, SIGNAL(menu_action(QString)));
  h.click({200, 36});
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(doubled.count(), 0);
  // Keeps the single click apart from the double click that follows, so the toolkit does not pair
  // its press with the earlier one.
  h.wait(500);
  h.double_click({200, 36});
  // A double click also raises clicked for both of its presses: 1 + 2 = 3, with a single
  // double_clicked.
  EXPECT_EQ(clicked.count(), 3);
  EXPECT_EQ(doubled.count(), 1);

  QQuickItem* area = h.find("menu_area");
  h.right_click({200, 36});
  // Read after the right click, and read again after each later one, because closing a menu
  // destroys it and the next opening builds another.
  QObject* menu = h.get(area, "menu").value<QObject*>();
  ASSERT_TRUE(menu);
  const QStringList outside = {"Play",
                               "Play full screen",
                               "Watch in Multiview",
                               "-",
                               "Add to favourites",
                               "-",
                               "Lock this channel",
                               "Hide this channel",
                               "Match to a guide channel…",
                               "Custom recording…",
                               "-",
                               "Open in another player"};
  EXPECT_EQ(menu_titles(menu), outside);
  // Every title shows whole: each entry is as wide as it asks, "Match to a guide channel…" too.
  h.settle();
  for (int i = 0; i < h.get(menu, "count").toInt(); ++i) {
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
    ASSERT_TRUE(entry);
    const auto* label = h.get(entry, "contentItem").value<QQuickItem*>();
    ASSERT_TRUE(label);
    // The label's implicit width is what the text needs without being cut; the paddings are added
    // because the entry's width includes them. The half pixel on the left side absorbs rounding.
    const double needed = label->implicitWidth() + h.num(entry, "leftPadding") + h.num(entry, "rightPadding");
    EXPECT_GE(entry->width() + 0.5, needed) << entry->property("text").toString().toStdString();
  }
  // The titles follow the row while the menu is open.
  r.favourite = true;
  r.locked = true;
  // The same menu object is inspected again without reopening, so this fails if titles are fixed
  // when the menu is built.
  h.set(e.root, "row", v(r));
  h.settle();
  EXPECT_EQ(menu_titles(menu)[4], "Remove from favourites");
  EXPECT_EQ(menu_titles(menu)[6], "Unlock this channel");
  ASSERT_TRUE(choose_menu_entry(menu, "Remove from favourites"));
  ASSERT_EQ(action.count(), 1);
  // The word names the toggle and not its direction: "Remove from favourites" sends "favourite",
  // just as "Unlock this channel" sends "lock" below. The receiver has to take the direction from
  // the row.
  EXPECT_EQ(action.at(0).at(0).toString(), "favourite");

  // In the favourites view: 14 items, the moves right after the favourites entry.
  h.set(e.root, "reorderable", true);
  h.right_click({200, 36});
  menu = h.get(area, "menu").value<QObject*>();
  const QStringList titles = menu_titles(menu);
  // The 12 entries from before plus the two moves. The favourites entry is at index 4, so the
  // moves take 5 and 6.
  ASSERT_EQ(titles.size(), 14);
  EXPECT_EQ(titles[5], "Move up");
  EXPECT_EQ(titles[6], "Move down");
  const std::vector<std::pair<QString, QString>> words = {{"Play", "play"},
                                                          {"Play full screen", "full"},
                                                          {"Watch in Multiview", "multiview"},
                                                          {"Move up", "up"},
                                                          {"Move down", "down"},
                                                          {"Unlock this channel", "lock"},
                                                          {"Hide this channel", "hide"},
                                                          {"Match to a guide channel…", "match"},
                                                          {"Custom recording…", "custom"},
                                                          {"Open in another player", "external"}};
  for (const auto& [title, word] : words) {
    // Choosing an entry uses up the menu, so each title gets its own opening. Neighbouring words
    // differ, starting from the "favourite" sent earlier, so a choice that emits nothing leaves
    // the previous word in last() and fails.
    h.right_click({200, 36});
    ASSERT_TRUE(choose_menu_entry(h.get(area, "menu").value<QObject*>(), title)) << title.toStdString();
    EXPECT_EQ(action.last().at(0).toString(), word);
  }
  EXPECT_EQ(clicked.count(), 3) << "menu use raises no click";
}

// Each opening builds its entries inside the scene, so the toolkit says nothing, and closing the menu
// takes its entries with it.
TEST(ChannelEntry, OpeningTheMenuWarnsOfNothingAndItsEntriesGoWithIt) {
  Entry e(plain_row());
  ASSERT_TRUE(e.root);
  // Set up before the right click so that warnings raised while the menu is being built are among
  // those seen.
  ToolkitWarnings warnings;
  e.h.right_click({200, 36});
  QObject* menu = e.h.get(e.h.find("menu_area"), "menu").value<QObject*>();
  ASSERT_TRUE(menu);
  e.h.settle();
  EXPECT_TRUE(ToolkitWarnings::seen().isEmpty()) << ToolkitWarnings::seen().join("\n").toStdString();
  QQuickItem* first = nullptr;
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
  ASSERT_TRUE(first);
  // QPointer turns null when its object is deleted. Plain pointers would dangle after the close
  // and could not show that both objects are gone.
  const QPointer<QQuickItem> entry(first);
  const QPointer<QObject> opened(menu);
  QMetaObject::invokeMethod(menu, "close");
  // Deletion need not be finished when close returns, so both pointers are polled. The warnings
  // are checked once more afterwards to cover the teardown.
  KR_EXPECT_SOON(opened.isNull() && entry.isNull());
  EXPECT_TRUE(ToolkitWarnings::seen().isEmpty()) << ToolkitWarnings::seen().join("\n").toStdString();
}

TEST(ChannelEntry, AChoiceAfterTheEntryIsGoneDoesNothing) {
  Entry e(plain_row());
  ASSERT_TRUE(e.root);
  e.h.right_click({200, 36});
  QPointer<QObject> menu = e.h.get(e.h.find("menu_area"), "menu").value<QObject*>();
  ASSERT_TRUE(menu);
  // The open menu must be gone as soon as this returns, as nothing is waited for before the check.
  // e.root still holds the old address from here on and must not be used.
  e.h.destroy_root();
  EXPECT_TRUE(menu.isNull()) << "the menu goes with its entry, so no late choice can reach a handler";
}

TEST(ChannelEntry, PartsAndAccessibility) {
  ChannelRow r = plain_row();
  r.subtitle = "Bulletin";
  r.has_programme = true;
  r.time_left = "1 h 5 min left";
  r.progress = 0.5f;
  r.selected = true;
  r.locked = true;
  Entry e(r);
  ASSERT_TRUE(e.root);
  ComponentHarness& h = e.h;
  // The playing dot leads the name line, centred on it; pulsing off the current row.
  QQuickItem* dot = h.loaded("playing_dot");
  ASSERT_TRUE(dot);
  // y + 3 is the dot's centre. The name starts at 14 while the dot is shown and at 0 once it is
  // gone, as checked at the end of this test.
  EXPECT_NEAR(h.find("playing_dot")->y() + 3, h.find("first_line")->height() / 2, 1e-6);
  EXPECT_EQ(h.find("name")->x(), 14);
  EXPECT_TRUE(h.get(dot, "pulse").toBool());
  // Time left: the 64-px bar right-aligned under the text, filled by the progress.
  EXPECT_EQ(h.rect_in(h.find("track"), h.loaded("time_left")).x(), 34);
  EXPECT_NEAR(h.find("fill")->width(), 32, 1e-6);
  EXPECT_EQ(h.num(h.find("text", h.loaded("time_left")), "horizontalAlignment"), Qt::AlignRight);
  EXPECT_EQ(h.get(h.loaded("lock_icon"), "filled").toBool(), false);

  // The whole list is compared, order included, so it also pins that the dot, the padlock and the
  // progress bar add no nodes of their own.
  const std::vector<AccessibleNode> expected = {{QAccessible::StaticText, "42"},
                                                {QAccessible::StaticText, "NO"},
                                                {QAccessible::StaticText, "News One"},
                                                {QAccessible::StaticText, "Bulletin"},
                                                {QAccessible::StaticText, "1 h 5 min left"}};
  EXPECT_EQ(h.accessible_nodes(), expected);

  // Conditions: the parts go when their fields do, and their cells with them.
  r.has_programme = false;
  r.subtitle = "";
  r.locked = false;
  r.selected = false;
  h.set(e.root, "row", v(r));
  h.settle();
  EXPECT_EQ(h.loaded("time_left"), nullptr);
  EXPECT_EQ(h.loaded("now_line"), nullptr);
  EXPECT_EQ(h.loaded("lock_icon"), nullptr);
  EXPECT_EQ(h.loaded("playing_dot"), nullptr);
  EXPECT_EQ(h.find("name")->x(), 0);
  // The text cell takes back the room of the removed time and padlock cells along with their gaps:
  // 264, the same as a row that never had them.
  EXPECT_NEAR(e.in_card("text_column").width(), 388 - 28 - 26 - 42 - 28, 1e-6);
}

TEST(ChannelTimeLeft, ProgressFill) {
  // Both ends of the range and the middle. The part is loaded by itself, so it shows without
  // has_programme; that condition belongs to the entry around it.
  for (const auto& [progress, width] : std::vector<std::pair<float, double>>{{0, 0}, {0.5f, 32}, {1, 64}}) {
    ChannelRow r;
    r.progress = progress;
    r.time_left = "25 min left";
    ComponentHarness h;
    ASSERT_TRUE(h.load("ChannelTimeLeft", {{"row", v(r)}}));
    EXPECT_NEAR(h.find("fill")->width(), width, 1e-6);
    EXPECT_EQ(h.root()->width(), 98);
    // Text and bar centred as a pair: text height + 7 + 3.
    QQuickItem* text = h.find("text");
    const double top = text->y(), bottom = h.find("bar_holder")->y() + 3;
    EXPECT_NEAR((top + bottom) / 2, 34, 1e-6);
  }
}

TEST(ChannelNumberLabel, ColumnAndScales) {
  // The base size is 13, so the scales give 13 * 0.9 = 11.7 and 13 * 1.15 = 14.95. The cell stays
  // 26 by 68 for one digit or four, which keeps the cells after it aligned from row to row.
  for (const auto& [scale, px] : std::vector<std::pair<float, double>>{{0.9f, 11.7}, {1.0f, 13}, {1.15f, 14.95}}) {
    for (const char* number : {"7", "1234"}) {
      ChannelRow r;
      r.number = number;
      ComponentHarness h;
      h.theme().set_scale(scale);
      QQuickItem* label = h.load("ChannelNumberLabel", {{"row", v(r)}});
      ASSERT_TRUE(label);
      EXPECT_EQ(label->width(), 26);
      EXPECT_EQ(label->height(), 68);
      EXPECT_NEAR(ComponentHarness::font_px(label), px, 0.01);
      EXPECT_EQ(ComponentHarness::font_weight(label), 600);
      EXPECT_EQ(h.num(label, "horizontalAlignment"), Qt::AlignRight);
    }
  }
}

TEST(ChannelLogoTile, InitialsOrLogo) {
  ChannelRow r;
  r.initials = "NO";
  r.colour = QColor("#0F6E6F");
  ComponentHarness h;
  QQuickItem* tile = h.load("ChannelLogoTile", {{"row", v(r)}});
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->width(), 42);
  EXPECT_EQ(h.num(tile, "radius"), 10);
  EXPECT_EQ(h.colour(tile, "color"), QColor("#0F6E6F"));
  // The text is a child of the loaded part. value(0) gives null for an empty child list, which the
  // assertion below catches, where at(0) would be out of range.
  QQuickItem* initials = h.loaded("initials")->childItems().value(0);
  ASSERT_TRUE(initials);
  EXPECT_EQ(h.colour(initials, "color"), QColor("#FFFFFF"));
  EXPECT_EQ(ComponentHarness::font_weight(initials), 800);
  EXPECT_NEAR(initials->x() + initials->width() / 2, 21, 1e-6);
  EXPECT_NEAR(initials->y() + initials->height() / 2, 21, 1e-6);

  // The logo arrives: the same tile switches to the image.
  QImage wide(200, 50, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  r.logo = wide;
  r.has_logo = true;
  // Becomes null if the tile is rebuilt, so the check after the update proves that the item was
  // kept and only its content switched.
  QPointer<QQuickItem> same = tile;
  h.set(tile, "row", v(r));
  h.settle();
  EXPECT_TRUE(same);
  EXPECT_EQ(h.loaded("initials"), nullptr);
  EXPECT_EQ(h.colour(tile, "color"), QColor("#1C1C20"));
  auto* image = qobject_cast<ImageItem*>(h.loaded("logo_image")->childItems().value(0));
  ASSERT_TRUE(image);
  EXPECT_EQ(h.rect_in(image, tile), QRectF(4, 4, 34, 34));
  // The 200 by 50 image keeps its 4:1 shape inside the 34-px square: 34 wide, 34 / 4 = 8.5 high,
  // and (34 - 8.5) / 2 = 12.75 from the top.
  EXPECT_EQ(image->painted_rect(), QRectF(0, 12.75, 34, 8.5));
  r.playing = true;
  h.set(tile, "row", v(r));
  h.settle();
  // With a logo the background no longer comes from the row's colour; it depends on whether the
  // channel is playing.
  EXPECT_EQ(h.colour(tile, "color"), QColor("#E4E4E1"));
}

}  // namespace
}  // namespace kr::test
