// "Who's watching?" in-process: the tile row for every profile count, the buttons by the dismiss flag, the
// keys it takes and the ones it leaves, clicks that reach nothing beneath, the tiles' captions, elision and
// pictures, and what a screen reader finds.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"
#include "record_model.h"

namespace kr::test {
namespace {

// The initial is the first character in upper case, so "Anna" gives "A"; an empty name gives an
// empty initial. The colours are the same for every profile, so tests that compare tiles see
// differences only in the name and the two flags.
ProfileInfo profile(const QString& name, bool kids = false, bool pin = false) {
  ProfileInfo p;
  p.name = name;
  p.initial = name.left(1).toUpper();
  p.colour = QColor("#4664EB");
  p.text_colour = QColor("#FFFFFF");
  p.kids = kids;
  p.has_pin = pin;
  return p;
}

// Names count from zero, so the number in "Person 2" is also the row index the pick callback
// reports for that tile. With n = 0 the model is empty, which is the case where the add tile
// stands alone.
std::shared_ptr<QAbstractItemModel> profiles(int n) {
  std::vector<ProfileInfo> rows;
  for (int i = 0; i < n; ++i) rows.push_back(profile(QString("Person %1").arg(i)));
  return std::make_shared<RecordListModel<ProfileInfo>>(std::move(rows));
}

// The picker over an item that counts the taps and keys that get past it.
struct PickerRun {
  // The rows, the flag and the callbacks go to the main window before the QML is loaded, so the
  // picker is created with them already in place. The callbacks only write to raised and change
  // nothing, so the picker stays open after any of them and one run can press several buttons.
  // They hold a pointer to this run, so it must not be copied or moved once loaded.
  QQuickItem* load(int rows, bool by_user, QSizeF size = {1440, 860}) {
    h.main_window().set_profile_rows(profiles(rows));
    h.main_window().set_profile_picker_by_user(by_user);
    h.main_window().on_pick_profile([this](int i) { raised.push_back("pick " + std::to_string(i)); });
    h.main_window().on_add_profile_from_picker([this] { raised.push_back("add"); });
    h.main_window().on_manage_profiles([this] { raised.push_back("manage"); });
    h.main_window().on_close_profile_picker([this] { raised.push_back("close"); });
    // A key the picker does not accept travels up to the parent item and raises keys there, and a
    // tap it lets through raises taps. Zero in either therefore means the picker kept the event to
    // itself.
    QQuickItem* root = h.load_qml(QString("Item { width: %1; height: %2\n"
                                          " property int taps: 0; property int keys: 0\n"
                                          " Keys.onPressed: keys++\n"
                                          " TapHandler { onTapped: parent.taps++ }\n"
                                          " ProfilePicker { objectName: 'picker'; anchors.fill: parent } }")
                                      .arg(size.width())
                                      .arg(size.height()),
                                  size);
    h.settle();
    return root;
  }
  // The add tile has its own object name, so this list holds profile tiles only. It is searched
  // afresh on each call; after a change of model call it again and do not keep the old pointers.
  std::vector<QQuickItem*> tiles() const { return h.find_all("picker_tile"); }
  // Null while there is no add tile, so the tests use the pointer itself as the check for its
  // presence.
  QQuickItem* add_tile() const { return h.loaded("picker_add_tile"); }

  ComponentHarness h;
  std::vector<std::string> raised;
};
struct PickerTest : PickerRun, testing::Test {};

// Tiles are 156 wide with 16 between them. Five profiles and the add tile make six: 6 * 156 + 5 *
// 16 = 1016, centred at (1440 - 1016) / 2 = 212. Six profiles give the same row without the add
// tile. Seven make 7 * 156 + 6 * 16 = 1188, which in a 1100 window starts at (1100 - 1188) / 2 =
// -44.
TEST_F(PickerTest, TileRowByProfileCount) {
  struct Case {
    int rows;
    double width;
    bool add;
    double row_width;
    double row_x;
  };
  for (const Case& c : std::vector<Case>{{0, 1440, true, 156, 642},
                                         {5, 1440, true, 1016, 212},
                                         {6, 1440, false, 1016, 212},
                                         // The store allows six; more still make one row, over both edges.
                                         {7, 1100, false, 1188, -44}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    // Each case has a run of its own, so no rows, size or callbacks carry over from the case
    // before; the one the fixture inherits stays unloaded here.
    PickerRun t;
    ASSERT_TRUE(t.load(c.rows, false, {c.width, 860}));
    EXPECT_EQ(t.tiles().size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(t.add_tile() != nullptr, c.add);
    QQuickItem* row = t.h.find("picker_tiles");
    const QRectF r = t.h.rect_in(row);
    EXPECT_NEAR(r.width(), c.row_width, 0.01);
    EXPECT_NEAR(r.x(), c.row_x, 0.01);
    for (QQuickItem* tile : t.tiles()) {
      EXPECT_EQ(tile->size(), QSizeF(156, 206));
      EXPECT_EQ(tile->y(), 0);
    }
    // Sharing the row's right edge proves the add tile comes after every profile.
    if (QQuickItem* add = t.add_tile()) EXPECT_NEAR(t.h.rect_in(add).right(), r.right(), 0.01) << "the last tile";
  }
}

TEST_F(PickerTest, ContentIsCentredInItsArea) {
  ASSERT_TRUE(load(3, true));
  QQuickItem* heading = h.find("picker_heading");
  QQuickItem* logo = h.find("picker_logo");
  // From top to bottom: logo, heading, tiles and buttons, with 34 between neighbours. The fixed
  // parts add up to 426.1176. The heading's height is read from the item because it depends on the
  // font; were it 50, the block would be 476.1176 high and start at about 191.94 in the 860 px
  // area.
  const double block = 74.1176 + 34 + heading->height() + 34 + 206 + 34 + 44;
  const QRectF l = h.rect_in(logo);
  EXPECT_NEAR(l.top(), (860 - block) / 2, 0.01);
  EXPECT_NEAR(l.width(), 56, 0.01);
  EXPECT_NEAR(l.height(), 74.1176, 0.01);
  EXPECT_NEAR(l.x(), (1440 - 56) / 2.0, 0.01);
  EXPECT_NEAR(h.rect_in(heading).top(), l.top() + 74.1176 + 34, 0.01);
  // The top edge alone would not show a wrong gap lower down. With the bottom edge checked too,
  // the whole height of the block is fixed.
  EXPECT_NEAR(h.rect_in(h.find("picker_buttons")).bottom(), (860 + block) / 2, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(heading), 42, 0.01);
  EXPECT_EQ(ComponentHarness::font_weight(heading), 700);
  EXPECT_EQ(h.colour(h.find("picker"), "color"), QColor("#0B0B0D"));
}

TEST_F(PickerTest, TextsGrowWithTheScaleAndTheTilesDoNot) {
  h.theme().set_scale(1.15f);
  ASSERT_TRUE(load(2, true));
  EXPECT_NEAR(ComponentHarness::font_px(h.find("picker_heading")), 48.3, 0.05);
  QQuickItem* manage = h.find("picker_manage");
  QQuickItem* label = h.loaded("pill_caption", manage);
  ASSERT_TRUE(label);
  EXPECT_NEAR(ComponentHarness::font_px(label), 16.1, 0.05);
  EXPECT_NEAR(manage->width(), label->width() + 40, 0.01);
  EXPECT_EQ(manage->height(), 44);
  for (QQuickItem* tile : tiles()) EXPECT_EQ(tile->size(), QSizeF(156, 206));
  EXPECT_NEAR(ComponentHarness::font_px(h.find("tile_name", tiles()[0])), 18.4, 0.05);
  EXPECT_NEAR(ComponentHarness::font_px(h.find("tile_caption", tiles()[0])), 13.8, 0.05);
}

// The same picker is built twice, differing only in the flag. Opened by the user it has a Cancel
// button and takes Escape; at start it has neither, and the key must arrive at the item around it.
TEST_F(PickerTest, ButtonsAndEscapeFollowTheDismissFlag) {
  for (bool by_user : {false, true}) {
    SCOPED_TRACE(by_user ? "opened by the user" : "at start");
    PickerRun t;
    QQuickItem* outer = t.load(2, by_user);
    ASSERT_TRUE(outer);
    QQuickItem* manage = t.h.find("picker_manage");
    QQuickItem* cancel = t.h.loaded("picker_cancel");
    EXPECT_EQ(cancel != nullptr, by_user);
    const QRectF m = t.h.rect_in(manage);
    EXPECT_EQ(m.height(), 44);
    if (cancel) {
      const QRectF c = t.h.rect_in(cancel);
      EXPECT_NEAR(c.left() - m.right(), 10, 0.01);
      // 720 is the middle of the 1440 px width. With two buttons it is the pair that is centred,
      // so Manage moves left to make room for Cancel.
      EXPECT_NEAR((m.left() + c.right()) / 2, 720, 0.01) << "centred as a pair";
    } else {
      EXPECT_NEAR(m.center().x(), 720, 0.01);
    }
    QTest::keyClick(t.h.window(), Qt::Key_Escape);
    t.h.settle();
    // Both halves are needed: the callback list shows whether the picker closed, and the outer
    // counter shows whether the key was swallowed. A picker that ignored Escape but still accepted
    // it would pass the first check and fail the second.
    EXPECT_EQ(t.raised, by_user ? std::vector<std::string>{"close"} : std::vector<std::string>{});
    EXPECT_EQ(outer->property("keys").toInt(), by_user ? 0 : 1) << "Escape consumed only when it closes";
  }
}

// Without a pointer: the first tile has the keys at once; Right, Left, Tab and Shift+Tab go through the
// tiles and buttons (round at the ends), the one with the keys is lit, and Return or Space chooses it.
// Letters and digits pass on.
TEST_F(PickerTest, TheKeysGoThroughTheTilesAndButtonsAndChooseOne) {
  QQuickItem* outer = load(2, true);
  ASSERT_TRUE(outer);
  // Returns every control that has the focus, not just the first one found. If the focus were lost
  // the list would be empty, and if two controls claimed it the list would have two names; both
  // fail against the single name expected.
  const auto lit = [&] {
    std::vector<std::string> out;
    for (QQuickItem* t : tiles())
      if (t->hasActiveFocus()) out.push_back(h.get(t, "profile").value<ProfileInfo>().name.toStdString());
    if (add_tile() && add_tile()->hasActiveFocus()) out.push_back("add");
    if (h.find("picker_manage")->hasActiveFocus()) out.push_back("manage");
    if (h.loaded("picker_cancel") && h.loaded("picker_cancel")->hasActiveFocus()) out.push_back("cancel");
    return out;
  };
  using Lit = std::vector<std::string>;
  EXPECT_EQ(lit(), Lit{"Person 0"});
  EXPECT_TRUE(h.get(tiles()[0], "lit").toBool()) << "the tile with the keys rises as under the pointer";
  EXPECT_FALSE(h.get(tiles()[1], "lit").toBool());
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Lit after;
  };
  // With two profiles there are five stops in the ring: Person 0, Person 1, add, manage, cancel.
  // Each step starts where the last one ended, so the order of the entries matters. The fifth goes
  // Right from cancel round to Person 0, and the sixth goes Left from there back to cancel.
  const Step steps[] = {
      {Qt::Key_Right, {}, {"Person 1"}},
      {Qt::Key_Tab, {}, {"add"}},
      {Qt::Key_Tab, {}, {"manage"}},
      {Qt::Key_Right, {}, {"cancel"}},
      {Qt::Key_Right, {}, {"Person 0"}},
      {Qt::Key_Left, {}, {"cancel"}},
      {Qt::Key_Tab, Qt::ShiftModifier, {"manage"}},
      {Qt::Key_Left, {}, {"add"}},
      {Qt::Key_Left, {}, {"Person 1"}},
  };
  for (const Step& s : steps) {
    QTest::keyClick(h.window(), s.key, s.modifiers);
    EXPECT_EQ(lit(), s.after) << QKeySequence(s.key | s.modifiers).toString().toStdString();
  }
  // The steps end on Person 1, so Manage is without the keys here and must not have the 2 px ring.
  // The same width is read again once the keys arrive there.
  EXPECT_NE(h.get(h.find("picker_manage"), "border").value<QObject*>()->property("width").toDouble(), 2);
  // From Person 1: Return picks row 1, Right moves to the add tile, Space chooses it, Right moves
  // to Manage. A choice leaves the keys where they are, otherwise the next Right would land
  // elsewhere.
  QTest::keyClick(h.window(), Qt::Key_Return);
  QTest::keyClick(h.window(), Qt::Key_Right);
  QTest::keyClick(h.window(), Qt::Key_Space);
  QTest::keyClick(h.window(), Qt::Key_Right);
  EXPECT_EQ(h.get(h.find("picker_manage"), "border").value<QObject*>()->property("width").toDouble(), 2)
      << "a ring on the button with the keys";
  QTest::keyClick(h.window(), Qt::Key_Enter);
  EXPECT_EQ(raised, (std::vector<std::string>{"pick 1", "add", "manage"}));
  // Clears what earlier presses may have counted, so the 2 below stands for the letter and the
  // digit alone.
  outer->setProperty("keys", 0);
  for (Qt::Key key : {Qt::Key_A, Qt::Key_1}) QTest::keyClick(h.window(), key);
  EXPECT_EQ(outer->property("keys").toInt(), 2);
}

TEST_F(PickerTest, ClicksRaiseTheirCallbacksAndNothingReachesBeneath) {
  QQuickItem* outer = load(4, true);
  ASSERT_TRUE(outer);
  // Cancel can be clicked in the same run because the callbacks only record. The first four clicks
  // each raise one callback; the three on the background, heading and logo must raise none and
  // still not reach the item beneath.
  h.click_item(tiles()[2]);
  h.click_item(add_tile());
  h.click_item(h.find("picker_manage"));
  h.click_item(h.loaded("picker_cancel"));
  // The background, the heading and the logo.
  h.click({40, 40});
  h.click_item(h.find("picker_heading"));
  h.click_item(h.find("picker_logo"));
  EXPECT_EQ(raised, (std::vector<std::string>{"pick 2", "add", "manage", "close"}));
  EXPECT_EQ(outer->property("taps").toInt(), 0);
}

TEST_F(PickerTest, TilesFollowTheModelWhileOpen) {
  ASSERT_TRUE(load(5, false));
  EXPECT_TRUE(add_tile());
  // The sixth profile takes the place the add tile had, so the row still has six tiles. Both this
  // and the flag below change while the picker is on screen, without loading it again.
  h.main_window().set_profile_rows(profiles(6));
  h.settle();
  EXPECT_EQ(tiles().size(), 6u);
  EXPECT_FALSE(add_tile());
  h.main_window().set_profile_picker_by_user(true);
  h.settle();
  EXPECT_TRUE(h.loaded("picker_cancel"));
}

TEST_F(PickerTest, WhatAScreenReaderFinds) {
  std::vector<ProfileInfo> rows = {profile("Anna"), profile("Mia", true, true), profile("Sam", false, true),
                                   profile("Leo", true)};
  // The rows are set here and not through load(), whose profiles have neither the kids flag nor a
  // PIN. The four rows cover each combination of the two.
  h.main_window().set_profile_rows(std::make_shared<RecordListModel<ProfileInfo>>(std::move(rows)));
  h.main_window().set_profile_picker_by_user(true);
  ASSERT_TRUE(h.load("ProfilePicker", {{"width", 1440.0}, {"height", 860.0}}, {1440, 860}));
  h.settle();
  std::vector<AccessibleNode> named;
  // Nodes without a name are dropped before the comparison. What is left is compared as a whole
  // list, so an extra, missing or misplaced entry fails as well as a wrong text.
  for (const AccessibleNode& n : h.accessible_nodes())
    if (!n.name.isEmpty()) named.push_back(n);
  const auto text = [](const char* s) { return AccessibleNode{QAccessible::StaticText, s}; };
  const auto button = [](const char* s) { return AccessibleNode{QAccessible::Button, s}; };
  // Each tile is a button named after its profile; the letters are the avatars' own; the captions follow
  // the names.
  EXPECT_EQ(named, (std::vector<AccessibleNode>{text("Who's watching?"),
                                                button("Anna"),
                                                text("A"),
                                                text("Anna"),
                                                button("Mia"),
                                                text("M"),
                                                text("Mia"),
                                                text("Kids · PIN"),
                                                button("Sam"),
                                                text("S"),
                                                text("Sam"),
                                                text("PIN"),
                                                button("Leo"),
                                                text("L"),
                                                text("Leo"),
                                                text("Kids"),
                                                button("Add profile"),
                                                text("Add profile"),
                                                {QAccessible::Button, "Manage profiles"},
                                                text("Manage profiles"),
                                                {QAccessible::Button, "Cancel"},
                                                text("Cancel")}));
}

// A tile alone, in a window of its own.
struct TileRun {
  // Placed at (40, 40) in a 400 by 400 window, the tile covers 40 to 196 across and 40 to 246
  // down. That leaves room on every side for a pointer outside it, which the hover test needs.
  QQuickItem* load(const ProfileInfo& p, bool is_add = false) {
    tile = h.load("ProfileTile", {{"profile", QVariant::fromValue(p)}, {"is_add", is_add}, {"x", 40.0}, {"y", 40.0}},
                  {400, 400});
    h.settle();
    return tile;
  }
  // The caption item is there even with nothing to say, so a plain profile and the add tile read
  // as an empty string.
  QString caption() const { return h.get(h.find("tile_caption"), "text").toString(); }
  QString name() const { return h.get(h.find("tile_name"), "text").toString(); }

  ComponentHarness h;
  QQuickItem* tile = nullptr;
};
struct TileTest : TileRun, testing::Test {};

// "Kids" comes before "PIN", and the separator shows only when both are set.
TEST_F(TileTest, CaptionByKidsAndPin) {
  struct Case {
    bool kids, pin;
    const char* caption;
  };
  for (const Case& c :
       std::vector<Case>{{true, true, "Kids · PIN"}, {true, false, "Kids"}, {false, true, "PIN"}, {false, false, ""}}) {
    TileRun t;
    ASSERT_TRUE(t.load(profile("Mia", c.kids, c.pin)));
    EXPECT_EQ(t.caption(), QString(c.caption)) << c.kids << c.pin;
    EXPECT_EQ(t.name(), "Mia");
  }
}

TEST_F(TileTest, AddTileIgnoresTheProfile) {
  // The profile has both flags set on purpose: if the add tile used any of it, the name "Mia" or
  // the caption "Kids · PIN" would show.
  ASSERT_TRUE(load(profile("Mia", true, true), true));
  EXPECT_EQ(name(), "Add profile");
  EXPECT_EQ(caption(), "");
  EXPECT_FALSE(h.loaded("face"));
  ASSERT_TRUE(h.loaded("add_mark"));
}

TEST_F(TileTest, PicturesSwapInPlace) {
  ASSERT_TRUE(load(profile("Mia")));
  QQuickItem* circle = h.find("tile_circle");
  QQuickItem* face = h.loaded("face");
  ASSERT_TRUE(face);
  ASSERT_FALSE(face->childItems().isEmpty());
  // Measured from the circle's own corner: the picture starts 6 px in and is 108 wide. The first
  // child is what is measured, hence the check above that there is one.
  const QRectF face_rect = h.rect_in(face->childItems().first(), circle);
  EXPECT_EQ(face_rect, QRectF(6, 6, 108, 108));
  // Switching the property on the living tile takes the face away and brings the mark. The saved
  // rectangle, not the old face item, is what the mark is compared with, as that item may be gone
  // by then.
  h.set(tile, "is_add", true);
  h.settle();
  EXPECT_FALSE(h.loaded("face"));
  QQuickItem* mark = h.loaded("add_mark");
  ASSERT_TRUE(mark);
  EXPECT_EQ(h.rect_in(mark->childItems().first(), circle), face_rect);
  EXPECT_EQ(name(), "Add profile");
}

// The name is held to the tile's full width of 156 and cut on one line; a second line or a wider
// text would change the tile's size and so the row around it.
TEST_F(TileTest, LongNameIsElidedInItsWidth) {
  ASSERT_TRUE(load(profile("Wwwwwwwwwwwwwwwwwwww")));
  QQuickItem* text = h.find("tile_name");
  EXPECT_TRUE(h.get(text, "truncated").toBool());
  EXPECT_EQ(text->width(), 156);
  EXPECT_EQ(h.get(text, "lineCount").toInt(), 1);
  EXPECT_EQ(tile->size(), QSizeF(156, 206));
}

TEST_F(TileTest, HoverRaisesTheCircleAndAClickCountsOnlyInside) {
  ASSERT_TRUE(load(profile("Mia")));
  QSignalSpy clicked(tile, SIGNAL(clicked()));
  QQuickItem* circle = h.find("tile_circle");
  QQuickItem* text = h.find("tile_name");
  EXPECT_EQ(circle->y(), 10);
  EXPECT_EQ(h.colour(text, "color"), QColor("#B4B4BA"));
  // For this tile the centre is (118, 143) in the window. The points (340, 340) and (390, 390)
  // used below lie outside it.
  const QPointF inside = h.rect_in(tile).center();
  h.hover(inside);
  KR_EXPECT_SOON(circle->y() == 4);
  EXPECT_EQ(h.colour(text, "color"), QColor("#F2F2F0"));
  // Reads the colour anew on each call, since it changes with the pointer: light while hovered,
  // and fully transparent again at rest.
  const auto border = [&] { return h.get(circle, "border").value<QObject*>()->property("color").value<QColor>(); };
  KR_EXPECT_SOON(border() == QColor("#F2F2F0"));
  // A press that begins on the tile and is released outside must not count. The pointer is then
  // moved away so that the circle sinks back from 4 to 10 before the real click, which brings the
  // count to exactly 1.
  QTest::mousePress(h.window(), Qt::LeftButton, {}, inside.toPoint());
  QTest::mouseMove(h.window(), QPoint(390, 390));
  QTest::mouseRelease(h.window(), Qt::LeftButton, {}, QPoint(390, 390));
  h.settle();
  EXPECT_EQ(clicked.count(), 0);
  h.hover({340, 340});
  KR_EXPECT_SOON(circle->y() == 10);
  KR_EXPECT_SOON(border().alpha() == 0);
  h.click(inside);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace kr::test
