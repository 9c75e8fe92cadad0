// The live dot, the live badge and the playing dot of the channel list.
#include <gtest/gtest.h>

#include "component_harness.h"

namespace kr::test {
namespace {

// Checks the pulsing live dot, the badge that wraps a dot or a square beside a word, and the
// channel list's own dot. The pulse is a function of the harness clock, so it is set by hand and
// the halo is compared with exact values instead of being awaited. The badge tests change
// properties on a living item and settle before reading, since its markers are loaded and unloaded
// on demand.
TEST(PulseDot, HaloOverTheCycle) {
  struct Case {
    double width;
    bool pulse;
    qint64 t;
    double halo, opacity;
  };
  // One cycle lasts 1600 ms, as 560 ms is phase 0.35. The halo grows from 1 to 3.4 times the dot
  // over the first 70 %. Halfway through that, the opacity has halved to 0.35, but the width has
  // already covered 87.5 % of its way: 6 + 14.4 × 0.875 = 18.6.
  const std::vector<Case> cases = {
      {6, true, 0, 6, 0.7},        // phase 0: the halo covers the dot
      {6, true, 560, 18.6, 0.35},  // phase 0.35: 3.1 × the width
      {6, true, 1500, 20.4, 0},    // last 30 %: full size, invisible
      {8, true, 1120, 27.2, 0},    // full-screen bar size
      {6, false, 560, 20.4, 0},    // steady dot: phase fixed at 1
  };
  for (const Case& c : cases) {
    ComponentHarness h;
    // 16000 ms is exactly ten cycles, so the phase depends on t alone. The clock is set before
    // loading.
    h.set_clock(16000 + c.t);
    QQuickItem* dot = h.load("PulseDot", {{"width", c.width}, {"height", c.width}, {"pulse", c.pulse}});
    ASSERT_TRUE(dot);
    QQuickItem* halo = h.find("halo");
    EXPECT_NEAR(halo->width(), c.halo, 1e-9) << c.t;
    EXPECT_NEAR(halo->opacity(), c.opacity, 1e-9) << c.t;
    // The halo is centred on the dot.
    EXPECT_NEAR(halo->x() + halo->width() / 2, c.width / 2, 1e-9);
    EXPECT_EQ(halo->isVisible(), c.opacity > 0);
    QQuickItem* body = h.find("dot");
    EXPECT_EQ(h.num(body, "radius"), c.width / 2);
    EXPECT_EQ(h.colour(body, "color"), QColor("#FF4D5E"));
    EXPECT_TRUE(h.accessible_nodes().empty());
  }
}

// The width is the label's plus 35 px: 23 before it for the marker and 12 after it. An empty text
// therefore still leaves a badge 35 px wide.
TEST(LiveBadge, WidthFollowsTheTextAndTheScale) {
  ComponentHarness h;
  QQuickItem* badge = h.load("LiveBadge");
  ASSERT_TRUE(badge);
  QQuickItem* label = h.find("label");
  EXPECT_EQ(badge->height(), 26);
  EXPECT_NEAR(badge->width(), label->implicitWidth() + 35, 1e-9);
  EXPECT_NEAR(ComponentHarness::font_px(label), 11, 0.01);
  EXPECT_EQ(ComponentHarness::font_weight(label), 700);
  EXPECT_EQ(label->x(), 23);
  const double live_width = badge->width();

  h.set(badge, "text", "TIME SHIFT");
  h.settle();
  const double shift_width = badge->width();
  EXPECT_GT(shift_width, live_width);
  h.theme().set_scale(1.15f);
  h.settle();
  EXPECT_NEAR(ComponentHarness::font_px(label), 12.65, 0.01);
  EXPECT_GT(badge->width(), shift_width);
  h.set(badge, "text", "");
  h.settle();
  EXPECT_EQ(badge->width(), 35);
}

TEST(LiveBadge, MarkersSwapInPlace) {
  ComponentHarness h;
  QQuickItem* badge = h.load("LiveBadge");
  ASSERT_TRUE(badge);
  QQuickItem* dot = h.loaded("dot_marker");
  ASSERT_TRUE(dot);
  EXPECT_EQ(h.rect_in(dot), QRectF(11, 10, 6, 6));
  EXPECT_EQ(h.loaded("square_marker"), nullptr);
  h.set(badge, "show_dot", false);
  h.settle();
  EXPECT_EQ(h.loaded("dot_marker"), nullptr);
  QQuickItem* square = h.loaded("square_marker");
  ASSERT_TRUE(square);
  EXPECT_EQ(h.rect_in(square), QRectF(10, 9, 8, 8));
  // Both markers are centred on (14, 13).
  EXPECT_EQ(h.rect_in(square).center(), QPointF(14, 13));
  // The dot's rectangle is written out because the item itself has been unloaded by now and its
  // pointer must not be used.
  EXPECT_EQ(QRectF(11, 10, 6, 6).center(), QPointF(14, 13));
  EXPECT_EQ(h.colour(square, "color"), QColor("#F2F2F0"));
}

TEST(LiveBadge, OnlyTheWordIsAnnounced) {
  ComponentHarness h;
  ASSERT_TRUE(h.load("LiveBadge", {{"text", "PAUSED"}}));
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, "PAUSED"}}));
}

TEST(LiveBadge, DotPulseFollowsTheBadge) {
  ComponentHarness h;
  QQuickItem* badge = h.load("LiveBadge", {{"pulse", false}});
  ASSERT_TRUE(badge);
  EXPECT_FALSE(h.get(h.loaded("dot_marker"), "pulse").toBool());
  h.set(badge, "pulse", true);
  h.settle();
  EXPECT_TRUE(h.get(h.loaded("dot_marker"), "pulse").toBool());
}

// The dot pulses by default and stands still once its row is the current one.
TEST(ChannelPlayingDot, SteadyOnTheCurrentRow) {
  ComponentHarness h;
  QQuickItem* dot = h.load("ChannelPlayingDot");
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->width(), 6);
  EXPECT_TRUE(h.get(dot, "pulse").toBool());
  h.set(dot, "row_current", true);
  h.settle();
  EXPECT_FALSE(h.get(dot, "pulse").toBool());
}

}  // namespace
}  // namespace kr::test
