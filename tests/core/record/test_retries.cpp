/*
 * Drives record_with_retries through scripted stream attempts on a fake clock, so the retry
 * schedule can be checked to the millisecond. The fixture's run() hands Script's callback to the
 * function under test; each call notes its start time, and the tests read the schedule back from
 * those times. The recorder state, the clock and the output file are shared by successive runs
 * within one test, so bytes and time add up. The last test uses no script: it records from a local
 * HTTP server onto a small disk.
 */
#include <gtest/gtest.h>

#include <deque>

#include "record/retries.h"
#include "support/http_server.h"
#include "support/record_timing.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

// A scripted attempt: each call takes the next result, writes `bytes` first and notes the clock.
struct Script {
  struct Step {
    StreamResult result;
    std::string bytes;
  };
  // Once the queue is empty, further attempts fail with HTTP 403 and write nothing, so a test
  // scripts just the attempts that differ from that.
  std::deque<Step> steps;
  std::vector<int64_t> started_at;
  test::FakeRecordClock* clock = nullptr;

  // The callback holds a pointer to this Script, so the Script must outlive it. The clock must be
  // set before the callback is first called, though not before it is made.
  RecordAttempt attempt() {
    return [this](std::string_view, std::FILE* f, int64_t, RecorderJobState& s) -> StreamResult {
      started_at.push_back(clock->now());
      // A copy, because pop_front() destroys the front element.
      Step step = steps.empty() ? Step{std::unexpected(std::string("HTTP 403")), {}} : steps.front();
      if (!steps.empty()) steps.pop_front();
      std::fwrite(step.bytes.data(), 1, step.bytes.size(), f);
      s.bytes_written += step.bytes.size();
      return step.result;
    };
  }
};

class RetriesTest : public ::testing::Test {
 protected:
  // The end is for_ms after the clock's present time, so a negative value gives an end that has
  // already passed.
  std::expected<void, std::string> run(int64_t for_ms, const std::string& url = "http://h/live/1.ts") {
    script_.clock = &clock_;
    return record_with_retries(url, path_, clock_.now() + for_ms, state_, clock_.timing(), script_.attempt());
  }
  std::vector<int64_t> offsets() const {
    std::vector<int64_t> out;
    for (int64_t t : script_.started_at) out.push_back(t - start_);
    return out;
  }
  test::TempDir dir_;
  // Members are initialised in the order they are declared, so dir_ must stay above path_ and
  // clock_ above start_. The folders deep/er do not exist yet; a recording has to make them.
  std::filesystem::path path_ = dir_.file("deep/er/rec.ts");
  test::FakeRecordClock clock_;
  int64_t start_ = clock_.now();
  RecorderJobState state_;
  Script script_;
};

TEST_F(RetriesTest, FailuresArePausedTwoToTwelveSecondsSixTimesAndEndWithTheLastError) {
  auto result = run(3'600'000);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "HTTP 403");
  // The gaps grow by 2 s each time: 2, 4, 6, 8 and 10 s, which puts the sixth start at 30 s.
  EXPECT_EQ(offsets(), (std::vector<int64_t>{0, 2000, 6000, 12000, 20000, 30000}));
  EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(RetriesTest, PausesAreCutToTheTimeLeft) {
  auto result = run(9000);
  ASSERT_FALSE(result);
  // 2 s, then 4 s, then only the 3 s left: less than 2 s is left after that, so no further attempt.
  EXPECT_EQ(offsets(), (std::vector<int64_t>{0, 2000, 6000}));
  // The third pause would have been 6 s; ending at exactly 9 s shows it was shortened to 3 s,
  // neither skipped nor run past the end.
  EXPECT_EQ(clock_.now() - start_, 9000);
}

TEST_F(RetriesTest, BytesFromAnEarlierAttemptMakeTheRecordingASuccess) {
  script_.steps.push_back({StreamEnd{}, "0123"});
  auto result = run(3'600'000);
  EXPECT_TRUE(result) << result.error();
  // The first attempt stores four bytes and the five after it fail with HTTP 403. A stream that
  // merely closes uses up one of the six attempts, just as a failure does.
  EXPECT_EQ(script_.started_at.size(), 6u);
  EXPECT_EQ(std::filesystem::file_size(path_), 4u);
}

TEST_F(RetriesTest, AClosingStreamIsTriedAgainAtOnceAndAnEndedPlaylistEnds) {
  for (int i = 0; i < 6; ++i) script_.steps.push_back({StreamEnd{}, "x"});
  EXPECT_TRUE(run(3'600'000));
  EXPECT_EQ(offsets(), (std::vector<int64_t>(6, 0)));

  // Clears the steps and start times, but state_ and the file keep the six bytes of the first run.
  // run() sets the clock pointer again.
  script_ = {};
  script_.steps.push_back({StreamEnd{.ended = true}, "y"});
  EXPECT_TRUE(run(3'600'000));
  EXPECT_EQ(script_.started_at.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(path_), 7u);  // every attempt appends
}

TEST_F(RetriesTest, DrmIsFinal) {
  script_.steps.push_back({std::unexpected(std::string("This stream is DRM protected and cannot be recorded")), {}});
  auto result = run(3'600'000);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "This stream is DRM protected and cannot be recorded");
  EXPECT_EQ(script_.started_at.size(), 1u);
}

TEST_F(RetriesTest, DashAddressesAreRefusedBeforeAnythingIsTouched) {
  // The ending .mpd is matched on the path, in either case and without the query: ?x=1.ts does not
  // rescue the second address, while a.mpd.ts below is accepted.
  for (const char* url : {"http://h/a.mpd", "http://h/A.MPD?x=1.ts", "http://h/a.mpd?"}) {
    auto result = run(60'000, url);
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error(), "DASH streams cannot be recorded");
  }
  EXPECT_FALSE(std::filesystem::exists(path_.parent_path()));
  // A stream that reports its end is a success even when it wrote no bytes.
  script_.steps.push_back({StreamEnd{.ended = true}, {}});
  EXPECT_TRUE(run(60'000, "http://h/a.mpd.ts"));
}

TEST_F(RetriesTest, StopBeforeTheStartOrAPassedEndOpensNoFile) {
  state_.stop = true;
  EXPECT_TRUE(run(60'000));
  EXPECT_FALSE(std::filesystem::exists(path_));
  state_.stop = false;
  // With the end already passed the folder is still made, but no file is opened and the result is
  // a success.
  EXPECT_TRUE(run(-1));
  EXPECT_TRUE(std::filesystem::exists(path_.parent_path()));
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(script_.started_at.empty());
}

TEST_F(RetriesTest, StopAfterAnAttemptEndsTheLoop) {
  script_.steps.push_back({StreamEnd{}, "a"});
  clock_.on_sleep([](int64_t) {});
  auto attempt = script_.attempt();
  script_.clock = &clock_;
  auto result = record_with_retries("http://h/1.ts", path_, clock_.now() + 60'000, state_, clock_.timing(),
                                    [&](std::string_view u, std::FILE* f, int64_t e, RecorderJobState& s) {
                                      auto r = attempt(u, f, e, s);
                                      // Stop is raised once the attempt is over, so the loop
                                      // itself has to notice it; the time left would allow more
                                      // attempts.
                                      s.stop = true;
                                      return r;
                                    });
  EXPECT_TRUE(result);
  EXPECT_EQ(script_.started_at.size(), 1u);
}

TEST_F(RetriesTest, AFolderThatCannotBeMadeOrAFileThatCannotBeOpenedIsAnError) {
  std::FILE* f = std::fopen(dir_.file("plain").c_str(), "w");
  std::fclose(f);
  // The parent path runs through a regular file, so the folders cannot be made. script_.clock is
  // still null in this test, so both errors must come before an attempt is called.
  auto folder = record_with_retries("http://h/1.ts", dir_.file("plain") / "x" / "r.ts", clock_.now() + 60'000, state_,
                                    clock_.timing(), script_.attempt());
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("cannot make the folder (")) << folder.error();
  // A directory under the recording's own name makes the open fail although the parent folder is
  // fine.
  std::filesystem::create_directories(dir_.file("isdir.ts"));
  auto file = record_with_retries("http://h/1.ts", dir_.file("isdir.ts"), clock_.now() + 60'000, state_,
                                  clock_.timing(), script_.attempt());
  ASSERT_FALSE(file);
  EXPECT_TRUE(file.error().starts_with("cannot write the file (")) << file.error();
}

// A stream that meets a full disk stops at once, with the error that says so, and what it wrote stays: it is
// neither taken for a recording that went well nor tried again onto the same disk.
TEST(RecordingOnAFullDisk, StopsAtOnceSaysSoAndKeepsWhatItWrote) {
  test::TempDir dir;
  const auto folder = dir.file("rec");
  std::filesystem::create_directories(folder);
  test::SmallDisk disk(folder, 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "a small file system needs root here";
  test::HttpServer server;
  // 4 MiB of body against a disk of 256 KiB, so the disk fills long before the stream ends.
  test::Reply stream = test::Reply::text(std::string(4 << 20, 'x'), "video/mp2t");
  server.route("/live/1.ts", stream);
  test::FakeRecordClock clock;
  RecorderJobState state;
  const auto path = folder / "r.ts";
  // No attempt is passed, so the default one fetches from the server, with the fake clock still
  // giving the time.
  auto result = record_with_retries(server.url("/live/1.ts"), path, clock.now() + 3'600'000, state, clock.timing());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kRecordingDiskFull);
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_GT(state.bytes_written.load(), 0u);
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  // The file may hold more than was counted, but the counter must not claim bytes the file lacks.
  EXPECT_GE(std::filesystem::file_size(path), state.bytes_written.load());
}

}  // namespace
}  // namespace kr
