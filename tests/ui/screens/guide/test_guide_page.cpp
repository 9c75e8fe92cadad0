// The TV guide page: which programme actions show by the panel's flags, the callbacks its buttons, rows
// and time buttons raise, its geometry across widths and text sizes, dimming, the preview card and what a
// screen reader sees.
#include <gtest/gtest.h>

#include <QStringListModel>
#include <functional>
#include <set>

#include "component_harness.h"
#include "guide_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

// Used both as the page's height and as the height handed to the harness. The geometry test also
// subtracts the grid's top from it: 860 - 366 leaves a grid 494 high.
constexpr double kContentHeight = 860;  // 900 less the 40-px menu row

// The left and span values are fractions of the programme area's width, so left 0.25 with span
// 0.25 covers the second quarter. The start time is the same for each programme; position comes
// from the fractions alone.
GuideProgrammeRow programme(float left, float span, const char* title, bool selected = false) {
  GuideProgrammeRow p;
  p.start_time = "20:00";
  p.title = title;
  p.left = left;
  p.span = span;
  p.selected = selected;
  return p;
}

// Builds rows numbered from 1, while the tests address them from 0: guide_row_2 shows "Channel 3".
// Each row gets its own programme model.
std::shared_ptr<RecordListModel<GuideRow>> rows(int count) {
  std::vector<GuideRow> out;
  for (int i = 0; i < count; ++i) {
    GuideRow r;
    r.number = QString::number(i + 1);
    r.name = QStringLiteral("Channel %1").arg(i + 1);
    r.initials = "C";
    r.colour = QColor("#804020");
    r.has_programmes = true;
    // The three programmes tile the whole area without gaps and end at 0.25, 0.5 and 1.0, the ends
    // the dimming test compares the now offset with. Only the first row has a selected programme,
    // the middle one, so the other rows show how an unselected cell behaves.
    r.programme_rows = std::make_shared<GuideProgrammeModel>(std::vector<GuideProgrammeRow>{
        programme(0.0f, 0.25f, "Early"), programme(0.25f, 0.25f, "Middle", i == 0), programme(0.5f, 0.5f, "Late")});
    out.push_back(r);
  }
  return std::make_shared<RecordListModel<GuideRow>>(std::move(out));
}

struct GuidePageTest : testing::Test {
  // The harness must stay declared before the window reference, because members are initialised in
  // order and the reference is taken from the harness.
  ComponentHarness h;
  MainWindow& w = h.main_window();
  // Set by load() and replaced by each further call; null until then.
  QQuickItem* page = nullptr;

  // Fills the window's properties before any page exists, so a test can override a value first and
  // then call load(), or load and change it live.
  void SetUp() override {
    w.set_guide_programme_title("Evening news");
    w.set_guide_programme_time("Tue 4 Mar 20:00 – 21:00 · My channel");
    w.set_guide_programme_description("What happened today.");
    w.set_current_group_name("All channels");
    w.set_guide_time_label("Tue 4 Mar");
    w.set_guide_time_labels(
        std::make_shared<QStringListModel>(QStringList{"20:00", "20:30", "21:00", "21:30", "22:00", "22:30"}));
    w.set_guide_rows(rows(40));
    w.set_guide_now_offset(0.4f);
  }
  // The text scale is set before the page is created, so the first layout already uses it. The
  // page is 104 narrower than the window: the default 1440 gives a page 1336 wide. Tests wrap the
  // call in ASSERT_TRUE so that a page that fails to load ends the test there.
  QQuickItem* load(double window_width = 1440, float scale = 1.0f) {
    h.theme().set_scale(scale);
    page =
        h.load("GuidePage", {{"window_width", window_width}, {"width", window_width - 104}, {"height", kContentHeight}},
               {window_width - 104, kContentHeight});
    h.settle();
    return page;
  }
  // A missing item is recorded as a failure, but the test carries on with a null pointer. Use it
  // for items that must exist; optional ones, such as the action buttons, are looked up with
  // h.loaded() and checked by the caller.
  QQuickItem* item(const char* name) {
    QQuickItem* i = h.find(name);
    EXPECT_NE(i, nullptr) << name;
    return i;
  }
  QRectF rect(const char* name) { return h.rect_in(item(name)); }
  // The action buttons present, left to right, by caption.
  std::vector<QString> actions() {
    // The x position comes first in the pair, so sorting gives the order on screen whatever the
    // order of the names below. Buttons that are not loaded are skipped.
    std::vector<std::pair<double, QString>> found;
    for (const char* name : {"play_archive_button", "watch_button", "from_start_button", "record_button",
                             "watch_later_button", "reminder_button"})
      if (QQuickItem* b = h.loaded(name)) found.emplace_back(h.rect_in(b).x(), h.get(b, "text").toString());
    std::sort(found.begin(), found.end());
    std::vector<QString> out;
    for (auto& [x, text] : found) out.push_back(text);
    return out;
  }
};

TEST_F(GuidePageTest, TheActionsFollowThePanelsFlags) {
  struct Case {
    const char* what;
    bool archive, upcoming, restartable;
    const char* title;
    std::vector<QString> shown;
  };
  // The first two cases also switch catch-up on, which shows that "From the start" stays away
  // unless the programme is on now. Without a title "Watch later" goes too. The last case must
  // leave exactly Watch and Record side by side, since the position checks after the loop measure
  // those two.
  const Case cases[] = {
      {"in the archive", true, false, true, "Evening news", {"Play from the archive", "Watch later"}},
      {"upcoming", false, true, true, "Evening news", {"Record", "Watch later", "Remind me"}},
      {"on now, no catch-up", false, false, false, "Evening news", {"Watch", "Record", "Watch later"}},
      {"on now with catch-up",
       false,
       false,
       true,
       "Evening news",
       {"Watch", "From the start", "Record", "Watch later"}},
      {"no title", false, false, false, "", {"Watch", "Record"}},
  };
  ASSERT_TRUE(load());
  // One page serves all cases, so the buttons must come and go as the flags change, not just be
  // right when the page is created.
  for (const Case& c : cases) {
    w.set_guide_programme_in_archive(c.archive);
    w.set_guide_programme_upcoming(c.upcoming);
    w.set_catchup_available(c.restartable);
    w.set_guide_programme_title(c.title);
    h.settle();
    EXPECT_EQ(actions(), c.shown) << c.what;
  }
  // 10 apart from the column's left edge, 4 down in their row, 44 high.
  QQuickItem* row = item("action_row");
  // Positions are relative to the action row: the first button must start at 0 and the next at the
  // first one's width plus 10.
  double x = 0;
  for (const char* name : {"watch_button", "record_button"}) {
    QQuickItem* b = h.loaded(name);
    ASSERT_TRUE(b);
    const QRectF r = h.rect_in(b, row);
    EXPECT_NEAR(r.x(), x, 1e-6) << name;
    EXPECT_EQ(r.y(), 4);
    EXPECT_EQ(r.height(), 44);
    x += r.width() + 10;
  }
}

TEST_F(GuidePageTest, TwoStateButtonsFollowTheirMarks) {
  w.set_guide_programme_upcoming(true);
  ASSERT_TRUE(load());
  QQuickItem* remind = h.loaded("reminder_button");
  ASSERT_TRUE(remind);
  // Read before the marks are set, since the longer reminder caption must later make the same
  // button wider.
  const double narrow = remind->width();
  EXPECT_TRUE(h.get(remind, "accent").toBool());
  w.set_guide_programme_recording(true);
  w.set_guide_programme_in_watch_later(true);
  w.set_guide_programme_reminder(true);
  h.settle();
  EXPECT_EQ(actions(), (std::vector<QString>{"Cancel recording", "In Watch later", "Reminder set · Remove"}));
  EXPECT_FALSE(h.get(remind, "accent").toBool());
  EXPECT_GT(remind->width(), narrow);
  EXPECT_EQ(h.colour(h.loaded("record_button"), "icon_colour"), QColor("#FF4D5E"));
}

TEST_F(GuidePageTest, ButtonsRowsAndTimeButtonsRaiseTheirCallbacks) {
  // One log for all callbacks: comparing it whole checks the order and the arguments, and that no
  // click raises a second callback or none.
  std::vector<std::string> calls;
  w.on_play_guide_programme([&] { calls.push_back("archive"); });
  w.on_toggle_fullscreen([&] { calls.push_back("fullscreen"); });
  w.on_show_programme_details([&] { calls.push_back("from start"); });
  w.on_record_guide_programme([&] { calls.push_back("record"); });
  w.on_toggle_programme_watch_later([&] { calls.push_back("later"); });
  w.on_toggle_programme_reminder([&] { calls.push_back("remind"); });
  w.on_shift_guide_time([&](int step) { calls.push_back("shift " + std::to_string(step)); });
  w.on_select_guide_programme(
      [&](int row, int p) { calls.push_back("select " + std::to_string(row) + "," + std::to_string(p)); });
  w.on_watch_guide_programme([&](int row) { calls.push_back("watch " + std::to_string(row)); });
  // Needed before the clicks below, as "From the start" exists only with catch-up available.
  w.set_catchup_available(true);
  ASSERT_TRUE(load());

  for (const char* name : {"watch_button", "from_start_button", "record_button", "watch_later_button"})
    h.click_item(h.loaded(name));
  // The archive and reminder buttons never show together with the set clicked above, so the flags
  // are switched in between, and each switch is settled before the new button is looked up.
  w.set_guide_programme_in_archive(true);
  h.settle();
  h.click_item(h.loaded("play_archive_button"));
  w.set_guide_programme_in_archive(false);
  w.set_guide_programme_upcoming(true);
  h.settle();
  h.click_item(h.loaded("reminder_button"));
  // The three buttons pass the steps -1, 0 and 1 to the same callback.
  for (const char* name : {"earlier_button", "now_button", "later_button"}) h.click_item(item(name));
  // Row 2: its channel cell, then its third programme.
  QQuickItem* row = item("guide_row_2");
  h.click_item(h.find("channel_cell", row));
  h.click_item(h.find_all("programme_cell", row).at(2));
  EXPECT_EQ(calls, (std::vector<std::string>{"fullscreen", "from start", "record", "later", "archive", "remind",
                                             "shift -1", "shift 0", "shift 1", "watch 2", "select 2,2"}));
  // A double click on the picture goes full screen too.
  calls.clear();
  h.double_click(h.rect_in(item("preview_touch_area")).center());
  EXPECT_EQ(calls, std::vector<std::string>{"fullscreen"});
}

TEST_F(GuidePageTest, TheBackgroundKeepsClicksFromWhatLiesBehind) {
  int behind = 0;
  // The tap counter is declared before the page, so it lies underneath it and covers the same
  // area. In the handler, parent.parent is the root item that holds the count; any tap the page
  // lets through raises it above 0.
  QQuickItem* root = h.load_qml(
      "Item { width: 1336; height: 860; property int taps: 0\n"
      "  Item { anchors.fill: parent; TapHandler { onTapped: parent.parent.taps++ } }\n"
      "  GuidePage { width: 1336; height: 860; window_width: 1440 } }",
      {1336, 860});
  ASSERT_TRUE(root);
  h.settle();
  h.click({700, 840});  // below the rows
  h.click({5, 300});    // the left margin
  behind = h.get(root, "taps").toInt();
  EXPECT_EQ(behind, 0);
}

TEST_F(GuidePageTest, GeometryAcrossWidthsAndTextSizes) {
  for (double width : {1100.0, 1440.0, 1920.0}) {
    for (float scale : {0.9f, 1.0f, 1.15f}) {
      SCOPED_TRACE(testing::Message() << "W " << width << " scale " << scale);
      // Each combination starts from a fresh page, so nothing measured is left from the previous
      // width or scale.
      h.destroy_root();
      ASSERT_TRUE(load(width, scale));
      // The page is W - 104 wide, with 10 free on the left and 28 on the right. At 1440 the
      // content is 1298 wide and ends at 1308 of 1336.
      const double content = width - 142;
      EXPECT_EQ(rect("top_row"), QRectF(10, 28, content, 216));
      EXPECT_EQ(rect("preview_card"), QRectF(10, 28, 384, 216));
      EXPECT_EQ(h.rect_in(item("tuning_logo"), item("preview_card")).x(), 168);
      EXPECT_EQ(rect("details_column").x(), 10 + 412);
      // The vertical positions add up with gaps of 18: 28 + 216 + 18 = 262 for the header, 262 +
      // 44 + 18 = 324 for the headings, 324 + 24 + 18 = 366 for the grid. They hold at all three
      // text sizes here.
      EXPECT_EQ(rect("header_row"), QRectF(10, 262, content, 44));
      // 6 down and 38 high, so the button ends at the bottom of the 44-high header row.
      EXPECT_EQ(rect("earlier_button").y(), 262 + 6);
      EXPECT_EQ(rect("earlier_button").height(), 38);
      // The three time buttons end at the content's right edge, 10 apart.
      EXPECT_NEAR(rect("later_button").right(), 10 + content, 1e-6);
      EXPECT_NEAR(rect("now_button").right() + 10, rect("later_button").x(), 1e-6);
      EXPECT_EQ(rect("channels_heading"), QRectF(10, 324, 260, 24));
      EXPECT_EQ(rect("guide_grid"), QRectF(10, 366, content, kContentHeight - 366));
      // Labels at W·i/6 + 4 over the programme area, centred in the 24-px strip.
      const double area = content - 260;
      const auto labels = h.find_all("time_label");
      ASSERT_EQ(labels.size(), 6u);
      for (size_t i = 0; i < labels.size(); ++i) {
        const QRectF r = h.rect_in(labels[i]);
        // At 1440 the programme area is 1298 - 260 = 1038 wide and a sixth of it is 173, so label
        // 1 starts at 10 + 260 + 173 + 4 = 447.
        EXPECT_NEAR(r.x(), 10 + 260 + area * static_cast<double>(i) / 6 + 4, 1e-4) << i;
        EXPECT_NEAR(r.center().y(), 324 + 12, 0.5) << i;
      }
      const QRectF first_row = rect("guide_row_0");
      EXPECT_EQ(first_row, QRectF(10, 366, content, 58));
      EXPECT_EQ(rect("guide_row_1").y(), 366 + 58);
    }
  }
}

TEST_F(GuidePageTest, TheDescriptionStopsAt66AndTheTopRowGrowsOnlyPast186) {
  w.set_guide_programme_description(QString("A long description that goes on. ").repeated(40));
  ASSERT_TRUE(load(1440, 1.15f));
  EXPECT_EQ(rect("programme_description").height(), 66);
  EXPECT_EQ(rect("top_row").height(), 216);
  // details_height counts 30 on top of the texts and buttons, so 186 of them makes 216, exactly
  // the preview's height. Up to there the top row does not grow.
  const double texts = h.get(page, "details_height").toDouble() - 30;
  EXPECT_LE(texts, 186);
  // A text size the texts and buttons need more than 186 px for: the top row grows to fit them, the
  // preview keeps its size and the grid starts lower.
  h.theme().set_scale(2.0f);
  h.settle();
  const double grown = h.get(page, "details_height").toDouble();
  // Stops the test if the scale did not push the details past 216, because the checks below would
  // then say nothing about growth.
  ASSERT_GT(grown, 216);
  EXPECT_EQ(rect("top_row").height(), grown);
  EXPECT_EQ(rect("preview_card").height(), 216);
  EXPECT_EQ(rect("programme_description").height(), 66);
  // The same sum as in the geometry test, with the grown height in place of 216 and the header's
  // height read from the page. With 216 and 44 it would give 366 again.
  EXPECT_EQ(rect("guide_grid").y(), 28 + grown + 18 + rect("header_row").height() + 18 + 24 + 18);
}

TEST_F(GuidePageTest, ANarrowWindowKeepsAListOf50) {
  // The content width would be 100 - 142 = -42 here, so the grid and its rows must fall back to
  // the minimum.
  ASSERT_TRUE(load(100));
  EXPECT_EQ(rect("guide_grid").width(), 50);
  EXPECT_EQ(rect("guide_row_0").width(), 50);
}

TEST_F(GuidePageTest, NowLineAndDimmingFollowTheOffsetAndTheSetting) {
  struct Case {
    float offset;
    bool dim_past;
    bool line;
    std::vector<double> opacities;  // Early, Middle (selected in row 0), Late
  };
  // At 0.6 the first programme is over and dims, the middle one is over too but stays bright
  // because it is selected, and the last is still running. At 1.2 the last has ended as well. The
  // line needs an offset inside the area, so -0.1 and 1.2 show none, and it does not depend on the
  // dimming setting.
  const Case cases[] = {
      {-0.1f, true, false, {1, 1, 1}}, {0.6f, true, true, {0.45, 1, 1}}, {1.2f, true, false, {0.45, 1, 0.45}},
      {1.2f, false, false, {1, 1, 1}}, {0.6f, false, true, {1, 1, 1}},
  };
  ASSERT_TRUE(load());
  for (const Case& c : cases) {
    w.set_guide_now_offset(c.offset);
    w.set_guide_dim_past(c.dim_past);
    h.settle();
    // Row 0 holds the selected cell and row 5 does not, so the pair tells apart the rule for a
    // finished programme and the exception for a selected one.
    for (const char* name : {"guide_row_0", "guide_row_5"}) {
      QQuickItem* row = item(name);
      EXPECT_EQ(h.loaded("now_marker", row) != nullptr, c.line) << c.offset << " " << name;
      const auto cells = h.find_all("programme_cell", row);
      ASSERT_EQ(cells.size(), 3u);
      for (size_t i = 0; i < 3; ++i) {
        // Only row 0 has a selected cell; elsewhere the middle one dims like the rest.
        const bool over = c.dim_past && c.offset >= 0 && (i == 0 ? 0.25 : i == 1 ? 0.5 : 1.0) <= c.offset;
        // Row 0 is compared with the table, row 5 with the computed rule: at offset 0.6 its middle
        // cell, ending at 0.5, is expected at 0.45 where row 0 has 1.
        const double expected = std::string(name) == "guide_row_0" ? c.opacities[i] : (over ? 0.45 : 1.0);
        EXPECT_NEAR(cells[i]->opacity(), expected, 1e-6) << c.offset << " " << name << " cell " << i;
      }
    }
  }
  // The line of every row at offset × the programme area's width.
  w.set_guide_now_offset(0.5f);
  h.settle();
  QQuickItem* marker = h.loaded("now_marker", item("guide_row_3"));
  ASSERT_TRUE(marker);
  // 10 + 260 + 0.5 × 1038 = 789 from the page's left edge, with a pixel of tolerance.
  EXPECT_NEAR(h.rect_in(marker).x() + 1, 10 + 260 + 0.5 * (1440 - 142 - 260), 1.0);
}

TEST_F(GuidePageTest, PreviewOverlayAndLiveBadge) {
  ASSERT_TRUE(load());
  // No channel name is set yet, so there is no badge to claim anything about the picture.
  EXPECT_FALSE(h.loaded("live_badge"));
  QQuickItem* overlay = item("tuning_overlay");
  EXPECT_EQ(overlay->opacity(), 0);
  EXPECT_FALSE(item("tuning_rectangle")->isVisible());

  w.set_current_channel_name("My channel");
  w.set_stream_loading(true);
  h.settle();
  QQuickItem* badge = h.loaded("live_badge");
  ASSERT_TRUE(badge);
  EXPECT_EQ(h.rect_in(badge, item("preview_card")).topLeft(), QPointF(12, 12));
  EXPECT_FALSE(h.get(badge, "pulse").toBool());
  // Waited for instead of read once, as the overlay need not have reached full opacity when
  // settle() returns.
  KR_EXPECT_SOON(overlay->opacity() == 1);
  EXPECT_TRUE(item("tuning_rectangle")->isVisible());
  // The title falls back to the channel's name.
  w.set_guide_programme_title("");
  h.settle();
  EXPECT_EQ(h.get(item("programme_title"), "text").toString(), "My channel");

  // A locked channel shows no overlay; a picture that arrives lets the dot pulse once start-up is over.
  w.set_lock_screen_shown(true);
  // The stream is still marked as loading here, so it is the lock alone that hides the overlay.
  KR_EXPECT_SOON(!item("tuning_rectangle")->isVisible());
  w.set_lock_screen_shown(false);
  w.set_stream_loading(false);
  w.set_startup_flag(false);
  h.settle();
  EXPECT_TRUE(h.get(badge, "pulse").toBool());
  EXPECT_EQ(h.get(badge, "text").toString(), "LIVE");

  // Behind live (the channel's archive after leaving full screen, or a pause) it does not claim LIVE.
  for (auto behind :
       std::vector<std::function<void(bool)>>{[&](bool on) { w.set_vod_from_archive(on); },
                                              [&](bool on) { w.set_paused_text(on ? "2 min behind live" : ""); }}) {
    // Each cause is switched on alone and off again, with LIVE checked in between, so the second
    // one cannot pass on the strength of the first.
    behind(true);
    h.settle();
    EXPECT_EQ(h.get(badge, "text").toString(), "TIME SHIFT");
    EXPECT_FALSE(h.get(badge, "pulse").toBool());
    behind(false);
    h.settle();
    EXPECT_EQ(h.get(badge, "text").toString(), "LIVE");
  }
}

TEST_F(GuidePageTest, ScrolledLinesShowTheirOwnRows) {
  ASSERT_TRUE(load());
  QQuickItem* grid = item("guide_grid");
  // Down to the end a screenful at a time and back: lines that left the view come back for other rows.
  const double end = h.get(grid, "contentHeight").toDouble() - grid->height();
  // 40 rows of 58 make 2320, less the grid's 494 gives an end of 1826. The loop stops at 0, 494,
  // 988 and 1482, and the last partial step is made after it. Settling at each stop lets the lines
  // be laid out before the next jump.
  for (double y = 0; y < end; y += grid->height()) {
    h.set(grid, "contentY", y);
    h.settle();
  }
  h.set(grid, "contentY", end);
  h.settle();
  h.set(grid, "contentY", 0.0);
  h.settle();
  // Row indices already met; a failed insert means that two visible lines stand for the same row.
  std::set<int> shown;
  for (QQuickItem* line : grid->property("contentItem").value<QQuickItem*>()->childItems()) {
    // The content item can also hold hidden lines and children that are not rows; neither counts
    // as shown.
    if (!line->isVisible() || !line->objectName().startsWith("guide_row_")) continue;
    // The prefix "guide_row_" is 10 characters long, so the rest is the row's index.
    const int index = line->objectName().mid(10).toInt();
    EXPECT_TRUE(shown.insert(index).second) << "two lines show row " << index;
    EXPECT_EQ(h.get(h.find("name", line), "text").toString(), QStringLiteral("Channel %1").arg(index + 1));
    // Holds because the grid is back at contentY 0, where a row's place in the grid equals its
    // place in the content.
    EXPECT_EQ(h.rect_in(line, grid).y(), index * 58.0);
    const auto cells = h.find_all("programme_cell", line);
    ASSERT_EQ(cells.size(), 3u) << index;
    // Only row 0 has its middle programme picked, and it shows the accent straight away.
    EXPECT_EQ(h.colour(h.find("background", cells[1]), "color") == h.theme().accent(), index == 0) << index;
  }
  // Makes sure that no row is missing: 8 × 58 = 464 is under 494 and 9 × 58 = 522 is not, so rows
  // 0 to 8 must be there.
  for (int i = 0; i * 58 < grid->height(); ++i) EXPECT_TRUE(shown.count(i)) << "row " << i << " is in view";
}

TEST_F(GuidePageTest, WhatAScreenReaderSees) {
  w.set_current_channel_name("My channel");
  w.set_catchup_available(true);
  ASSERT_TRUE(load());
  w.set_stream_loading(true);
  h.settle();
  // A snapshot, so it is taken after the loading state has settled; "Tuning in" belongs to that
  // state. The channel name and catch-up set at the start bring in "LIVE" and "From the start".
  const auto nodes = h.accessible_nodes();
  // Matches role and name together and exactly, so a text exposed under the wrong role counts as
  // missing.
  const auto has = [&](QAccessible::Role role, const QString& name) {
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  };
  for (const char* text : {"Tuning in", "Tue 4 Mar 20:00 – 21:00 · My channel", "Evening news", "What happened today.",
                           "All channels", "Tue 4 Mar", "Channels", "20:00", "22:30", "1", "Channel 1", "LIVE"})
    EXPECT_TRUE(has(QAccessible::StaticText, text)) << text;
  for (const char* button : {"Watch", "From the start", "Record", "Watch later", "Earlier", "Now", "Later"})
    EXPECT_TRUE(has(QAccessible::Button, button)) << button;
  // The preview is an image without words of its own.
  EXPECT_TRUE(has(QAccessible::Graphic, ""));
  EXPECT_FALSE(has(QAccessible::Graphic, "Picture"));
  // The list is named by the heading above it.
  EXPECT_TRUE(has(QAccessible::List, ""));
}

}  // namespace
}  // namespace kr::test
