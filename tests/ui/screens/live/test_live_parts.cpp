// The live view's channel rows with the sponsored entry, and the parts over and under the picture: the
// lock screen, the paused and time-shift badge with its bar, the now/next strip and the coming-up tiles.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"
#include "component_records.h"
#include "guide_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

// Loads LiveView in a harness that is new for each test, sets properties on the window as the
// application would, and reads back positions, colours, texts and accessible nodes by object name.
// Clicks travel the other way and come out through callbacks registered on the window. Item
// pointers belong to the loaded view, so they have to be looked up again after destroy_root(),
// while the window with its handlers and values carries over to the next load. Changes made on a
// loaded view need h.settle() before they are read. The pixel figures for the 1100-wide view rest
// on a 392 × 220.5 video card, a 440 player column less 48, at 16:9.
constexpr double kContentHeight = 860;

// Names count from 0 and numbers from 1, so the name carries the model row: row 3 is "Channel 3"
// with number "4". A sponsored slot takes up one of these rows, so with a sponsored row set, n
// rows stand for n - 1 channels.
std::shared_ptr<RecordListModel<ChannelRow>> channels(int n) {
  std::vector<ChannelRow> rows;
  for (int i = 0; i < n; ++i) {
    ChannelRow r;
    r.name = QStringLiteral("Channel %1").arg(i);
    r.number = QString::number(i + 1);
    rows.push_back(r);
  }
  return std::make_shared<RecordListModel<ChannelRow>>(std::move(rows));
}

// Rows are given soonest first: the first one feeds the "Next" column of the strip, and all of
// them feed the tiles. An empty vector gives an empty model, not a null one.
std::shared_ptr<RecordListModel<NowNextRow>> upcoming(std::vector<NowNextRow> rows) {
  return std::make_shared<RecordListModel<NowNextRow>>(std::move(rows));
}

struct LivePartsTest : testing::Test {
  // Has to stay declared before `w`, which is bound to this harness's window; members are
  // initialised in declaration order.
  ComponentHarness h;
  QQuickItem* view = nullptr;
  MainWindow& w = h.main_window();

  // Sets the text scale before loading, so the first layout already uses it. Returns the view for
  // the caller's ASSERT_TRUE, which ends the test when loading fails.
  QQuickItem* load(double width, float scale = 1.0f, double height = kContentHeight) {
    h.theme().set_scale(scale);
    view = h.load("LiveView", {{"width", width}, {"height", height}}, {width, height});
    h.settle();
    return view;
  }
  // Searches the whole view, or only below `from` when one is given, which is needed for names
  // that recur in every row or tile. A missing item fails the test without stopping it, and the
  // caller gets null.
  QQuickItem* item(const char* name, QQuickItem* from = nullptr) {
    QQuickItem* i = h.find(name, from);
    EXPECT_NE(i, nullptr) << name;
    return i;
  }
  QRectF rect(const char* name) { return h.rect_in(item(name)); }
  // A rectangle relative to the video card's top-left corner.
  QRectF in_card(QQuickItem* i) { return h.rect_in(i, item("video_card")); }
  QString text(const char* name) { return h.get(item(name), "text").toString(); }
  // Takes a new snapshot of the accessible nodes on each call, so it shows changes made since the
  // last one. Role and name both have to match exactly.
  bool has_node(QAccessible::Role role, const QString& name) {
    const auto nodes = h.accessible_nodes();
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  }
};

// What the application receives from a slot: the channel's own index, past the sponsored card.
TEST_F(LivePartsTest, RowsReportTheChannelIndex) {
  struct Case {
    int ad_row;
    int rows;
    int clicked;
    int expected;
  };
  // Both kinds of click and the menu write into one list, so a comparison with the whole list also
  // catches a callback that should not have come.
  std::vector<std::pair<std::string, int>> events;
  w.on_play_channel_row([&](int i) { events.emplace_back("row", i); });
  w.on_play_channel_fullscreen([&](int i) { events.emplace_back("full", i); });
  w.on_channel_menu_action([&](int i, const QString& a) { events.emplace_back(a.toStdString(), i); });
  // An ad row of -1 means no sponsored card. Slots before the card keep their index and slots
  // after it lose one: with the card at 3, slot 2 gives channel 2 and slot 4 gives channel 3; with
  // the card at 0, slot 1 gives channel 0.
  for (const Case& c : std::vector<Case>{{-1, 10, 7, 7}, {3, 11, 2, 2}, {3, 11, 4, 3}, {0, 5, 1, 0}, {0, 5, 4, 3}}) {
    SCOPED_TRACE(testing::Message() << "ad row " << c.ad_row << " click " << c.clicked);
    h.destroy_root();
    h.ads().set_channel_ad_row(c.ad_row);
    w.set_channel_rows(channels(c.rows));
    // The frame is 1100 high instead of 860 to keep the lower slots, down to 10, within reach of
    // the pointer.
    ASSERT_TRUE(load(1440, 1.0f, 1100));
    events.clear();
    const std::string slot = "channel_slot_" + std::to_string(c.clicked);
    h.click_item(item(slot.c_str()));
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"row", c.expected}}));
    if (c.ad_row >= 0) {
      const std::string ad = "channel_slot_" + std::to_string(c.ad_row);
      // The slot holds one kind of entry or the other, never both: the sponsored entry takes the
      // place of the channel entry and is not laid over it.
      EXPECT_NE(h.loaded("sponsored_entry", item(ad.c_str())), nullptr);
      EXPECT_EQ(h.loaded("channel_entry", item(ad.c_str())), nullptr);
    }
  }

  // Sponsored card at 3: a double click on row 10 goes full screen on channel 9, the menu of row 5 acts on 4.
  h.destroy_root();
  h.ads().set_channel_ad_row(3);
  w.set_channel_rows(channels(11));
  ASSERT_TRUE(load(1440, 1.0f, 1100));
  events.clear();
  h.double_click(rect("channel_slot_10").center());
  // Only the last event counts here, which leaves room for a "row" event from the first click of
  // the pair.
  EXPECT_EQ(events.back(), (std::pair<std::string, int>{"full", 9}));
  // Lets the double click run out before the list is cleared, so that nothing late from it mixes
  // with the menu's event.
  h.wait(500);
  events.clear();
  QQuickItem* five = item("channel_slot_5");
  h.right_click(h.rect_in(five).center());
  // The menu is read after the right click and from slot 5's own menu area, since each slot has an
  // area of that name.
  QObject* menu = h.get(h.find("menu_area", five), "menu").value<QObject*>();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(choose_menu_entry(menu, "Hide this channel"));
  EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"hide", 4}}));
}

TEST_F(LivePartsTest, TheSponsoredSlotTurnsBackIntoAChannelWhileInView) {
  std::vector<int> played;
  w.on_play_channel_row([&](int i) { played.push_back(i); });
  h.ads().set_channel_ad_row(3);
  w.set_channel_rows(channels(6));
  ASSERT_TRUE(load(1440));
  // The same slot item is used before and after the change: its content is swapped in place while
  // the model keeps its six rows.
  QQuickItem* slot = item("channel_slot_3");
  ASSERT_NE(h.loaded("sponsored_entry", slot), nullptr);
  h.ads().set_channel_ad_row(-1);
  h.settle();
  EXPECT_EQ(h.loaded("sponsored_entry", slot), nullptr);
  ASSERT_NE(h.loaded("channel_entry", slot), nullptr);
  h.click_item(slot);
  // Keeps the two clicks far enough apart that they are not taken for a double click.
  h.wait(400);
  h.click_item(item("channel_slot_4"));
  // With the card gone nothing is subtracted any more: slot 4 now gives 4, where it would have
  // given 3 before.
  EXPECT_EQ(played, (std::vector<int>{3, 4}));
}

TEST_F(LivePartsTest, OnlyTheFavouritesViewReorders) {
  w.set_channel_rows(channels(2));
  ASSERT_TRUE(load(1440));
  // The name is compared exactly, capital included: "favourites" does not allow reordering.
  for (const auto& [group, reorderable] : std::vector<std::pair<QString, bool>>{
           {"Favourites", true}, {"favourites", false}, {"All channels", false}, {"Recently watched", false}}) {
    w.set_current_group_name(group);
    h.settle();
    EXPECT_EQ(h.get(h.loaded("channel_entry", item("channel_slot_0")), "reorderable").toBool(), reorderable)
        << group.toStdString();
  }
}

TEST_F(LivePartsTest, LockScreenFitsTheSmallestFrameAndAsksForThePin) {
  ASSERT_TRUE(load(1100));
  w.set_has_parental_pin(true);
  w.set_lock_screen_shown(true);
  h.settle();
  QQuickItem* overlay = h.loaded("locked_channel_overlay");
  ASSERT_TRUE(overlay);
  // The overlay covers the whole card: 440 - 48 = 392 wide and 392 × 9 / 16 = 220.5 high.
  EXPECT_EQ(in_card(overlay), QRectF(0, 0, 392, 220.5));
  EXPECT_EQ(h.colour(overlay, "color"), QColor("#0B0B0D"));
  const QRectF icon = in_card(item("lock_icon", overlay));
  // Centred: (392 - 34) / 2 = 179.
  EXPECT_EQ(icon.x(), 179);
  EXPECT_EQ(icon.size(), QSizeF(34, 34));
  QQuickItem* title = item("lock_title", overlay);
  // The title's height depends on the font, so it is measured, and the places of the other items
  // are worked out from it.
  const double t = title->height();
  // Icon 34, gap 14, title, gap 14 and button 44 are centred as one stack; the title therefore
  // starts 34 + 14 = 48 below the top of the icon.
  const double top = (220.5 - (34 + 14 + t + 14 + 44)) / 2;
  EXPECT_GT(top, 0) << "the stack fits";
  EXPECT_DOUBLE_EQ(icon.y(), top);
  EXPECT_DOUBLE_EQ(in_card(title).y(), top + 48);
  const QRectF pin = in_card(item("enter_pin_button", overlay));
  EXPECT_DOUBLE_EQ(pin.y(), top + 48 + t + 14);
  EXPECT_EQ(pin.height(), 44);
  EXPECT_NEAR(pin.center().x(), 196, 0.5);
  EXPECT_EQ(h.colour(item("enter_pin_button", overlay), "color"), h.theme().accent());
  EXPECT_DOUBLE_EQ(h.font_px(title), 15);

  int unlocks = 0;
  w.on_unlock_current_channel([&] { ++unlocks; });
  h.click_item(item("enter_pin_button", overlay));
  // The click only raises the callback. The overlay stays until lock_screen_shown is set to false,
  // so a wrong PIN cannot uncover the picture by way of this button.
  EXPECT_EQ(unlocks, 1);
  EXPECT_TRUE(w.get_lock_screen_shown()) << "only the application removes it";
  EXPECT_TRUE(has_node(QAccessible::StaticText, "This channel is locked"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Enter the PIN"));
  // The words are there twice, as the button's name and as the text of its caption.
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Enter the PIN"));
}

// A lock with no parental PIN behind it says so and offers to make one; its button promises no PIN entry.
TEST_F(LivePartsTest, LockScreenWithoutAPinSaysWhatToDo) {
  ASSERT_TRUE(load(1100));
  w.set_has_parental_pin(false);
  w.set_lock_screen_shown(true);
  h.settle();
  QQuickItem* overlay = h.loaded("locked_channel_overlay");
  ASSERT_TRUE(overlay);
  QQuickItem* hint = item("lock_no_pin_hint", overlay);
  ASSERT_TRUE(hint->isVisible());
  const QRectF button = in_card(item("enter_pin_button", overlay));
  EXPECT_GE(in_card(item("lock_icon", overlay)).y(), 0) << "the stack fits";
  EXPECT_LE(button.bottom(), 220.5) << "the stack fits";
  // The hint stands between the title and the button and makes the stack taller, hence the checks
  // against both edges of the 220.5-high card.
  EXPECT_GE(button.y(), in_card(hint).bottom());
  EXPECT_EQ(h.get(item("enter_pin_button", overlay), "text").toString(), "Make a parental PIN");
  EXPECT_TRUE(has_node(QAccessible::StaticText,
                       "No parental PIN is set, so this lock cannot be checked. Make a PIN, then enter it to watch."));
  EXPECT_TRUE(has_node(QAccessible::Button, "Make a parental PIN"));
  EXPECT_FALSE(has_node(QAccessible::Button, "Enter the PIN"));
  // Once a PIN exists the screen asks for it.
  w.set_has_parental_pin(true);
  // The overlay stays loaded when the PIN appears: the hint is hidden, not destroyed, so the
  // pointer taken earlier is still good.
  h.settle();
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(h.get(item("enter_pin_button", overlay), "text").toString(), "Enter the PIN");
}

TEST_F(LivePartsTest, PausedAndTimeShiftBadgeWithTheBackToLiveBar) {
  ASSERT_TRUE(load(1100));
  // keys_back is a signal declared in QML, with no C++ member to point at, so the spy takes it by
  // its signature. The view has to be loaded first.
  QSignalSpy keys_back(view, SIGNAL(keys_back()));
  // The badge needs a channel name as well as the paused state; the end of this test takes the
  // name away again.
  w.set_current_channel_name("Alpha");
  w.set_paused(true);
  h.settle();
  QQuickItem* badge = h.loaded("time_shift_badge");
  ASSERT_TRUE(badge);
  EXPECT_EQ(h.get(badge, "text").toString(), "PAUSED");
  EXPECT_NE(h.loaded("square_marker", badge), nullptr);
  EXPECT_EQ(in_card(badge).topLeft(), QPointF(16, 16));
  EXPECT_EQ(h.loaded("live_info_bar"), nullptr) << "no bar before the text comes";

  // Resuming keeps the text: the same badge turns to the time shift.
  w.set_paused_text("2 min 30 s behind live");
  w.set_paused(false);
  h.settle();
  // Comparing pointers shows that the badge was kept and changed its text and marker, and was not
  // built anew.
  ASSERT_EQ(h.loaded("time_shift_badge"), badge);
  EXPECT_EQ(h.get(badge, "text").toString(), "TIME SHIFT");
  EXPECT_NE(h.loaded("dot_marker", badge), nullptr);
  EXPECT_FALSE(h.get(h.loaded("dot_marker", badge), "pulse").toBool());
  QQuickItem* bar = h.loaded("live_info_bar");
  ASSERT_TRUE(bar);
  // Inset 14 from the card's left, right and bottom edges: 392 - 28 = 364 wide, and 220.5 - 14 -
  // 40 = 166.5 from the top.
  EXPECT_EQ(in_card(bar), QRectF(14, 166.5, 364, 40));
  const QRectF button = in_card(item("back_to_live_button", bar));
  EXPECT_DOUBLE_EQ(button.right(), 378);
  EXPECT_EQ(button.height(), 40);
  const QRectF pill = in_card(item("time_shift_pill", bar));
  QQuickItem* shift = item("time_shift_text", bar);
  EXPECT_EQ(pill.x(), 14);
  // The pill grows with its text and adds 24 px to it, so a longer delay makes a wider pill.
  EXPECT_DOUBLE_EQ(pill.width(), shift->implicitWidth() + 24);
  EXPECT_DOUBLE_EQ(h.font_px(shift), 12);
  EXPECT_TRUE(has_node(QAccessible::StaticText, "TIME SHIFT"));
  EXPECT_TRUE(has_node(QAccessible::StaticText, "2 min 30 s behind live"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Back to live"));

  // The icon bar stands above the bar meanwhile: a click on "Back to live" reaches nothing else.
  EXPECT_DOUBLE_EQ(in_card(item("icon_bar")).bottom(), 166.5 - 10);
  int others = 0;
  w.on_toggle_mute([&] { ++others; });
  w.on_toggle_current_channel_lock([&] { ++others; });
  int resumes = 0;
  w.on_resume_playback([&] { ++resumes; });
  // Counts from here, so that only the signal raised by this click is measured. Going back to live
  // also hands the keys back to the window.
  const int back_before = keys_back.count();
  h.click_item(item("back_to_live_button", bar));
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(keys_back.count(), back_before + 1);

  // No channel name: no badge, the bar stays while there is a text.
  w.set_current_channel_name("");
  h.settle();
  EXPECT_EQ(h.loaded("time_shift_badge"), nullptr);
  EXPECT_NE(h.loaded("live_info_bar"), nullptr);
}

TEST_F(LivePartsTest, NowNextStripSplitsAtTheNextProgramme) {
  ASSERT_TRUE(load(1280));
  w.set_now_programme_title("News");
  w.set_now_programme_time("20:00 – 21:00");
  w.set_now_programme_remaining("25 min left");
  w.set_now_next_rows(upcoming({{"21:00", "Weather"}}));
  h.settle();
  QQuickItem* strip = h.loaded("now_next_strip");
  ASSERT_TRUE(strip);
  // At 1280 the player column is 488.8 wide, less 48 gives 440.8.
  EXPECT_NEAR(strip->width(), 440.8, 1e-9);
  const QRectF track = h.rect_in(item("progress_track", strip), strip);
  const QRectF segment = h.rect_in(h.loaded("upcoming_segment", strip), strip);
  // The 4-px gap comes off first, then the track takes 62 % and the next segment 38 %: 436.8 ×
  // 0.62 = 270.816 and 436.8 × 0.38 = 165.984. The next column starts where its segment does, at
  // 270.816 + 4.
  EXPECT_NEAR(track.width(), 270.816, 1e-9);
  EXPECT_NEAR(segment.x() - track.right(), 4, 1e-9);
  EXPECT_NEAR(segment.width(), 165.984, 1e-9);
  const QRectF next = h.rect_in(item("next_programme_line", strip), strip);
  EXPECT_NEAR(next.x(), 274.816, 1e-9);
  EXPECT_EQ(next.y(), 16);
  EXPECT_EQ(text("now_line"), "Now · 20:00 – 21:00");
  EXPECT_EQ(text("time_left_line"), "25 min left");
  EXPECT_EQ(text("next_line"), "Next · 21:00");
  EXPECT_EQ(text("next_title_line"), "Weather");
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Now · 20:00 – 21:00"));
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Next · 21:00"));

  w.set_now_programme_progress(0.5f);
  // Half of the track, 270.816 / 2, not half of the strip. The width is waited for, since it need
  // not be there at once.
  KR_EXPECT_SOON(std::abs(item("progress_fill", strip)->width() - 135.408) < 1e-6);

  // Nothing after it: the track and the now column take the whole strip.
  w.set_now_next_rows(upcoming({}));
  h.settle();
  EXPECT_EQ(h.loaded("upcoming_segment", strip), nullptr);
  EXPECT_FALSE(item("next_programme_line", strip)->isVisible());
  EXPECT_NEAR(item("progress_track", strip)->width(), 440.8, 1e-9);
  // The progress is still 0.5, but the track is now 440.8 wide, so the fill grows to 220.4 without
  // a new progress value.
  KR_EXPECT_SOON(std::abs(item("progress_fill", strip)->width() - 220.4) < 1e-6);

  // The strip hangs on the title alone: the times and the remaining text are still set when it
  // goes.
  w.set_now_programme_title("");
  h.settle();
  EXPECT_EQ(h.loaded("now_next_strip"), nullptr);
}

TEST_F(LivePartsTest, ComingUpTilesShareTheStrip) {
  ASSERT_TRUE(load(1100));
  w.set_now_programme_title("News");
  w.set_now_next_rows(upcoming({{"21:00", "Weather"}, {"21:15", "Sport"}, {"22:00", "Late film"}}));
  h.settle();
  QQuickItem* strip = h.loaded("coming_up_strip");
  ASSERT_TRUE(strip);
  for (int i = 0; i < 3; ++i) {
    const std::string name = "coming_up_tile_" + std::to_string(i);
    const QRectF tile = h.rect_in(item(name.c_str(), strip), strip);
    // Two gaps of 10 come off the width and the rest is shared: (392 - 20) / 3 = 124, so the tiles
    // start at 0, 134 and 268.
    EXPECT_EQ(tile, QRectF(i * 134, 0, 124, 80)) << i;
  }
  EXPECT_EQ(h.get(item("caption", item("coming_up_tile_1", strip)), "text").toString(), "21:15");
  EXPECT_EQ(h.get(item("title", item("coming_up_tile_1", strip)), "text").toString(), "Sport");
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Late film"));

  w.set_now_next_rows(upcoming({{"21:00", "Weather"}}));
  h.settle();
  EXPECT_EQ(h.rect_in(item("coming_up_tile_0", strip), strip), QRectF(0, 0, 392, 80));
  w.set_now_next_rows(upcoming({}));
  // The programme title is still "News": it is the empty row list that removes this strip.
  h.settle();
  EXPECT_EQ(h.loaded("coming_up_strip"), nullptr);
}

TEST_F(LivePartsTest, DescriptionLineWrapsUpTo66Pixels) {
  ASSERT_TRUE(load(1100));
  w.set_now_programme_description("Short");
  h.settle();
  QQuickItem* line = h.loaded("live_description_line");
  ASSERT_TRUE(line);
  EXPECT_DOUBLE_EQ(h.font_px(line), 15);
  EXPECT_EQ(h.colour(line, "color"), QColor("#B4B4BA"));
  // Read before the text changes, because the same item grows with the longer description; it
  // proves that 66 is more than one line.
  const double one_line = line->height();
  QString longer;
  for (int i = 0; i < 60; ++i) longer += "word ";
  w.set_now_programme_description(longer);
  h.settle();
  EXPECT_EQ(line->height(), 66);
  EXPECT_GT(66, one_line);
  EXPECT_TRUE(h.get(line, "truncated").toBool());
}

TEST_F(LivePartsTest, EmptyListNoteAndTuningNameFollowTheTextSize) {
  // The sizes are 15 and 12 px times the scale, for example 15 × 1.15 = 17.25. They are compared
  // with a tolerance because the scale is a float.
  for (const auto& [scale, note_px, name_px] :
       std::vector<std::tuple<float, double, double>>{{1.0f, 15, 12}, {1.15f, 17.25, 13.8}, {0.9f, 13.5, 10.8}}) {
    SCOPED_TRACE(scale);
    h.destroy_root();
    w.set_channel_rows(channels(0));
    w.set_channel_list_empty_text("No channels match \"zz\" in All channels. Clear the find box to see them all.");
    w.set_current_channel_name("A channel with a name far too long to fit on one line under the caption of the veil");
    ASSERT_TRUE(load(1100, scale));
    QQuickItem* note = h.loaded("channel_list_empty_note");
    ASSERT_TRUE(note);
    EXPECT_NEAR(h.font_px(note), note_px, 1e-6);
    EXPECT_EQ(h.get(note, "horizontalAlignment").toInt(), Qt::AlignHCenter);
    QQuickItem* name = h.loaded("tuning_channel_name");
    ASSERT_TRUE(name);
    EXPECT_NEAR(h.font_px(name), name_px, 1e-6);
    // The name gets the full width of the card, and what does not fit is cut, not wrapped.
    EXPECT_EQ(name->width(), 392);
    EXPECT_TRUE(h.get(name, "truncated").toBool()) << "one line, cut with an ellipsis";
  }
}

// The veil's stack makes room for the channel's name under "Tuning in", and the name's height is read
// without a binding loop.
TEST_F(LivePartsTest, TheTuningNameTakesItsLineInTheVeilWithoutABindingLoop) {
  // Created before the view is loaded, so that warnings given while the bindings are first
  // evaluated are seen too.
  ToolkitWarnings warnings;
  w.set_current_channel_name("Alpha");
  ASSERT_TRUE(load(1100));
  QQuickItem* name = h.find("tuning_channel_name");
  QQuickItem* caption = h.find("tuning_caption");
  QQuickItem* logo = h.find("tuning_logo");
  ASSERT_TRUE(name && caption && logo);
  // A real line height, without which the sum below could hold with a name that takes no room.
  EXPECT_GT(name->implicitHeight(), 10);
  EXPECT_NEAR(name->parentItem()->height(),
              logo->height() + 12 + caption->implicitHeight() + 12 + name->implicitHeight(), 0.01);
  for (const QString& line : ToolkitWarnings::seen()) EXPECT_FALSE(line.contains("Binding loop")) << line.toStdString();
}

TEST_F(LivePartsTest, FromTheStartPillShowsAndRaisesItsCallback) {
  ASSERT_TRUE(load(1440));
  w.set_catchup_available(true);
  h.settle();
  int calls = 0;
  // The pill asks for the programme's details; it does not start playback by itself.
  w.on_show_programme_details([&] { ++calls; });
  QQuickItem* pill = h.loaded("from_start_button");
  ASSERT_TRUE(pill);
  h.click_item(pill);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(has_node(QAccessible::Button, "From the start"));
}

}  // namespace
}  // namespace kr::test
