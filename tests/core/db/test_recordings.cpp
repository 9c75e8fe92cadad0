/*
 * Checks how recordings are stored, updated, listed and matched against a time range, and how
 * their states map to text. The fixture's helpers add a row with fixed channel details and reduce
 * an overlap search to ids, so a test states only times, state and padding. Times are in
 * milliseconds while padding is in minutes, and the overlap search has to bring the two together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/recordings.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

// One minute in milliseconds, the unit of start and end times.
constexpr int64_t kMin = 60'000;

TEST(RecordingStateTest, ReadsExactTextsAndEverythingElseAsFailed) {
  for (auto s : {RecordingState::Scheduled, RecordingState::Recording, RecordingState::Completed,
                 RecordingState::Failed, RecordingState::Cancelled}) {
    EXPECT_EQ(parse_recording_state(recording_state_text(s)), s);
  }
  // The round trip above would still pass if a text changed on both sides, so one is pinned
  // literally.
  EXPECT_EQ(recording_state_text(RecordingState::Cancelled), "CANCELLED");
  // Matching is exact: another case, an empty text, an unknown word or a leading space all read as
  // Failed.
  for (const char* text : {"recording", "", "DONE", " SCHEDULED"}) {
    EXPECT_EQ(parse_recording_state(text), RecordingState::Failed) << text;
  }
}

class RecordingsTest : public test::DbTest {
 protected:
  // A failed insert is reported here and gives -1 in place of an id, so the test runs on. The
  // padding comes last, in minutes, before and then after.
  int64_t add(int64_t start, int64_t end, RecordingState state = RecordingState::Scheduled, int64_t before = 0,
              int64_t after = 0) {
    auto id = add_recording(db_, 1, "key", "Channel", "Title", start, end, state, std::nullopt, before, after);
    EXPECT_OK(id);
    return id ? *id : -1;
  }

  std::vector<int64_t> overlapping(int64_t start, int64_t end) {
    auto r = find_overlapping_recordings(db_, start, end);
    EXPECT_OK(r);
    std::vector<int64_t> ids;
    if (r) {
      for (const auto& rec : *r) ids.push_back(rec.id);
    }
    return ids;
  }
};

TEST_F(RecordingsTest, AddStoresEveryFieldAndUpdatesChangeTheirColumns) {
  auto id =
      add_recording(db_, 4, "k:1", "Alpha", "News", 1000, 2000, RecordingState::Scheduled, std::string("WEEKLY"), 2, 3);
  ASSERT_OK(id);
  auto got = get_recording(db_, *id);
  ASSERT_OK(got);
  ASSERT_TRUE(got->has_value());
  // The output path, the byte count and the error start out empty or zero; add_recording takes
  // none of them.
  const Recording want{*id,          4, "k:1",        "Alpha",  "News", 1000, 2000, RecordingState::Scheduled,
                       std::nullopt, 0, std::nullopt, "WEEKLY", 2,      3};
  EXPECT_EQ(**got, want);

  ASSERT_OK(set_recording_output(db_, *id, "/rec/Alpha.ts", 4096));
  ASSERT_OK(set_recording_state(db_, *id, RecordingState::Failed, std::string("HTTP 403")));
  // The new end replaces the padded one, so the padding after it goes to 0 while the 2 minutes
  // before the start stay. Had the 3 minutes been kept, the recording would run on to 1500 +
  // 180000.
  ASSERT_OK(set_recording_end(db_, *id, 1500));
  got = get_recording(db_, *id);
  ASSERT_OK(got);
  Recording changed = want;
  changed.output_path = "/rec/Alpha.ts";
  changed.bytes_written = 4096;
  changed.state = RecordingState::Failed;
  changed.error = "HTTP 403";
  changed.end_ms = 1500;
  changed.padding_after_min = 0;  // the padded end is the given end
  EXPECT_EQ(**got, changed);

  exec("UPDATE recordings SET state = 'recording'");
  got = get_recording(db_, *id);
  ASSERT_OK(got);
  EXPECT_EQ((*got)->state, RecordingState::Failed);

  ASSERT_OK(remove_recording(db_, *id));
  got = get_recording(db_, *id);
  ASSERT_OK(got);
  // Reading a removed id succeeds with an empty optional; absence is not an error.
  EXPECT_FALSE(got->has_value());
}

TEST_F(RecordingsTest, ListsLatestStartFirstThenHigherId) {
  const int64_t a = add(100, 200);
  const int64_t b = add(300, 400);
  const int64_t c = add(100, 250);
  auto all = list_recordings(db_);
  ASSERT_OK(all);
  std::vector<int64_t> ids;
  for (const auto& r : *all) ids.push_back(r.id);
  // a and c both start at 100, so the higher id, c, comes first of the two.
  EXPECT_EQ(ids, (std::vector<int64_t>{b, c, a}));

  exec("UPDATE recordings SET bytes_written = 'lots' WHERE id = " + std::to_string(a));
  EXPECT_FALSE(list_recordings(db_));
}

TEST_F(RecordingsTest, OverlapUsesPaddedWindowsStrictlyAndActiveStatesOnly) {
  const int64_t t20 = 20 * 60 * kMin;  // 20:00 on day zero
  const int64_t t21 = 21 * 60 * kMin;
  // Padding of 5 and 10 minutes widens 20:00 to 21:00 into a window from 19:55 to 21:10. The
  // searched range is taken as given, without padding.
  const int64_t r = add(t20, t21, RecordingState::Scheduled, 5, 10);
  struct Case {
    int64_t start;
    int64_t end;
    bool overlaps;
  };
  const Case cases[] = {
      {t20 - 10 * kMin, t20 - 4 * kMin, true},    // 19:50 to 19:56
      {t21 + 9 * kMin, t21 + 30 * kMin, true},    // 21:09 to 21:30
      {t20 - 20 * kMin, t20 - 5 * kMin, false},   // 19:40 to 19:55: ends where the padding starts
      {t21 + 10 * kMin, t21 + 30 * kMin, false},  // 21:10 to 21:30: starts where it ends
      {t20 - 60 * kMin, t21 + 60 * kMin, true},   // covers it all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlapping(c.start, c.end), c.overlaps ? std::vector<int64_t>{r} : std::vector<int64_t>{})
        << c.start << " " << c.end;
  }

  // These cover the same hour as r but are finished, so no search below may return them.
  for (auto state : {RecordingState::Completed, RecordingState::Failed, RecordingState::Cancelled}) {
    add(t20, t21, state);
  }
  const int64_t running = add(t20 + 30 * kMin, t21, RecordingState::Recording);
  // The search from 20:40 to 20:41 lies inside both: a running recording counts just as a
  // scheduled one does.
  EXPECT_EQ(overlapping(t20 + 40 * kMin, t20 + 41 * kMin), (std::vector<int64_t>{running, r}));

  ASSERT_OK(set_recording_end(db_, r, t20 + 30 * kMin));
  // r now ends at 20:30 sharp and touches the range without overlapping it. If its 10 minutes of
  // padding had survived, it would last until 20:40 and still be found.
  EXPECT_EQ(overlapping(t20 + 30 * kMin, t20 + 31 * kMin), std::vector<int64_t>{running});
}

}  // namespace
}  // namespace kr
