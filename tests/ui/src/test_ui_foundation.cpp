// The shared machinery of the components: the animation clock, the curves, the box-layout solver,
// the path item's mapping and the colour shading.
#include <gtest/gtest.h>

#include "anim_clock.h"
#include "box_layout.h"
#include "component_harness.h"
#include "motion.h"
#include "path_item.h"
#include "shade.h"
#include "ui_clock.h"

namespace kr::test {
namespace {

TEST(Smoothstep, ClampsAndEases) {
  EXPECT_DOUBLE_EQ(smoothstep(-1), 0);
  EXPECT_DOUBLE_EQ(smoothstep(0.5), 0.5);
  EXPECT_DOUBLE_EQ(smoothstep(0.25), 0.15625);
  EXPECT_DOUBLE_EQ(smoothstep(2), 1);
  EXPECT_DOUBLE_EQ(loop_phase(-100, 1400), 1300.0 / 1400);
  EXPECT_DOUBLE_EQ(loop_phase(2100, 1400), 0.5);
}

TEST(BrandLogoPose, SampleTimesOfTheRun) {
  struct Case {
    double t, tilt, wave1, wave2, blink;
  };
  // Rest at 0 and from 1300; the antenna at −10° at 560 and +8° at 900; eyes at 10 % at 90.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 1},     {90, 0, 0, 0, 0.1}, {220, 0, 0, 0, 1},  {560, -10, -1, -1, 1},
      {900, 8, -1, -1, 1}, {1300, 0, 0, 0, 1}, {5000, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const LogoPose p = brand_logo_pose(c.t);
    EXPECT_NEAR(p.tilt, c.tilt, 1e-9) << c.t;
    if (c.wave1 >= 0) EXPECT_NEAR(p.wave1, c.wave1, 1e-9) << c.t;
    if (c.wave2 >= 0) EXPECT_NEAR(p.wave2, c.wave2, 1e-9) << c.t;
    EXPECT_NEAR(p.blink, c.blink, 1e-9) << c.t;
  }
  // The waves flash one after the other: the inner one is full at 600, the outer one at 720.
  EXPECT_NEAR(brand_logo_pose(600).wave1, 1, 1e-9);
  EXPECT_NEAR(brand_logo_pose(720).wave2, 1, 1e-9);
  EXPECT_NEAR(brand_logo_pose(1000).wave1, 0, 1e-9);
}

TEST(BusyLogoPose, HopBlinkAndRest) {
  EXPECT_EQ(busy_logo_pose(0), LogoPose{});
  // The set is highest at a quarter and three quarters of the 1400-ms cycle, on the floor at half.
  EXPECT_NEAR(busy_logo_pose(350).hop, 1, 1e-6);
  EXPECT_NEAR(busy_logo_pose(700).hop, 0, 1e-6);
  EXPECT_NEAR(busy_logo_pose(1050).hop, 1, 1e-6);
  // The blink: 10 % of the height at 94 % of the 3600-ms period, open at its end.
  EXPECT_NEAR(busy_logo_pose(0.94 * 3600).blink, 0.1, 1e-5);
  EXPECT_NEAR(busy_logo_pose(3599.9).blink, 1, 1e-4);
  EXPECT_NEAR(busy_logo_pose(0.5 * 3600).blink, 1, 1e-9);
  // Negative clock values keep a phase in [0, 1).
  EXPECT_NEAR(busy_logo_pose(-1050).hop, busy_logo_pose(350).hop, 1e-9);
  // The eyes glance right by 2.4 units in the middle of the cycle.
  EXPECT_NEAR(busy_logo_pose(0.7 * 1400).sway, 2.4, 1e-6);
}

TEST(PulseHalo, CycleValues) {
  struct Case {
    double phase, factor, opacity;
  };
  const std::vector<Case> cases = {{0, 1, 0.7}, {0.35, 3.1, 0.35}, {0.7, 3.4, 0}, {0.99, 3.4, 0}, {1, 3.4, 0}};
  for (const Case& c : cases) {
    const PulseHalo h = pulse_halo_at_phase(c.phase);
    EXPECT_NEAR(h.factor, c.factor, 1e-9) << c.phase;
    EXPECT_NEAR(h.opacity, c.opacity, 1e-9) << c.phase;
  }
}

TEST(BoxLayout, AlignmentsAndAbsentCells) {
  auto fixed = [](float w) { return SizeConstraints{w, 100, w, 0, w, 1}; };
  SizeConstraints grow;  // no limits, prefers 0
  struct Case {
    const char* what;
    std::vector<std::optional<SizeConstraints>> cells;
    double available;
    double spacing, pad_start, pad_end;
    BoxAlign align;
    std::vector<double> expected;  // position, size per cell
  };
  const std::vector<Case> cases = {
      {"chips pack to the left",
       {fixed(60), fixed(80), fixed(70)},
       400,
       8,
       0,
       0,
       BoxAlign::Start,
       {0, 60, 68, 80, 156, 70}},
      {"stretch gives the rest to the growing cell",
       {fixed(6), grow, fixed(20)},
       200,
       10,
       0,
       10,
       BoxAlign::Stretch,
       {0, 6, 16, 144, 170, 20}},
      {"an absent cell takes no spacing",
       {fixed(6), std::nullopt, grow},
       100,
       10,
       0,
       0,
       BoxAlign::Stretch,
       {0, 6, 0, 0, 16, 84}},
      {"centre", {fixed(20), fixed(20)}, 100, 10, 0, 0, BoxAlign::Center, {25, 20, 55, 20}},
      {"end", {fixed(20)}, 100, 0, 0, 5, BoxAlign::End, {75, 20}},
      {"space between",
       {fixed(20), fixed(20), fixed(20)},
       100,
       0,
       0,
       0,
       BoxAlign::SpaceBetween,
       {0, 20, 40, 20, 80, 20}},
      {"too little room shrinks only what can shrink",
       {fixed(16), SizeConstraints{kNoMaximum, 100, 0, 0, 300, 1}},
       120,
       8,
       0,
       0,
       BoxAlign::Stretch,
       {0, 16, 24, 96}},
      {"below the minimums nothing goes under its minimum",
       {fixed(16), grow},
       10,
       8,
       0,
       0,
       BoxAlign::Stretch,
       {0, 16, 24, 0}},
  };
  for (const Case& c : cases) {
    const auto out = solve_box_layout(c.cells, c.available, c.spacing, c.pad_start, c.pad_end, c.align);
    ASSERT_EQ(out.size() * 2, c.expected.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].position, c.expected[2 * i], 1e-6) << c.what << " cell " << i;
      EXPECT_NEAR(out[i].size, c.expected[2 * i + 1], 1e-6) << c.what << " cell " << i;
    }
  }
}

TEST(BoxLayout, ChipRowHeight) {
  SizeConstraints chip;
  chip.preferred = 120;  // a width preference must not leak into the height
  chip.stretch = 2;
  const SizeConstraints some = combine_chip_row_heights({chip, chip});
  EXPECT_EQ(some.min, 38);
  EXPECT_EQ(some.max, 38);
  EXPECT_EQ(some.preferred, 38);
  EXPECT_EQ(some.stretch, 1);
  const SizeConstraints none = combine_chip_row_heights({});
  EXPECT_EQ(none.min, 0);
  EXPECT_EQ(none.preferred, 0);
  EXPECT_EQ(none.max, kNoMaximum);
  EXPECT_EQ(none.stretch, kNoMaximum);
}

TEST(Shade, ScalesTheValueOnly) {
  const QColor c(100, 50, 200, 128);
  const QColor d = shade_darker(c, 0.12);
  EXPECT_NEAR(d.valueF(), c.valueF() / 1.12, 1e-3);
  EXPECT_NEAR(d.hsvHueF(), c.hsvHueF(), 1e-3);
  EXPECT_NEAR(d.hsvSaturationF(), c.hsvSaturationF(), 1e-3);
  EXPECT_EQ(d.alpha(), 128);
  const QColor b = shade_brighter(QColor(0xF2, 0xF2, 0xF0), 0.08);
  EXPECT_EQ(b.red(), 255);  // limited to 255
  EXPECT_EQ(b.alpha(), 255);
}

TEST(AnimationClock, TicksOnlyWhileABindingListens) {
  ComponentHarness h;
  QQuickItem* dot = h.load("PulseDot", {{"pulse", false}});
  ASSERT_TRUE(dot);
  auto* clock = h.engine().singletonInstance<AnimationClock*>(qmlTypeId("Korvante", 1, 0, "UiClock"));
  ASSERT_TRUE(clock);
  KR_EXPECT_SOON(!clock->ticking());
  h.set(dot, "pulse", true);
  h.settle();
  EXPECT_TRUE(clock->ticking());
  h.set(dot, "pulse", false);
  KR_EXPECT_SOON(!clock->ticking());
}

TEST(AnimationClock, PinnedTimeReachesBindings) {
  ComponentHarness h;
  QQuickItem* dot = h.load("PulseDot");
  ASSERT_TRUE(dot);
  h.set_clock(1600 * 10 + 560);  // phase 0.35
  QQuickItem* halo = h.find("halo");
  EXPECT_NEAR(halo->width(), 6 * 3.1, 1e-9);
  EXPECT_NEAR(halo->opacity(), 0.35, 1e-9);
}

TEST(PathItem, MapsTheViewBoxAndKeepsTheStrokeInPixels) {
  PathItem item;
  item.setSize({17, 17});
  item.set_stroke(QColor("#8E8E93"));
  item.set_stroke_width(1.9);
  item.set_path("M14 4h6v6");
  // Without inset a 24-unit box maps onto 17 px.
  EXPECT_NEAR(item.scale_factor(), 17.0 / 24, 1e-12);
  EXPECT_EQ(item.view_box_target(), QRectF(0, 0, 17, 17));
  EXPECT_TRUE(item.svg_document().contains(QString("stroke-width=\"%1\"").arg(1.9 / (17.0 / 24), 0, 'g', 10)));
  // A wide box keeps the proportions and centres the grid.
  item.setSize({40, 20});
  item.set_inset(0.95);
  EXPECT_NEAR(item.scale_factor(), 18.1 / 24, 1e-12);
  EXPECT_NEAR(item.view_box_target().x(), 0.95 + (38.1 - 18.1) / 2, 1e-9);
  // A box no larger than the stroke collapses the outline.
  item.setSize({1.5, 1.5});
  EXPECT_EQ(item.scale_factor(), 0);
}

TEST(PathItem, PathDataCannotBreakOutOfTheDocument) {
  PathItem item;
  item.setSize({24, 24});
  item.set_fill(Qt::white);
  item.set_path("M0 0\"/><image href=\"x\"/><path d=\"M1 1");
  const QString doc = item.svg_document();
  EXPECT_FALSE(doc.contains("<image"));
  EXPECT_TRUE(doc.contains("&quot;"));
}

TEST(PathItem, TransparentStrokeOrZeroWeightDrawsNoStroke) {
  PathItem item;
  item.setSize({24, 24});
  item.set_fill(QColor("#0E1120"));
  item.set_path("M0 0L10 10Z");
  item.set_stroke_width(2);
  EXPECT_TRUE(item.svg_document().contains("stroke=\"none\""));
  item.set_stroke(Qt::white);
  item.set_stroke_width(0);
  EXPECT_TRUE(item.svg_document().contains("stroke=\"none\""));
}

}  // namespace
}  // namespace kr::test
