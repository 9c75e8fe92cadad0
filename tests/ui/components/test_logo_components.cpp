// The logo mark and the busy logo: geometry at the embedding sizes, the parts' mapping into the box,
// and the animation values at sample times with the clock set by hand.
#include <gtest/gtest.h>

#include "component_harness.h"
#include "motion.h"
#include "path_item.h"

namespace kr::test {
namespace {

double rotation_of(QQuickItem* item) {
  // The antenna group's Rotation transform.
  QQmlListReference transforms(item, "transform");
  if (transforms.count() == 0) return 0;
  return transforms.at(0)->property("angle").toDouble();
}

TEST(BrandLogo, SizeKeepsTheAspectRatio) {
  struct Case {
    double size, height;
  };
  for (const Case c : std::vector<Case>{{38, 50.29}, {30, 39.71}, {52, 68.82}, {56, 74.12}, {70, 92.65}}) {
    ComponentHarness h;
    QQuickItem* logo = h.load("BrandLogo", {{"size", c.size}});
    ASSERT_TRUE(logo);
    EXPECT_DOUBLE_EQ(logo->width(), c.size);
    EXPECT_NEAR(logo->height(), c.height, 0.01) << c.size;
  }
}

TEST(BrandLogo, PartsMapTheViewBoxOntoTheLogoBox) {
  ComponentHarness h;
  QQuickItem* logo = h.load("BrandLogo", {{"size", 68}});  // k = 1
  ASSERT_TRUE(logo);
  QQuickItem* legs = h.find("legs");
  auto* shape = qobject_cast<PathItem*>(h.find("shape", legs));
  ASSERT_TRUE(shape);
  // Weight 3.4 units at k = 1: the path item grows by the stroke and is offset by half of it.
  EXPECT_NEAR(shape->x(), -1.7, 1e-9);
  EXPECT_NEAR(shape->width(), 68 + 3.4, 1e-9);
  EXPECT_NEAR(shape->stroke_width(), 3.4, 1e-9);
  const QRectF target = shape->view_box_target().translated(shape->position());
  EXPECT_NEAR(target.x(), 0, 1e-9);
  EXPECT_NEAR(target.y(), 0, 1e-9);
  EXPECT_NEAR(target.width(), 68, 1e-9);
  EXPECT_NEAR(target.height(), 90, 1e-9);
  // The body has weight 0: no stroke and no offset.
  auto* body = qobject_cast<PathItem*>(h.find("shape", h.find("body")));
  EXPECT_EQ(body->x(), 0);
  EXPECT_EQ(body->stroke_width(), 0);
  // Resizing rescales the strokes.
  h.set(logo, "size", 34.0);
  h.settle();
  EXPECT_NEAR(shape->stroke_width(), 1.7, 1e-9);
}

TEST(BrandLogo, RunValuesAtSampleTimes) {
  ComponentHarness h;
  h.set_clock(10000);
  QQuickItem* logo = h.load("BrandLogo", {{"size", 68}});
  ASSERT_TRUE(logo);
  QQuickItem* antenna = h.find("antenna_group");
  QQuickItem* inner = h.find("inner_wave");
  QQuickItem* outer = h.find("outer_wave");
  auto eyes = h.find_all("eye");
  ASSERT_EQ(eyes.size(), 2u);
  // At rest: upright, waves not drawn, eyes open (8 units high, top at logo y 48).
  EXPECT_EQ(rotation_of(antenna), 0);
  EXPECT_FALSE(inner->isVisible());
  EXPECT_FALSE(outer->isVisible());
  EXPECT_NEAR(eyes[0]->height(), 8, 1e-9);
  EXPECT_NEAR(eyes[0]->y(), 46, 1e-9);
  EXPECT_NEAR(eyes[0]->x(), 24.2, 1e-9);
  EXPECT_NEAR(eyes[1]->x(), 39.4, 1e-9);

  QMetaObject::invokeMethod(logo, "play_now");
  EXPECT_TRUE(h.get(logo, "playing").toBool());
  struct Sample {
    qint64 t;
    double tilt, eye_height;
  };
  for (const Sample s : std::vector<Sample>{{90, 0, 0.8}, {560, -10, 8}, {900, 8, 8}, {1300, 0, 8}}) {
    h.set_clock(10000 + s.t);
    EXPECT_NEAR(rotation_of(antenna), s.tilt, 1e-9) << s.t;
    EXPECT_NEAR(eyes[0]->height(), s.eye_height, 1e-9) << s.t;
    // A closing eye stays centred on logo y 52 (50 px from the top of the box at k = 1).
    EXPECT_NEAR(eyes[0]->y() + eyes[0]->height() / 2, 50, 1e-9) << s.t;
  }
  h.set_clock(10600);
  EXPECT_NEAR(inner->opacity(), 1, 1e-9);
  EXPECT_TRUE(inner->isVisible());
  // The stop timer ends the run; the logo is idle again.
  QObject* stop = h.find("stop_timer") ? nullptr : logo->findChild<QObject*>("stop_timer");
  ASSERT_TRUE(stop);
  EXPECT_TRUE(stop->property("running").toBool());
  QMetaObject::invokeMethod(stop, "triggered");
  h.settle();
  EXPECT_FALSE(h.get(logo, "playing").toBool());
  EXPECT_EQ(h.num(logo, "tick"), 0);
  EXPECT_FALSE(stop->property("running").toBool());
}

TEST(BrandLogo, TimersAndAStandingStart) {
  ComponentHarness h;
  QQuickItem* logo = h.load("BrandLogo");
  ASSERT_TRUE(logo);
  QObject* cycle = logo->findChild<QObject*>("cycle_timer");
  ASSERT_TRUE(cycle);
  EXPECT_EQ(cycle->property("interval").toInt(), 7000);
  EXPECT_TRUE(cycle->property("repeat").toBool());
  EXPECT_TRUE(cycle->property("running").toBool());
  EXPECT_FALSE(h.get(logo, "playing").toBool()) << "a new logo stands still until the first run";
}

// A hidden logo (a page or screen not shown) keeps no clock running: its run would redraw the window.
TEST(BrandLogo, AHiddenLogoPlaysNoRun) {
  ComponentHarness h;
  QQuickItem* logo = h.load("BrandLogo");
  ASSERT_TRUE(logo);
  QObject* cycle = logo->findChild<QObject*>("cycle_timer");
  ASSERT_TRUE(cycle);
  QMetaObject::invokeMethod(logo, "play_now");
  EXPECT_TRUE(h.get(logo, "playing").toBool());
  logo->setVisible(false);
  h.settle();
  EXPECT_FALSE(h.get(logo, "playing").toBool()) << "a run stops when the logo is hidden";
  EXPECT_FALSE(cycle->property("running").toBool());
  logo->setVisible(true);
  h.settle();
  EXPECT_TRUE(cycle->property("running").toBool()) << "shown again, it plays its runs again";
}

// Without the cycle (the whole-program test runs) a shown logo keeps no timer, yet still plays when asked.
TEST(BrandLogo, WithoutTheCycleItPlaysOnlyWhenAsked) {
  Motion::set_brand_cycle(false);
  ComponentHarness h;
  QQuickItem* logo = h.load("BrandLogo");
  Motion::set_brand_cycle(true);
  ASSERT_TRUE(logo);
  QObject* cycle = logo->findChild<QObject*>("cycle_timer");
  ASSERT_TRUE(cycle);
  EXPECT_FALSE(cycle->property("running").toBool());
  QMetaObject::invokeMethod(logo, "play_now");
  EXPECT_TRUE(h.get(logo, "playing").toBool());
}

TEST(BrandLogo, SpotAndCheeks) {
  ComponentHarness h;
  QQuickItem* logo = h.load("BrandLogo", {{"size", 68}, {"show_spot", true}, {"show_cheeks", true}});
  ASSERT_TRUE(logo);
  QQuickItem* spot = h.find("floor_spot");
  ASSERT_TRUE(h.loaded("floor_spot"));
  EXPECT_EQ(h.rect_in(h.loaded("floor_spot")), QRectF(6, 82.1, 56, 7));
  // Its bottom edge stays inside the 90-unit box.
  EXPECT_LT(spot->y() + 7, 90);
  EXPECT_EQ(h.rect_in(h.loaded("left_cheek")), QRectF(18.2, 56.4, 4.8, 3.2));
  EXPECT_EQ(h.rect_in(h.loaded("right_cheek")), QRectF(45, 56.4, 4.8, 3.2));
  h.set(logo, "show_spot", false);
  h.set(logo, "show_cheeks", false);
  h.settle();
  EXPECT_EQ(h.loaded("floor_spot"), nullptr);
  EXPECT_EQ(h.loaded("left_cheek"), nullptr);
  EXPECT_TRUE(h.accessible_nodes().empty()) << "no part of the mark is announced";
}

TEST(BusyLogo, RestPoseWhenNotAnimating) {
  ComponentHarness h;
  h.set_clock(350);  // a hop's peak, were it animating
  QQuickItem* logo = h.load("BusyLogo", {{"size", 68}, {"animate", false}});
  ASSERT_TRUE(logo);
  EXPECT_EQ(h.find("body_group")->y(), 0);
  EXPECT_FALSE(h.find("inner_wave")->isVisible());
  EXPECT_FALSE(h.find("outer_wave")->isVisible());
  auto eyes = h.find_all("eye");
  EXPECT_NEAR(eyes[0]->x(), 24.2, 1e-9);
  EXPECT_NEAR(eyes[0]->height(), 8, 1e-9);
}

TEST(BusyLogo, HopAndSpotFollowThePhase) {
  ComponentHarness h;
  h.set_clock(0);
  QQuickItem* logo = h.load("BusyLogo", {{"size", 68}});
  ASSERT_TRUE(logo);
  struct Sample {
    qint64 t;
    double body_y, spot_width;
  };
  for (const Sample s : std::vector<Sample>{{350, -2.4, 56 * 0.86}, {700, 0, 56}, {1050, -2.4, 56 * 0.86}}) {
    h.set_clock(14000 + s.t);
    EXPECT_NEAR(h.find("body_group")->y(), s.body_y, 1e-5) << s.t;
    QQuickItem* spot = h.loaded("floor_spot");
    EXPECT_NEAR(spot->width(), s.spot_width, 1e-4) << s.t;
    // The spot stays centred on logo x 54 and does not hop.
    EXPECT_NEAR(h.find("floor_spot")->x() + spot->width() / 2, 34, 1e-4) << s.t;
    EXPECT_NEAR(h.find("floor_spot")->y(), 82.1, 1e-9) << s.t;
  }
}

TEST(BusyLogo, EmbeddingSizes) {
  ComponentHarness h;
  QQuickItem* big = h.load("BusyLogo", {{"size", 210}});
  ASSERT_TRUE(big);
  EXPECT_NEAR(big->height(), 277.94, 0.01);
  ComponentHarness small;
  QQuickItem* s = small.load("BusyLogo", {{"size", 22}, {"show_spot", false}, {"show_cheeks", false}});
  ASSERT_TRUE(s);
  EXPECT_EQ(small.loaded("floor_spot"), nullptr);
  EXPECT_EQ(small.loaded("left_cheek"), nullptr);
  EXPECT_NE(small.find("legs"), nullptr);
}

}  // namespace
}  // namespace kr::test
