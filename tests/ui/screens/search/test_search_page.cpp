// The search page in-process: the field and its notes, the recent searches, and the result sections'
// paging, wheel and clicks, with the callbacks they raise and what a screen reader sees.
#include <gtest/gtest.h>

#include <QStringListModel>
#include <QTest>
#include <QWheelEvent>

#include "component_harness.h"
#include "component_records.h"
#include "guide_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

// A page 1050 wide gives a content column of 1000.
constexpr double kPageWidth = 1050;
constexpr double kPageHeight = 860;

// Titles carry the zero-based row index, so "Title 3" is the fourth tile and a test can tell one
// row from another. With n = 0 the result is still a model, only without rows, which is how the
// empty-section case is built.
std::shared_ptr<RecordListModel<PosterCard>> posters(int n) {
  std::vector<PosterCard> cards;
  for (int i = 0; i < n; ++i) {
    PosterCard c;
    c.title = QString("Title %1").arg(i);
    c.meta_line = "2020 · Drama";
    c.initials = "TI";
    cards.push_back(c);
  }
  return std::make_shared<RecordListModel<PosterCard>>(std::move(cards));
}

std::shared_ptr<RecordListModel<ChannelResultRow>> channels(int n) {
  std::vector<ChannelResultRow> rows;
  for (int i = 0; i < n; ++i) {
    ChannelResultRow r;
    r.title = QString("Channel %1").arg(i);
    r.initials = "CH";
    r.colour = QColor("#1E4E8C");
    rows.push_back(r);
  }
  return std::make_shared<RecordListModel<ChannelResultRow>>(std::move(rows));
}

// GoogleTest constructs the fixture afresh for each test, so callbacks, rows and query text set
// through w() do not carry over. Tests set these both before and after load_page(); item lookups
// have to wait until the page is loaded.
class SearchPageTest : public ::testing::Test {
 protected:
  // Returns the page so that callers can wrap the call in ASSERT_TRUE and stop before using items
  // that do not exist. Loading again after destroy_root() replaces page_, which would otherwise
  // still point at the destroyed page.
  QQuickItem* load_page() {
    page_ = h_.load("SearchPage", {{"width", kPageWidth}, {"height", kPageHeight}}, {kPageWidth, kPageHeight});
    h_.settle();
    return page_;
  }
  MainWindow& w() { return h_.main_window(); }
  QQuickItem* input() { return h_.find("query_input"); }
  // Shows results for a typed query.
  void show_results() {
    // Goes through the window property instead of key presses, so no text-changed callback is
    // raised. Rows alone are not enough to show a section: the query must be non-empty too.
    w().set_search_query_text("news");
    h_.settle();
  }
  QQuickItem* section(const char* loader) { return h_.loaded(loader); }

  ComponentHarness h_;
  QQuickItem* page_ = nullptr;
};

TEST_F(SearchPageTest, ArrivalFocusesTheFieldAndShowsTheHelp) {
  ASSERT_TRUE(load_page());
  QQuickItem* box = h_.find("query_box");
  EXPECT_TRUE(input()->hasActiveFocus());
  EXPECT_EQ(h_.rect_in(box), QRectF(14, 36, 760, 60));
  KR_EXPECT_SOON(h_.colour(box, "color") == QColor("#12FFFFFF"));
  EXPECT_TRUE(h_.loaded("placeholder"));
  EXPECT_FALSE(h_.loaded("clear_button"));
  EXPECT_FALSE(h_.loaded("recent_searches")) << "nothing remembered yet";
  QQuickItem* help = h_.loaded("help_note");
  ASSERT_TRUE(help);
  // The help's own height is used as the expected height, so the check fixes position and width
  // without depending on how the text wraps.
  EXPECT_EQ(h_.rect_in(help), QRectF(14, 122, 1000, help->height()));
  EXPECT_EQ(h_.get(help, "text").toString(),
            "Search every playlist at once: channel names, programmes in the TV guide, films and series. Ctrl+F "
            "opens this page from anywhere.");
  EXPECT_NEAR(h_.font_px(h_.loaded("placeholder")), 18, 0.05);
  QQuickItem* ph = h_.loaded("placeholder");
  // Half a pixel of slack allows for rounding when the 60 px box leaves an odd remainder around
  // the text.
  EXPECT_NEAR(h_.rect_in(ph, box).y(), (60 - ph->height()) / 2, 0.5);
}

TEST_F(SearchPageTest, TypingEscapeAndClearRaiseTheQueryOnce) {
  std::vector<QString> changed;
  int checks = 0;
  w().on_search_text_changed([&](const QString& t) { changed.push_back(t); });
  w().on_search_query_check([&] { ++checks; });
  ASSERT_TRUE(load_page());
  QTest::keyClick(h_.window(), 'n');
  h_.settle();
  // Comparing the whole list, not just its last entry, also catches a key press that raises the
  // callback twice.
  EXPECT_EQ(changed, (std::vector<QString>{"n"}));
  EXPECT_EQ(w().get_search_query_text(), "n");
  EXPECT_FALSE(h_.loaded("placeholder"));
  EXPECT_FALSE(h_.loaded("help_note"));
  ASSERT_TRUE(h_.loaded("clear_button"));
  QTest::keyClick(h_.window(), Qt::Key_Return);
  // The counter has run since before the first key, so 1 shows both that Return asks for a check
  // and that typing "n" did not.
  EXPECT_EQ(checks, 1);

  QTest::keyClick(h_.window(), Qt::Key_Escape);
  h_.settle();
  EXPECT_EQ(changed, (std::vector<QString>{"n", ""}));
  EXPECT_EQ(h_.get(input(), "text").toString(), "");
  EXPECT_TRUE(input()->hasActiveFocus());
  EXPECT_TRUE(h_.loaded("help_note"));
  QTest::keyClick(h_.window(), Qt::Key_Escape);
  EXPECT_EQ(changed.size(), 3u) << "Escape in an empty field raises the empty query again";

  for (char c : {'a', 'b'}) QTest::keyClick(h_.window(), c);
  h_.settle();
  // Emptying the record here drops the entries for "a" and "b", so what follows counts only the
  // click on the clear button.
  changed.clear();
  QQuickItem* clear = h_.loaded("clear_button");
  ASSERT_TRUE(clear);
  // The button is 40 px square in a box of 760 by 60: x = 710 leaves 10 px on the right, and y =
  // 10 centres it vertically.
  EXPECT_EQ(h_.rect_in(clear, h_.find("query_box")), QRectF(760 - 50, 10, 40, 40));
  h_.click_item(clear);
  h_.settle();
  EXPECT_EQ(changed, (std::vector<QString>{""}));
  EXPECT_TRUE(input()->hasActiveFocus());
  EXPECT_FALSE(h_.loaded("clear_button"));

  w().set_search_query_text("picked");
  h_.settle();
  EXPECT_EQ(h_.get(input(), "text").toString(), "picked");
  // The size is still 1 from the clear click. If writing the property raised the callback, an
  // application that writes the query from its own handler could set off a second search.
  EXPECT_EQ(changed.size(), 1u) << "a value written by the application raises nothing";
}

TEST_F(SearchPageTest, NotesFollowBusyAndStatus) {
  ASSERT_TRUE(load_page());
  // Busy and status are both set while the query is empty, to separate their conditions: the busy
  // note appears regardless, the status line waits for a query.
  w().set_search_busy(true);
  w().set_search_status_text("Type one more letter");
  h_.settle();
  QQuickItem* busy = h_.loaded("busy_note");
  ASSERT_TRUE(busy);
  EXPECT_EQ(h_.get(busy, "text").toString(), "Searching…");
  // The note starts 16 px to the right of the field: 14 + 760 + 16 = 790.
  EXPECT_EQ(h_.rect_in(h_.find("busy_note")).x(), 14 + 760 + 16);
  EXPECT_FALSE(h_.loaded("message_note")) << "no status line while the query is empty";
  w().set_search_query_text("a");
  h_.settle();
  QQuickItem* message = h_.loaded("message_note");
  ASSERT_TRUE(message);
  EXPECT_EQ(h_.get(message, "text").toString(), "Type one more letter");
  EXPECT_NEAR(h_.font_px(message), 15, 0.05);
  // The query is not trimmed before the emptiness test, so three spaces still hide the help. The
  // message goes away here because its own text is now empty.
  w().set_search_query_text("   ");
  w().set_search_status_text("");
  h_.settle();
  EXPECT_FALSE(h_.loaded("help_note")) << "spaces count as a query";
  EXPECT_FALSE(h_.loaded("message_note"));
}

TEST_F(SearchPageTest, RecentChipsPickForgetAndClear) {
  std::vector<std::string> raised;
  w().on_use_recent_search([&](int i) { raised.push_back("use " + std::to_string(i)); });
  w().on_remove_recent_search([&](int i) { raised.push_back("remove " + std::to_string(i)); });
  w().on_clear_recent_searches([&] { raised.push_back("clear"); });
  w().set_recent_search_rows(std::make_shared<QStringListModel>(QStringList{"news", "sport", "film", "drama"}));
  ASSERT_TRUE(load_page());
  QQuickItem* list = h_.loaded("recent_searches");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->height(), 90);
  // The list takes 90 px from y = 122 and 30 px of space follows, which pushes the help down to
  // 242.
  EXPECT_EQ(h_.rect_in(h_.loaded("help_note")).y(), 122 + 90 + 30);
  const auto chips = h_.find_all("chip");
  ASSERT_EQ(chips.size(), 4u);
  EXPECT_EQ(h_.rect_in(chips[0], list).x(), 0);
  // A chip is as wide as its text plus a fixed 64 px, so the expected width follows the font in
  // use instead of being a constant.
  EXPECT_EQ(chips[0]->width(), h_.get(h_.find("chip_text", chips[0]), "implicitWidth").toDouble() + 64);
  EXPECT_EQ(h_.rect_in(chips[1], list).x(), chips[0]->width() + 10);
  EXPECT_EQ(h_.rect_in(chips[0], list).y(), 36 + 14);

  // The callbacks only record and leave the model alone, so the fourth chip survives being used
  // and forgotten, and both clicks report index 3. The exact list also shows that the forget
  // button does not raise "use" as well.
  h_.click(h_.rect_in(h_.find("chip_text", chips[3])).center());
  h_.click_item(h_.find("forget_button", chips[3]));
  h_.click_item(h_.find("clear_all"));
  EXPECT_EQ(raised, (std::vector<std::string>{"use 3", "remove 3", "clear"}));

  const auto nodes = h_.accessible_nodes();
  const auto has = [&](QAccessible::Role role, const char* name) {
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  };
  EXPECT_TRUE(has(QAccessible::StaticText, "Recent searches"));
  EXPECT_TRUE(has(QAccessible::Button, "Clear all"));
  EXPECT_TRUE(has(QAccessible::StaticText, "news"));
  // The button's name includes the search term, so a screen reader can tell the forget buttons of
  // different chips apart.
  EXPECT_TRUE(has(QAccessible::Button, "Forget news"));
  EXPECT_TRUE(has(QAccessible::EditableText, "Search"));
}

TEST_F(SearchPageTest, SectionsShowOnlyWithRows) {
  w().set_search_films_heading("Films · 0");
  // An empty model together with a heading shows that the row count, not the heading text, decides
  // whether the section exists.
  w().set_search_film_rows(posters(0));
  w().set_search_channels_heading("Channels · 2");
  w().set_search_channel_rows(channels(2));
  ASSERT_TRUE(load_page());
  EXPECT_FALSE(section("channel_section")) << "no results while the query is empty";
  show_results();
  QQuickItem* ch = section("channel_section");
  ASSERT_TRUE(ch);
  EXPECT_FALSE(section("film_section")) << "a heading without rows shows no section";
  EXPECT_EQ(h_.rect_in(ch), QRectF(14, 122, 1000, 224));
  EXPECT_EQ(h_.get(h_.find("section_heading", ch), "text").toString(), "Channels · 2");
  const auto items = h_.find_all("channel_item", ch);
  ASSERT_EQ(items.size(), 2u);
  // Channel tiles are 200 px wide with a 16 px gap, so the second starts at 216.
  EXPECT_EQ(h_.rect_in(items[1], h_.find("content_row", ch)), QRectF(216, 0, 200, 170));
  // Two tiles take 416 px of the 1000 available, so there is nothing to page through and the
  // button is hidden, not just dimmed.
  EXPECT_FALSE(h_.find("back_button", ch)->isVisible());
  const auto nodes = h_.accessible_nodes();
  for (const AccessibleNode& n :
       {AccessibleNode{QAccessible::StaticText, "Channels · 2"}, AccessibleNode{QAccessible::StaticText, "Channel 1"},
        AccessibleNode{QAccessible::EditableText, "Search"}, AccessibleNode{QAccessible::Button, "Clear"}})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), n), nodes.end()) << n.name.toStdString();
}

TEST_F(SearchPageTest, ClearButtonHoverAndAPressReleasedOutside) {
  std::vector<QString> changed;
  w().on_search_text_changed([&](const QString& t) { changed.push_back(t); });
  w().set_search_query_text("news");
  ASSERT_TRUE(load_page());
  QQuickItem* clear = h_.loaded("clear_button");
  ASSERT_TRUE(clear);
  EXPECT_EQ(h_.colour(clear, "color"), QColor("#99050506"));
  const QPointF centre = h_.rect_in(clear).center();
  h_.hover(centre);
  KR_EXPECT_SOON(h_.colour(clear, "color") == QColor("#E6050506"));
  QTest::mousePress(h_.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  // Moving 200 px sideways leaves the 40 px button well before the release, so press and release
  // land on different places.
  QTest::mouseMove(h_.window(), (centre + QPointF(200, 0)).toPoint());
  QTest::mouseRelease(h_.window(), Qt::LeftButton, Qt::NoModifier, (centre + QPointF(200, 0)).toPoint());
  h_.settle();
  EXPECT_TRUE(changed.empty()) << "a press released outside does not clear";
  EXPECT_EQ(w().get_search_query_text(), "news");
}

TEST_F(SearchPageTest, FilmStripPagesAndTheWheel) {
  w().set_search_films_heading("Films · 7");
  // Film tiles are 150 px wide with 16 px gaps: 6 × 150 + 5 × 16 = 980.
  w().set_search_film_rows(posters(6));
  ASSERT_TRUE(load_page());
  show_results();
  QQuickItem* films = section("film_section");
  ASSERT_TRUE(films);
  EXPECT_EQ(films->width(), 1000);
  EXPECT_FALSE(h_.find("more_button", films)->isVisible()) << "six tiles (980) fit in 1000";

  w().set_search_film_rows(posters(7));
  h_.settle();
  films = section("film_section");
  QQuickItem* back = h_.find("back_button", films);
  QQuickItem* more = h_.find("more_button", films);
  ASSERT_TRUE(more->isVisible());
  // The seventh tile brings the strip to 1146 px, and 1000 - 1146 = -146 is the furthest left it
  // may move. Offsets run from that value up to 0.
  EXPECT_EQ(h_.num(films, "min_strip_offset"), -146);
  // At an end of the strip the matching button is dimmed to 0.4 but stays in place; it is hidden
  // only when all tiles fit.
  EXPECT_EQ(h_.num(back, "opacity"), 0.4);
  h_.click_item(h_.find("button_circle", back));
  EXPECT_EQ(h_.num(films, "strip_offset"), 0) << "Back at the start does nothing";
  h_.click_item(h_.find("button_circle", more));
  EXPECT_EQ(h_.num(films, "strip_offset"), -146);
  EXPECT_EQ(h_.num(more, "opacity"), 0.4);
  EXPECT_EQ(h_.num(back, "opacity"), 1.0);
  h_.click_item(h_.find("button_circle", back));
  EXPECT_EQ(h_.num(films, "strip_offset"), 0);

  struct Case {
    double dx, dy;
    bool shift;
    bool taken;
    double offset;
  };
  // The order matters, since each case starts from the offset the last one left. A plain vertical
  // wheel is refused so the page can scroll. Shift turns dy into sideways movement: 0 - 100 =
  // -100. When dx is the larger, it alone counts: -100 - 30 = -130. The next step would reach -250
  // and stops at -146; then +50 gives -96.
  for (const Case& c : std::vector<Case>{{0, -120, false, false, 0},
                                         {0, -100, true, true, -100},
                                         {-30, -10, false, true, -130},
                                         {0, -120, true, true, -146},
                                         {50, 10, false, true, -96}}) {
    QVariant taken;
    // Functions declared in QML without types take and return QVariant, so the numbers and the
    // flag are wrapped to match the signature.
    QMetaObject::invokeMethod(films, "wheel_step", Q_RETURN_ARG(QVariant, taken), Q_ARG(QVariant, c.dx),
                              Q_ARG(QVariant, c.dy), Q_ARG(QVariant, c.shift));
    EXPECT_EQ(taken.toBool(), c.taken) << c.dx << "," << c.dy;
    EXPECT_EQ(h_.num(films, "strip_offset"), c.offset) << c.dx << "," << c.dy;
  }
  // A real Shift+wheel over the strip moves it.
  const QPointF at = h_.rect_in(h_.find("strip", films)).center();
  // The pixel delta is empty and the angle delta is 120, one notch of an ordinary mouse wheel. The
  // event goes to the window, so it also tests that delivery reaches the strip, which the direct
  // calls above skip.
  QWheelEvent wheel(at, h_.window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(h_.window(), &wheel);
  EXPECT_NE(h_.num(films, "strip_offset"), -96);

  // A rewritten row keeps the place; a new search's model starts at the left.
  const double kept = h_.num(films, "strip_offset");
  auto model = posters(7);
  // Handing over a different model object sends the strip back to 0, even though the row count is
  // the same as before.
  w().set_search_film_rows(model);
  h_.settle();
  EXPECT_EQ(h_.num(films, "strip_offset"), 0);
  h_.set(films, "strip_offset", -100);
  PosterCard changed = model->rows()[2];
  changed.title = "Renamed";
  // Rewriting one row inside the same model must not be taken for a new search, so the offset of
  // -100 has to survive it.
  model->set_row(2, changed);
  h_.settle();
  EXPECT_EQ(h_.num(films, "strip_offset"), -100);
  (void)kept;
}

TEST_F(SearchPageTest, TileClicksRaiseTheirSectionsCallback) {
  std::vector<std::string> raised;
  w().on_play_search_result([&](int i) { raised.push_back("film " + std::to_string(i)); });
  w().on_play_search_vod_result([&](int i) { raised.push_back("series " + std::to_string(i)); });
  w().on_open_search_channel([&](int i) { raised.push_back("channel " + std::to_string(i)); });
  // Films and series get the same cards, so only the prefix in the recorded text shows which
  // section's callback was raised.
  w().set_search_film_rows(posters(5));
  w().set_search_series_rows(posters(5));
  w().set_search_channel_rows(channels(1));
  ASSERT_TRUE(load_page());
  show_results();
  QQuickItem* films = section("film_section");
  QQuickItem* series = section("series_section");
  ASSERT_TRUE(films && series);
  QQuickItem* scroll = h_.find("result_scroll");
  // Bring the series strip into view.
  h_.set(scroll, "contentY", h_.rect_in(series, h_.find("result_column")).y());
  h_.settle();
  const auto film_items = h_.find_all("film_item", films);
  const auto series_items = h_.find_all("series_item", series);
  ASSERT_EQ(film_items.size(), 5u);
  h_.set(scroll, "contentY", 0);
  h_.settle();
  // The point (75, 100) lies inside a 150 px wide tile. The next click, at 158, falls in the gap
  // between 150 and 166 and must raise nothing, which is why three entries are expected from four
  // clicks.
  h_.click(h_.rect_in(film_items[3]).topLeft() + QPointF(75, 100));
  h_.click(h_.rect_in(film_items[3]).topLeft() + QPointF(158, 100));  // the gap after tile 3
  h_.click(h_.rect_in(h_.find_all("channel_item")[0]).topLeft() + QPointF(100, 60));
  // Clicks use window coordinates, so the page is scrolled first and the tile's position is read
  // only after that; a position taken earlier would be out of date.
  h_.set(scroll, "contentY", h_.rect_in(series, h_.find("result_column")).y());
  h_.settle();
  h_.click(h_.rect_in(series_items[3]).topLeft() + QPointF(75, 100));
  EXPECT_EQ(raised, (std::vector<std::string>{"film 3", "channel 0", "series 3"}));
  const auto nodes = h_.accessible_nodes();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, "Title 3"}), nodes.end());
}

// By keys alone: Down (or Tab) from the field enters the results, the arrows move the mark within and between
// the strips (to the item nearest on screen), Return opens the marked one as a click does, Up from the top
// and Escape go back to the field with the query kept. The page opened again puts the keys back where
// they were.
TEST_F(SearchPageTest, TheResultsByKeysAndThePlaceKeptWhenThePageOpensAgain) {
  std::vector<std::string> raised;
  w().on_play_search_result([&](int i) { raised.push_back("film " + std::to_string(i)); });
  w().on_play_search_vod_result([&](int i) { raised.push_back("series " + std::to_string(i)); });
  w().on_open_search_channel([&](int i) { raised.push_back("channel " + std::to_string(i)); });
  w().set_search_channel_rows(channels(3));
  w().set_search_film_rows(posters(9));
  w().set_search_series_rows(posters(2));
  ASSERT_TRUE(load_page());
  show_results();
  QQuickItem* films = section("film_section");
  QQuickItem* channel_strip = section("channel_section");
  QQuickItem* series = section("series_section");
  ASSERT_TRUE(films && channel_strip && series);
  const auto marked = [&](QQuickItem* s) { return h_.num(s, "marked_index"); };
  // Settling after every key lets marks, offsets and focus reach their new state before the next
  // key or check relies on them.
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(h_.window(), k);
    h_.settle();
  };
  ASSERT_TRUE(input()->hasActiveFocus());

  key(Qt::Key_Down);
  EXPECT_FALSE(input()->hasActiveFocus());
  EXPECT_EQ(marked(channel_strip), 0);
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  EXPECT_EQ(marked(channel_strip), 2) << "the last channel stays marked";
  key(Qt::Key_Down);
  EXPECT_EQ(marked(channel_strip), -1);
  // Channel 2 starts at 432 px: the film nearest it on screen is the third (at 332) .. fourth (498).
  EXPECT_EQ(marked(films), 3);
  for (int i = 0; i < 4; ++i) key(Qt::Key_Right);
  EXPECT_EQ(marked(films), 7);
  // Film 7 spans 1162 to 1312 px, beyond the 1000 px visible, so it can be fully seen only with an
  // offset of -312 or less.
  EXPECT_LT(h_.num(films, "strip_offset"), 0) << "the strip moved to show the marked film";
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"film 7"});
  // The place is kept as the section's name, a colon and the zero-based index, and it is held by
  // the window, not the page.
  EXPECT_EQ(w().get_search_key_place(), "films:7");
  key(Qt::Key_Down);
  EXPECT_EQ(marked(series), 1) << "the nearest of two series";
  key(Qt::Key_Space);
  EXPECT_EQ(raised.back(), "series 1");

  // The page made again (as after a film opened from it) comes back to the place it was left at.
  w().set_search_key_place("films:7");
  h_.destroy_root();
  ASSERT_TRUE(load_page());
  // Items found before destroy_root() belonged to the old page, so the section must be looked up
  // again before it is used.
  films = section("film_section");
  ASSERT_TRUE(films);
  EXPECT_EQ(marked(films), 7);
  EXPECT_FALSE(input()->hasActiveFocus());
  // The query and the rows live in the window, so the new page shows the same results without
  // anything being set again.
  EXPECT_EQ(input()->property("text").toString(), "news");

  key(Qt::Key_Escape);
  // Escape here only leaves the results. The same key pressed in the field clears the query, so a
  // second press would have a different effect.
  EXPECT_TRUE(input()->hasActiveFocus());
  EXPECT_EQ(marked(films), -1);
  EXPECT_EQ(input()->property("text").toString(), "news") << "Escape in the results keeps the query";
  // Going back to the field empties the stored place, so a page opened after this has no result to
  // return to.
  EXPECT_EQ(w().get_search_key_place(), "");
  key(Qt::Key_Tab);
  // Entering from the field starts at the first item of the topmost section, not at the film that
  // was marked before.
  EXPECT_EQ(marked(section("channel_section")), 0);
  key(Qt::Key_Up);
  EXPECT_TRUE(input()->hasActiveFocus());
}

}  // namespace
}  // namespace kr::test
