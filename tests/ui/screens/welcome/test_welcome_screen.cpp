// The welcome screen in a window: its lines from the window's state, its place, and the one `finished`
// 3.35 s after it was made.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "component_harness.h"
#include "component_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

// The count is text that already holds its thousands separator and sits in the first row. The
// second row's count is empty, so a screen reading the wrong row would show "Loading your
// channels" instead of a number.
std::shared_ptr<RecordListModel<ListEntryData>> groups_counting(const QString& count) {
  return std::make_shared<RecordListModel<ListEntryData>>(
      std::vector<ListEntryData>{{count, "All channels", true}, {"", "Favourites", false}});
}

// The screen is loaded once and the window's state then changes under it, so this also checks that
// lines already shown follow later changes.
TEST(WelcomeScreen, LinesFollowTheLibrary) {
  ComponentHarness h;
  h.main_window().set_sign_in_needed(false);
  h.main_window().set_group_rows(groups_counting("12,345"));
  QQuickItem* screen = h.load("WelcomeScreen", {{"width", 1440.0}, {"height", 860.0}}, {1440, 860});
  ASSERT_TRUE(screen);
  // Finds the item and reads its text afresh on each call, so a call after settle() sees the new
  // wording.
  const auto line = [&](int i) {
    return h.get(h.find(("welcome_line_" + std::to_string(i)).c_str()), "text").toString();
  };
  EXPECT_EQ(line(0), "Loading 12,345 channels");
  EXPECT_EQ(line(1), "Reading the TV guide");
  EXPECT_EQ(line(2), "Adding films and series");
  h.main_window().set_group_rows(groups_counting("1"));
  h.settle();
  EXPECT_EQ(line(0), "Loading 1 channel");
  // With no rows there is no count to quote, so the line falls back to a wording without a number.
  h.main_window().set_group_rows(std::make_shared<RecordListModel<ListEntryData>>());
  h.settle();
  EXPECT_EQ(line(0), "Loading your channels");
  h.main_window().set_sign_in_needed(true);
  h.settle();
  EXPECT_EQ(line(0), "Welcome");
  EXPECT_EQ(line(1), "Your TV, on your computer");
  EXPECT_EQ(line(2), "Let's add your playlist");

  // Placement at 1440 × 860: the column centred, the halo at 44 % of the height, the product line 46 up.
  EXPECT_EQ(h.rect_in(h.find("welcome_column")), QRectF(540, 180, 360, 470));
  // 0.44 * 860 puts the halo's centre at 378.4, so its top edge lies at -111.6, above the window.
  // 230 is the middle of the width, 720, less the same 490.
  EXPECT_EQ(h.rect_in(h.find("welcome_halo")).topLeft(), QPointF(230, 0.44 * 860 - 490));
  QQuickItem* product = h.find("welcome_product_line");
  EXPECT_EQ(h.rect_in(product).y(), 860 - 46);
  EXPECT_EQ(h.get(product, "text").toString(), "KORVANTE FOR WINDOWS AND LINUX");
  // At scale 1.15 the expected sizes come from 64 px for the letter and 12 px for the product
  // line.
  h.theme().setProperty("scale", 1.15);
  h.settle();
  EXPECT_NEAR(ComponentHarness::font_px(h.find("welcome_letter")), 73.6, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(product), 13.8, 0.01);
}

TEST(WelcomeScreen, FollowsTheClockFromItsCreation) {
  ComponentHarness h;
  // Set before the load, because the screen counts elapsed time from the clock value it finds when
  // it is made.
  h.set_clock(50'000);
  QQuickItem* screen = h.load("WelcomeScreen", {{"width", 1440.0}, {"height", 860.0}}, {1440, 860});
  ASSERT_TRUE(screen);
  h.settle();
  QQuickItem* fill = h.find("welcome_bar_fill");
  QQuickItem* logo = h.find("welcome_logo");
  EXPECT_EQ(h.num(screen, "elapsed"), 0);
  EXPECT_EQ(h.num(logo, "opacity"), 0);
  EXPECT_EQ(fill->width(), 0);
  // Half way through the bar's run from 1000 to 2750 ms, where the cubic ease-out has reached 1 -
  // 0.5³ = 0.875, or 262.5 of 300 px.
  h.set_clock(50'000 + 1875);
  h.settle();
  EXPECT_EQ(h.num(screen, "elapsed"), 1875);
  EXPECT_NEAR(fill->width(), 300 * (1 - 0.125), 1e-9);
  EXPECT_EQ(h.num(logo, "opacity"), 1);
  EXPECT_EQ(logo->y(), 0);
  EXPECT_EQ(h.num(screen, "opacity"), 1);
  EXPECT_TRUE(h.get(screen, "covers_window").toBool());
  // The middle of the fade from 2900 to 3300 ms.
  h.set_clock(50'000 + 3100);
  h.settle();
  EXPECT_NEAR(h.num(screen, "opacity"), 0.5, 1e-9);
  EXPECT_FALSE(h.get(screen, "covers_window").toBool()) << "what lies under shows through the fade";
}

TEST(WelcomeScreen, FinishesOnceAfterItsTime) {
  ComponentHarness h;
  // Started before the load, so the measured time can't come out shorter than the screen's own
  // wait. This test leaves the harness clock alone and waits in real time.
  QElapsedTimer clock;
  clock.start();
  QQuickItem* screen = h.load("WelcomeScreen", {{"width", 800.0}, {"height", 600.0}});
  ASSERT_TRUE(screen);
  QSignalSpy finished(screen, SIGNAL(finished()));
  EXPECT_TRUE(finished.wait(6000));
  EXPECT_GE(clock.elapsed(), 3350);
  // Longer than one more run of 3350 ms, so a repeating timer would be caught by a second signal.
  h.wait(3500);
  EXPECT_EQ(finished.count(), 1) << "the timer ticks once";
  EXPECT_FALSE(h.get(screen, "timer_running").toBool());
}

}  // namespace
}  // namespace kr::test
