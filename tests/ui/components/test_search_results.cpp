// The search page's channel cards and guide tiles, and the page backdrop's halo.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "backdrop_item.h"
#include "component_harness.h"
#include "guide_records.h"

namespace kr::test {
namespace {

// Loads the channel card, the guide tile and the page backdrop each into a fresh ComponentHarness,
// then reads geometry, colours, clicks and accessible nodes back from the live items. Two builders
// supply records with fixed texts, so that a case varies only the fields it is about; the record
// goes in as a QVariant property at load time. Hover effects are animated, so those checks wait
// before they measure. For the backdrop, halo_alpha_at is first pinned at known points and then
// serves as the reference for pixels grabbed from a window of the same size.
ChannelResultRow channel_result(bool has_logo, int logo_w = 0, int logo_h = 0) {
  ChannelResultRow r;
  r.title = "Channel One";
  r.second_line = "Evening news";
  r.initials = "CO";
  r.colour = QColor("#E8590C");
  r.has_logo = has_logo;
  if (has_logo) {
    r.logo = QImage(logo_w, logo_h, QImage::Format_ARGB32);
    r.logo.fill(Qt::blue);
  }
  return r;
}

TEST(ResultRow, TileLiftsAndOnlyTheTileClicks) {
  ComponentHarness h;
  QQuickItem* card = h.load("ResultRow", {{"row", QVariant::fromValue(channel_result(false))}});
  ASSERT_TRUE(card);
  QSignalSpy clicked(card, SIGNAL(clicked()));
  QQuickItem* tile = h.find("tile");
  EXPECT_EQ(card->width(), 200);
  EXPECT_EQ(card->height(), 170);
  EXPECT_EQ(tile->y(), 8);
  EXPECT_EQ(h.colour(tile, "color"), QColor("#E8590C"));
  ASSERT_TRUE(h.loaded("letters"));
  EXPECT_FALSE(h.loaded("logo"));

  // The tile rests at y 8 and rises by 6 to y 2. Both moves are read after 320 ms, because a
  // reading straight after the pointer event could catch the tile part-way.
  h.hover({100, 60});
  h.wait(320);
  EXPECT_EQ(tile->y(), 2);
  h.leave();
  h.wait(320);
  EXPECT_EQ(tile->y(), 8);

  // The text column spans y 128 to 168, so y 150 hits text and y 60 hits the tile. The first click
  // must leave the count at 0 for the later count of 1 to prove anything.
  h.click({100, 150});
  EXPECT_EQ(clicked.count(), 0) << "the text below the tile is not clickable";
  h.click({100, 60});
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(h.rect_in(h.find("text_column")), QRectF(0, 128, 200, 40));
  EXPECT_EQ(h.accessible_nodes(), (std::vector<AccessibleNode>{{QAccessible::StaticText, "CO"},
                                                               {QAccessible::StaticText, "Channel One"},
                                                               {QAccessible::StaticText, "Evening news"}}));
}

TEST(ResultRow, LogoIsContainedInItsBox) {
  struct Case {
    int w, h;
    QRectF painted;  // within the 152 × 76 box
  };
  // The logo keeps its aspect ratio and takes the smaller of the two scales. 400 × 100 gives
  // min(152/400, 76/100) = 0.38, so 152 × 38 with (76 − 38) / 2 = 19 above it. 50 × 100 gives
  // 0.76, so 38 × 76 with (152 − 38) / 2 = 57 to its left.
  for (const Case& c : std::vector<Case>{{400, 100, {0, 19, 152, 38}}, {50, 100, {57, 0, 38, 76}}}) {
    ComponentHarness h;
    QQuickItem* card = h.load("ResultRow", {{"row", QVariant::fromValue(channel_result(true, c.w, c.h))}});
    ASSERT_TRUE(card);
    EXPECT_EQ(h.colour(h.find("tile"), "color"), QColor("#1C1C20"));
    EXPECT_FALSE(h.loaded("letters"));
    QQuickItem* logo = h.loaded("logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(h.rect_in(logo, h.find("tile")), QRectF(24, 18, 152, 76));
    QRectF painted;
    // The call goes by name through the meta-object, so painted_rect has to stay invokable under
    // exactly this name. If the call fails, the rectangle stays empty and the width check below
    // reports it.
    QMetaObject::invokeMethod(logo, "painted_rect", Q_RETURN_ARG(QRectF, painted));
    EXPECT_NEAR(painted.x(), c.painted.x(), 0.01) << c.w << "x" << c.h;
    EXPECT_NEAR(painted.y(), c.painted.y(), 0.01);
    EXPECT_NEAR(painted.width(), c.painted.width(), 0.01);
    EXPECT_NEAR(painted.height(), c.painted.height(), 0.01);
  }
}

GuideResultCard guide_result(bool on_now, bool reminder, float progress = 0) {
  GuideResultCard c;
  c.channel_name = "Channel One";
  c.time_line = "20 min left";
  c.title = "The evening news";
  c.on_now = on_now;
  c.reminder_set = reminder;
  c.progress = progress;
  return c;
}

TEST(LiveResultTile, PartsFollowTheRecord) {
  struct Case {
    bool on_now, reminder;
    float progress;
    double fill;
  };
  // A fill of −1 marks the cases without a progress bar and is not compared with anything.
  // Otherwise the fill is progress × 262, the inner width of the card: 0.5 gives 131. The case
  // with progress 0 still expects a bar, just an empty one.
  for (const Case& c : std::vector<Case>{{false, false, 0, -1},
                                         {true, false, 0, 0},
                                         {true, true, 1, 262},
                                         {true, false, 0.5f, 131},
                                         {false, true, 0, -1}}) {
    ComponentHarness h;
    QQuickItem* tile =
        h.load("LiveResultTile", {{"card", QVariant::fromValue(guide_result(c.on_now, c.reminder, c.progress))}});
    ASSERT_TRUE(tile);
    QQuickItem* top = h.find("top_line");
    QQuickItem* time = h.find("time_line");
    QQuickItem* badge = h.loaded("badge");
    QQuickItem* bell = h.loaded("bell");
    EXPECT_EQ(badge != nullptr, c.on_now);
    EXPECT_EQ(bell != nullptr, c.reminder);
    EXPECT_EQ(h.rect_in(top, h.find("card")), QRectF(14, 14, 262, 20));
    // The badge width depends on its text, so it is measured rather than written down; without a
    // badge it counts as 0.
    const double badge_w = badge ? badge->width() : 0;
    if (badge) {
      EXPECT_EQ(h.rect_in(h.find("badge_dot"), top), QRectF(0, 7, 6, 6));
      EXPECT_FALSE(h.get(h.find("badge_dot"), "pulse").toBool());
    }
    EXPECT_NEAR(time->x(), c.on_now ? badge_w + 8 : 0, 1e-9);
    // With a bell the time line ends at 262 − 16 − 8 = 238, leaving an 8 pixel gap before the 16
    // pixel bell at x 246. Without one it runs to the full 262.
    EXPECT_NEAR(time->x() + time->width(), c.reminder ? 262 - 16 - 8 : 262, 1e-9);
    if (bell) EXPECT_EQ(h.rect_in(bell, top), QRectF(246, 0, 16, 16));
    QQuickItem* progress = h.loaded("progress");
    EXPECT_EQ(progress != nullptr, c.on_now);
    if (progress) {
      EXPECT_EQ(h.rect_in(progress, h.find("card")).x(), 14);
      EXPECT_EQ(progress->width(), 262);
      // The tolerance is wider here because the record holds progress as a float.
      EXPECT_NEAR(h.find("progress_fill", progress)->width(), c.fill, 1e-3);
      EXPECT_LE(h.rect_in(progress, h.find("card")).bottom(), 120 - 14 + 1e-9) << "inside the bottom padding";
    }
    QQuickItem* channel = h.find("channel");
    // The channel name must end by 120 − 14 = 106, or by 97 when the progress bar takes another 9
    // at the bottom.
    EXPECT_LE(channel->y() + channel->height(), 120 - 14 - (c.on_now ? 9 : 0) + 1e-9);
  }
}

TEST(LiveResultTile, HoverClickAndLongTitle) {
  ComponentHarness h;
  GuideResultCard c = guide_result(true, true);
  c.title = "A programme title long enough to need several lines in this card, and then some more words, and more";
  c.time_line = "Tomorrow 20:00 – 21:30, a long time line that cannot fit";
  QQuickItem* tile = h.load("LiveResultTile", {{"card", QVariant::fromValue(c)}});
  ASSERT_TRUE(tile);
  QSignalSpy clicked(tile, SIGNAL(clicked()));
  QQuickItem* card = h.find("card");
  EXPECT_EQ(tile->height(), 124);
  EXPECT_EQ(card->y(), 4);
  EXPECT_EQ(h.colour(card, "color"), QColor(255, 255, 255, 0x0A));
  EXPECT_TRUE(h.get(h.find("title"), "truncated").toBool());
  EXPECT_TRUE(h.get(h.find("time_line"), "truncated").toBool());

  // The resting card starts at y 4 inside the 124 high tile, so y 2 is within the tile but above
  // the card. This click has to come before the hover, which moves the card up to y 0 and over
  // that point.
  h.click({145, 2});
  EXPECT_EQ(clicked.count(), 0) << "the strip above the resting card is not the card";
  h.hover({145, 60});
  h.wait(320);
  EXPECT_EQ(card->y(), 0);
  EXPECT_EQ(h.colour(card, "color"), QColor(255, 255, 255, 0x12));
  h.click({145, 60});
  EXPECT_EQ(clicked.count(), 1);
  const auto nodes = h.accessible_nodes();
  // Stops the test here on a wrong count, since the lines below index the list directly. The names
  // are compared with the full strings: eliding on screen must not shorten what is exposed to
  // accessibility.
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0], (AccessibleNode{QAccessible::StaticText, "LIVE"}));
  EXPECT_EQ(nodes[1].name, c.time_line);
  EXPECT_EQ(nodes[2].name, c.title);
  EXPECT_EQ(nodes[3].name, "Channel One");
}

TEST(PageBackdrop, HaloFadesToTheMiddleOfEachSide) {
  struct Case {
    double x, y, alpha;
  };
  // Alpha falls in a straight line from the middle to each side: x 975 is 325 of the 650 pixels to
  // the right side, so half of 255 is left. A corner lies further out than a side and must stay at
  // 0, not go negative.
  for (const Case& c : std::vector<Case>{{650, 450, 255},    // the middle
                                         {1300, 450, 0},     // the middle of the right side
                                         {650, 0, 0},        // the middle of the top side
                                         {0, 0, 0},          // a corner
                                         {975, 450, 127.5},  // half-way to the side
                                         {650, 225, 127.5}}) {
    EXPECT_NEAR(halo_alpha_at(c.x, c.y, 1300, 900, 255), c.alpha, 0.5) << c.x << "," << c.y;
  }
  EXPECT_NEAR(halo_alpha_at(650, 450, 1300, 900, 0x33), 0x33, 1e-9);
  // An item has zero size before it is laid out. The result must then be exactly 0; a division by
  // the size would give NaN, which fails this comparison.
  EXPECT_EQ(halo_alpha_at(0, 0, 0, 0, 255), 0);
}

TEST(PageBackdrop, DrawsTheTintInTheMiddleOnly) {
  ComponentHarness h;
  QQuickItem* backdrop =
      h.load("PageBackdrop", {{"width", 400.0}, {"height", 200.0}, {"tint", QColor("#334664EB")}}, {400, 200});
  ASSERT_TRUE(backdrop);
  QImage shot = h.grab();
  ASSERT_FALSE(shot.isNull());
  const double dpr = shot.devicePixelRatio();
  // Grabbed images are in device pixels while the points are in item units: at a ratio of 2, x 200
  // is read from column 400.
  auto px = [&](int x, int y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
  QImage empty_shot;
  // A fully transparent tint turns the same window into its own baseline, so the test needs no
  // knowledge of the window colour. The tinted shot must already be taken by now.
  h.set(backdrop, "tint", QColor(0, 0, 0, 0));
  h.settle();
  empty_shot = h.grab();
  auto epx = [&](int x, int y) { return empty_shot.pixelColor(int(x * dpr), int(y * dpr)); };
  // Tinted middle differs from the bare window; the side middles and corners do not.
  EXPECT_NE(px(200, 100), epx(200, 100));
  for (const QPoint& p : {QPoint(399, 100), QPoint(200, 0), QPoint(0, 0)})
    EXPECT_EQ(px(p.x(), p.y()), epx(p.x(), p.y()));
  EXPECT_TRUE(h.accessible_nodes().empty());
}

// As big as the window, the halo is drawn from a smaller texture: it must still follow the gradient.
TEST(PageBackdrop, WindowSizedHaloFollowsTheGradient) {
  constexpr int kW = 1300, kH = 900;
  // Full alpha makes the peak 255, the same peak that is passed to halo_alpha_at below.
  const QColor tint("#FF4664EB");
  ComponentHarness h;
  QQuickItem* backdrop = h.load("PageBackdrop", {{"width", kW}, {"height", kH}, {"tint", tint}}, {kW, kH});
  ASSERT_TRUE(backdrop);
  const QImage shot = h.grab();
  ASSERT_FALSE(shot.isNull());
  h.set(backdrop, "tint", QColor(0, 0, 0, 0));
  h.settle();
  const QImage bare = h.grab();
  const double dpr = shot.devicePixelRatio();
  struct Case {
    int x, y;
  };
  for (const Case& c : std::vector<Case>{{650, 450},   // the middle
                                         {975, 450},   // half-way to the right side
                                         {650, 225},   // half-way to the top side
                                         {400, 700},   // between the middle and a corner
                                         {1200, 120},  // near a corner, outside the gradient
                                         {3, 450},     // the left edge
                                         {650, 896}}) {
    const QColor got = shot.pixelColor(int(c.x * dpr), int(c.y * dpr));
    const QColor under = bare.pixelColor(int(c.x * dpr), int(c.y * dpr));
    // A pixel is coloured for its centre, hence the half added to each coordinate.
    const double a = halo_alpha_at(c.x + 0.5, c.y + 0.5, kW, kH, 255) / 255;
    // Ordinary source-over blending: at a = 0.5, a tint channel of 70 over a base of 10 gives 40.
    // The tolerance of 3 levels leaves room for rounding and for scaling up the smaller texture.
    const auto expect = [&](int over, int base) { return base + (over - base) * a; };
    EXPECT_NEAR(got.red(), expect(tint.red(), under.red()), 3) << c.x << "," << c.y;
    EXPECT_NEAR(got.green(), expect(tint.green(), under.green()), 3) << c.x << "," << c.y;
    EXPECT_NEAR(got.blue(), expect(tint.blue(), under.blue()), 3) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace kr::test
