// The programme blocks of a guide line and the guide header's half-hour labels.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/lists.h"
#include "db/recordings.h"
#include "guide/guide_rows.h"
#include "guide_fixture.h"

namespace kr {
namespace {

using namespace test::guide_day;

// Feeds hand-made programmes straight to build_guide_programme_rows, so no guide table is
// involved; the database matters only for reminders and recordings. The builder takes the channel
// as a position in the list, then the window start, now and the selection, and gives one row for
// each programme in the same order, which lets the tests compare by index.
class GuideRowsTest : public test::DbTest {
 protected:
  // Catch-up is set only when days are given; a channel made without them has no archive at all.
  static Channel channel(std::string key, std::optional<uint32_t> catchup_days = std::nullopt) {
    Channel c = test::channel(key, "Channel " + key);
    if (catchup_days) c.catchup = Catchup{CatchupMode::Default, *catchup_days, std::nullopt};
    return c;
  }
  static Programme programme(int64_t start, int64_t stop, std::string title = "Show") {
    Programme p;
    p.epg_id = "one";
    p.start = start;
    p.stop = stop;
    p.title = std::move(title);
    return p;
  }

  // As a member it is in place before each test body and until after it, which matters because the
  // expected labels, such as 19:30, are clock times.
  test::BerlinZone zone_;
};

TEST_F(GuideRowsTest, GeometryIsAFractionOfTheThreeHourWindow) {
  struct Case {
    int64_t start, stop;
    float left, span;
  };
  // The window is 180 minutes and both values are fractions of it, cut to its edges. The second
  // case starts at 150, so left is 150/180 = 0.8333, and of its 60 minutes only 30 fit, so span is
  // 30/180 = 0.1667. The left edge is not capped on the far side: 240/180 = 1.3333 with no span.
  const Case cases[] = {
      {k2000 - 30 * kMin, k2000 + kHour, 0.0f, 0.3333333f},              // begins before the window
      {k2000 + 150 * kMin, k2000 + 210 * kMin, 0.8333333f, 0.1666667f},  // runs past its end
      {k2000 + 30 * kMin, k2000 + kHour, 0.1666667f, 0.1666667f},        // inside
      {k2000 - 2 * kHour, k2000, 0.0f, 0.0f},                            // ends as the window begins
      {k2000 + 4 * kHour, k2000 + 5 * kHour, 1.3333333f, 0.0f},          // after the window: kept
      {k2000 - kHour, k2000 + 4 * kHour, 0.0f, 1.0f},                    // covers it all
  };
  const ChannelList channels = {channel("a")};
  std::vector<Programme> programmes;
  for (const Case& c : cases) programmes.push_back(programme(c.start, c.stop));
  const auto rows = build_guide_programme_rows(programmes, 0, k2000, k2000, std::nullopt, channels, db_);
  // Programmes that cover nothing of the window still get a row, so row i always belongs to
  // programme i.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NEAR(rows[i].left, cases[i].left, 1e-6) << i;
    EXPECT_NEAR(rows[i].span, cases[i].span, 1e-6) << i;
  }
  // The label keeps the real start, although the block itself is cut to the window's left edge.
  EXPECT_EQ(rows[0].start_time, "19:30");
  EXPECT_EQ(rows[1].start_time, "22:30");
  EXPECT_EQ(rows[1].title, "Show");
}

TEST_F(GuideRowsTest, OnNowReminderAndSelectionFlags) {
  const ChannelList channels = {channel("a"), channel("b")};
  const int64_t now = k2000 + 10 * kMin;
  // This reminder matches the second programme exactly, so that row's false flag shows that being
  // on now suppresses it, not that no reminder was found.
  ASSERT_OK(toggle_reminder(db_, Reminder{"1:a", now, now + kHour, "Starts now", "Channel a"}));
  ASSERT_OK(toggle_reminder(db_, Reminder{"1:a", now + kHour, now + 2 * kHour, "Later", "Channel a"}));
  // Same start as the fourth programme but stored under channel b, so a look-up by time alone
  // would wrongly mark channel a's row.
  ASSERT_OK(toggle_reminder(db_, Reminder{"1:b", now + 2 * kHour, now + 3 * kHour, "Elsewhere", "Channel b"}));
  const std::vector<Programme> programmes = {
      programme(k2000 - 50 * kMin, now),            // ended exactly now
      programme(now, now + kHour),                  // starts exactly now: on now, never a reminder
      programme(now + kHour, now + 2 * kHour),      // has a reminder
      programme(now + 2 * kHour, now + 3 * kHour),  // the reminder is another channel's
  };
  // A selection is a row and a start time, and both must match: it picks the third programme on
  // row 0 and nothing on row 1.
  const GuideSelection picked{0, now + kHour};
  const auto rows = build_guide_programme_rows(programmes, 0, k2000, now, picked, channels, db_);
  ASSERT_EQ(rows.size(), 4u);
  const bool on_now[] = {false, true, false, false};
  const bool reminder[] = {false, false, true, false};
  const bool selected[] = {false, false, true, false};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].on_now, on_now[i]) << i;
    EXPECT_EQ(rows[i].reminder, reminder[i]) << i;
    EXPECT_EQ(rows[i].selected, selected[i]) << i;
  }

  // The same start on another channel selects nothing; a position past the list looks nothing up.
  const auto other = build_guide_programme_rows(programmes, 1, k2000, now, picked, channels, db_);
  for (const auto& row : other) EXPECT_FALSE(row.selected);
  const auto outside = build_guide_programme_rows(programmes, 5, k2000, now, std::nullopt, channels, db_);
  for (const auto& row : outside) EXPECT_FALSE(row.reminder);
}

// A programme an active recording of its channel covers carries the recording's mark; a cancelled or finished
// one, or another channel's, does not.
TEST_F(GuideRowsTest, AScheduledRecordingMarksItsProgrammes) {
  const ChannelList channels = {channel("a"), channel("b")};
  const int64_t now = k2000 + 10 * kMin;
  const auto add = [&](const char* key, int64_t start, int64_t end, RecordingState state) {
    ASSERT_OK(add_recording(db_, 1, key, key, "Show", start, end, state, std::nullopt, 5, 10));
  };
  add("a", now + kHour, now + 2 * kHour, RecordingState::Scheduled);
  // Runs from 20:00 to 20:30 while its programme lasts until 21:10, so a recording need not span
  // the whole programme to mark it. The programme before ends at 20:00 sharp, and merely touching
  // does not count.
  add("a", now - 10 * kMin, now + 20 * kMin, RecordingState::Recording);
  add("a", now + 3 * kHour, now + 4 * kHour, RecordingState::Cancelled);
  add("b", now + 4 * kHour, now + 5 * kHour, RecordingState::Scheduled);
  // The fourth programme starts at 22:10, the moment the scheduled recording's own end is set, so
  // it stays unmarked: the match uses the stored times without the padding.
  const std::vector<Programme> programmes = {
      programme(k2000 - 50 * kMin, k2000),          // over before the running one began
      programme(k2000, now + kHour),                // on now, being recorded
      programme(now + kHour, now + 2 * kHour),      // scheduled
      programme(now + 2 * kHour, now + 3 * kHour),  // only the padding would reach it
      programme(now + 3 * kHour, now + 4 * kHour),  // cancelled
      programme(now + 4 * kHour, now + 5 * kHour),  // another channel's
  };
  const auto rows = build_guide_programme_rows(programmes, 0, k2000, now, std::nullopt, channels, db_);
  const bool recording[] = {false, true, true, false, false, false};
  ASSERT_EQ(rows.size(), std::size(recording));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].recording, recording[i]) << i;
}

TEST_F(GuideRowsTest, ArchiveReachesTheCatchupDaysAndAnHour) {
  const int64_t now = k2000;
  const ChannelList channels = {channel("seven", 7), channel("none")};
  // The reach is the catch-up days plus one hour, measured at the programme's start. The first two
  // both stop seven days ago; one started 59 minutes before that and is kept, the other 61 minutes
  // before and is not. A programme must also have ended, and a stop equal to now counts as ended.
  const std::vector<Programme> programmes = {
      programme(now - 7 * kDay - 59 * kMin, now - 7 * kDay),  // inside the reach
      programme(now - 7 * kDay - 61 * kMin, now - 7 * kDay),  // just past it
      programme(now - kHour, now),                            // just ended
      programme(now - kHour, now + kHour),                    // on now: never archive
      programme(now + kHour, now + 2 * kHour),                // not started
  };
  const auto rows = build_guide_programme_rows(programmes, 0, k2000, now, std::nullopt, channels, db_);
  const bool archive[] = {true, false, true, false, false};
  ASSERT_EQ(rows.size(), std::size(archive));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].archive, archive[i]) << i;

  // The same programmes on the channel without catch-up: none may be archive, however recent.
  for (const auto& row : build_guide_programme_rows(programmes, 1, k2000, now, std::nullopt, channels, db_))
    EXPECT_FALSE(row.archive);
}

TEST_F(GuideRowsTest, AFailedReminderLookUpCountsAsNone) {
  // With the table gone the reminder query fails, and the builder must still return its rows.
  exec("DROP TABLE reminders");
  const ChannelList channels = {channel("a")};
  // The programme lies in the future on purpose: one that is on now never carries a reminder, so
  // its false flag would say nothing about the failed look-up.
  const auto rows = build_guide_programme_rows({programme(k2000 + kHour, k2000 + 2 * kHour)}, 0, k2000, k2000,
                                               std::nullopt, channels, db_);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].reminder);
}

TEST_F(GuideRowsTest, TimeLabelsAreEveryHalfHourFromTheWindowStart) {
  EXPECT_EQ(build_guide_time_labels(k2000, 0, 6), (QStringList{"20:00", "20:30", "21:00", "21:30", "22:00", "22:30"}));
  // The two numbers are half-hour steps from the window start, first included and last excluded: 2
  // to 4 gives 20:00 plus 60 and 90 minutes. Equal numbers give an empty list.
  EXPECT_EQ(build_guide_time_labels(k2000, 2, 4), (QStringList{"21:00", "21:30"}));
  EXPECT_TRUE(build_guide_time_labels(k2000, 3, 3).isEmpty());
}

}  // namespace
}  // namespace kr
