// The live route of the test support (a clip repeated as an endless live HLS channel): its playlist and
// segments, and the real player on it for longer than the clip lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "support/live_stream.h"
#include "support/media_clips.h"
#include "support/player_window.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LiveChannel;
using test::wait_until;

// A 3 s clip in one-second segments, made once for the whole run.
std::shared_ptr<const LiveChannel> channel() {
  static test::TempDir dir;
  static std::shared_ptr<const LiveChannel> made = [] {
    auto clip = test::make_live_clip(dir.file("clip"), {.label = "Live", .seconds = 3});
    EXPECT_TRUE(clip) << clip.error();
    auto opened = LiveChannel::open(dir.file("clip"));
    EXPECT_TRUE(opened) << opened.error();
    return opened ? *opened : nullptr;
  }();
  return made;
}

std::string capture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

TEST(LiveRoute, TheHelperMakesWhatItPromises) {
  auto ch = channel();
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->segment_count(), 3u);
  EXPECT_DOUBLE_EQ(ch->clip_seconds(), 3.0);
  EXPECT_TRUE(fs::file_size(ch->clip_file()) > 0);
}

TEST(LiveRoute, PlaylistSlidesWithTheClock) {
  auto ch = channel();
  ASSERT_TRUE(ch);
  struct Case {
    std::chrono::milliseconds since_open;
    uint64_t first;
  };
  // Opened with a full window; one more segment each second, numbering on across the repeats.
  for (const Case c :
       {Case{0ms, 0}, Case{999ms, 0}, Case{1000ms, 1}, Case{2500ms, 2}, Case{7000ms, 7}, Case{3600000ms, 3600}}) {
    const std::string text = ch->playlist_at(c.since_open, "s/");
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.starts_with("#EXTM3U\n"));
    EXPECT_NE(text.find("#EXT-X-TARGETDURATION:1\n"), std::string::npos);
    EXPECT_NE(text.find("#EXT-X-MEDIA-SEQUENCE:" + std::to_string(c.first) + "\n"), std::string::npos);
    std::string expected_segments;
    for (uint64_t n = c.first; n < c.first + LiveChannel::kWindow; ++n) {
      expected_segments += "#EXTINF:1.000,\ns/" + std::to_string(n) + ".ts\n";
    }
    EXPECT_TRUE(text.ends_with(expected_segments));
    EXPECT_EQ(text.find("ENDLIST"), std::string::npos);
  }
  const std::string recording = ch->recording(7.5);
  EXPECT_NE(recording.find("#EXT-X-PLAYLIST-TYPE:VOD\n"), std::string::npos);
  EXPECT_TRUE(recording.ends_with("#EXTINF:1.000,\n7.ts\n#EXT-X-ENDLIST\n")) << recording;
}

TEST(LiveRoute, AnswersByName) {
  auto ch = channel();
  ASSERT_TRUE(ch);
  const test::Reply index = ch->answer("index.m3u8");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "application/vnd.apple.mpegurl");
  const test::Reply seg = ch->answer("4.ts");
  EXPECT_EQ(seg.status, 200);
  EXPECT_EQ(seg.content_type, "video/mp2t");
  EXPECT_EQ(seg.body.size(), ch->segment(1).size());
  EXPECT_NE(seg.body, ch->segment(1));  // the same packets, later timestamps
  for (const char* name : {"", "index.m3u", "x.ts", "-1.ts", "4.ts.ts", "4", "1234567890123.ts"}) {
    EXPECT_EQ(ch->answer(name).status, 404) << name;
  }
}

// The packets on both sides of a repeat, as ffprobe reads them: each stream's timestamps go on by its
// usual step and the continuity counters never break.
TEST(LiveRoute, SegmentsJoinAcrossTheRepeat) {
  auto ch = channel();
  ASSERT_TRUE(ch);
  test::TempDir dir;
  const fs::path joined = dir.file("joined.ts");
  {
    std::ofstream out(joined, std::ios::binary);
    for (uint64_t n = 1; n <= 7; ++n) out << ch->segment(n);
  }
  const std::string out =
      capture("ffprobe -v warning -show_entries packet=stream_index,pts -of csv=p=0 '" + joined.string() + "' 2>&1");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.find("Continuity"), std::string::npos) << out;
  EXPECT_EQ(out.find("corrupt"), std::string::npos) << out;
  std::map<int, std::vector<long long>> pts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    int stream = -1;
    long long t = 0;
    if (std::sscanf(line.c_str(), "%d,%lld", &stream, &t) == 2) pts[stream].push_back(t);
  }
  ASSERT_EQ(pts.size(), 2u) << out;
  for (auto& [stream, times] : pts) {
    ASSERT_GT(times.size(), 10u);
    std::sort(times.begin(), times.end());
    const long long step = times[1] - times[0];
    for (size_t i = 1; i < times.size(); ++i) ASSERT_EQ(times[i] - times[i - 1], step) << "stream " << stream;
    // Seven seconds of media without a gap, across two repeats of the 3 s clip (the sound's packets
    // straddle the segment ends by a frame or so).
    EXPECT_NEAR(times.back() - times.front() + step, 7 * 90000, 2 * step) << "stream " << stream;
  }
}

class LivePlayback : public test::PlayerWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(channel());
    test::serve_live_channels(server_, "/live/", {{"demo", channel()}});
    ASSERT_NO_FATAL_FAILURE(open_player_window());
    show();
  }
};

TEST_F(LivePlayback, TimeRisesPastTheClipLength) {
  const auto start = std::chrono::steady_clock::now();
  player_->load_url(server_.url("/live/demo/index.m3u8"));
  ASSERT_TRUE(wait_until(
      [&] { return player_->get_int_property("video-params/w") && player_->renderer()->frames_drawn() > 0; }, 10s));
  const auto first_frame =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  RecordProperty("first_frame_ms", static_cast<int>(first_frame.count()));
  EXPECT_EQ(player_->get_int_property("video-params/w"), 640);

  // Twice the clip's length, the time never going back.
  const double goal = 2 * channel()->clip_seconds();
  double last = 0;
  bool went_back = false;
  const bool reached = wait_until(
      [&] {
        const double t = player_->get_double_property("time-pos").value_or(last);
        if (t < last - 0.05) went_back = true;
        last = std::max(last, t);
        return last > goal;
      },
      20s);
  EXPECT_TRUE(reached) << "time-pos stopped at " << last;
  EXPECT_FALSE(went_back);
  EXPECT_NE(player_->get_flag_property("eof-reached"), true);
  EXPECT_GE(server_.request_count("/live/demo/index.m3u8"), 2u);  // a live list is fetched again
}

}  // namespace
}  // namespace kr
