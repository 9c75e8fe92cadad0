/*
 * Checks how stored recordings become the rows of the Recordings list, from their order and group
 * headings to the detail, size and time texts. Recordings are built in memory and handed to the
 * row builder with two callbacks, one giving a running job's byte count and one telling whether a
 * file exists, so neither jobs nor files are needed. The last tests cover the recording padding:
 * how a stored setting is read as an index, and how that index becomes minutes.
 */
#include <gtest/gtest.h>

#include <map>

#include "db/settings.h"
#include "recordings/recording_rows.h"
#include "support/berlin_zone.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

// Each recording lasts one hour, and its channel name and title carry the id.
Recording rec(int64_t id, RecordingState state, int64_t start, int64_t bytes = 0) {
  Recording r;
  r.id = id;
  r.channel_name = "C" + std::to_string(id);
  r.title = "T" + std::to_string(id);
  r.state = state;
  r.start_ms = start;
  r.end_ms = start + 3'600'000;
  r.bytes_written = bytes;
  return r;
}

TEST(RecordingRows, GroupedByStateInTheirOwnOrders) {
  using S = RecordingState;
  // As the store lists them: latest start first, then the higher id.
  const std::vector<Recording> listed = {
      rec(7, S::Scheduled, 900), rec(6, S::Cancelled, 800), rec(5, S::Scheduled, 500), rec(4, S::Completed, 400),
      rec(3, S::Failed, 300),    rec(2, S::Recording, 200), rec(8, S::Completed, 400), rec(1, S::Completed, 100)};
  // Running comes first, then scheduled with the soonest start first, so 5 (500) goes before 7
  // (900) although it was listed after it. Completed and failed keep the listed order, which
  // leaves 4 before 8 at the same start. The cancelled 6 is dropped.
  const auto ordered = order_recordings_for_list(listed);
  std::vector<int64_t> ids;
  for (const Recording& r : ordered) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{2, 5, 7, 4, 8, 1, 3}));

  const auto rows = build_recording_rows(
      ordered, [](int64_t) { return std::nullopt; }, [](const std::string&) { return true; });
  std::vector<std::string> headings;
  // Only the first row of a group carries the heading, so seven rows give four headings.
  for (const auto& row : rows)
    if (row.starts_group) headings.push_back(row.group_heading.toStdString());
  EXPECT_EQ(headings, (std::vector<std::string>{"RECORDING NOW", "SCHEDULED", "RECORDED", "FAILED"}));
  EXPECT_EQ(rows[3].state_text, "COMPLETED");
}

TEST(RecordingRows, DetailsBySizeAndState) {
  using S = RecordingState;
  Recording scheduled = rec(1, S::Scheduled, 0);
  Recording padded = rec(2, S::Scheduled, 0);
  padded.padding_before_min = 2;
  padded.padding_after_min = 10;
  Recording running = rec(3, S::Recording, 0, 5);
  running.output_path = "/rec/3.ts";
  Recording done = rec(4, S::Completed, 0, 1'610'612'736);
  done.output_path = "/rec/gone.ts";
  Recording failed = rec(5, S::Failed, 0);
  failed.error = "HTTP 403";
  Recording failed_quiet = rec(6, S::Failed, 0);
  Recording idle = rec(7, S::Recording, 0, 0);
  const std::vector<Recording> list = {scheduled, padded, running, done, failed, failed_quiet, idle};
  // Byte counts of running jobs by recording id. Recording 3 has 5 bytes stored but 1,048,576
  // here, which tells the two sources apart in the text.
  const std::map<int64_t, uint64_t> live = {{3, 1'048'576}, {7, 0}};
  const auto rows = build_recording_rows(
      list,
      [&](int64_t id) -> std::optional<uint64_t> {
        // No job and a job with 0 bytes are different answers: the first is nullopt, the second 0.
        auto it = live.find(id);
        return it == live.end() ? std::nullopt : std::optional(it->second);
      },
      [](const std::string& p) { return p == "/rec/3.ts"; });
  EXPECT_EQ(rows[0].detail_text, "");
  EXPECT_EQ(rows[1].detail_text, "Starts 2 min early, ends 10 min late");
  EXPECT_EQ(rows[2].detail_text, "Recording · 1 MB");  // the job's count, not the stored one
  EXPECT_TRUE(rows[2].has_file);
  EXPECT_EQ(rows[3].detail_text, "1.5 GB");
  EXPECT_FALSE(rows[3].has_file);  // removed outside the program
  EXPECT_EQ(rows[4].detail_text, "HTTP 403");
  EXPECT_EQ(rows[5].detail_text, "");
  EXPECT_EQ(rows[6].detail_text, "Recording");  // no bytes yet: no separator left hanging
  EXPECT_FALSE(rows[0].has_file);
}

TEST(RecordingRows, SizeTexts) {
  // Units step by 1024 and are chosen before rounding. One byte short of 1 GB is therefore still
  // counted in MB and rounds up to "1024 MB", whereas KB are cut down, so 1,048,575 bytes give
  // "1023 KB". Zero and negative sizes give no text.
  const std::pair<int64_t, std::string> cases[] = {
      {0, ""},
      {-5, ""},
      {1, "0 KB"},
      {1023, "0 KB"},
      {1'048'575, "1023 KB"},
      {1'048'576, "1 MB"},
      {1'610'612'736, "1.5 GB"},
      {1'073'741'823, "1024 MB"},
      {1'073'741'824, "1.0 GB"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(recording_size_text(n), text) << n;
}

TEST(RecordingRows, WhenTextInLocalTime) {
  // Must be in place before a time is formatted and stay until the last check, as the expected
  // texts are in Berlin time.
  test::BerlinZone zone;
  Recording r = rec(1, RecordingState::Scheduled, 1'740'859'200'000);  // Sat 1 Mar 2025 21:00 in Berlin
  EXPECT_EQ(recording_when_text(r), "Sat 1 Mar 21:00 – 22:00");
  // Across midnight only the start's day is shown.
  Recording night = rec(2, RecordingState::Completed, 1'740'868'200'000);  // Sat 1 Mar 2025 23:30
  EXPECT_EQ(recording_when_text(night), "Sat 1 Mar 23:30 – 00:30");
}

class SettingIndexTest : public test::DbTest {};

TEST_F(SettingIndexTest, UnsignedAndSignedReaders) {
  struct Case {
    std::optional<std::string> stored;
    uint32_t index;
    int32_t signed_index;
  };
  // Anything that is not a whole number with an optional sign reads as 0, and so does a number
  // outside the reader's range. 2147483648 fits the unsigned reader but is one too many for the
  // signed one, 4294967296 is too large for both, and -3 is 0 unsigned and -3 signed.
  const Case cases[] = {
      {std::nullopt, 0, 0},
      {"", 0, 0},
      {"+", 0, 0},
      {"-", 0, 0},
      {"3", 3, 3},
      {"+4", 4, 4},
      {"-3", 0, -3},
      {"x", 0, 0},
      {" 2", 0, 0},
      {"9", 9, 9},
      {"2147483648", 2147483648u, 0},
      {"-2147483648", 0, -2147483647 - 1},
      {"4294967296", 0, 0},
  };
  for (const Case& c : cases) {
    // Written under the literal key and read through the constant, so the test also fails if the
    // two part ways. Each case replaces the value before it.
    ASSERT_OK(set_setting(db_, "rec_pad_before", c.stored));
    EXPECT_EQ(read_setting_index(db_, setting::kRecPadBefore), c.index) << c.stored.value_or("<none>");
    EXPECT_EQ(read_setting_index_signed(db_, setting::kRecPadBefore), c.signed_index) << c.stored.value_or("<none>");
  }
}

TEST(PaddingMinutes, IndexesAboveTheLastTakeTheLast) {
  EXPECT_EQ(padding_before_minutes(0), 0);
  // The argument is a position in the list of choices and not a number of minutes: position 3
  // stands for 5 minutes.
  EXPECT_EQ(padding_before_minutes(3), 5);
  EXPECT_EQ(padding_before_minutes(9), 15);
  EXPECT_EQ(padding_after_minutes(6), 30);
  EXPECT_EQ(padding_after_minutes(9), 30);
  EXPECT_EQ(padding_after_minutes(4), 10);
}

}  // namespace
}  // namespace kr
