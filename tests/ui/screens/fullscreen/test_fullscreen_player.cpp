// The full-screen layer with its bars, the channel number box and the sound and picture panel: pointer
// rules, texts, geometry, states, the callbacks with their arguments, and what a screen reader sees.
#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QTest>

#include "component_harness.h"
#include "fullscreen_layout.h"
#include "ui_clock.h"

namespace kr::test {
namespace {

// Drives the full-screen player's layers in a window of fixed size and checks what they show and
// which callbacks they raise. A shared fixture owns the harness and the main window object; a test
// loads one component by its type name, writes properties, settles and then reads items, texts and
// accessible nodes. Parts that come and go are asked for again each time, and null means that they
// are not there. Time matters twice: the hide time is checked against a clock set by the test, and
// pauses between clicks keep them from being taken as double clicks.
constexpr double kW = 1440;
constexpr double kH = 900;

// Track rows as the application gives them: label, track id, selected.
class Tracks final : public QAbstractListModel {
 public:
  // The order of the fields is also the order of the role numbers in data(), and the tests fill
  // rows by position.
  struct Row {
    QString label;
    int id;
    bool selected;
  };
  explicit Tracks(std::vector<Row> rows) : rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
  // The index must name an existing row, as it goes straight into the vector. A role outside the
  // three gives an invalid variant.
  QVariant data(const QModelIndex& i, int role) const override {
    const Row& r = rows_[static_cast<size_t>(i.row())];
    if (role == Qt::UserRole + 1) return r.label;
    if (role == Qt::UserRole + 2) return r.id;
    if (role == Qt::UserRole + 3) return r.selected;
    return {};
  }
  // QML delegates bind to these names, so each name must stay with the number that data() answers
  // for it.
  QHash<int, QByteArray> roleNames() const override {
    return {{Qt::UserRole + 1, "label"}, {Qt::UserRole + 2, "track_id"}, {Qt::UserRole + 3, "selected"}};
  }

 private:
  // Set once in the constructor. The model sends no change signals, so a test that wants other
  // rows hands over a new model.
  std::vector<Row> rows_;
};

// The harness is declared before the reference because members are initialised in that order and
// the reference is taken from the harness.
struct FullscreenTest : testing::Test {
  ComponentHarness h;
  MainWindow& w = h.main_window();

  // The test clock is static and would outlive this fixture, so it is cleared here; otherwise a
  // time set in one test would still hold in the next.
  ~FullscreenTest() override { UiClock::set_for_tests(std::nullopt); }
  // Gives the root and the window the same size, so positions in the root are also positions in
  // the window. The result may be null, which is why the tests assert on it.
  QQuickItem* load(const char* type) {
    QQuickItem* root = h.load(type, {{"width", kW}, {"height", kH}}, {kW, kH});
    h.settle();
    return root;
  }
  // A missing item fails the test with its name but does not stop it, and null is still returned.
  // Where an item is expected to be absent, the tests call h.find directly.
  QQuickItem* item(const char* name) {
    QQuickItem* i = h.find(name);
    EXPECT_NE(i, nullptr) << name;
    return i;
  }
  QString text(const char* name) { return h.get(item(name), "text").toString(); }
  bool has_node(QAccessible::Role role, const QString& name) {
    const auto nodes = h.accessible_nodes();
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  }
};

TEST_F(FullscreenTest, PointerShowsTheBarsForTheDelayAtLeastOneSecond) {
  // The hide time is now plus the delay, with a floor of one second: 5 gives 5000 ms, while 0 and
  // -1 both give 1000 ms.
  for (auto [seconds, ahead] : std::vector<std::pair<int, qint64>>{{5, 5000}, {0, 1000}, {-1, 1000}}) {
    w.set_bar_hide_seconds(seconds);
    w.set_bar_visible(false);
    w.set_bar_hide_at(0);
    // The harness is shared by the three passes, so the old player goes first and each pass starts
    // with a new one that has seen no pointer.
    h.destroy_root();
    ASSERT_TRUE(load("FullscreenPlayer"));
    h.set_clock(100'000);
    h.click({700, 300});
    EXPECT_TRUE(w.get_bar_visible()) << seconds;
    EXPECT_EQ(w.get_bar_hide_at(), 100'000 + ahead) << seconds;
    // Movement does the same.
    w.set_bar_visible(false);
    // A second clock value makes sure that the hide time left by the click cannot pass for the one
    // set by the movement.
    h.set_clock(200'000);
    // Two different points, so there is a real movement inside the layer wherever the pointer was
    // before.
    h.hover({500, 200});
    h.hover({520, 230});
    EXPECT_TRUE(w.get_bar_visible()) << seconds;
    EXPECT_EQ(w.get_bar_hide_at(), 200'000 + ahead) << seconds;
  }
}

TEST_F(FullscreenTest, CursorHidesOnlyWithTheBarsAndThePanel) {
  ASSERT_TRUE(load("FullscreenPlayer"));
  QObject* hover = nullptr;
  // A hover handler is a QObject and not an item, so a lookup by item does not reach it; it is
  // picked out of the children by its C++ class name.
  for (QObject* o : item("pointer_area")->children())
    if (o->inherits("QQuickHoverHandler")) hover = o;
  ASSERT_TRUE(hover);
  for (auto [bars, panel, shape] : std::vector<std::tuple<bool, bool, int>>{
           {true, false, Qt::ArrowCursor}, {false, true, Qt::ArrowCursor}, {false, false, Qt::BlankCursor}}) {
    w.set_bar_visible(bars);
    w.set_sound_picture_open(panel);
    h.settle();
    EXPECT_EQ(h.get(hover, "cursorShape").toInt(), shape) << bars << panel;
  }
}

TEST_F(FullscreenTest, DoubleClickLeavesLiveAndStopsOnDemand) {
  int exits = 0, stops = 0;
  w.on_exit_fullscreen([&] { ++exits; });
  w.on_stop_vod_playback([&] { ++stops; });
  ASSERT_TRUE(load("FullscreenPlayer"));
  h.double_click({700, 300});
  EXPECT_EQ(std::pair(exits, stops), std::pair(1, 0));
  // The pause ends the first double click, so the next two presses form a pair of their own.
  h.wait(500);
  w.set_vod_mode(true);
  h.settle();
  h.double_click({700, 300});
  // The counts run on from the live part: exits staying at 1 shows that on demand the double click
  // stops playback and does not also leave full screen.
  EXPECT_EQ(std::pair(exits, stops), std::pair(1, 1));
}

TEST_F(FullscreenTest, OverlaysFollowTheMode) {
  ASSERT_TRUE(load("FullscreenPlayer"));
  EXPECT_NE(h.loaded("tuning_screen"), nullptr);
  EXPECT_NE(h.loaded("fullscreen_live_bar"), nullptr);
  EXPECT_EQ(h.loaded("player_control_bar"), nullptr);
  w.set_vod_mode(true);
  h.settle();
  EXPECT_EQ(h.loaded("fullscreen_live_bar"), nullptr);
  // A film shows it is loading on the same screen.
  EXPECT_NE(h.loaded("tuning_screen"), nullptr);
  QQuickItem* bar = h.loaded("player_control_bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(h.rect_in(bar), QRectF(0, kH - 200, kW, 200));
  EXPECT_EQ(h.loaded("pause_ad_banner"), nullptr);
  AdSlot ad;
  ad.present = true;
  ad.headline = "Fresh coffee";
  ad.link_label = "coffee.example";
  // The banner appears as soon as the slot holds an advert in on-demand mode; its accessible name
  // is put together from the headline and the link label.
  h.ads().set_pause_ad(ad);
  h.settle();
  ASSERT_NE(h.loaded("pause_ad_banner"), nullptr);
  EXPECT_TRUE(has_node(QAccessible::Button, "Sponsored: Fresh coffee. Opens coffee.example in the browser"));
}

TEST_F(FullscreenTest, BarsFadeAndTakeNoInputOnceFaded) {
  int opened = 0;
  w.on_open_sound_and_picture([&] { ++opened; });
  ASSERT_TRUE(load("FullscreenPlayer"));
  QQuickItem* bar = h.loaded("fullscreen_live_bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(h.rect_in(bar), QRectF(0, kH - 190, kW, 190));
  // The position is taken while the bar is shown, so the same spot can be clicked again after the
  // bar has gone.
  const QPointF button = h.rect_in(item("live_sound_picture_button")).center();
  h.click(button);
  EXPECT_EQ(opened, 1);
  w.set_bar_visible(false);
  h.wait(100);
  // Mid-fade it still answers.
  EXPECT_TRUE(bar->isVisible());
  KR_EXPECT_SOON(!bar->isVisible());
  // This extra time gives a late hover event the chance to bring the bars back, which the next
  // check would catch.
  h.wait(300);
  // A pointer resting where the bar was does not bring it back.
  EXPECT_FALSE(w.get_bar_visible());
  h.click(button);
  EXPECT_EQ(opened, 1);
  // The click reached the picture: the bars are back.
  EXPECT_TRUE(w.get_bar_visible());
}

// While a screen reader listens the faded bar stays in its tree, but it is not drawn and takes no pointer.
TEST_F(FullscreenTest, AFadedBarStaysReadableWhileAReaderListens) {
  int opened = 0;
  w.on_open_sound_and_picture([&] { ++opened; });
  w.set_bar_readable(true);
  ASSERT_TRUE(load("FullscreenPlayer"));
  QQuickItem* bar = h.loaded("fullscreen_live_bar");
  ASSERT_NE(bar, nullptr);
  const QPointF button = h.rect_in(item("live_sound_picture_button")).center();
  w.set_bar_visible(false);
  // Here the fade ends in opacity alone. The item stays visible to Qt, which keeps it in the
  // accessible tree, while the click below must still pass through to the picture.
  KR_EXPECT_SOON(bar->opacity() < 0.01);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(has_node(QAccessible::Button, "Sound, subtitles and picture"));
  h.click(button);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(w.get_bar_visible());
}

// The volume keys' level: shown for a moment on the function's call and on a change of mute.
TEST_F(FullscreenTest, VolumeLevelShowsForAMoment) {
  ASSERT_TRUE(load("FullscreenPlayer"));
  // Asks again on each call, because the box is created and removed as it comes and goes; a
  // pointer kept from earlier could refer to a deleted item.
  const auto box = [&] { return h.loaded("volume_box_loader"); };
  EXPECT_EQ(box(), nullptr);
  w.set_volume(55);
  w.show_volume_level();
  h.settle();
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(text("volume_text"), "Volume 55 %");
  EXPECT_NEAR(item("volume_filled")->width(), 0.55 * item("volume_track")->width(), 0.5);
  EXPECT_EQ(h.rect_in(box()).center().x(), kW / 2);
  KR_EXPECT_SOON(box() == nullptr);
  // No call to show the level this time: the change of mute alone brings the box back.
  w.set_muted(true);
  h.settle();
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(text("volume_text"), "Sound off");
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Sound off"));
  // Held for test runs that read it over AT-SPI.
  w.set_volume_level_held(true);
  w.set_muted(false);
  // While held, the box must outlast this wait. The level of 55 set before muting is shown again
  // once the sound is back.
  h.wait(1800);
  ASSERT_NE(box(), nullptr);
  EXPECT_EQ(text("volume_text"), "Volume 55 %");
}

TEST_F(FullscreenTest, LiveBarTexts) {
  struct Case {
    const char* programme;
    const char* number;
    const char* info;
    const char* title;
    const char* line;
  };
  // Without a programme the channel's name moves up to the title and the line starts with the
  // number. The separators stay even when a part is empty: no number gives "  ·  HD", and no
  // picture information leaves the separator at the end.
  for (const Case& c : std::vector<Case>{
           {"Evening news", "7", "HD", "Evening news", "Alpha  ·  18:00 – 19:00  ·  HD"},
           {"", "7", "HD", "Alpha", "7  ·  HD"},
           {"", "", "HD", "Alpha", "  ·  HD"},
           {"Evening news", "7", "", "Evening news", "Alpha  ·  18:00 – 19:00  ·  "},
       }) {
    EXPECT_EQ(live_bar_title(c.programme, "Alpha"), c.title);
    EXPECT_EQ(live_bar_info(c.programme, "Alpha", c.number, "18:00 – 19:00", c.info), QString::fromUtf8(c.line));
  }
  w.set_now_programme_title("Evening news");
  w.set_current_channel_name("Alpha");
  w.set_clock_time_text("18:20");
  ASSERT_TRUE(load("FullscreenLiveBar"));
  EXPECT_EQ(text("live_bar_title"), "Evening news");
  EXPECT_EQ(text("live_bar_time"), "18:20");
  w.set_player_clock_visible(false);
  h.settle();
  EXPECT_EQ(text("live_bar_time"), "");
  // The dot rests while tuning.
  w.set_stream_loading(true);
  h.settle();
  EXPECT_FALSE(h.get(item("live_dot"), "pulse").toBool());
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Esc to leave full screen"));
  EXPECT_TRUE(has_node(QAccessible::Button, "Sound, subtitles and picture"));
  // Behind live: the paused block with its pill.
  int resumed = 0;
  w.on_resume_playback([&] { ++resumed; });
  w.set_paused(true);
  w.set_paused_text("42 s behind live");
  h.settle();
  EXPECT_EQ(text("paused_status"), QString::fromUtf8("Paused · 42 s behind live"));
  h.click_item(item("back_to_live_pill"));
  EXPECT_EQ(resumed, 1);
  w.set_paused(false);
  h.settle();
  // The text about being behind live is still set, so the block stays after resuming and loses
  // only its "Paused" prefix.
  EXPECT_EQ(text("paused_status"), "42 s behind live");
}

TEST_F(FullscreenTest, ControlBarSeeksByTheReleasePoint) {
  std::vector<float> seeks;
  w.on_seek_to_fraction([&](float f) { seeks.push_back(f); });
  w.set_vod_mode(true);
  w.set_vod_position_text("12:00");
  w.set_vod_duration_text("1:30:00");
  ASSERT_TRUE(load("PlayerControlBar"));
  QQuickItem* seek = item("seek_bar");
  const QRectF r = h.rect_in(seek);
  EXPECT_EQ(r.height(), 24);
  EXPECT_EQ(r.y(), kH - 200 + 130 - (kH - 200));
  // The played part is not clamped: at 1.5 it is one and a half times the bar's width. The knob
  // starts 7 px left of where the played part ends.
  for (double p : {0.0, 1.0, 1.5}) {
    w.set_vod_player_progress(static_cast<float>(p));
    h.settle();
    EXPECT_DOUBLE_EQ(h.num(item("seek_played"), "width"), p * r.width()) << p;
    EXPECT_DOUBLE_EQ(h.num(item("seek_knob"), "x"), p * r.width() - 7) << p;
  }
  // Half a pixel inside either end, so the click still lands on the bar while its fraction is
  // within 0.01 of 0 or 1.
  h.click({r.x() + 0.5, r.center().y()});
  h.wait(400);
  h.click(r.center());
  h.wait(400);
  h.click({r.right() - 0.5, r.center().y()});
  ASSERT_EQ(seeks.size(), 3u);
  EXPECT_NEAR(seeks[0], 0.0, 0.01);
  EXPECT_NEAR(seeks[1], 0.5, 0.01);
  EXPECT_NEAR(seeks[2], 1.0, 0.01);
  // Press, drag within the bar and release: one seek, to the release point, however long it was held.
  const double y = r.center().y();
  for (int hold : {0, 1200}) {
    seeks.clear();
    h.wait(400);
    // Pressed at 0.2, dragged out to 0.9 and released at 0.75. Three different fractions tell the
    // release point from the press and from the furthest point reached.
    h.drag({r.x() + 0.2 * r.width(), y}, {r.x() + 0.9 * r.width(), y}, {r.x() + 0.75 * r.width(), y}, hold);
    ASSERT_EQ(seeks.size(), 1u) << "held " << hold;
    EXPECT_NEAR(seeks[0], 0.75, 0.01) << "held " << hold;
  }
  // Released outside the bar (above it, or past its end over the duration): nothing.
  seeks.clear();
  h.wait(400);
  h.drag(r.center(), {r.center().x(), r.y() - 30}, {r.center().x(), r.y() - 30});
  h.wait(400);
  h.drag(r.center(), {r.right() + 4, y}, {r.right() + 4, y});
  EXPECT_TRUE(seeks.empty());
  // Out and back in before the release still counts only the release.
  h.wait(400);
  // The way back in ends at 0.25, away from the press at 0.5, so a seek to the press point would
  // be noticed.
  h.drag({r.x() + 0.5 * r.width(), y}, {r.x() + 0.5 * r.width(), r.y() - 30}, {r.x() + 0.25 * r.width(), y});
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_NEAR(seeks[0], 0.25, 0.01);
  // Play or Pause by the state.
  int toggles = 0;
  w.on_toggle_vod_pause([&] { ++toggles; });
  w.set_vod_paused(true);
  h.settle();
  EXPECT_TRUE(has_node(QAccessible::Button, "Play"));
  w.set_vod_paused(false);
  h.settle();
  EXPECT_TRUE(has_node(QAccessible::Button, "Pause"));
  h.click_item(item("vod_pause_button"));
  EXPECT_EQ(toggles, 1);
  for (const char* name : {"Skip back", "Skip forward", "Sound, subtitles, picture and speed", "Stop"})
    EXPECT_TRUE(has_node(QAccessible::Button, name)) << name;
  // The pointer's way out.
  int stops = 0;
  w.on_stop_vod_playback([&] { ++stops; });
  h.click_item(item("vod_stop_button"));
  EXPECT_EQ(stops, 1);
}

TEST_F(FullscreenTest, NumberBoxGrowsToTheLeft) {
  w.set_side_panel_text("1");
  ASSERT_TRUE(load("ChannelNumberBox"));
  QQuickItem* box = item("number_box");
  EXPECT_EQ(h.rect_in(box), QRectF(kW - 156, 30, 120, 84));
  w.set_side_panel_text("12345");
  h.settle();
  const QRectF wide = h.rect_in(box);
  EXPECT_GT(wide.width(), 120);
  // The right edge stays 36 px from the window's edge for any number. One digit gives the least
  // width, 120, from 1284 to 1404; five digits push the left edge outwards.
  EXPECT_DOUBLE_EQ(wide.right(), kW - 36);
  EXPECT_TRUE(has_node(QAccessible::StaticText, "12345"));
}

TEST_F(FullscreenTest, TuningScreenShowsWhileLoadingUnlessLocked) {
  ASSERT_TRUE(load("TuningScreen"));
  QQuickItem* screen = h.root();
  EXPECT_FALSE(screen->isVisible());
  w.set_stream_loading(true);
  h.settle();
  // The screen fades in, so full opacity is awaited and not read at once.
  KR_EXPECT_SOON(h.num(screen, "opacity") == 1.0);
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Tuning in"));
  w.set_vod_mode(true);
  w.set_vod_player_title("Summer Road");
  h.settle();
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Loading"));
  EXPECT_TRUE(has_node(QAccessible::StaticText, "Summer Road"));
  w.set_vod_mode(false);
  // Loading is still on here, so it is the lock screen alone that hides this one.
  w.set_lock_screen_shown(true);
  h.settle();
  KR_EXPECT_SOON(!screen->isVisible());
}

// Loads the panel first and sets its open flag after that. It does not settle after the flag, so a
// test that measures positions does so itself.
struct PanelTest : FullscreenTest {
  QQuickItem* open() {
    QQuickItem* root = load("SoundPicturePanel");
    w.set_sound_picture_open(true);
    return root;
  }
};

TEST_F(PanelTest, SectionsFollowTheirModels) {
  ASSERT_TRUE(open());
  // Without tracks: the note, no subtitle rows.
  EXPECT_NE(h.loaded("single_track_note"), nullptr);
  EXPECT_EQ(h.find("subtitle_row_0"), nullptr);
  EXPECT_EQ(h.loaded("speed_chip_bar"), nullptr);
  EXPECT_EQ(text("sleep_heading"), "SLEEP TIMER");
  w.set_audio_track_rows(std::make_shared<Tracks>(
      std::vector<Tracks::Row>{{"English · Stereo · AAC", 1, false}, {"German · 5.1 · AAC", 2, true}}));
  w.set_subtitle_track_rows(std::make_shared<Tracks>(std::vector<Tracks::Row>{{"Off", 0, true}}));
  w.set_vod_mode(true);
  w.set_sleep_timer_label("Stops in 1 minute");
  h.settle();
  EXPECT_EQ(h.loaded("single_track_note"), nullptr);
  EXPECT_NE(h.loaded("speed_chip_bar"), nullptr);
  EXPECT_EQ(text("sleep_heading"), QString::fromUtf8("SLEEP TIMER  ·  Stops in 1 minute"));
  // Rows are named by their position and not by their track id: row 1 is the German track, whose
  // id is 2, and it carries both the accent colour and the check mark.
  EXPECT_EQ(h.colour(item("sound_track_row_1"), "color"), h.theme().accent());
  EXPECT_NE(h.loaded("check_mark", item("sound_track_row_1")), nullptr);
  EXPECT_EQ(h.loaded("check_mark", item("sound_track_row_0")), nullptr);
  // The panel starts at 1040 and is 380 wide, which leaves 20 px to the right, above and below.
  EXPECT_EQ(h.rect_in(item("sound_picture_panel")), QRectF(kW - 400, 20, 380, kH - 40));
  for (const char* name : {"Sound and picture", "SOUND", "SUBTITLES", "SPEED", "German · 5.1 · AAC"})
    EXPECT_TRUE(has_node(QAccessible::StaticText, QString::fromUtf8(name))) << name;
  EXPECT_TRUE(has_node(QAccessible::Button, "Close"));
  EXPECT_TRUE(has_node(QAccessible::RadioButton, QString::fromUtf8("0.75×")));
}

// The six speeds need more than the panel's column: they go on to a second line, and no row of the column
// reaches past the panel's frame, so every chip is whole and under the pointer.
TEST_F(PanelTest, EveryRowAndEverySpeedLiesInsideThePanel) {
  w.set_audio_track_rows(
      std::make_shared<Tracks>(std::vector<Tracks::Row>{{"English", 1, true}, {"German", 2, false}}));
  w.set_vod_mode(true);
  w.set_speed_index(5);
  ASSERT_TRUE(open());
  h.settle();
  QQuickItem* panel = item("sound_picture_panel");
  const QRectF frame(0, 0, panel->width(), panel->height());
  const QRectF scroll = h.rect_in(item("panel_scroll"), panel);
  EXPECT_LE(h.num(item("panel_scroll"), "contentWidth"), scroll.width()) << "no sideways scrolling";
  for (const char* name : {"sound_heading", "sound_track_row_0", "picture_size_row_4", "speed_heading",
                           "speed_chip_bar", "sleep_heading"}) {
    const QRectF r = h.rect_in(item(name), panel);
    // Positions are compared in the panel's own coordinates. The right edge gets half a pixel of
    // slack for fractional text widths.
    EXPECT_GE(r.left(), scroll.left()) << name;
    EXPECT_LE(r.right(), scroll.right() + 0.5) << name;
  }
  const QRectF bar = h.rect_in(item("speed_chip_bar"), panel);
  for (int i = 0; i < 6; ++i) {
    const std::string name = "speed_chip_" + std::to_string(i);
    const QRectF chip = h.rect_in(item(name.c_str()), panel);
    EXPECT_GE(chip.left(), scroll.left()) << name;
    EXPECT_LE(chip.right(), scroll.right() + 0.5) << name;
    EXPECT_LE(chip.right(), frame.right()) << name;
    EXPECT_EQ(chip.height(), 36) << name;
    EXPECT_TRUE(bar.contains(chip.center())) << name;
  }
  // The chips keep their own widths and order: the last ones start the second line.
  EXPECT_GT(h.rect_in(item("speed_chip_5"), panel).top(), h.rect_in(item("speed_chip_0"), panel).top());
  // The sleep heading starts below the whole chip bar, so the bar's height must include its second
  // line.
  EXPECT_EQ(h.rect_in(item("sleep_heading"), panel).top(), bar.bottom() + 4);
  std::vector<int> speeds;
  w.on_choose_speed([&](int i) { speeds.push_back(i); });
  h.click_item(item("speed_chip_5"));
  EXPECT_EQ(speeds, std::vector<int>{5});
}

TEST_F(PanelTest, ChoicesRaiseTheirCallbacksAndKeepThePanelOpen) {
  std::vector<std::pair<std::string, int>> got;
  w.on_choose_audio_track([&](int i) { got.emplace_back("audio", i); });
  w.on_choose_subtitle_track([&](int i) { got.emplace_back("subs", i); });
  w.on_choose_picture_size([&](int i) { got.emplace_back("pic", i); });
  w.on_choose_sleep_timer([&](int i) { got.emplace_back("sleep", i); });
  w.on_choose_speed([&](int i) { got.emplace_back("speed", i); });
  // The ids 3 and 5 differ from the row numbers, so the 5 expected for the second row shows that
  // the callback gets the track id and not the position.
  w.set_audio_track_rows(
      std::make_shared<Tracks>(std::vector<Tracks::Row>{{"English", 3, true}, {"German", 5, false}}));
  w.set_subtitle_track_rows(
      std::make_shared<Tracks>(std::vector<Tracks::Row>{{"Off", 0, true}, {"English", 7, false}}));
  w.set_vod_mode(true);
  ASSERT_TRUE(open());
  for (const char* name :
       {"sound_track_row_1", "subtitle_row_0", "subtitle_row_1", "picture_size_row_3", "speed_chip_1"}) {
    h.click_item(item(name));
    // Without the pause two clicks in a row could be taken as a double click.
    h.wait(400);
  }
  // One shared list checks the order as well as the arguments. The sleep callback is connected
  // too, so an unexpected call to it would appear here. Picture size and speed pass their index.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                     {"audio", 5}, {"subs", 0}, {"subs", 7}, {"pic", 3}, {"speed", 1}}));
  EXPECT_TRUE(w.get_sound_picture_open());
  // A click on the panel's own background keeps it; outside closes it.
  h.click(h.rect_in(item("panel_title")).center());
  EXPECT_TRUE(w.get_sound_picture_open());
  h.wait(400);
  // The panel begins at x 1040, so this point is on the picture beside it.
  h.click({200, 500});
  EXPECT_FALSE(w.get_sound_picture_open());
  w.set_sound_picture_open(true);
  h.wait(400);
  h.click_item(item("panel_close_button"));
  EXPECT_FALSE(w.get_sound_picture_open());
}

}  // namespace
}  // namespace kr::test
