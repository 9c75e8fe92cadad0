// The multiview window's frame in-process (offscreen): the tile grid at both layouts and two window sizes,
// the keys, the header, the tile faces, the picker, and what a screen reader is told.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "component_harness.h"
#include "engine_binding.h"
#include "list_records.h"
#include "multiview_window.h"
#include "multiview_window_handle.h"
#include "record_model.h"

namespace kr::test {
namespace {

// Loads the frame into a test window and works it from two sides: values set on w_ and rows set in
// tiles_ play the application, while clicks and keys sent through the harness play the user. What
// the frame asks for comes back through the callbacks of w_, which many tests write into raised_
// as short strings, so one comparison checks which callbacks ran, with which index and in what
// order. After opening, a change has to be followed by settle() before the frame is read; the
// helpers here do that themselves.
class MultiviewFrameTest : public ::testing::Test {
 protected:
  // The binding and the tile rows come before the load, so the frame finds both as it is built.
  // The result is null when the load fails, which is why tests wrap the call in ASSERT_TRUE. Rows
  // and counts that a test wants from the start are set before this call.
  QQuickItem* open(QSizeF size = {1280, 760}) {
    bind_to_engine(&h_.engine(), "MultiviewWindow", &w_);
    w_.set_tiles(tiles_);
    QQuickItem* frame = h_.load("MultiviewFrame", {{"width", size.width()}, {"height", size.height()}}, size);
    if (frame) give_keys_back();
    return frame;
  }
  // Calls the function of that name on the loaded root, so that the next key goes to the window's
  // own key handling and not to a field that holds the focus.
  void give_keys_back() {
    QMetaObject::invokeMethod(h_.root(), "give_keys_back");
    h_.settle();
  }
  // Tiles are counted from 0 here and in the callbacks, but from 1 in what the user reads: tile(2)
  // is the one labelled "Tile 3".
  QQuickItem* tile(int i) { return h_.find(QString("tile_%1").arg(i)); }
  // For changes after open(). Tests that fill a row before loading call tiles_->set_row directly,
  // as there is nothing to settle yet.
  void set_row(size_t i, TileRow row) {
    tiles_->set_row(i, std::move(row));
    h_.settle();
  }
  // The tile has a child item named "border", and that item's own "border" property is a grouped
  // object which carries the width, hence the two steps.
  int border_width(int i) {
    return h_.find("border", tile(i))->property("border").value<QObject*>()->property("width").toInt();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(h_.window(), k, modifiers);
    h_.settle();
  }
  // Every callback a press could reach beneath the picker or beside a button, as "name index".
  void record_every_callback() {
    w_.on_hear_tile([&](int i) { raised_.push_back("hear " + std::to_string(i)); });
    w_.on_full_screen_tile([&](int i) { raised_.push_back("full " + std::to_string(i)); });
    w_.on_change_tile([&](int i) { raised_.push_back("change " + std::to_string(i)); });
    w_.on_remove_tile([&](int i) { raised_.push_back("remove " + std::to_string(i)); });
    w_.on_close_clicked([&] { raised_.push_back("close"); });
    w_.on_layout_chosen([&](int n) { raised_.push_back("layout " + std::to_string(n)); });
  }
  // Fills all four rows, with row 0 as the heard one, so that no tile shows its add button. It
  // does not settle, so it belongs before open().
  void fill_tiles() {
    for (size_t i = 0; i < 4; ++i) tiles_->set_row(i, TileRow{"Channel " + QString::number(i + 1), "", false, i == 0});
  }
  // A double click's second press stays with the picker that the first one closed, for as long as the
  // toolkit would count it as a double click.
  void wait_for_presses_to_reach_the_tiles() {
    // ASSERT_TRUE in a helper leaves only the helper: the test that called it is marked as failed
    // but runs on.
    QQuickItem* guard = h_.find("press_guard");
    ASSERT_TRUE(guard);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard->isVisible(); }, 3000)) << "the press guard never went";
  }
  // Sets the picker's tile as the application would. With -1 it closes the picker.
  void open_picker(int tile) {
    w_.set_picker_tile(tile);
    h_.settle();
  }

  // Members are destroyed from the last to the first, so w_ goes before the harness that owns the
  // engine it is bound to.
  ComponentHarness h_;
  MultiviewWindow w_{nullptr};
  // The fixture keeps its own hold on the model it hands to w_, so a test can change a row while
  // the frame is showing it. The four default rows are four empty tiles.
  std::shared_ptr<RecordListModel<TileRow>> tiles_ =
      std::make_shared<RecordListModel<TileRow>>(std::vector<TileRow>(4));
  std::vector<std::string> raised_;
};

// One window size and layout with the expected result: width and height are those of a single
// tile, and places has one top left corner for each of the count shown tiles.
struct GridCase {
  QSizeF window;
  int count;
  double width;
  double height;
  std::vector<QPointF> places;  // of the shown tiles
};

class MultiviewGrid : public MultiviewFrameTest, public testing::WithParamInterface<GridCase> {};

TEST_P(MultiviewGrid, TilesFollowTheWindowAndTheLayout) {
  const GridCase& c = GetParam();
  w_.set_tile_count(c.count);
  ASSERT_TRUE(open(c.window));
  // The test gives the window size to the load alone, so these values show that the frame's layout
  // reaches w_.
  EXPECT_DOUBLE_EQ(w_.get_tile_width(), c.width);
  EXPECT_DOUBLE_EQ(w_.get_tile_height(), c.height);
  for (int i = 0; i < 4; ++i) {
    QQuickItem* t = tile(i);
    // All four tiles must exist in both layouts: the two-tile layout hides tiles 2 and 3 and does
    // not remove them.
    ASSERT_TRUE(t) << i;
    EXPECT_EQ(t->isVisible(), i < c.count) << i;
    if (i >= c.count) continue;
    EXPECT_EQ(h_.rect_in(t), QRectF(c.places[static_cast<size_t>(i)], QSizeF(c.width, c.height))) << i;
  }
}

// The numbers come from margins of 12, a gap of 10 and a top of 64. At 1280 wide a tile is (1280 -
// 24 - 10) / 2 = 623, so the second column starts at 12 + 623 + 10 = 645. Four tiles share the
// height: (760 - 64 - 12 - 10) / 2 = 337. Two tiles are 16:9, 623 * 9 / 16 = 350.4375, and are
// centred in the 684 left: 64 + (684 - 350.4375) / 2 = 230.78125.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MultiviewGrid,
    testing::Values(GridCase{{1280, 760}, 4, 623, 337, {{12, 64}, {645, 64}, {12, 411}, {645, 411}}},
                    GridCase{{1280, 760}, 2, 623, 350.4375, {{12, 230.78125}, {645, 230.78125}}},
                    GridCase{{760, 460}, 4, 363, 187, {{12, 64}, {385, 64}, {12, 261}, {385, 261}}},
                    GridCase{{760, 460}, 2, 363, 204.1875, {{12, 153.90625}, {385, 153.90625}}}));

TEST_F(MultiviewFrameTest, AClickHearsItsTileAndHiddenTilesTakeNoClicks) {
  std::vector<int> heard;
  w_.on_hear_tile([&](int i) { heard.push_back(i); });
  ASSERT_TRUE(open());
  h_.click({300, 500});  // tile 2 of the four-tile grid
  EXPECT_EQ(heard, std::vector<int>{2});
  // The layout changes while the frame is open, so this also covers a tile that was clickable a
  // moment ago.
  w_.set_tile_count(2);
  h_.settle();
  heard.clear();
  // The two-tile row ends at about 230.8 + 350.4 = 581, so y = 700 lies on no shown tile.
  h_.click({300, 700});  // where tile 2 lay: below the two-tile row
  EXPECT_TRUE(heard.empty());
  h_.click({900, 300});  // tile 1, above its "Add a channel"
  EXPECT_EQ(heard, std::vector<int>{1});
}

// One key press with the state before it and what must follow. An empty raised means that no
// callback may run, and picker_after is -1 when the picker must be closed afterwards. The
// modifiers come last with a default, so that most rows can leave them out.
struct KeyCase {
  const char* what;
  int tile_count;
  int heard_row;  // -1: none
  bool picker_open;
  Qt::Key key;
  std::vector<std::string> raised;
  int picker_after;
  Qt::KeyboardModifiers modifiers = {};
};

class MultiviewKeys : public MultiviewFrameTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(MultiviewKeys, RaiseWhatTheKeyMeans) {
  const KeyCase& c = GetParam();
  w_.set_tile_count(c.tile_count);
  w_.on_hear_tile([&](int i) { raised_.push_back("hear " + std::to_string(i)); });
  w_.on_full_screen_tile([&](int i) { raised_.push_back("full " + std::to_string(i)); });
  w_.on_toggle_sound([&] { raised_.push_back("sound"); });
  w_.on_close_clicked([&] { raised_.push_back("close"); });
  if (c.heard_row >= 0) tiles_->set_row(static_cast<size_t>(c.heard_row), TileRow{"News", "", false, true});
  ASSERT_TRUE(open());
  if (c.picker_open) {
    w_.set_picker_tile(1);
    h_.settle();
    // The picker's field takes the keys when it opens, and a first Escape there would only leave
    // the field. Giving the keys back makes the single press of the table the window's own.
    give_keys_back();
  }
  key(c.key, c.modifiers);
  EXPECT_EQ(raised_, c.raised) << c.what;
  EXPECT_EQ(w_.get_picker_tile(), c.picker_after) << c.what;
}

// Two kinds of rows are easy to misread. A digit counts from 1 but raises an index from 0, and it
// does nothing for a hidden tile: 3 with two tiles raises nothing. Return goes by the heard row
// and not by what is shown, so a heard row 2 is asked to go full screen even in the two-tile
// layout. With the picker open, Escape must close it without raising "close".
INSTANTIATE_TEST_SUITE_P(
    Table, MultiviewKeys,
    testing::Values(KeyCase{"1 with two tiles", 2, -1, false, Qt::Key_1, {"hear 0"}, -1},
                    KeyCase{"2 with two tiles", 2, -1, false, Qt::Key_2, {"hear 1"}, -1},
                    KeyCase{"3 with two tiles", 2, -1, false, Qt::Key_3, {}, -1},
                    KeyCase{"4 with four tiles", 4, -1, false, Qt::Key_4, {"hear 3"}, -1},
                    KeyCase{"Return without a heard tile", 4, -1, false, Qt::Key_Return, {}, -1},
                    KeyCase{"Return with hidden row 2 heard", 2, 2, false, Qt::Key_Return, {"full 2"}, -1},
                    KeyCase{"M", 4, -1, false, Qt::Key_M, {"sound"}, -1},
                    KeyCase{"Shift+M", 4, -1, false, Qt::Key_M, {"sound"}, -1, Qt::ShiftModifier},
                    KeyCase{"Ctrl+M is not M", 4, -1, false, Qt::Key_M, {}, -1, Qt::ControlModifier},
                    KeyCase{"Alt+M is not M", 4, -1, false, Qt::Key_M, {}, -1, Qt::AltModifier},
                    KeyCase{"Escape closes the picker only", 4, -1, true, Qt::Key_Escape, {}, -1},
                    KeyCase{"digits wait while the picker is open", 4, -1, true, Qt::Key_1, {}, 1},
                    KeyCase{"Escape closes the window", 4, -1, false, Qt::Key_Escape, {"close"}, -1}));

TEST_F(MultiviewFrameTest, HeaderButtonsRaiseTheirCallbacksAndTheStatusLineShowsTheHint) {
  w_.on_layout_chosen([&](int n) { raised_.push_back("layout " + std::to_string(n)); });
  w_.on_close_clicked([&] { raised_.push_back("close"); });
  w_.set_tile_count(2);
  ASSERT_TRUE(open());
  h_.click_item(h_.find("two_tiles"));  // already the layout: still raised
  h_.click_item(h_.find("four_tiles"));
  h_.click_item(h_.find("close"));
  EXPECT_EQ(raised_, (std::vector<std::string>{"layout 2", "layout 4", "close"}));
  EXPECT_EQ(h_.rect_in(h_.find("two_tiles")).y(), 14);
  // The right edge is expected at 1266, give or take one pixel.
  EXPECT_NEAR(h_.rect_in(h_.find("close")).right(), 1280 - 14, 1.0);  // the layout rounds to whole pixels

  QQuickItem* line = h_.find("status_line");
  EXPECT_EQ(ComponentHarness::get(line, "text").toString(), "");
  w_.set_hint_text("Click a tile to hear it.");
  h_.settle();
  EXPECT_EQ(ComponentHarness::get(line, "text").toString(), "Click a tile to hear it.");
  EXPECT_EQ(ComponentHarness::colour(line, "color"), QColor("#6E6E76"));
  // The hint is still set here: a status text takes its place on the same line and is drawn in the
  // lighter colour.
  w_.set_status_text("Every tile is in use: choose one to change.");
  h_.settle();
  EXPECT_EQ(ComponentHarness::get(line, "text").toString(), "Every tile is in use: choose one to change.");
  EXPECT_EQ(ComponentHarness::colour(line, "color"), QColor("#F2F2F0"));
}

TEST_F(MultiviewFrameTest, TileFacesFollowTheirRows) {
  std::vector<int> changes;
  w_.on_change_tile([&](int i) { changes.push_back(i); });
  ASSERT_TRUE(open());
  // An empty tile: its number and the add button.
  QQuickItem* face = h_.loaded("empty_face", tile(2));
  ASSERT_TRUE(face);
  EXPECT_EQ(ComponentHarness::get(h_.find("tile_label", face), "text").toString(), "Tile 3");
  h_.click_item(h_.find("add_button", face));
  EXPECT_EQ(changes, std::vector<int>{2});

  // Filling the row takes the empty face away, so the face pointer from above must not be used
  // after this line.
  set_row(2, TileRow{"News", "Tuning…", false, false});
  EXPECT_FALSE(h_.loaded("empty_face", tile(2)));
  QQuickItem* title = h_.loaded("title", tile(2));
  ASSERT_TRUE(title);
  EXPECT_EQ(ComponentHarness::get(h_.find("title_text", title), "text").toString(), "3  News");
  EXPECT_EQ(h_.rect_in(title, tile(2)).topLeft(), QPointF(12, 12));
  EXPECT_FALSE(h_.find("picture", tile(2))->isVisible());  // the status stands in for the picture
  EXPECT_TRUE(h_.loaded("status", tile(2)));
  EXPECT_EQ(border_width(2), 1);

  // Read before the next change, because the title grows when the tile becomes the heard one.
  const double narrow = title->width();
  // Two things change at once: the empty status brings the picture back, and the last field makes
  // this the heard tile, which adds the speaker to the title and widens the border from 1 to 2.
  set_row(2, TileRow{"News", "", false, true});
  EXPECT_TRUE(h_.find("picture", tile(2))->isVisible());
  EXPECT_FALSE(h_.loaded("status", tile(2)));
  EXPECT_DOUBLE_EQ(h_.loaded("title", tile(2))->width(), narrow + 21);  // the speaker and its gap
  EXPECT_EQ(border_width(2), 2);
}

TEST_F(MultiviewFrameTest, TileControlsShowOnHoverAndRaiseWithTheirTile) {
  record_every_callback();
  tiles_->set_row(1, TileRow{"Sport", "", false, false});
  ASSERT_TRUE(open());
  EXPECT_FALSE(h_.loaded("controls", tile(1)));
  // The controls are loaded only while the pointer is over a filled tile. This point lies in tile
  // 1, which covers x from 645 to 1268 and y from 64 to 401.
  h_.hover({900, 250});
  QQuickItem* controls = h_.loaded("controls", tile(1));
  ASSERT_TRUE(controls);
  // Measured within the tile and not the window, so the right edge is expected at 623 - 12 = 611.
  const QRectF cross = h_.rect_in(h_.find("remove", controls), tile(1));
  EXPECT_DOUBLE_EQ(cross.right(), 623 - 12);
  EXPECT_EQ(cross.width(), 47);
  for (const char* name : {"change", "full_screen", "remove"}) {
    // The pointer goes to the button first, so that the tile still counts as hovered and the
    // controls stay loaded for the click.
    h_.hover(h_.rect_in(h_.find(name, controls)).center());
    h_.click_item(h_.find(name, controls));
  }
  // The buttons keep their clicks: the tile beneath hears nothing.
  EXPECT_EQ(raised_, (std::vector<std::string>{"change 1", "full 1", "remove 1"}));
  h_.hover({300, 250});  // an empty tile shows none
  EXPECT_FALSE(h_.loaded("controls", tile(0)));
}

// A double click reaches a button as two clicks. The handlers only record, so no picker opens
// between the presses and row 1 stays filled even after "remove 1"; the case where the application
// does answer is tested next.
TEST_F(MultiviewFrameTest, ADoubleClickOnATileButtonIsTwoClicksOfThatButtonOnly) {
  record_every_callback();
  tiles_->set_row(1, TileRow{"Sport", "", false, false});
  ASSERT_TRUE(open());
  h_.hover({900, 250});
  QQuickItem* controls = h_.loaded("controls", tile(1));
  ASSERT_TRUE(controls);
  for (const char* name : {"change", "full_screen", "remove"}) {
    const QPointF at = h_.rect_in(h_.find(name, controls)).center();
    h_.hover(at);
    h_.double_click(at);
  }
  EXPECT_EQ(raised_, (std::vector<std::string>{"change 1", "change 1", "full 1", "full 1", "remove 1", "remove 1"}));

  // "Add a channel" on an empty tile: two requests for a channel, and the tile's own double click
  // (which would ask a third time) never fires.
  raised_.clear();
  QQuickItem* add = h_.find("add_button", h_.loaded("empty_face", tile(2)));
  h_.double_click(h_.rect_in(add).center());
  // A third "change 2" would be the double click of the tile beneath.
  EXPECT_EQ(raised_, (std::vector<std::string>{"change 2", "change 2"}));
  // Beside the button the tile takes the clicks: a click hears it, a double click asks for a channel.
  raised_.clear();
  h_.double_click(h_.rect_in(tile(2)).topLeft() + QPointF(40, 40));
  // Only the first entry and the presence of "change 2" are checked, so the test does not fix how
  // often the tile is heard in the course of a double click.
  EXPECT_NE(std::find(raised_.begin(), raised_.end(), "change 2"), raised_.end());
  EXPECT_EQ(raised_.front(), "hear 2");
}

TEST_F(MultiviewFrameTest, ADoubleClickThatOpensThePickerLeavesItOpen) {
  record_every_callback();
  // The application opens the picker for the tile that asks.
  w_.on_change_tile([&](int i) {
    // This handler replaces the one from record_every_callback. If both ran, a single request
    // would be written twice and the checks below would fail.
    raised_.push_back("change " + std::to_string(i));
    w_.set_picker_tile(i);
  });
  tiles_->set_row(1, TileRow{"Sport", "", false, false});
  ASSERT_TRUE(open());
  // Its second press falls where the new picker's dimmed layer lies: it must not close it.
  QQuickItem* add = h_.find("add_button", h_.loaded("empty_face", tile(2)));
  h_.double_click(h_.rect_in(add).center());
  // One entry and not two: the first press opened the picker, so the second no longer reaches the
  // add button.
  EXPECT_EQ(raised_, std::vector<std::string>{"change 2"});
  EXPECT_EQ(w_.get_picker_tile(), 2);
  open_picker(-1);
  // The guard outlasts the picker for a moment. Without this wait the next double click could be
  // swallowed by it and raise nothing.
  wait_for_presses_to_reach_the_tiles();

  raised_.clear();
  h_.hover({900, 250});
  QQuickItem* controls = h_.loaded("controls", tile(1));
  ASSERT_TRUE(controls);
  // Fixed before the presses, because the picker opens between them and both must fall on the same
  // point.
  const QPointF change = h_.rect_in(h_.find("change", controls)).center();
  h_.hover(change);
  h_.double_click(change);
  EXPECT_EQ(raised_, std::vector<std::string>{"change 1"});
  EXPECT_EQ(w_.get_picker_tile(), 1);
}

TEST_F(MultiviewFrameTest, TheOpenPickerTakesEveryPressInsideIt) {
  record_every_callback();
  // The application closes the picker when a row is chosen.
  w_.on_channel_picked([&](int r) {
    raised_.push_back("picked " + std::to_string(r));
    w_.set_picker_tile(-1);
  });
  w_.set_picker_rows(std::make_shared<RecordListModel<PickerRowData>>(
      std::vector<PickerRowData>{{"News", "Alpha", "1"}, {"", "Beta", "2"}}));
  // With every tile filled, a press that slipped through to tile 0 would show up in raised_ as
  // "hear 0" or a similar entry.
  fill_tiles();
  ASSERT_TRUE(open());
  // The picker is closed at this point, but its dimmed layer covers the whole window, so the same
  // coordinates later fall on that layer and not on the button.
  const QPointF close_at = h_.rect_in(h_.find("close")).center();  // on the dimmed strip over the header
  const QPointF over_tile = {100, 300};                            // dimmed layer over tile 0
  // The card spans x from 360 to 920 and y from 70 to 690, and tile 1 starts at x = 645, so this
  // point lies on both.
  const QPointF card_blank = {890, 100};                           // inside the card beside the title, over tile 1

  struct Press {
    const char* what;
    QPointF at;
    bool twice;
    int picker_after;
  };
  // The dimmed layer closes the picker and the card keeps it open, but neither may let a press
  // through. The double clicks are the harder cases: on the dimmed layer the first press closes
  // the picker, and the second then falls where tile 0 is free again.
  for (const Press& p : {Press{"click on the dimmed Close", close_at, false, -1},
                         Press{"click on the dimmed layer over a tile", over_tile, false, -1},
                         Press{"double click on the dimmed layer over a tile", over_tile, true, -1},
                         Press{"click on the card over a tile", card_blank, false, 1},
                         Press{"double click on the card over a tile", card_blank, true, 1}}) {
    open_picker(1);
    raised_.clear();
    if (p.twice)
      h_.double_click(p.at);
    else
      h_.click(p.at);
    EXPECT_TRUE(raised_.empty()) << p.what << ": " << testing::PrintToString(raised_);
    EXPECT_EQ(w_.get_picker_tile(), p.picker_after) << p.what;
    // The card cases leave the picker open, so it is closed here for each case. The wait then
    // keeps the guard of one case from swallowing the presses of the next.
    open_picker(-1);
    wait_for_presses_to_reach_the_tiles();
  }

  for (bool twice : {false, true}) {
    open_picker(3);
    raised_.clear();
    // Looked up on each round after opening, because the picker is unloaded whenever it closes.
    const QPointF cancel = h_.rect_in(h_.find("cancel", h_.loaded("picker"))).center();
    twice ? h_.double_click(cancel) : h_.click(cancel);
    EXPECT_TRUE(raised_.empty()) << "Cancel, twice=" << twice << ": " << testing::PrintToString(raised_);
    EXPECT_EQ(w_.get_picker_tile(), -1);
    wait_for_presses_to_reach_the_tiles();
  }

  // A double click on a row chooses it once; its second press does not hear the tile beneath.
  open_picker(2);
  raised_.clear();
  QQuickItem* list = h_.find("picker_list", h_.loaded("picker"));
  // Rows are 46 high, so 23 below the top of the list is the middle of the first row.
  h_.double_click(h_.rect_in(list).topLeft() + QPointF(100, 23));
  // The first press picks row 0 and the handler closes the picker. The second must neither pick
  // again nor reach a tile.
  EXPECT_EQ(raised_, std::vector<std::string>{"picked 0"});
  wait_for_presses_to_reach_the_tiles();

  // Once the picker has gone for good, a click on the tile hears it again.
  raised_.clear();
  // Shows that the empty results above came from the picker and its guard: the same point raises
  // its callback once both are gone.
  h_.click(over_tile);
  EXPECT_EQ(raised_, std::vector<std::string>{"hear 0"});
}

TEST_F(MultiviewFrameTest, ThePickerSearchesPicksAndCloses) {
  std::vector<QString> searched;
  std::vector<int> picked;
  w_.on_search_edited([&](const QString& t) { searched.push_back(t); });
  // This handler only records and leaves the picker's tile alone, so the picker is still open
  // after a pick and Cancel can be clicked further down.
  w_.on_channel_picked([&](int r) { picked.push_back(r); });
  w_.set_picker_rows(std::make_shared<RecordListModel<PickerRowData>>(
      std::vector<PickerRowData>{{"News", "Alpha", "1"}, {"", "Beta", "2"}}));
  w_.set_picker_note("All channels · type to search every channel");
  ASSERT_TRUE(open());
  EXPECT_FALSE(h_.loaded("picker"));
  w_.set_picker_tile(0);
  h_.settle();
  QQuickItem* picker = h_.loaded("picker");
  ASSERT_TRUE(picker);
  EXPECT_EQ(ComponentHarness::get(h_.find("picker_title", picker), "text").toString(), "Channel for tile 1");
  // The card is centred: (1280 - 560) / 2 = 360 and (760 - 620) / 2 = 70.
  EXPECT_EQ(h_.rect_in(h_.find("card", picker)), QRectF(360, 70, 560, 620));

  QQuickItem* input = h_.find("input", h_.find("search", picker));
  h_.click_item(input);
  QTest::keyClick(h_.window(), Qt::Key_B);
  QTest::keyClick(h_.window(), Qt::Key_E);
  h_.settle();
  // Each keystroke hands on the whole text so far, not just the new letter.
  EXPECT_EQ(searched, (std::vector<QString>{"b", "be"}));
  key(Qt::Key_Escape);  // the search field keeps it: the picker stays
  EXPECT_EQ(w_.get_picker_tile(), 0);

  h_.click({400, 100});  // inside the card, on no control
  EXPECT_EQ(w_.get_picker_tile(), 0);
  QQuickItem* list = h_.find("picker_list", picker);
  // One row of 46 plus half a row, which is the middle of row 1.
  h_.click(h_.rect_in(list).topLeft() + QPointF(100, 46 + 23));  // the second row
  EXPECT_EQ(picked, std::vector<int>{1});

  h_.click_item(h_.find("cancel", picker));
  EXPECT_EQ(w_.get_picker_tile(), -1);
  EXPECT_FALSE(h_.loaded("picker"));
  // The field held "be" when the picker was last open. Opening it for another tile must start with
  // no text.
  w_.set_picker_tile(3);
  h_.settle();
  EXPECT_EQ(ComponentHarness::get(h_.find("input", h_.loaded("picker")), "text").toString(), "");  // opens empty
  h_.click({20, 400});                                                                             // the dimmed layer
  EXPECT_EQ(w_.get_picker_tile(), -1);
}

// Without a pointer: the picker's field has the keys as it opens, so typing searches at once; Down and Up
// move the current row (read as selected), Return chooses it, and a new search starts from no row. Escape
// hands the keys back to the window, whose Escape closes the picker; the keys are the window's after it.
TEST_F(MultiviewFrameTest, ThePickerIsUsedWithTheKeys) {
  std::vector<QString> searched;
  std::vector<int> picked;
  std::vector<int> heard;
  w_.on_search_edited([&](const QString& t) { searched.push_back(t); });
  w_.on_channel_picked([&](int r) { picked.push_back(r); });
  w_.on_hear_tile([&](int i) { heard.push_back(i); });
  // Makes a new model on each call. Handing a new one to the window stands for fresh search
  // results, even though the rows are the same.
  const auto rows = [] {
    return std::make_shared<RecordListModel<PickerRowData>>(
        std::vector<PickerRowData>{{"News", "Alpha", "1"}, {"", "Beta", "2"}, {"", "Gamma", "3"}});
  };
  w_.set_picker_rows(rows());
  ASSERT_TRUE(open());
  open_picker(0);
  QQuickItem* picker = h_.loaded("picker");
  ASSERT_TRUE(picker);
  key(Qt::Key_A);
  EXPECT_EQ(searched, std::vector<QString>{"a"});
  // Reads the current row the way a screen reader would, from the accessible state of the list's
  // row items. It returns a list, so two selected rows at once would also be caught. It looks
  // inside the picker found above, so it may only be called while that picker is open.
  const auto selected = [&] {
    std::vector<int> out;
    QQuickItem* list = h_.find("picker_list", picker);
    QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* row : content->childItems()) {
      QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row);
      // Children of the list's content item without an accessible interface are passed over.
      if (read && read->state().selected) out.push_back(row->property("row_index").toInt());
    }
    return out;
  };
  EXPECT_EQ(selected(), std::vector<int>{});
  key(Qt::Key_Return);
  EXPECT_TRUE(picked.empty()) << "no row reached yet";
  key(Qt::Key_Down);
  EXPECT_EQ(selected(), std::vector<int>{0});
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  // Four presses of Down with three rows go 0, 1, 2 and stay at 2, with no wrap to the first row.
  EXPECT_EQ(selected(), std::vector<int>{2}) << "it stops at the last row";
  key(Qt::Key_Up);
  EXPECT_EQ(selected(), std::vector<int>{1});
  key(Qt::Key_Return);
  // The handler only records, so the picker stays open and the same list can be used for the
  // second search.
  EXPECT_EQ(picked, std::vector<int>{1});
  w_.set_picker_rows(rows());
  h_.settle();
  EXPECT_EQ(selected(), std::vector<int>{});
  key(Qt::Key_Down);
  // Enter is the key on the number pad and must choose a row just as Return does.
  key(Qt::Key_Enter);
  EXPECT_EQ(picked, (std::vector<int>{1, 0}));

  key(Qt::Key_Escape);
  EXPECT_EQ(w_.get_picker_tile(), 0) << "the first Escape leaves the field";
  key(Qt::Key_Escape);
  EXPECT_EQ(w_.get_picker_tile(), -1);
  // Proves that the window has the keys again: 2 hears tile index 1 and is not typed into a field.
  key(Qt::Key_2);
  EXPECT_EQ(heard, std::vector<int>{1});
  // Closed by the application after a pick, the picker leaves the keys to the window too.
  open_picker(1);
  key(Qt::Key_Down);
  // The picker is closed from outside, without the Escape that would first take the keys out of
  // the field.
  open_picker(-1);
  key(Qt::Key_1);
  EXPECT_EQ(heard, (std::vector<int>{1, 0}));
}

TEST_F(MultiviewFrameTest, ThePickerCardAtTheSmallestWindow) {
  ASSERT_TRUE(open({760, 460}));
  w_.set_picker_tile(1);
  h_.settle();
  // The full height of 620 does not fit here, so the card keeps 40 above and below: 460 - 80 =
  // 380. The width is unchanged and centred: (760 - 560) / 2 = 100.
  EXPECT_EQ(h_.rect_in(h_.find("card", h_.loaded("picker"))), QRectF(100, 40, 560, 380));
}

TEST_F(MultiviewFrameTest, WhatAScreenReaderIsTold) {
  tiles_->set_row(0, TileRow{"News", "Tuning…", false, true});
  ASSERT_TRUE(open());
  // A snapshot of the roles and names at this moment. It does not follow later changes, so a
  // second one is taken after the rows change below.
  const auto nodes = h_.accessible_nodes();
  const auto has = [&](QAccessible::Role role, const QString& name) {
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  };
  EXPECT_TRUE(has(QAccessible::StaticText, "Multiview"));
  for (const char* name : {"2 channels", "4 channels", "Close"}) EXPECT_TRUE(has(QAccessible::Button, name)) << name;
  EXPECT_TRUE(has(QAccessible::StaticText, "1  News · heard")) << "the heard tile says so";
  EXPECT_TRUE(has(QAccessible::StaticText, "Tuning…"));
  // One button for each empty tile: four tiles less the filled row 0.
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::Button, "Add a channel"}), 3);
  EXPECT_TRUE(has(QAccessible::StaticText, "Tile 4"));

  // The sound goes to the second tile: so does the word.
  set_row(0, TileRow{"News", "", false, false});
  set_row(1, TileRow{"Sport", "", false, true});
  const auto now = h_.accessible_nodes();
  const auto has_now = [&](const QString& name) {
    return std::find(now.begin(), now.end(), AccessibleNode{QAccessible::StaticText, name}) != now.end();
  };
  // The exact name matters: the first tile must have lost the word, not just shared it with the
  // second.
  EXPECT_TRUE(has_now("1  News"));
  EXPECT_TRUE(has_now("2  Sport · heard"));
}

TEST(MultiviewWindowHandle, BuildsHiddenWithFourEmptyTilesAndTheSharedTheme) {
  // Declared before the handle, so it is destroyed after it. The window's engine refers to this
  // very object, as the last check shows by comparing addresses.
  Theme theme(nullptr);
  auto built = new_multiview_window(&theme);
  ASSERT_TRUE(built) << built.error().toStdString();
  const auto& handle = *built;
  // Building does not show the window; that is left to the caller.
  EXPECT_FALSE(handle->window->isVisible());
  EXPECT_EQ(handle->window->title(), "KORVANTE · Multiview");
  EXPECT_EQ(handle->window->minimumSize(), QSize(760, 460));
  EXPECT_EQ(handle->window->size(), QSize(1280, 760));
  EXPECT_EQ(handle->iface->get_tiles()->rowCount(), 4);
  EXPECT_EQ(handle->iface->get_tile_count(), 4);
  EXPECT_EQ(handle->iface->get_picker_tile(), -1);
  EXPECT_EQ(bound_to_engine<Theme>(handle->engine.get(), "Theme"), &theme);
}

}  // namespace
}  // namespace kr::test
