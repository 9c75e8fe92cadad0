// Places that the components fix, whatever room their users give them: a choice chip is as wide as its
// content asks and 38 high; a poster's progress fill is its share of the 150-px track; the search page's
// result tiles one advance apart; the poster's view button over the whole poster, its badge in the corner.
#include <gtest/gtest.h>

#include "component_harness.h"
#include "component_records.h"
#include "guide_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

// Loads components through the harness and compares the rectangles of their items with fixed
// numbers. Data goes in with or before the load, as component properties, records or main-window
// models. Most rectangles are read relative to a chosen parent item, so where that parent stands
// in the window does not affect the result.
TEST(ItemGeometry, ChoiceChipIsItsPreferredWidthAnd38High) {
  for (double row_width : {200.0, 900.0}) {
    SCOPED_TRACE(row_width);
    ComponentHarness h;
    QQuickItem* row =
        h.load("ChoiceRow",
               {{"title", "Start early by"}, {"options", QStringList{"Off", "5 min", "15 min"}}, {"width", row_width}});
    ASSERT_TRUE(row);
    h.settle();
    std::vector<QQuickItem*> chips;
    // Strip children without a child of their own hold no chip and are skipped; front() on an
    // empty list would be undefined.
    for (QQuickItem* cell : h.find("strip")->childItems())
      if (!cell->childItems().isEmpty()) chips.push_back(cell->childItems().front());
    ASSERT_EQ(chips.size(), 3u);
    for (QQuickItem* chip : chips) {
      EXPECT_EQ(chip->width(), h.num(chip, "preferred_width"));
      // 35 is the width of a chip with an empty label, so a larger width shows that the text was
      // measured.
      EXPECT_GT(chip->width(), 35);
      EXPECT_EQ(chip->height(), 38);
    }
  }
}

TEST(ItemGeometry, PosterProgressFillIsItsShareOfTheTrack) {
  ComponentHarness h;
  PosterCard card;
  card.title = "Harbour";
  card.progress = 0.5f;
  QQuickItem* tile = h.load("PosterTile", {{"card", QVariant::fromValue(card)}});
  ASSERT_TRUE(tile);
  QQuickItem* track = h.loaded("progress");
  ASSERT_TRUE(track);
  // In the 150 × 225 poster area.
  EXPECT_EQ(h.rect_in(track, h.find("progress")->parentItem()), QRectF(0, 221, 150, 4));
  ASSERT_EQ(track->childItems().size(), 1);
  // Half of the 150-px track: 0.5 × 150 = 75, starting at the left edge.
  EXPECT_EQ(h.rect_in(track->childItems().front(), track), QRectF(0, 0, 75, 4));
}

// Makes a model of n default-built rows. Tile places must not depend on the records, so blank ones
// are enough.
template <typename Row>
std::shared_ptr<RecordListModel<Row>> rows(int n) {
  return std::make_shared<RecordListModel<Row>>(std::vector<Row>(n));
}

TEST(ItemGeometry, SearchResultTilesSitOneAdvanceApart) {
  ComponentHarness h;
  MainWindow& w = h.main_window();
  w.set_search_channel_rows(rows<ChannelResultRow>(4));
  w.set_search_guide_rows(rows<GuideResultCard>(4));
  w.set_search_film_rows(rows<PosterCard>(4));
  w.set_search_series_rows(rows<PosterCard>(4));
  w.set_search_query_text("news");
  ASSERT_TRUE(h.load("SearchPage", {{"width", 1050.0}, {"height", 860.0}}, {1050, 860}));
  h.settle();
  struct Case {
    const char* section;
    const char* item;
    int index;
    QRectF rect;
  };
  // Advance is tile width plus 16. Film tile 3 starts at 3 × (150 + 16) = 498, channel tile 2 at 2
  // × (200 + 16) = 432, guide tile 1 at 290 + 16 = 306.
  for (const Case& c : {Case{"film_section", "film_item", 3, {498, 0, 150, 280}},
                        Case{"series_section", "series_item", 3, {498, 0, 150, 280}},
                        Case{"channel_section", "channel_item", 2, {432, 0, 200, 170}},
                        Case{"guide_section", "guide_item", 1, {306, 0, 290, 124}}}) {
    SCOPED_TRACE(c.item);
    QQuickItem* section = h.loaded(c.section);
    ASSERT_TRUE(section);
    const auto items = h.find_all(c.item, section);
    ASSERT_EQ(items.size(), 4u);
    // Measured inside the section's own content row, so the sections' order and heights on the
    // page do not matter.
    EXPECT_EQ(h.rect_in(items[c.index], h.find("content_row", section)), c.rect);
  }
}

TEST(ItemGeometry, ViewPosterCoversThePosterWithItsBadge6FromTheCorner) {
  struct Case {
    const char* header;
    QRectF poster;
    QRectF badge;
  };
  // The badge is 26 square and ends 6 short of the right and bottom edges: 124 - 26 - 6 = 92 and
  // 186 - 26 - 6 = 154; for the small poster 48 and 88.
  for (const Case& c : {Case{"VodPosterHeader", {0, 0, 124, 186}, {92, 154, 26, 26}},
                        Case{"VodWideHeader", {0, 0, 80, 120}, {48, 88, 26, 26}}}) {
    SCOPED_TRACE(c.header);
    ComponentHarness h;
    h.main_window().set_vod_detail_has_poster(true);
    h.main_window().set_vod_detail_title("Harbour Lights");
    ASSERT_TRUE(h.load(c.header, {{"width", 900.0}}, {900, 600}));
    h.settle();
    QQuickItem* poster = h.find("header_poster");
    QQuickItem* button = h.loaded("view_poster", poster);
    ASSERT_TRUE(poster && button);
    EXPECT_EQ(h.rect_in(button, poster), c.poster);
    EXPECT_EQ(h.rect_in(h.find("view_poster_badge", poster), poster), c.badge);
  }
}

}  // namespace
}  // namespace kr::test
