// The films and series page in-process against the main window's interface: which detail parts show for
// a title's state and where, the clicks with their arguments, the find box, the action bar's pills, the
// text scale, the sponsored card's label and a poster that arrives while the grid is scrolled.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "component_harness.h"
#include "component_records.h"
#include "record_model.h"
#include "tab_reach.h"
#include "ui_records.h"

namespace kr::test {
namespace {

// Wraps literal rows in the shared list model that the window's row setters take. Callers name the
// record type because a braced list gives the compiler nothing to deduce it from, and an empty
// list is valid: the title-state test uses it to clear the seasons and the episodes.
template <class Record>
std::shared_ptr<RecordListModel<Record>> rows_of(std::vector<Record> rows) {
  return std::make_shared<RecordListModel<Record>>(std::move(rows));
}

// Builds a poster card whose initials are the first two letters of its title in capitals, so "Film
// 3" gives "FI". Without has_poster the image stays null. With it the picture is filled at once,
// because a QImage made from a size alone has undefined pixels.
PosterCard card(const QString& title, bool has_poster = false) {
  PosterCard c;
  c.title = title;
  c.meta_line = "2020 · Drama";
  c.initials = title.left(2).toUpper();
  c.has_poster = has_poster;
  if (has_poster) {
    c.poster_image = QImage(30, 45, QImage::Format_RGB32);
    c.poster_image.fill(QColor("#C04020"));
  }
  return c;
}

// The titles count on from first, so grid_row(4, 4) holds "Film 4" to "Film 7" and can follow
// grid_row(4) without a repeated name. Each card is stored as a QVariant; a test that changes one
// has to take it out by value and put it back.
PosterGridRow grid_row(int cards, int first = 0) {
  PosterGridRow row;
  for (int i = 0; i < cards; ++i) row.cards.push_back(QVariant::fromValue(card(QString("Film %1").arg(first + i))));
  return row;
}

ListEntryData entry(const QString& label) {
  ListEntryData e;
  e.label = label;
  return e;
}

// Leaves watched and progress at their defaults; tests that need a finished or half-seen episode
// set them on the returned row.
EpisodeRow episode(int number) {
  EpisodeRow e;
  e.number = QString::number(number);
  e.title = QString("Episode %1").arg(number);
  e.duration = "46 min";
  return e;
}

// The page as the main window places it in a window `window_width` wide.
class VodPageTest : public ::testing::Test {
 public:
  MainWindow& w() { return h_.main_window(); }
  // The page gets the window's width less 104, both as its own property and as the size of its
  // host, so load(1440) makes a page 1336 wide. The page name is set first, which makes every load
  // start as films. State that a test sets before this call is there when the page is built; a
  // change made afterwards needs settle() before it is checked.
  QQuickItem* load(double window_width = 1440, double height = 900) {
    w().set_current_page("films");
    QQuickItem* page =
        h_.load("VodPage", {{"width", window_width - 104}, {"height", height}}, {window_width - 104, height});
    settle();
    return page;
  }
  // Settles twice with a short wait between, so that work which starts late, after the first pass,
  // is also finished before a test looks at the page.
  void settle() {
    h_.settle();
    h_.wait(30);
    h_.settle();
  }
  QQuickItem* part(const char* name) { return h_.loaded(name); }
  // The detail parts shown, top to bottom, with their y in the detail content.
  std::vector<std::pair<QString, double>> detail_parts() {
    // An empty result means that the detail column was not found or shows nothing, so callers have
    // to check for it before they read the first entry.
    std::vector<std::pair<QString, double>> out;
    QQuickItem* parts = h_.find("vod_detail_parts");
    QQuickItem* content = h_.find("vod_detail_content");
    if (!parts || !content) return out;
    for (QQuickItem* child : parts->childItems()) {
      // Skips hidden parts and children without an object name, since only named items can be
      // matched against an expected list.
      if (!child->isVisible() || child->objectName().isEmpty()) continue;
      out.emplace_back(child->objectName(), h_.rect_in(child, content).y());
    }
    // The children come in the order of the item tree, which need not be the order on screen, so
    // they are sorted by their y. A part drawn in the wrong place therefore shows up as a wrong
    // order of names.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
  }
  void select(const QString& title) { w().set_vod_detail_title(title); }
  // A selected title with the coffee ad in the details slot; the sponsored card, or null.
  static AdSlot coffee_ad(const QString& advertiser) {
    AdSlot ad;
    ad.present = true;
    ad.headline = "Fresh coffee";
    ad.advertiser = advertiser;
    return ad;
  }
  // Sets the title and the ad before the page is built, then returns the item loaded in the
  // details slot. It is null when no card is loaded, so tests assert on it before they use it.
  QQuickItem* load_with_details_ad(const AdSlot& ad) {
    select("Summer Road");
    h_.ads().set_details_ad(ad);
    load();
    return h_.loaded("vod_details_block");
  }
  // Reads the whole record, lets the caller change its copy and writes it back, so fields set
  // earlier keep their values and the window gets one write. The change runs before this returns,
  // so it may capture locals by reference.
  void set_record(std::function<void(VodDetailRecord&)> change) {
    VodDetailRecord r = w().get_vod_detail_record();
    change(r);
    w().set_vod_detail_record(r);
  }

  ComponentHarness h_;
};

// Each state gives its parts in order, the first 22 px from the top and 16 px between neighbours.
TEST_F(VodPageTest, DetailPartsByTitleState) {
  struct Case {
    const char* name;
    std::function<void(VodPageTest&)> set;
    QStringList parts;
  };
  // Each entry sets only what differs from the blank state that the loop below restores. The parts
  // follow separate properties: the season bar, for instance, appears with the second season row
  // although the series flag is not set in those entries, and the play row comes with a play
  // label.
  const std::vector<Case> cases = {
      {"nothing selected: the pick hint alone", [](VodPageTest&) {}, {"vod_pick_hint"}},
      {"a film without a backdrop: the poster header, the play row and the action bar",
       [](VodPageTest& t) {
         t.select("Summer Road");
         t.w().set_vod_play_label("Play");
       },
       {"vod_poster_header", "vod_play_block", "vod_action_bar"}},
      {"the backdrop arrives: the wide header takes the poster header's place",
       [](VodPageTest& t) {
         t.select("Summer Road");
         t.set_record([](VodDetailRecord& r) {
           r.has_backdrop = true;
           r.backdrop = QImage(96, 54, QImage::Format_RGB32);
         });
         t.w().set_vod_play_label("Play");
       },
       {"vod_wide_header", "vod_play_block", "vod_action_bar"}},
      {"an age rating alone makes the rating row",
       [](VodPageTest& t) {
         t.select("Summer Road");
         t.set_record([](VodDetailRecord& r) { r.age_rating = "12"; });
       },
       {"vod_poster_header", "vod_rating_block", "vod_action_bar"}},
      {"a series without an episode to offer: no play row, the action bar stays",
       [](VodPageTest& t) {
         t.select("Harbour Lights");
         t.w().set_vod_detail_is_series(true);
       },
       {"vod_poster_header", "vod_action_bar"}},
      {"one season: no season bar",
       [](VodPageTest& t) {
         t.select("Harbour Lights");
         t.w().set_vod_season_rows(rows_of<ListEntryData>({entry("Season 1")}));
       },
       {"vod_poster_header", "vod_action_bar"}},
      {"two seasons: the season bar",
       [](VodPageTest& t) {
         t.select("Harbour Lights");
         t.w().set_vod_season_rows(rows_of<ListEntryData>({entry("Season 1"), entry("Season 2")}));
       },
       {"vod_poster_header", "vod_action_bar", "vod_season_bar"}},
      {"episodes, story and status follow their own properties without a selection",
       [](VodPageTest& t) {
         // No title is set here, so the pick hint stays at the top while the story, the status and
         // the episodes appear below it. The episode rows also bring their own hint, last in the
         // column.
         t.set_record([](VodDetailRecord& r) { r.story = "A keeper and his lamp."; });
         t.w().set_vod_detail_status("Loading episodes…");
         t.w().set_vod_episode_rows(rows_of<EpisodeRow>({episode(1), episode(2)}));
       },
       {"vod_pick_hint", "vod_story", "vod_detail_status", "vod_episode_0", "vod_episode_1", "vod_episode_hint"}},
      {"a status of one blank is a status",
       [](VodPageTest& t) { t.w().set_vod_detail_status(" "); },
       {"vod_pick_hint", "vod_detail_status"}},
      {"loading details and the credits",
       [](VodPageTest& t) {
         t.select("Summer Road");
         t.set_record([](VodDetailRecord& r) {
           r.details_loading = true;
           r.released = "3 March 2024";
         });
       },
       {"vod_poster_header", "vod_action_bar", "vod_story_loading", "vod_credits_block"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The main window outlives the page between entries, so every property that an entry may set
    // is put back here. An entry that uses a further property needs its reset added to this block,
    // or its value leaks into the entries after it.
    w().set_vod_detail_title("");
    w().set_vod_detail_record({});
    w().set_vod_play_label("");
    w().set_vod_detail_is_series(false);
    w().set_vod_detail_status("");
    w().set_vod_season_rows(rows_of<ListEntryData>({}));
    w().set_vod_episode_rows(rows_of<EpisodeRow>({}));
    c.set(*this);
    load();
    const auto shown = detail_parts();
    QStringList names;
    for (const auto& [name, y] : shown) names << name;
    EXPECT_EQ(names, c.parts);
    // Stops the test before front() is called on an empty list, which would be undefined
    // behaviour.
    ASSERT_FALSE(shown.empty());
    EXPECT_DOUBLE_EQ(shown.front().second, 22);
    for (size_t i = 1; i < shown.size(); ++i) {
      QQuickItem* above = h_.find(shown[i - 1].first);
      // Each part has to start where the one above ends, plus the gap. If the first part were 200
      // high, the second would be expected at 22 + 200 + 16 = 238. A hidden part that still took
      // up room would break this sum.
      EXPECT_NEAR(shown[i].second, shown[i - 1].second + above->height() + 16, 0.01) << shown[i].first.toStdString();
    }
    // Drops this page so that the next entry is built afresh from its own state and not changed
    // over from this one.
    h_.destroy_root();
  }
}

// All three handlers write into one list, so the test checks the order of the calls between
// handlers as well as their arguments.
TEST_F(VodPageTest, PosterClicksAndCategoryClick) {
  std::vector<std::string> calls;
  w().on_select_poster([&](int r, int c) { calls.push_back("select " + std::to_string(r) + "," + std::to_string(c)); });
  w().on_poster_play_clicked(
      [&](int r, int c) { calls.push_back("play " + std::to_string(r) + "," + std::to_string(c)); });
  w().on_vod_category_clicked([&](int i) { calls.push_back("category " + std::to_string(i)); });
  w().set_vod_rows(rows_of<PosterGridRow>({grid_row(4), grid_row(4, 4)}));
  w().set_vod_category_rows(rows_of<ListEntryData>({entry("All films"), entry("Classics")}));
  load(1920);
  QQuickItem* tile = h_.find("vod_poster_3", h_.find("vod_poster_row_1"));
  ASSERT_TRUE(tile);
  // Columns are 166 px apart and counted from zero, so the tile in column 3 starts at 498.
  EXPECT_DOUBLE_EQ(h_.rect_in(tile, h_.find("vod_poster_row_1")).x(), 3 * 166);
  h_.double_click(h_.rect_in(tile).topLeft() + QPointF(75, 100));
  settle();
  // A double click selects on each of its two clicks and then plays, so the select handler has to
  // cope with being called twice for the same poster.
  EXPECT_EQ(calls, (std::vector<std::string>{"select 1,3", "select 1,3", "play 1,3"}));
  calls.clear();
  h_.click_item(h_.find("vod_category_1"));
  EXPECT_EQ(calls, (std::vector<std::string>{"category 1"}));
}

// Object names and callback arguments both count from zero: vod_episode_2 is the row of episode
// number 3 and reports 2, and similar_tile_5 is the last of the six.
TEST_F(VodPageTest, EpisodeMenuAndSimilarTiles) {
  std::vector<std::string> calls;
  w().on_episode_play_clicked([&](int i) { calls.push_back("play " + std::to_string(i)); });
  w().on_download_episode([&](int i) { calls.push_back("download " + std::to_string(i)); });
  w().on_similar_title_clicked([&](int i) { calls.push_back("similar " + std::to_string(i)); });
  w().set_vod_episode_rows(rows_of<EpisodeRow>({episode(1), episode(2), episode(3)}));
  std::vector<PosterCard> similar;
  for (int i = 0; i < 6; ++i) similar.push_back(card(QString("Like %1").arg(i)));
  w().set_vod_similar_rows(rows_of<PosterCard>(similar));
  // The page is made very tall because the clicks below go by position, and the episodes and the
  // similar titles stand one below the other in the same column.
  load(1440, 2400);

  QQuickItem* third = h_.find("episode_menu_area", h_.find("vod_episode_2"));
  ASSERT_TRUE(third);
  h_.right_click(h_.rect_in(third).center());
  settle();
  EXPECT_TRUE(calls.empty()) << "a right click alone does nothing";
  // The menu is read from the area's property after the right click has opened it. It is read
  // again after the second right click below, so nothing depends on the first menu object still
  // being there once an entry has been chosen.
  auto* menu = h_.get(third, "menu").value<QObject*>();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu_titles(menu), (QStringList{"Play", "Download this episode"}));
  ASSERT_TRUE(choose_menu_entry(menu, "Download this episode"));
  settle();
  h_.right_click(h_.rect_in(third).center());
  settle();
  ASSERT_TRUE(choose_menu_entry(h_.get(third, "menu").value<QObject*>(), "Play"));
  settle();
  EXPECT_EQ(calls, (std::vector<std::string>{"download 2", "play 2"}));

  calls.clear();
  QQuickItem* fifth = h_.find("similar_tile_5");
  ASSERT_TRUE(fifth);
  EXPECT_DOUBLE_EQ(h_.rect_in(fifth, h_.find("vod_similar_strip")).x(), 264);
  // Only the frame of a similar tile takes the click. The title is clicked first and the list
  // checked while still empty, so a call raised by the text could not be mistaken for one from the
  // frame.
  h_.click_item(h_.find("similar_title", fifth));
  settle();
  EXPECT_TRUE(calls.empty()) << "the title text is not clickable";
  h_.click_item(h_.find("similar_frame", fifth));
  settle();
  EXPECT_EQ(calls, (std::vector<std::string>{"similar 5"}));
}

TEST_F(VodPageTest, FindBoxRaisesEachEditAndFollowsThePage) {
  std::vector<QString> queries;
  w().on_filter_vod([&](const QString& q) { queries.push_back(q); });
  load();
  QQuickItem* box = h_.find("vod_find_box");
  ASSERT_TRUE(box);
  EXPECT_EQ(h_.get(box, "placeholder").toString(), "Find a film");
  // The input sits inside the box, so the box's own focus_input function is called to reach it.
  // From then on the keys sent to the window land in the input.
  QMetaObject::invokeMethod(box, "focus_input");
  QTest::keyClick(h_.window(), 'a');
  QTest::keyClick(h_.window(), 'b');
  QTest::keyClick(h_.window(), Qt::Key_Backspace);
  QTest::keyClick(h_.window(), Qt::Key_Backspace);
  settle();
  // Every edit is reported with the full text, not just the typed letter, and deleting the last
  // letter reports an empty string, which tells the application that the filter is gone.
  EXPECT_EQ(queries, (std::vector<QString>{"a", "ab", "a", ""}));

  QTest::keyClick(h_.window(), 'x');
  settle();
  EXPECT_EQ(w().get_vod_filter_text(), "x");
  // Escape and Return end the search and hand the keys to the window's key handler.
  QSignalSpy given_back(&w(), &MainWindow::focus_key_handler_called);
  // Escape takes the focus out of the box, so the box is focused again before Return is tried. The
  // two keys together account for the count of 2.
  QTest::keyClick(h_.window(), Qt::Key_Escape);
  QMetaObject::invokeMethod(box, "focus_input");
  QTest::keyClick(h_.window(), Qt::Key_Return);
  EXPECT_EQ(given_back.count(), 2);
  EXPECT_EQ(w().get_vod_filter_text(), "x") << "neither is typed";
  // The page stays for series, with the text, and names series.
  QQuickItem* page = h_.root();
  w().set_current_page("series");
  settle();
  // Comparing the item pointers shows that films and series share one page object. That is why the
  // typed text survives the switch while the placeholder and the hint change.
  EXPECT_EQ(h_.root(), page);
  EXPECT_EQ(h_.get(box, "placeholder").toString(), "Find a series");
  EXPECT_EQ(h_.get(box, "text").toString(), "x");
  EXPECT_EQ(h_.get(h_.loaded("vod_pick_hint"), "text").toString(), "Pick a series");
  // The application's own write shows without a call.
  queries.clear();
  // A write from the application updates the box but is not reported as an edit. If it were, an
  // application that answers the filter call by writing the text would set off its own handler.
  w().set_vod_filter_text("");
  settle();
  EXPECT_EQ(h_.get(box, "text").toString(), "");
  EXPECT_TRUE(queries.empty());
}

// The page by keys alone: Tab goes from the categories to the find box, the poster grid and on through
// the details; the arrows move the mark over the categories and the posters (Left and Right across rows,
// a shorter last row clamps), Return chooses as a click does and opens a poster's details with Play
// holding the keys; an episode plays by Return and opens its menu by the menu key, a similar title opens
// by Return; Escape goes from the details back to the grid, and from the grid hands the keys back.
TEST_F(VodPageTest, ThePageByKeysAlone) {
  std::vector<std::string> calls;
  // Formats a call as its name and one or two numbers. A negative b counts as absent, so
  // note("select", 1, 3) records "select 1,3" and note("category", 1) records "category 1".
  const auto note = [&](const char* what, int a, int b = -1) {
    calls.push_back(std::string(what) + " " + std::to_string(a) + (b >= 0 ? "," + std::to_string(b) : ""));
  };
  w().on_select_poster([&](int r, int c) { note("select", r, c); });
  w().on_vod_category_clicked([&](int i) { note("category", i); });
  w().on_film_play_clicked([&] { calls.push_back("play film"); });
  w().on_episode_play_clicked([&](int i) { note("episode", i); });
  w().on_similar_title_clicked([&](int i) { note("similar", i); });
  std::vector<int> keys_to_window;
  // Collects the keys that the page lets through to the window. The list has to stay empty until
  // the last Escape, which shows that the keys before it were used up inside the page.
  w().on_key_pressed([&](int key, const QString&, int) {
    keys_to_window.push_back(key);
    return false;
  });
  // The rows hold 4, 4 and 2 cards, titled "Film 0" to "Film 9" in reading order. The positions
  // and the titles expected below follow from this: row 1, column 1 is "Film 5", and the short
  // last row ends at column 1.
  w().set_vod_rows(rows_of<PosterGridRow>({grid_row(4), grid_row(4, 4), grid_row(2, 8)}));
  w().set_vod_category_rows(rows_of<ListEntryData>({entry("All films"), entry("Classics"), entry("Drama")}));
  w().set_vod_episode_rows(rows_of<EpisodeRow>({episode(1), episode(2)}));
  w().set_vod_similar_rows(rows_of<PosterCard>({card("Like 0"), card("Like 1")}));
  w().set_vod_play_label("Play");
  select("Summer Road");
  ASSERT_TRUE(load(1920, 2400));
  // Items have active focus only while their window is active, so the window asks for that before
  // any key is sent.
  h_.window()->requestActivate();
  const auto tab = [&](Qt::Key key = Qt::Key_Tab) {
    QTest::keyClick(h_.window(), key);
    settle();
  };
  const auto focused = [&] {
    // The focus may rest on an unnamed item inside a control, so this climbs to the nearest
    // ancestor with a name. It gives an empty string when there is none, or when nothing has the
    // focus.
    QQuickItem* item = h_.window()->activeFocusItem();
    for (; item && item->objectName().isEmpty(); item = item->parentItem()) {
    }
    return item ? item->objectName().toStdString() : std::string();
  };
  const auto marked_posters = [&] {
    // Collects every visible mark instead of stopping at the first, so a mark left behind on an
    // old poster fails the test just as a missing one does.
    std::vector<std::string> on;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        // The last row has no tiles for columns 2 and 3, so a missing tile is expected there and
        // counts as unmarked.
        QQuickItem* tile = h_.find(QString("vod_poster_%1").arg(c), h_.find(QString("vod_poster_row_%1").arg(r)));
        QQuickItem* mark = tile ? h_.find("focus_mark", tile) : nullptr;
        if (mark && mark->isVisible()) on.push_back(std::to_string(r) + "," + std::to_string(c));
      }
    return on;
  };
  const auto marked_category = [&] {
    std::vector<int> on;
    for (int i = 0; i < 3; ++i)
      if (QQuickItem* mark = h_.find("focus_mark", h_.find(QString("vod_category_%1").arg(i)));
          mark && mark->isVisible())
        on.push_back(i);
    return on;
  };
  // A screen reader meets a list with the keys as a focused list named after the entry marked.
  const auto read_as = [&](const char* name) { return ComponentHarness::list_reading(h_.find(name)); };

  EXPECT_EQ(read_as("vod_category_list"), "list Categories");
  // Takes the focus with the Tab reason, so the list behaves as if the user had reached it by
  // keyboard, and the mark starts on the first entry.
  h_.find("vod_category_list")->forceActiveFocus(Qt::TabFocusReason);
  settle();
  EXPECT_EQ(marked_category(), std::vector<int>{0});
  EXPECT_EQ(read_as("vod_category_list"), "list focused All films");
  tab(Qt::Key_Down);
  EXPECT_EQ(marked_category(), std::vector<int>{1});
  EXPECT_EQ(read_as("vod_category_list"), "list focused Classics");
  tab(Qt::Key_Return);
  EXPECT_EQ(calls, std::vector<std::string>{"category 1"});
  tab();
  EXPECT_EQ(focused(), "input") << "the find box";
  EXPECT_EQ(marked_category(), std::vector<int>{});
  QQuickItem* grid = h_.find("vod_poster_list");
  tab();
  EXPECT_TRUE(grid->hasActiveFocus());
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"0,0"});
  EXPECT_EQ(read_as("vod_category_list"), "list Categories");
  EXPECT_EQ(read_as("vod_poster_list"), "list focused Film 0");
  // From 0,0 the first three presses reach 0,3 and the fourth crosses to 1,0, which is "Film 4".
  for (int i = 0; i < 4; ++i) tab(Qt::Key_Right);
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"1,0"}) << "Right goes on to the next row";
  EXPECT_EQ(read_as("vod_poster_list"), "list focused Film 4");
  tab(Qt::Key_Left);
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"0,3"}) << "Left goes back to the row before";
  EXPECT_EQ(read_as("vod_poster_list"), "list focused Film 3");
  // From 0,3 the first Down goes to 1,3. The second reaches the row with two cards, where column 3
  // becomes column 1, the last one. A further Down finds no row and leaves the mark where it is.
  tab(Qt::Key_Down);
  tab(Qt::Key_Down);
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"2,1"}) << "the shorter last row clamps";
  tab(Qt::Key_Down);
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"2,1"});
  tab(Qt::Key_Home);
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"0,0"});
  tab(Qt::Key_End);
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"2,1"});
  // Up from 2,1, where End left the mark, gives 1,1. That is the poster which Return selects next
  // and to which Escape later comes back.
  tab(Qt::Key_Up);
  calls.clear();
  tab(Qt::Key_Return);
  EXPECT_EQ(calls, std::vector<std::string>{"select 1,1"});
  EXPECT_EQ(focused(), "play_pill") << "the details take the keys on Play";
  EXPECT_EQ(marked_posters(), std::vector<std::string>{});
  // rfind with start 0 can match only at the very beginning, so this asks whether the reading
  // starts with "list ". The exact heading is left open, and the two checks after it rule out the
  // focus and a poster's title.
  EXPECT_EQ(read_as("vod_poster_list").rfind("list ", 0), 0u);
  EXPECT_EQ(read_as("vod_poster_list").find("focused"), std::string::npos);
  EXPECT_EQ(read_as("vod_poster_list").find("Film"), std::string::npos) << "the grid is named by its heading again";
  tab(Qt::Key_Space);
  EXPECT_EQ(calls.back(), "play film");
  tab(Qt::Key_Escape);
  EXPECT_TRUE(grid->hasActiveFocus()) << "Escape leaves the details for the grid";
  EXPECT_EQ(marked_posters(), std::vector<std::string>{"1,1"});
  EXPECT_EQ(read_as("vod_poster_list"), "list focused Film 5");
  EXPECT_TRUE(keys_to_window.empty());

  // On through the details: Play, the actions, the episodes and the similar titles.
  std::vector<std::string> order;
  // Seven stops are expected from the grid to the last similar title. The limit of eight ends the
  // loop when the focus never gets there, and the recorded order then shows where it went.
  for (int i = 0; i < 8; ++i) {
    tab();
    order.push_back(focused());
    if (order.back() == "similar_tile_1") break;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"play_pill", "my_list_pill", "download_pill", "vod_episode_0",
                                             "vod_episode_1", "similar_tile_0", "similar_tile_1"}));
  calls.clear();
  // Return opens similar title 1. Two steps back pass similar_tile_0 and land on vod_episode_1,
  // where the next Return plays episode 1.
  tab(Qt::Key_Return);
  tab(Qt::Key_Backtab);
  tab(Qt::Key_Backtab);
  tab(Qt::Key_Return);
  EXPECT_EQ(calls, (std::vector<std::string>{"similar 1", "episode 1"}));
  QQuickItem* menu_area = h_.find("episode_menu_area", h_.find("vod_episode_1"));
  tab(Qt::Key_Menu);
  auto* menu = h_.get(menu_area, "menu").value<QObject*>();
  ASSERT_TRUE(menu) << "the menu key opens the episode's menu";
  EXPECT_EQ(menu_titles(menu), (QStringList{"Play", "Download this episode"}));
  // Closes the menu with its own Escape before the focus goes back to the grid. The spy is made
  // only afterwards, so it counts just the Escape pressed on the grid.
  QTest::keyClick(h_.window(), Qt::Key_Escape);
  settle();

  // Escape from the grid gives the keys back, and the window's handler has it too.
  grid->forceActiveFocus(Qt::TabFocusReason);
  QSignalSpy given_back(&w(), &MainWindow::focus_key_handler_called);
  tab(Qt::Key_Escape);
  EXPECT_EQ(given_back.count(), 1);
  // Comparing the whole list also shows that the earlier Escapes, in the details and in the open
  // menu, did not reach the window's handler.
  EXPECT_EQ(keys_to_window, std::vector<int>{Qt::Key_Escape});
}

// Every control of the page is reached by Tab, a selected title's details with their sponsored card included.
TEST_F(VodPageTest, TabReachesEveryControl) {
  // Each of these settings brings in a control that would otherwise be absent: a poster, a
  // category, an episode, a similar title, the play and start-over buttons and the trailer pill. A
  // new optional control has to be switched on here too, or the Tab check cannot notice that it is
  // out of reach.
  w().set_vod_rows(rows_of<PosterGridRow>({grid_row(4)}));
  w().set_vod_category_rows(rows_of<ListEntryData>({entry("All films")}));
  w().set_vod_episode_rows(rows_of<EpisodeRow>({episode(1)}));
  w().set_vod_similar_rows(rows_of<PosterCard>({card("Like 0")}));
  w().set_vod_play_label("Resume from 12:00");
  w().set_vod_can_start_over(true);
  w().set_vod_trailer_key("abc");
  w().set_vod_detail_has_poster(true);
  QQuickItem* block = load_with_details_ad(coffee_ad("Roastery"));
  // Without the card the Tab check below would have one control less to visit and could pass
  // without having tested it, so its presence is asserted first.
  ASSERT_TRUE(block);
  EXPECT_EQ(controls_tab_misses(h_.root()).join(", ").toStdString(), "");
}

// At the smallest window the program allows, the heading shows whole beside the find box, which gives
// way for it; at the usual size the box keeps its 220.
TEST_F(VodPageTest, HeadingIsWholeAtTheSmallestWindow) {
  w().set_vod_grid_heading("Recently added");
  struct Case {
    double window;
    double box_width;
  };
  // A box width of 0 means that no exact width is expected; the box must then only stay at least
  // 160 wide. The two windows give pages 1176 and 1336 wide.
  for (const Case& c : {Case{1280, 0}, Case{1440, 220}}) {
    SCOPED_TRACE(c.window);
    h_.destroy_root();
    ASSERT_TRUE(load(c.window));
    QQuickItem* heading = h_.find("vod_grid_heading");
    QQuickItem* box = h_.find("vod_find_box");
    ASSERT_TRUE(heading && box);
    EXPECT_FALSE(h_.get(heading, "truncated").toBool());
    EXPECT_GE(box->width(), 160);
    if (c.box_width > 0) EXPECT_EQ(box->width(), c.box_width);
    EXPECT_LE(h_.rect_in(heading).right(), h_.rect_in(box).left());
  }
  // Narrower still, the box goes under the heading, whole inside the poster column.
  h_.destroy_root();
  // This page is 856 wide. The box is now compared with the bottom of the heading and no longer
  // with its right edge, because the two no longer share a line.
  ASSERT_TRUE(load(960));
  QQuickItem* heading = h_.find("vod_grid_heading");
  QQuickItem* box = h_.find("vod_find_box");
  QQuickItem* column = h_.find("vod_poster_column");
  ASSERT_TRUE(heading && box && column);
  EXPECT_GE(box->width(), 160);
  EXPECT_GE(h_.rect_in(box).top(), h_.rect_in(heading).bottom());
  EXPECT_LE(h_.rect_in(box).right(), h_.rect_in(column).right());
  EXPECT_GE(h_.rect_in(column).width(), 200);
}

TEST_F(VodPageTest, ActionBarPillsByTitle) {
  struct Case {
    bool series;
    QString trailer;
    QStringList pills;
  };
  // The trailer pill depends on whether the key is empty, so a single blank still shows it, and
  // the series flag decides between Download and Follow. The last entry has to be a series,
  // because the Follow pill it leaves on the page is clicked after the loop.
  const std::vector<Case> cases = {
      {false, "abc", {"My list", "Trailer", "Download"}},
      {false, "", {"My list", "Download"}},
      {false, " ", {"My list", "Trailer", "Download"}},
      {true, "abc", {"My list", "Trailer", "Follow"}},
      {true, "", {"My list", "Follow"}},
  };
  select("Title");
  load();
  for (const Case& c : cases) {
    w().set_vod_detail_is_series(c.series);
    w().set_vod_trailer_key(c.trailer);
    settle();
    QStringList pills;
    double x = 0;
    for (const char* name : {"my_list_pill", "trailer_pill", "download_pill", "follow_pill"}) {
      QQuickItem* pill = h_.find(name);
      if (!pill || !pill->isVisible()) continue;
      // My list is found directly, while the other pills sit in loaders, so for those the loaded
      // item is measured and read, not the loader around it.
      QQuickItem* shown = std::string(name) == "my_list_pill" ? pill : h_.loaded(name);
      ASSERT_TRUE(shown);
      pills << h_.get(shown, "text").toString();
      // x is the sum of the pills shown so far plus 8 for each gap. With pills 100 and 90 wide,
      // the next two would start at 108 and 206. A hidden pill adds nothing, so a gap left in its
      // place fails here.
      EXPECT_DOUBLE_EQ(h_.rect_in(shown, h_.loaded("vod_action_bar")).x(), x) << name;
      EXPECT_DOUBLE_EQ(shown->height(), 44);
      x += shown->width() + 8;
    }
    EXPECT_EQ(pills, c.pills) << c.series << " '" << c.trailer.toStdString() << "'";
  }
  int clicks = 0;
  w().on_toggle_follow_series([&] { ++clicks; });
  h_.click_item(h_.loaded("follow_pill"));
  EXPECT_EQ(clicks, 1);
  w().set_vod_detail_following(true);
  w().set_vod_detail_in_my_list(true);
  settle();
  EXPECT_EQ(h_.get(h_.loaded("follow_pill"), "text").toString(), "Following");
  EXPECT_EQ(h_.get(h_.find("my_list_pill"), "text").toString(), "In My list");
}

TEST_F(VodPageTest, TextScaleSizesTheCategoryColumnAndHeading) {
  // The column is 236 and the heading 36 at scale 1, and both grow with it: 236 × 1.15 = 271.4 and
  // 36 × 1.15 = 41.4. The 30 px between the column and its list stay the same at every scale, so
  // at 0.9 the list is 212.4 - 30 = 182.4 wide.
  for (auto [scale, column, heading] :
       std::vector<std::tuple<double, double, double>>{{0.9, 212.4, 32.4}, {1.0, 236, 36}, {1.15, 271.4, 41.4}}) {
    h_.theme().set_scale(scale);
    load();
    EXPECT_NEAR(h_.find("vod_category_column")->width(), column, 0.001) << scale;
    EXPECT_NEAR(ComponentHarness::font_px(h_.find("vod_grid_heading")), heading, 0.05) << scale;
    EXPECT_NEAR(h_.find("vod_category_list")->width(), column - 30, 0.001) << scale;
    h_.destroy_root();
  }
  h_.theme().set_scale(1.0);
}

TEST_F(VodPageTest, PlayRowAndTheChosenSeason) {
  int play = 0, over = 0;
  std::vector<int> seasons;
  w().on_film_play_clicked([&] { ++play; });
  w().on_start_over([&] { ++over; });
  w().on_choose_season([&](int i) { seasons.push_back(i); });
  select("The Long Night");
  w().set_vod_play_label("Resume from 12:05");
  w().set_vod_can_start_over(true);
  w().set_vod_season_rows(rows_of<ListEntryData>({entry("Season 1"), entry("Season 2")}));
  // The index counts from zero, so 1 marks "Season 2". The click at the end then goes to the other
  // chip and has to report 0.
  w().set_vod_season_index(1);
  load();
  QQuickItem* pill = h_.find("play_pill");
  ASSERT_TRUE(pill);
  EXPECT_EQ(h_.get(pill, "text").toString(), "Resume from 12:05");
  EXPECT_EQ(ComponentHarness::colour(pill, "color"), h_.theme().accent());
  QQuickItem* start_over = h_.loaded("start_over");
  ASSERT_TRUE(start_over);
  // Start over stands 10 px after the play pill, whose width follows its label, so the place is
  // worked out from the measured width.
  EXPECT_DOUBLE_EQ(h_.rect_in(start_over, h_.loaded("vod_play_block")).x(), pill->width() + 10);
  h_.click_item(start_over);
  h_.click_item(pill);
  EXPECT_EQ(play, 1);
  EXPECT_EQ(over, 1);
  EXPECT_TRUE(h_.get(h_.find("season_chip_1"), "selected").toBool());
  EXPECT_FALSE(h_.get(h_.find("season_chip_0"), "selected").toBool());
  h_.click_item(h_.find("season_chip_0"));
  EXPECT_EQ(seasons, std::vector<int>{0});
}

// "Watched" sits 14 px from the row's right end and the text column stops 12 px before it, with no
// binding loop between the mark's place and its width.
TEST_F(VodPageTest, WatchedMarkSitsAtTheRightWithoutABindingLoop) {
  // Created before the page is loaded, so that warnings raised while the rows are being built are
  // caught as well.
  ToolkitWarnings warnings;
  EpisodeRow done = episode(1);
  done.watched = true;
  EpisodeRow half = episode(2);
  half.progress = 0.5f;
  w().set_vod_episode_rows(rows_of<EpisodeRow>({done, half, done}));
  load();
  QQuickItem* row = h_.find("vod_episode_0");
  QQuickItem* mark = h_.loaded("episode_watched", row);
  ASSERT_TRUE(mark);
  // Makes sure that the mark has a real width first; with a width of zero the two sums below could
  // still come out right.
  EXPECT_GT(mark->width(), 20);
  EXPECT_NEAR(h_.rect_in(mark, row).right(), row->width() - 14, 0.01);
  // With a row 400 wide and a mark 60 wide, the mark runs from 326 to 386 and the text column is
  // 400 - 52 - 14 - 60 - 12 = 262. Starting at 52, the column ends at 314, which is 12 before the
  // mark.
  EXPECT_NEAR(h_.num(row, "column_width"), row->width() - 52 - 14 - mark->width() - 12, 0.01);
  EXPECT_FALSE(h_.loaded("episode_watched", h_.find("vod_episode_1")));
  for (const QString& line : ToolkitWarnings::seen()) EXPECT_FALSE(line.contains("Binding loop")) << line.toStdString();
}

// The card's sentence keeps one blank when the ad has no link label.
TEST_F(VodPageTest, SponsoredCardOpensItsLinkAndReadsWell) {
  std::vector<QString> opened;
  h_.ads().on_open_ad_link([&](const QString& slot) { opened.push_back(slot); });
  AdSlot ad = coffee_ad("Bean Co");
  QQuickItem* block = load_with_details_ad(ad);
  ASSERT_TRUE(block);
  const auto nodes = h_.accessible_nodes();
  const auto has = [&](const QString& name) {
    return std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& n) { return n.name == name; });
  };
  // The link label stands between "Opens" and "in the browser". With an empty label, plain joining
  // would leave two blanks there, so the exact sentence is compared.
  EXPECT_TRUE(has("Sponsored: Fresh coffee. Opens in the browser"));
  ad.link_label = "bean.example";
  h_.ads().set_details_ad(ad);
  settle();
  // The first list of nodes was taken before the label changed, so the tree is read again.
  const auto again = h_.accessible_nodes();
  EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const AccessibleNode& n) {
    return n.role == QAccessible::Button && n.name == "Sponsored: Fresh coffee. Opens bean.example in the browser";
  }));
  h_.click_item(block);
  EXPECT_EQ(opened, std::vector<QString>{"details"});
  ad.present = false;
  h_.ads().set_details_ad(ad);
  settle();
  EXPECT_FALSE(h_.loaded("vod_details_block"));
}

// The selected card of the first column and row keeps its whole ring while it is zoomed under the
// pointer: the 4 % zoom takes its left edge 3 px and its top 2.5 px past the list's own edges.
TEST_F(VodPageTest, TheZoomedFirstCardKeepsItsWholeRing) {
  // The accent is set to white so that the ring can be told from its surroundings by brightness in
  // the grabbed picture.
  h_.theme().set_accent(QColor("#FFFFFF"));
  PosterGridRow row = grid_row(3);
  PosterCard first = row.cards[0].value<PosterCard>();
  first.selected = true;
  row.cards[0] = QVariant::fromValue(first);
  w().set_vod_rows(rows_of<PosterGridRow>({row, grid_row(3, 3)}));
  load();
  QQuickItem* tile = h_.find("vod_poster_0", h_.find("vod_poster_row_0"));
  ASSERT_TRUE(tile);
  // Measured before the pointer arrives, because the numbers below start from the card at rest. It
  // is 150 by 225, so a zoom of 1.04 about its middle adds 3 px at each side and 4.5 px at the top
  // and bottom; the lift of 2 then moves it down, which leaves the top 2.5 px above its old place.
  const QRectF at = h_.rect_in(tile);
  h_.hover(at.topLeft() + QPointF(75, 100));
  // The zoom and the lift take time, so the picture is grabbed only after both have reached their
  // final values. Taken earlier, the ring would not yet be at the points tested.
  KR_EXPECT_SOON(h_.num(tile, "zoom") == 1.04 && h_.num(tile, "lift") == 2);
  settle();
  const QImage shot = h_.grab();
  ASSERT_FALSE(shot.isNull());
  // The grabbed picture is in device pixels and the item positions are not, so each point is
  // multiplied by this ratio before its pixel is read.
  const double ratio = shot.devicePixelRatio();
  const auto white_at = [&](QPointF p) {
    const QColor c = shot.pixelColor(QPoint(int(p.x() * ratio), int(p.y() * ratio)));
    return c.red() > 0xC0 && c.green() > 0xC0 && c.blue() > 0xC0;
  };
  // The zoomed card spans x - 3 .. x + 153 and, lifted to 2, y - 2.5 .. y + 231.5; its 2-px ring (2.08
  // zoomed) lies just inside those edges.
  const double left = at.x() - 3, top = at.y() + 2 - 4.5;
  // Each point lies 1 px inside an outer edge, about the middle of the ring's 2.08 px, so that
  // small rounding does not miss it. A list that clipped at its own edges would cut off the left
  // and the top points.
  EXPECT_TRUE(white_at({left + 1, at.y() + 120})) << "the ring's left side";
  EXPECT_TRUE(white_at({at.x() + 75, top + 1})) << "the ring's top";
  EXPECT_TRUE(white_at({at.x() + 153 - 1, at.y() + 120})) << "the ring's right side";
}

// The star is an icon like the others: its 24-unit grid fitted into the 15-px box, outlined and filled.
TEST_F(VodPageTest, RatingStarIsDrawnAtTheIconsOwnSize) {
  select("The Long Night");
  set_record([](VodDetailRecord& r) { r.rating = "7.5"; });
  load();
  QQuickItem* star = h_.find("rating_star");
  ASSERT_TRUE(star);
  const QRectF exact = h_.rect_in(star);
  EXPECT_EQ(exact.size(), QSizeF(15, 15));
  const QRect box = exact.toAlignedRect();
  const QImage shot = h_.grab();
  ASSERT_FALSE(shot.isNull());
  const double ratio = shot.devicePixelRatio();
  // Grows to enclose each gold pixel found. It starts empty, so a star that is not drawn leaves a
  // width of 0 and fails the lower limit.
  QRect gold;
  // Looks 2 px beyond the box on all sides, so a star that spills over is measured at its full
  // size and not cut to the box. QRect's bottom() and right() are the last pixels inside, hence
  // the <=.
  for (int y = box.top() - 2; y <= box.bottom() + 2; ++y) {
    for (int x = box.left() - 2; x <= box.right() + 2; ++x) {
      const QColor c = shot.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
      // At least half covered: halfway from the chip's colour to the star's.
      if (c.red() > 0x9C && c.green() > 0x80 && c.blue() < 0x60) gold |= QRect(x, y, 1, 1);
    }
  }
  // The outline spans 17.6 of 24 units: 17.6 / 24 of the box less the stroke, plus the 1.9-px stroke, about
  // 11.5 px (stretched to the whole box it was 13 to 15).
  EXPECT_GE(gold.width(), 10) << "the star is drawn";
  EXPECT_LE(gold.width(), 12) << "not stretched to the whole box";
  EXPECT_LE(gold.height(), 12);
  EXPECT_EQ(ComponentHarness::colour(star, "stroke"), QColor("#FFD230")) << "outlined as well as filled";
}

// Without the advertiser's name the text column is as wide as the badge, and the link icon follows it.
TEST_F(VodPageTest, SponsoredCardWithoutAnAdvertiserIsAsWideAsItsBadge) {
  AdSlot ad = coffee_ad("");
  QQuickItem* block = load_with_details_ad(ad);
  ASSERT_TRUE(block);
  QQuickItem* texts = h_.find("details_ad_texts", block);
  QQuickItem* link = h_.find("details_ad_link", block);
  QQuickItem* badge = h_.find("pill", block);
  ASSERT_TRUE(texts && link && badge);
  EXPECT_DOUBLE_EQ(texts->width(), badge->width());
  // The texts start 134 px into the card and the icon follows 12 px after them, so with a badge 70
  // wide it would stand at 134 + 70 + 12 = 216.
  EXPECT_DOUBLE_EQ(h_.rect_in(link, block).x(), 134 + badge->width() + 12);
  EXPECT_GT(block->width() - (h_.rect_in(link, block).right()), 14) << "the room left over is after the icon";

  // With a name the column takes the card's width, and the icon sits 14 px from its right edge.
  ad.advertiser = "Bean Co";
  h_.ads().set_details_ad(ad);
  settle();
  // In a card 400 wide the column is 400 - 177 = 223 and ends at 134 + 223 = 357. The icon follows
  // 12 px later at 369, which is 400 - 31. Both numbers therefore have to change together if the
  // gap or the margin does.
  EXPECT_DOUBLE_EQ(texts->width(), block->width() - 177);
  EXPECT_DOUBLE_EQ(h_.rect_in(link, block).x(), block->width() - 31);
}

// A poster that arrives changes its row in place: the grid keeps its scroll.
// Without its poster the header shows the title's initials, as its card in the grid does; the poster
// takes their place when it arrives.
TEST_F(VodPageTest, TheHeaderShowsTheInitialsUntilThePoster) {
  select("Summer Road");
  // The header's initials are a property of their own and are not worked out from the title, so
  // they are set next to it.
  w().set_vod_detail_initials("SR");
  w().set_vod_play_label("Play");
  load();
  QQuickItem* header = part("vod_poster_header");
  ASSERT_TRUE(header);
  QQuickItem* initials = h_.loaded("poster_initials", header);
  ASSERT_TRUE(initials);
  EXPECT_FALSE(h_.loaded("poster_picture", header));
  auto nodes = h_.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "SR"}), nodes.end());
  // The image is set before the flag that announces it, so the picture has something to show as
  // soon as the flag turns true.
  w().set_vod_detail_poster(QImage(60, 90, QImage::Format_RGB32));
  w().set_vod_detail_has_poster(true);
  settle();
  EXPECT_FALSE(h_.loaded("poster_initials", header));
  EXPECT_TRUE(h_.loaded("poster_picture", header));
}

TEST_F(VodPageTest, ArrivingPosterKeepsTheScroll) {
  std::vector<PosterGridRow> rows;
  // Row r starts at title 3r, so row 11 holds "Film 33" to "Film 35" and its middle card is "Film
  // 34", the one replaced below.
  for (int r = 0; r < 40; ++r) rows.push_back(grid_row(3, 3 * r));
  auto model = rows_of<PosterGridRow>(rows);
  w().set_vod_rows(model);
  load();
  auto* list = qobject_cast<QQuickItem*>(h_.find("vod_poster_list"));
  ASSERT_TRUE(list);
  // Rows are 288 px apart, so this puts row 10 at the top of the view and the changed row 11 just
  // below it.
  h_.set(list, "contentY", 288.0 * 10);
  settle();
  PosterGridRow changed = rows[11];
  changed.cards[1] = QVariant::fromValue(card("Film 34", true));
  // Changes one row in the model that the page already holds, where setting a new model would
  // replace all the rows. The unchanged contentY below is the proof that the view was not rebuilt
  // from the top.
  ASSERT_TRUE(model->set_row(11, changed));
  settle();
  EXPECT_DOUBLE_EQ(ComponentHarness::num(list, "contentY"), 288.0 * 10);
  QQuickItem* tile = h_.find("vod_poster_1", h_.find("vod_poster_row_11"));
  ASSERT_TRUE(tile);
  EXPECT_TRUE(h_.loaded("poster_image", tile));
}

TEST_F(VodPageTest, ScreenReaderNames) {
  w().set_vod_grid_heading("All films");
  w().set_vod_category_rows(rows_of<ListEntryData>({entry("All films")}));
  w().set_vod_rows(rows_of<PosterGridRow>({grid_row(2)}));
  select("The Long Night");
  w().set_vod_play_label("Play");
  set_record([](VodDetailRecord& r) {
    r.rating = "7.5";
    r.age_rating = "12";
  });
  w().set_vod_similar_rows(rows_of<PosterCard>({card("Like 0")}));
  load(1440, 1600);
  // One reading of the accessible tree serves all the checks, so everything that should appear in
  // it is set before the load.
  const auto nodes = h_.accessible_nodes();
  // The role has to match as well as the name: "Categories" is looked for twice, once as the
  // heading's text and once as the name of the list.
  const auto find = [&](QAccessible::Role role, const QString& name) {
    return std::any_of(nodes.begin(), nodes.end(),
                       [&](const AccessibleNode& n) { return n.role == role && n.name == name; });
  };
  EXPECT_TRUE(find(QAccessible::StaticText, "Categories"));
  EXPECT_TRUE(find(QAccessible::StaticText, "All films"));
  EXPECT_TRUE(find(QAccessible::Button, "Play"));
  EXPECT_TRUE(find(QAccessible::Button, "My list"));
  EXPECT_TRUE(find(QAccessible::Button, "Download"));
  EXPECT_TRUE(find(QAccessible::StaticText, "7.5"));
  EXPECT_TRUE(find(QAccessible::StaticText, "12"));
  EXPECT_TRUE(find(QAccessible::StaticText, "More like this"));
  EXPECT_TRUE(find(QAccessible::List, "Categories"));
}

}  // namespace
}  // namespace kr::test
