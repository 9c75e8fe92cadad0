// Clock and day texts in a named zone, time left, progress, half hours and placeholder colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "berlin_zone.h"
#include "guide/programme_times.h"

namespace kr {
namespace {

// The zone the texts are read in, for one test; the old zone comes back afterwards.
class ProgrammeTimesInBerlin : public testing::Test {
 protected:
  test::BerlinZone zone_;
};

Programme span(int64_t start, int64_t stop) {
  Programme p;
  p.start = start;
  p.stop = stop;
  return p;
}

TEST_F(ProgrammeTimesInBerlin, ClockAndDayTextsFollowTheLocalZone) {
  struct Case {
    int64_t ms;
    const char* clock;
    const char* day;
  };
  const Case cases[] = {
      {1'705'345'200'000, "20:00", "Mon 15 Jan"},  // 19:00 UTC in winter
      {1'721'068'200'000, "20:30", "Mon 15 Jul"},  // 18:30 UTC in summer
      {1'607'990'400'000, "01:00", "Tue 15 Dec"},  // midnight UTC is already the next hour here
      {1'711'846'799'000, "01:59", "Sun 31 Mar"},  // the last second before the clocks go forward
      {1'711'846'800'000, "03:00", "Sun 31 Mar"},
      {0, "01:00", "Thu 1 Jan"},
      {-1, "00:59", "Thu 1 Jan"},  // seconds are rounded toward minus infinity
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_clock_time(c.ms), c.clock) << c.ms;
    EXPECT_EQ(format_short_day(c.ms), c.day) << c.ms;
  }
}

TEST_F(ProgrammeTimesInBerlin, TimesOutsideTheCalendarGiveEmptyTexts) {
  for (int64_t ms : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                     int64_t{1'100'000'000'000'000}, int64_t{-1'100'000'000'000'000}}) {
    EXPECT_EQ(format_clock_time(ms), "") << ms;
    EXPECT_EQ(format_short_day(ms), "") << ms;
  }
}

TEST(ProgrammeTimes, TimeLeftRoundsUpToWholeMinutes) {
  constexpr int64_t kMin = 60'000;
  const std::pair<int64_t, const char*> cases[] = {
      {-5 * kMin, "0 min left"},
      {0, "0 min left"},
      {1, "1 min left"},
      {30'000, "1 min left"},
      {59 * kMin, "59 min left"},
      {59 * kMin + 1, "1 h 0 min left"},
      {61 * kMin, "1 h 1 min left"},
      {90 * kMin, "1 h 30 min left"},
  };
  const int64_t now = 1'705'345'200'000;
  for (const auto& [left, text] : cases) EXPECT_EQ(time_left_text(span(now - kMin, now + left), now), text) << left;
  // A stop far away saturates instead of overflowing into a negative count.
  EXPECT_EQ(time_left_text(span(0, std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::min()),
            "2562047788015 h 12 min left");
}

TEST(ProgrammeTimes, ProgressIsClampedAndZeroWithoutLength) {
  const Programme p = span(1'000'000, 1'600'000);
  EXPECT_FLOAT_EQ(programme_progress(p, 0), 0.0f);
  EXPECT_FLOAT_EQ(programme_progress(p, 1'000'000), 0.0f);
  EXPECT_FLOAT_EQ(programme_progress(p, 1'150'000), 0.25f);
  EXPECT_FLOAT_EQ(programme_progress(p, 1'600'000), 1.0f);
  EXPECT_FLOAT_EQ(programme_progress(p, 9'000'000), 1.0f);
  EXPECT_FLOAT_EQ(programme_progress(span(5, 5), 5), 0.0f);
  EXPECT_FLOAT_EQ(programme_progress(span(9, 5), 7), 0.0f);
}

TEST(ProgrammeTimes, HalfHoursRoundTowardMinusInfinity) {
  const std::pair<int64_t, int64_t> cases[] = {
      {-1, -1'800'000},
      {0, 0},
      {1'799'999, 0},
      {1'800'000, 1'800'000},
      {-1'800'000, -1'800'000},
      {-1'800'001, -3'600'000},
      {1'705'345'200'000 + 1'799'999, 1'705'345'200'000},
  };
  for (const auto& [ms, floored] : cases) EXPECT_EQ(floor_to_half_hour(ms), floored) << ms;
}

TEST(ProgrammeTimes, PlaceholderColourHashesUtf16Units) {
  const std::pair<const char*, QRgb> cases[] = {
      {"", 0xFF1E4E8C},
      {"A", 0xFF0F6E6F},
      {"BBC", 0xFF9C3048},
      {"Sky Sports 1", 0xFF7A2E7A},
      // U+1F4FA counts as its two surrogate units (index 5); as one code point it would give index 2.
      {"\xF0\x9F\x93\xBA", 0xFF8A5A14},
  };
  for (const auto& [name, rgba] : cases) {
    const QColor c = placeholder_colour(name);
    EXPECT_EQ(c.rgba(), rgba) << name;
    EXPECT_EQ(c.alpha(), 255) << name;
  }
}

}  // namespace
}  // namespace kr
