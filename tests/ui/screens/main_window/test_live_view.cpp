// The live view's four columns: geometry across widths and text sizes, texts and states, the callbacks
// its parts raise, what a screen reader sees, and the page tooltip's hand-over.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

#include "component_harness.h"
#include "component_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

constexpr double kContentHeight = 860;  // 900 less the 40-px menu row

std::shared_ptr<RecordListModel<ChannelRow>> channels(std::initializer_list<const char*> names) {
  std::vector<ChannelRow> rows;
  int n = 1;
  for (const char* name : names) {
    ChannelRow r;
    r.name = QString::fromUtf8(name);
    r.number = QString::number(n++);
    rows.push_back(r);
  }
  return std::make_shared<RecordListModel<ChannelRow>>(std::move(rows));
}

std::shared_ptr<RecordListModel<ListEntryData>> groups(int n) {
  std::vector<ListEntryData> rows;
  for (int i = 0; i < n; ++i) rows.push_back({QString::number(i * 10), QStringLiteral("Group %1").arg(i), i == 0});
  return std::make_shared<RecordListModel<ListEntryData>>(std::move(rows));
}

struct LiveViewTest : testing::Test {
  ComponentHarness h;
  QQuickItem* view = nullptr;
  MainWindow& w = h.main_window();

  QQuickItem* load(double width, float scale = 1.0f) {
    h.theme().set_scale(scale);
    view = h.load("LiveView", {{"width", width}, {"height", kContentHeight}}, {width, kContentHeight});
    h.settle();
    return view;
  }
  QQuickItem* item(const char* name) {
    QQuickItem* i = h.find(name);
    EXPECT_NE(i, nullptr) << name;
    return i;
  }
  QRectF rect(const char* name) { return h.rect_in(item(name)); }
  QString text(const char* name) { return h.get(item(name), "text").toString(); }
};

TEST_F(LiveViewTest, ColumnsVideoCardAndIconBarAcrossWidthsAndScales) {
  struct Case {
    double width;
    double panel;  // P
  };
  for (const Case& c : std::vector<Case>{{1100, 440}, {1280, 488.8}, {1440, 572}, {2000, 660}}) {
    for (float scale : {0.9f, 1.15f}) {
      SCOPED_TRACE(testing::Message() << "W " << c.width << " scale " << scale);
      h.destroy_root();
      ASSERT_TRUE(load(c.width, scale));
      const double groups_width = 236 * scale;
      const double finder = c.width - 104 - groups_width - c.panel;
      const double video_w = c.panel - 48;
      const double video_h = video_w * 9 / 16;
      EXPECT_EQ(rect("rail_column"), QRectF(0, 0, 104, kContentHeight));
      EXPECT_EQ(rect("rail_card"), QRectF(16, 16, 72, kContentHeight - 32));
      const QRectF g = rect("group_column");
      EXPECT_DOUBLE_EQ(g.x(), 104);
      EXPECT_NEAR(g.width(), groups_width, 1e-4);
      const QRectF f = rect("finder_column");
      EXPECT_NEAR(f.x(), 104 + groups_width, 1e-4);
      EXPECT_NEAR(f.width(), finder, 1e-4);
      const QRectF p = rect("player_column");
      EXPECT_NEAR(p.x(), c.width - c.panel, 1e-4);
      EXPECT_NEAR(p.width(), c.panel, 1e-4);
      EXPECT_DOUBLE_EQ(p.height(), kContentHeight);

      // The card below the 32-px clock: 24 + 32 + 20 from the top, 16 in, V × H.
      const QRectF card = rect("video_card");
      EXPECT_NEAR(card.x(), c.width - c.panel + 16, 1e-4);
      EXPECT_NEAR(card.y(), 76, 1e-4);
      EXPECT_NEAR(card.width(), video_w, 1e-4);
      EXPECT_NEAR(card.height(), video_h, 1e-4);
      // Four 40-px buttons, 8 apart, ending 14 from the card's right and bottom edges.
      const QRectF bar = h.rect_in(item("icon_bar"), item("video_card"));
      EXPECT_NEAR(bar.x(), video_w - 184 - 14, 1e-4);
      EXPECT_NEAR(bar.y(), video_h - 54, 1e-4);
      EXPECT_NEAR(bar.width(), 184, 1e-4);
      EXPECT_NEAR(h.rect_in(item("icon_fullscreen"), item("video_card")).right(), video_w - 14, 1e-4);

      // The finder's rows and lists keep their insets; the find box is 220 × 44 from the smallest window
      // (1280) up, and below it gives way to the count, down to 160.
      EXPECT_NEAR(rect("channel_list").width(), std::max(finder - 14, 50.0), 1e-4);
      const QSizeF box = h.rect_in(item("find_box")).size();
      if (c.width >= 1280) {
        EXPECT_EQ(box, QSizeF(220, 44));
      } else {
        EXPECT_GE(box.width(), 160);
        EXPECT_LE(box.width(), 220);
      }
      EXPECT_FALSE(h.get(item("channel_count"), "truncated").toBool());
      EXPECT_NEAR(rect("find_box").right(), 104 + groups_width + finder - 10 - 6, 1e-4);
      EXPECT_NEAR(rect("group_list").width(), std::max(groups_width - 30, 50.0), 1e-4);
      EXPECT_NEAR(rect("groups_heading").y(), 34, 1e-4);
      EXPECT_NEAR(ComponentHarness::font_px(item("finder_heading")), 36 * scale, 0.01);
    }
  }
}

TEST_F(LiveViewTest, RailCellsAndPageAccent) {
  ASSERT_TRUE(load(1440));
  // Brand cell: the 38-wide logo's own height (50.3) + 12; then the seven 48-px buttons, 8 apart.
  const QRectF brand = h.rect_in(item("brand_cell"), item("rail_card"));
  EXPECT_NEAR(brand.y(), 18, 1e-4);
  EXPECT_NEAR(brand.height(), 38 * 90.0 / 68 + 12, 1e-4);
  EXPECT_EQ(h.rect_in(item("brand_logo"), item("brand_cell")).topLeft(), QPointF(17, 0));
  const QRectF live = h.rect_in(item("page_button_live"), item("rail_card"));
  EXPECT_NEAR(live.y(), brand.bottom() + 8, 1e-4);
  EXPECT_NEAR(h.rect_in(item("page_button_settings"), item("rail_card")).y(), live.y() + 6 * 56, 1e-4);
  EXPECT_NEAR(h.rect_in(item("profile_cell"), item("rail_card")).bottom(), kContentHeight - 32 - 14, 1e-4);

  struct Case {
    QString page;
    const char* lit;  // nullptr: no button
  };
  for (const Case& c : std::vector<Case>{{"live", "page_button_live"},
                                         {"guide", "page_button_guide"},
                                         {"vod", nullptr},
                                         {"menu", nullptr},
                                         {"Guide", nullptr}}) {
    w.set_current_page(c.page);
    h.settle();
    for (const char* page : {"live", "guide", "films", "series", "search", "recordings", "settings"}) {
      const QString name = QStringLiteral("page_button_") + page;
      QQuickItem* circle = h.find("circle", h.find(name));
      const bool lit = c.lit && name == c.lit;
      KR_EXPECT_SOON(h.colour(circle, "color") == (lit ? h.theme().accent() : QColor(Qt::transparent)));
      EXPECT_EQ(h.get(h.find("icon", circle), "tint").value<QColor>(),
                lit ? h.theme().accent_text() : QColor("#8E8E93"))
          << c.page.toStdString() << " " << page;
    }
  }
}

TEST_F(LiveViewTest, PlayerTextsFollowTheChannelAndProgramme) {
  ASSERT_TRUE(load(1440));
  EXPECT_EQ(text("player_title"), "Pick a channel");
  EXPECT_EQ(text("detail_line"), "");
  EXPECT_TRUE(h.loaded("live_stream_status_line"));
  EXPECT_FALSE(h.loaded("now_next_strip"));

  w.set_current_channel_name("Example TV");
  w.set_current_channel_number("101");
  w.set_quality_badge_text("HD");
  h.settle();
  EXPECT_EQ(text("player_title"), "Example TV");
  EXPECT_EQ(text("detail_line"), "101 · HD");

  w.set_now_programme_title("News at Six");
  w.set_player_message("No picture for 20 seconds");
  h.settle();
  EXPECT_EQ(text("player_title"), "News at Six");
  EXPECT_EQ(text("detail_line"), "Example TV · HD · No picture for 20 seconds");
  EXPECT_FALSE(h.loaded("live_stream_status_line"));
  EXPECT_TRUE(h.loaded("now_next_strip"));
  // A stream that waits or did not play says so under the picture, programme or not, and a screen reader
  // reads it there; the size of a picture that plays is left to the picture.
  for (const char* said : {"Waiting for the system keyring to give the password…", "Tuning…",
                           "This channel did not play: it may be off air, or the provider refused it"}) {
    w.set_current_stream_info(QString::fromUtf8(said));
    h.settle();
    ASSERT_TRUE(h.loaded("live_stream_status_line")) << said;
    const auto nodes = h.accessible_nodes();
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, QString::fromUtf8(said)}),
              nodes.end())
        << said;
  }
  w.set_current_stream_info("1280×720 · 25 fps · H264");
  h.settle();
  EXPECT_FALSE(h.loaded("live_stream_status_line"));

  // A title longer than two lines stops at 84 px.
  w.set_now_programme_title(QString("A very long programme title that goes on and on ").repeated(6));
  h.settle();
  EXPECT_LE(item("player_title")->height(), 84);

  // The clock keeps its place when switched off.
  const double card_y = rect("video_card").y();
  w.set_player_clock_visible(false);
  h.settle();
  EXPECT_EQ(item("clock_row")->opacity(), 0);
  EXPECT_EQ(rect("video_card").y(), card_y);
}

// The visible text items under `from`.
std::vector<QQuickItem*> visible_texts(QQuickItem* from) {
  std::vector<QQuickItem*> texts;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickText")) texts.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(from);
  return texts;
}

// The texts cut short among the visible text items under `from`: their own text, or their object name.
QStringList cut_texts(QQuickItem* from) {
  QStringList cut;
  for (QQuickItem* text : visible_texts(from))
    if (text->property("truncated").toBool())
      cut << (text->property("text").toString() + " (" + text->objectName() + ")");
  return cut;
}

// Whether every one of `wanted` is the text of a visible text item under `from`.
bool all_shown(QQuickItem* from, const QStringList& wanted) {
  QStringList shown;
  for (QQuickItem* text : visible_texts(from)) shown << text->property("text").toString();
  return std::ranges::all_of(wanted, [&](const QString& w) { return shown.contains(w); });
}

// At the smallest window the program allows, a channel list with programmes on air and a programme that
// can start over shows every text whole, and the action row stays inside the window.
TEST_F(LiveViewTest, EveryTextIsWholeAtTheSmallestWindow) {
  std::vector<ChannelRow> rows;
  QStringList wanted{"From the start", "39 min left"};
  for (const char* name : {"Demo News 24", "World Report", "Business Today", "Weather Now", "Sport Two HD"}) {
    ChannelRow r;
    r.name = QString::fromUtf8(name);
    r.number = QString::number(rows.size() + 1);
    r.subtitle = "Evening News";
    r.has_programme = true;
    r.time_left = "39 min left";
    r.progress = 0.4f;
    r.selected = r.playing = rows.empty();
    wanted << r.name;
    rows.push_back(r);
  }
  w.set_channel_rows(std::make_shared<RecordListModel<ChannelRow>>(std::move(rows)));
  w.set_group_rows(groups(4));
  w.set_current_group_name("All channels");
  w.set_current_channel_name("Demo News 24");
  w.set_now_programme_title("World Report");
  w.set_catchup_available(true);
  constexpr double kSmallest = 1280;  // the main window's minimum width
  ASSERT_TRUE(load(kSmallest));
  // Every row and the action pill are laid out before their texts are measured.
  KR_EXPECT_SOON(all_shown(view, wanted));
  const QStringList cut = cut_texts(view);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
  EXPECT_LE(rect("from_start_button").right(), kSmallest);
  EXPECT_LE(rect("from_start_button").right(), rect("player_column").right());
}

// The smallest window (960 x 600, 560 under the menu row) at Large text: a long title, a stream line and From
// the start on a second row of pills still leave the action row inside the column, the title giving way.
TEST_F(LiveViewTest, TheActionRowStaysInsideAShortColumnAtLargeText) {
  h.theme().apply_text_size_index(2);
  w.set_current_channel_name("Demo News 24");
  w.set_now_programme_title(QString("A very long programme title that goes on and on ").repeated(3));
  w.set_now_programme_description(QString("What the programme is about, at some length. ").repeated(4));
  w.set_current_stream_info("This channel did not play: it may be off air, or the provider refused it");
  w.set_catchup_available(true);
  view = h.load("LiveView", {{"width", 960.0}, {"height", 560.0}}, {960, 560});
  h.settle();
  ASSERT_NE(view, nullptr);
  KR_EXPECT_SOON(h.loaded("from_start_button") != nullptr && h.loaded("from_start_button")->isVisible());
  h.settle();
  const QRectF column = rect("player_column");
  EXPECT_LE(rect("from_start_button").bottom(), column.bottom());
  EXPECT_LE(rect("action_row").bottom(), column.bottom());
  EXPECT_LE(rect("title_column").bottom(), rect("action_row").top());
}

TEST_F(LiveViewTest, TuningVeilRecordAndFavouritePills) {
  ASSERT_TRUE(load(1200));
  QQuickItem* veil = item("tuning_veil");
  EXPECT_FALSE(veil->isVisible());
  w.set_stream_loading(true);
  w.set_lock_screen_shown(true);
  h.wait(400);
  EXPECT_FALSE(veil->isVisible()) << "a locked channel shows no veil";
  w.set_lock_screen_shown(false);
  KR_EXPECT_SOON(veil->opacity() == 1.0);
  EXPECT_TRUE(veil->isVisible());
  w.set_stream_loading(false);
  KR_EXPECT_SOON(!veil->isVisible());

  QQuickItem* record = item("record_button");
  EXPECT_EQ(h.get(record, "label").toString(), "Record");
  EXPECT_EQ(h.get(record, "icon").toString(), "M12 6a6 6 0 1 0 0 12a6 6 0 1 0 0-12z");
  w.set_current_channel_recording(true);
  h.settle();
  EXPECT_EQ(h.get(record, "label").toString(), "Stop");
  EXPECT_EQ(h.get(record, "icon").toString(), "M7 7h10v10H7z");

  // At 1200 (P = 447.2) the From the start pill takes the favourite's word: a 47 × 48 heart.
  QQuickItem* favourite = item("favourite_button");
  EXPECT_EQ(h.get(favourite, "label").toString(), "Favourite");
  w.set_catchup_available(true);
  h.settle();
  EXPECT_EQ(h.get(favourite, "label").toString(), "");
  EXPECT_EQ(favourite->size(), QSizeF(47, 48));
  EXPECT_TRUE(h.loaded("from_start_button"));
  // The pills stand 10 apart from the left of the row (once the row has laid them out again).
  const QRectF watch = rect("watch_button");
  KR_EXPECT_SOON(std::abs(rect("favourite_button").x() - (watch.right() + 10)) < 1e-4);
  KR_EXPECT_SOON(std::abs(rect("record_button").x() - (rect("favourite_button").right() + 10)) < 1e-4);
  EXPECT_NEAR(h.rect_in(item("record_button")).width(), 16 + 17 + 8 + h.loaded("pill_caption", record)->width() + 20,
              1e-4);
}

TEST_F(LiveViewTest, ClicksRaiseTheirCallbacks) {
  w.set_channel_rows(channels({"One", "Two", "Three", "Four", "Five"}));
  w.set_group_rows(groups(5));
  w.set_group_selected(true);
  h.ads().set_channel_ad_row(1);
  ASSERT_TRUE(load(1440));
  QSignalSpy keys_back(view, SIGNAL(keys_back()));
  QSignalSpy fullscreen(view, SIGNAL(fullscreen_requested()));

  std::vector<QString> pages;
  w.on_show_page([&](const QString& p) { pages.push_back(p); });
  h.click_item(h.find("circle", item("page_button_guide")));
  h.click_item(h.find("circle", item("page_button_live")));
  EXPECT_EQ(pages, (std::vector<QString>{"guide", "live"}));

  int pickers = 0;
  w.on_open_profile_picker([&] { ++pickers; });
  h.click_item(item("profile_avatar"));
  EXPECT_EQ(pickers, 1);

  std::vector<int> selected;
  w.on_select_group([&](int i) { selected.push_back(i); });
  h.click_item(item("group_entry_3"));
  EXPECT_EQ(selected, std::vector<int>{3});

  int locks = 0;
  w.on_toggle_group_lock([&] { ++locks; });
  h.click_item(item("lock_pill"));
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(text("lock_label"), "Lock group");
  w.set_current_group_locked(true);
  h.settle();
  EXPECT_EQ(text("lock_label"), "Unlock group");

  // Model row 1 is the sponsored card: row 3 is channel 2.
  std::vector<int> played;
  w.on_play_channel_row([&](int i) { played.push_back(i); });
  h.click_item(item("channel_slot_0"));
  h.click_item(item("channel_slot_3"));
  EXPECT_EQ(played, (std::vector<int>{0, 2}));
  EXPECT_EQ(text("channel_count"), "4 channels");

  std::vector<QString> finds;
  w.on_find_channel([&](const QString& t) { finds.push_back(t); });
  h.click_item(h.find("input", item("find_box")));
  for (char c : {'b', 'b'}) QTest::keyClick(h.window(), c);
  EXPECT_EQ(finds, (std::vector<QString>{"b", "bb"}));
  const int back_before = keys_back.count();
  QTest::keyClick(h.window(), Qt::Key_Escape);
  EXPECT_EQ(keys_back.count(), back_before + 1);
  EXPECT_EQ(h.get(item("find_box"), "text").toString(), "bb");

  std::vector<std::string> calls;
  w.on_toggle_current_favourite([&] { calls.push_back("favourite"); });
  w.on_toggle_recording_current([&] { calls.push_back("record"); });
  w.on_toggle_mute([&] { calls.push_back("mute"); });
  w.on_toggle_current_channel_lock([&] { calls.push_back("lock"); });
  w.on_open_sound_and_picture([&] { calls.push_back("panel"); });
  w.on_toggle_fullscreen([&] { calls.push_back("fullscreen"); });
  h.click_item(item("favourite_button"));
  h.click_item(item("record_button"));
  for (const char* icon : {"icon_sound_picture", "icon_lock", "icon_mute"}) h.click_item(item(icon));
  h.double_click(rect("video_card").center());
  EXPECT_EQ(calls, (std::vector<std::string>{"favourite", "record", "panel", "lock", "mute", "fullscreen"}));

  h.click_item(item("watch_button"));
  h.click_item(item("icon_fullscreen"));
  EXPECT_EQ(fullscreen.count(), 2);
}

// Tab walks the rail; the button with the keys wears the focus mark and no other does, a click marks
// none. Return opens the page and Escape hands the keys back, both to the window.
TEST_F(LiveViewTest, TheRailButtonWithTheKeysWearsTheMark) {
  ASSERT_TRUE(load(1440));
  h.window()->requestActivate();
  QSignalSpy keys_back(view, SIGNAL(keys_back()));
  std::vector<QString> shown;
  w.on_show_page([&](const QString& p) { shown.push_back(p); });
  int pickers = 0;
  w.on_open_profile_picker([&] { ++pickers; });
  const std::vector<QString> pages = {"live", "guide", "films", "series", "search", "recordings", "settings"};
  const auto shows = [&](const char* mark, QQuickItem* in) {
    QQuickItem* m = h.find(mark, in);
    EXPECT_TRUE(m) << mark;
    return m && m->isVisible();
  };
  const auto marked = [&] {
    std::vector<std::string> on;
    for (const QString& page : pages)
      if (shows("focus_mark", item(("page_button_" + page).toUtf8()))) on.push_back(page.toStdString());
    if (shows("profile_focus_mark", nullptr)) on.push_back("profile");
    return on;
  };
  h.click_item(h.find("circle", item("page_button_guide")));
  h.settle();
  EXPECT_EQ(marked(), std::vector<std::string>{}) << "a click shows no mark";

  h.find("circle", item("page_button_live"))->forceActiveFocus();
  h.settle();
  EXPECT_EQ(marked(), std::vector<std::string>{"live"});
  for (const char* next : {"guide", "films", "series", "search", "recordings", "settings", "profile"}) {
    QTest::keyClick(h.window(), Qt::Key_Tab);
    h.settle();
    EXPECT_EQ(marked(), std::vector<std::string>{next});
  }
  QTest::keyClick(h.window(), Qt::Key_Backtab);
  h.settle();
  ASSERT_EQ(marked(), std::vector<std::string>{"settings"});
  shown.clear();
  QTest::keyClick(h.window(), Qt::Key_Return);
  EXPECT_EQ(shown, std::vector<QString>{"settings"});
  EXPECT_EQ(keys_back.count(), 1);
  QTest::keyClick(h.window(), Qt::Key_Tab);
  QTest::keyClick(h.window(), Qt::Key_Space);
  EXPECT_EQ(pickers, 1);
  EXPECT_EQ(keys_back.count(), 2);
  h.find("circle", item("page_button_films"))->forceActiveFocus();
  QTest::keyClick(h.window(), Qt::Key_Escape);
  EXPECT_EQ(keys_back.count(), 3);
  EXPECT_EQ(shown, std::vector<QString>{"settings"});
}

TEST_F(LiveViewTest, FindBoxIsTheFinderTextBothWays) {
  w.set_channel_rows(channels({"One", "Two", "Three"}));
  ASSERT_TRUE(load(1440));
  std::vector<QString> finds;
  w.on_find_channel([&](const QString& t) {
    // The handler already reads what the box holds.
    EXPECT_EQ(w.get_channel_finder_text(), t);
    finds.push_back(t);
  });
  QQuickItem* box = item("find_box");
  h.click_item(h.find("input", box));
  for (char c : {'b', 'b'}) QTest::keyClick(h.window(), c);
  EXPECT_EQ(w.get_channel_finder_text(), "bb");

  // The application clears the filter (previous channel, a typed number, a profile switch …): the box
  // empties, and the next key starts a new query instead of bringing the old one back.
  w.set_channel_finder_text("");
  h.settle();
  EXPECT_EQ(h.get(box, "text").toString(), "");
  QTest::keyClick(h.window(), 'c');
  EXPECT_EQ(finds, (std::vector<QString>{"b", "bb", "c"}));
  EXPECT_EQ(w.get_channel_finder_text(), "c");
  w.set_channel_finder_text("news");
  h.settle();
  EXPECT_EQ(h.get(box, "text").toString(), "news");
}

TEST_F(LiveViewTest, KeyHintSideArrowsArePicturesOfTheUiFontsArrow) {
  ASSERT_TRUE(load(1440));
  QQuickItem* hints = item("key_hints");
  const QString shown = h.get(hints, "text").toString();
  EXPECT_EQ(h.get(hints, "textFormat").toInt(), 4) << "Text.StyledText";
  EXPECT_FALSE(shown.contains(QChar(0x2190)) || shown.contains(QChar(0x2192))) << shown.toStdString();
  EXPECT_TRUE(shown.contains("image://hint_arrow/left/FF6E6E76/")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("image://hint_arrow/right/FF6E6E76/")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromUtf8("↑ ↓ channel"))) << "the font has these two";
  // A changed key table shows at once.
  w.set_key_hint_live(QString::fromUtf8("J ← skip"));
  h.settle();
  EXPECT_TRUE(h.get(hints, "text").toString().startsWith("J <img src=\"image://hint_arrow/left/"));
}

TEST_F(LiveViewTest, WhatAScreenReaderSees) {
  w.set_channel_rows(channels({"Alpha"}));
  w.set_group_rows(groups(3));
  w.set_current_group_name("All channels");
  w.set_clock_date_text("Wednesday 16 December");
  w.set_clock_time_text("21:05");
  ProfileInfo profile;
  profile.name = "Sam";
  profile.initial = "S";
  w.set_active_profile_info(profile);
  ASSERT_TRUE(load(1440));
  const auto nodes = h.accessible_nodes();
  const auto has = [&](QAccessible::Role role, const QString& name) {
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  };
  for (const char* page : {"Live TV", "TV guide", "Films", "Series", "Search", "Recordings", "Settings"})
    EXPECT_TRUE(has(QAccessible::Button, page)) << page;
  for (const AccessibleNode& n : std::vector<AccessibleNode>{
           {QAccessible::Button, "Profile: Sam"},
           {QAccessible::StaticText, "Groups"},
           {QAccessible::List, ""},
           {QAccessible::Heading, "All channels"},
           {QAccessible::StaticText, "1 channel"},
           {QAccessible::StaticText, "Wednesday 16 December"},
           {QAccessible::StaticText, "21:05"},
           {QAccessible::Button, "Sound, subtitles and picture"},
           {QAccessible::Button, "Lock this channel"},
           {QAccessible::Button, "Mute"},
           {QAccessible::Button, "Full screen"},
           {QAccessible::Heading, "Pick a channel"},
           {QAccessible::Button, "Watch"},
           {QAccessible::Button, "Favourite"},
           {QAccessible::Button, "Record"},
           {QAccessible::StaticText, w.get_key_hint_live()},
       }) {
    EXPECT_TRUE(has(n.role, n.name)) << n.name.toStdString();
  }
  w.set_muted(true);
  w.set_current_channel_locked(true);
  h.settle();
  const auto after = h.accessible_nodes();
  for (const char* name : {"Sound on", "Unlock this channel"})
    EXPECT_NE(std::find(after.begin(), after.end(), AccessibleNode{QAccessible::Button, name}), after.end()) << name;
}

// Each conditional part of the columns exists exactly while its condition holds.
TEST_F(LiveViewTest, ConditionalPartsFollowTheirConditions) {
  ASSERT_TRUE(load(1440));
  struct Case {
    const char* part;
    std::function<void(bool)> make;
  };
  const std::vector<Case> cases = {
      {"group_lock_button", [&](bool on) { w.set_group_selected(on); }},
      {"channel_list_empty_note", [&](bool on) { w.set_channel_rows(on ? channels({}) : channels({"One"})); }},
      {"tuning_channel_name", [&](bool on) { w.set_current_channel_name(on ? "Alpha" : ""); }},
      {"locked_channel_overlay", [&](bool on) { w.set_lock_screen_shown(on); }},
      {"time_shift_badge",
       [&](bool on) {
         w.set_current_channel_name(on ? "Alpha" : "");
         w.set_paused(true);
       }},
      {"live_info_bar", [&](bool on) { w.set_paused_text(on ? "Paused" : ""); }},
      {"live_description_line", [&](bool on) { w.set_now_programme_description(on ? "About" : ""); }},
      {"live_stream_status_line", [&](bool on) { w.set_now_programme_title(on ? "" : "News"); }},
      {"now_next_strip", [&](bool on) { w.set_now_programme_title(on ? "News" : ""); }},
      {"from_start_button", [&](bool on) { w.set_catchup_available(on); }},
  };
  for (const Case& c : cases) {
    for (bool on : {true, false, true}) {
      c.make(on);
      h.settle();
      EXPECT_EQ(h.loaded(c.part) != nullptr, on) << c.part << " " << on;
    }
    c.make(false);
  }
}

TEST_F(LiveViewTest, TooltipHandOverEndsAtTheLastButtonInEitherOrder) {
  ASSERT_TRUE(load(1440));
  QQuickItem* rail = item("rail_column");
  const auto hover = [&](int index, bool entered) {
    QMetaObject::invokeMethod(rail, "page_hover", Q_ARG(QVariant, index), Q_ARG(QVariant, entered),
                              Q_ARG(QVariant, QString("x")), Q_ARG(QVariant, 100.0));
  };
  const auto tooltip = [&] { return h.num(rail, "tooltip_index"); };
  // The first tooltip waits for the pointer to rest; passing over a button shows none.
  hover(2, true);
  EXPECT_EQ(tooltip(), -1);
  hover(2, false);
  h.wait(700);
  EXPECT_EQ(tooltip(), -1);
  hover(2, true);
  KR_EXPECT_SOON(tooltip() == 2);
  // Films (2) to Series (3) while it shows: leave then enter, and enter then leave.
  hover(2, false);
  hover(3, true);
  EXPECT_EQ(tooltip(), 3);
  hover(2, true);
  hover(3, true);
  hover(2, false);
  EXPECT_EQ(tooltip(), 3);
  hover(3, false);
  EXPECT_EQ(tooltip(), -1);

  // With the pointer itself: the label and the button's height in the window come along.
  h.wait(500);
  h.hover(h.rect_in(h.find("circle", item("page_button_films"))).center());
  KR_EXPECT_SOON(tooltip() == 2);
  EXPECT_EQ(h.get(rail, "tooltip_label").toString(), "Films");
  EXPECT_NEAR(h.num(rail, "tooltip_y"), h.rect_in(item("page_button_films")).y(), 1e-4);
  h.hover(h.rect_in(h.find("circle", item("page_button_series"))).center());
  EXPECT_EQ(tooltip(), 3);
  // A click puts it away, and it stays away while the pointer rests on the page it opened.
  h.click(h.rect_in(h.find("circle", item("page_button_series"))).center());
  EXPECT_EQ(tooltip(), -1);
  h.wait(800);
  EXPECT_EQ(tooltip(), -1);
  h.leave();
  EXPECT_EQ(tooltip(), -1);
}

}  // namespace
}  // namespace kr::test
