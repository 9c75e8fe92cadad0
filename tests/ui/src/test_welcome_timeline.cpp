// The welcome screen's timeline as closed functions of t, and the wording of its lines.
#include <gtest/gtest.h>

#include "welcome_timeline.h"

namespace kr {
namespace {

// Both curves must hold their end values exactly, hence the equality checks at the start and end
// of each letter's run.
TEST(WelcomeTimeline, LettersComeInOneAfterAnother) {
  for (int i = 0; i < 8; ++i) {
    // Each letter starts 55 ms after the one before. The last, i = 7, starts at 480 + 385 = 865 ms
    // and its 620 ms rise ends at 1485.
    const double start = 480 + 55 * i;
    SCOPED_TRACE(i);
    EXPECT_EQ(welcome_letter_opacity(start, i), 0);
    EXPECT_EQ(welcome_letter_rise(start, i), 22);
    EXPECT_GT(welcome_letter_opacity(start + 1, i), 0);
    EXPECT_LT(welcome_letter_rise(start + 1, i), 22);
    EXPECT_NEAR(welcome_letter_opacity(start + 260, i), 1 - 0.125, 1e-12) << "ease-out at half way";
    EXPECT_EQ(welcome_letter_opacity(start + 520, i), 1);
    EXPECT_GT(welcome_letter_rise(start + 520, i), 0) << "the rise lasts 620 ms";
    EXPECT_EQ(welcome_letter_rise(start + 620, i), 0);
  }
  EXPECT_EQ(welcome_letter_rise(1485, 7), 0) << "the last letter settles at 1485 ms";
}

TEST(WelcomeTimeline, BarLogoAndFade) {
  struct Case {
    double t;
    double bar_fill;
    double screen_opacity;
  };
  // The bar fills from 1000 to 2750 ms and then holds. The screen fades from 2900 to 3300 and must
  // stay at 0 up to 3350, when the screen reports that it has finished.
  for (const Case& c : std::vector<Case>{{0, 0, 1},
                                         {1000, 0, 1},
                                         {1875, 300 * (1 - 0.125), 1},
                                         {2750, 300, 1},
                                         {2900, 300, 1},
                                         {3100, 300, 0.5},
                                         {3300, 300, 0},
                                         {3350, 300, 0}}) {
    SCOPED_TRACE(c.t);
    const WelcomeFrame f = welcome_frame(c.t);
    EXPECT_NEAR(f.bar_fill, c.bar_fill, 1e-9);
    EXPECT_NEAR(f.screen_opacity, c.screen_opacity, 1e-9);
  }
  // The bar starts to fill at 1000 ms, while it is still fading in.
  EXPECT_EQ(welcome_frame(950).bar_opacity, 0);
  EXPECT_EQ(welcome_frame(1550).bar_opacity, 1);
  // The logo starts 28 px low and small, overshoots at 690 ms and settles at 1050 ms.
  EXPECT_EQ(welcome_frame(150).logo_offset, 28);
  EXPECT_NEAR(welcome_frame(150).logo_scale, 0.86, 1e-12);
  EXPECT_NEAR(welcome_frame(690).logo_offset, -6, 1e-9);
  // The overshoot shows in both values at once: the logo is 6 px above its resting place and 3 %
  // too large.
  EXPECT_NEAR(welcome_frame(690).logo_scale, 1.03, 1e-9);
  EXPECT_NEAR(welcome_frame(1050).logo_offset, 0, 1e-9);
  EXPECT_NEAR(welcome_frame(1050).logo_scale, 1.0, 1e-9);
  // The halo breathes over 5 s; the shimmer sweeps from -108 to 378 every 1.6 s.
  EXPECT_NEAR(welcome_frame(0).halo_opacity, 0.7, 1e-12);
  // Half of the 5 s cycle, where the halo is at its brightest and largest.
  EXPECT_NEAR(welcome_frame(2500).halo_opacity, 1.0, 1e-12);
  EXPECT_NEAR(welcome_frame(2500).halo_scale, 1.05, 1e-12);
  // A whole period wraps back to the start, so 1600 ms gives -108 and not 378. Half a period gives
  // the midpoint, (-108 + 378) / 2 = 135.
  EXPECT_NEAR(welcome_frame(1600).shimmer_x, -108, 1e-9);
  EXPECT_NEAR(welcome_frame(800).shimmer_x, 135, 1e-9);
}

TEST(WelcomeTimeline, LineWindows) {
  struct Case {
    double t;
    double o1, o2, o3;
  };
  for (const Case& c : std::vector<Case>{{1000, 0, 0, 0},
                                         {1150, 1, 0, 0},
                                         {1550, 1, 0, 0},
                                         {1700, 0, 7.0 / 27, 0},
                                         {1800, 0, 1, 0},
                                         {2200, 0, 1, 0},
                                         {2350, 0, 0, 7.0 / 27},
                                         {2450, 0, 0, 1},
                                         {3300, 0, 0, 1}}) {
    SCOPED_TRACE(c.t);
    const WelcomeFrame f = welcome_frame(c.t);
    EXPECT_NEAR(f.line1_opacity, c.o1, 1e-12);
    EXPECT_NEAR(f.line2_opacity, c.o2, 1e-12);
    EXPECT_NEAR(f.line3_opacity, c.o3, 1e-12);
  }
  // Positive offsets lie below the resting place and negative ones above, so a line travels
  // upwards both when it comes and when it goes.
  EXPECT_EQ(welcome_frame(1000).line1_offset, 8) << "comes up from 8 px below";
  EXPECT_EQ(welcome_frame(1150).line1_offset, 0);
  EXPECT_EQ(welcome_frame(1700).line1_offset, -8) << "leaves to 8 px above";
  EXPECT_EQ(welcome_frame(3300).line3_offset, 0) << "the last line stays";
}

TEST(WelcomeTimeline, LineWordings) {
  struct Case {
    bool no_playlists;
    QString count;
    QString first;
  };
  // The count is matched as text: "1" takes the singular, while "0" and an empty count share the
  // wording without a number. The last row passes a count as well, to show that having no
  // playlists wins over it.
  for (const Case& c : std::vector<Case>{{false, "12,345", "Loading 12,345 channels"},
                                         {false, "1", "Loading 1 channel"},
                                         {false, "0", "Loading your channels"},
                                         {false, "", "Loading your channels"},
                                         {true, "12,345", "Welcome"}}) {
    SCOPED_TRACE(c.count.toStdString());
    const QStringList lines = welcome_lines(c.no_playlists, c.count);
    // Stops here on a wrong size, since the checks below index the list.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], c.first);
    if (c.no_playlists) {
      EXPECT_EQ(lines[1], "Your TV, on your computer");
      EXPECT_EQ(lines[2], "Let's add your playlist");
    } else {
      EXPECT_EQ(lines[1], "Reading the TV guide");
      EXPECT_EQ(lines[2], "Adding films and series");
    }
  }
}

}  // namespace
}  // namespace kr
