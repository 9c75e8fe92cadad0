// Places that the shared components fix, whatever room their users give them: a choice chip is as wide
// as its content asks and 38 high; a poster's progress fill is its share of the 150-px track.
#include <gtest/gtest.h>

#include "component_harness.h"
#include "component_records.h"

namespace kr::test {
namespace {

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
    for (QQuickItem* cell : h.find("strip")->childItems())
      if (!cell->childItems().isEmpty()) chips.push_back(cell->childItems().front());
    ASSERT_EQ(chips.size(), 3u);
    for (QQuickItem* chip : chips) {
      EXPECT_EQ(chip->width(), h.num(chip, "preferred_width"));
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
  EXPECT_EQ(h.rect_in(track->childItems().front(), track), QRectF(0, 0, 75, 4));
}

}  // namespace
}  // namespace kr::test
