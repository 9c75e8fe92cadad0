/*
 * Tests the recorder's HLS helpers on strings, then whole recordings against a local HTTP server.
 * A recording test sets up routes on server_, calls record() and compares out.ts with the bytes
 * served. The recorder shares state_ with the test, which reads the byte count and can raise the
 * stop flag. Its time comes from clock_, whose sleeps the tests add up, so long waits can be
 * checked as numbers. The output file stays open for the whole test, so several record() calls
 * append to the same file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "record/recorder.h"
#include "support/hls_source.h"
#include "support/http_server.h"
#include "support/record_timing.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

using test::HttpServer;
using test::Reply;

// Reads in binary mode so that bytes compare exactly. A file that cannot be opened gives an empty
// string, not a failure.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PlaylistUrl, ResolvesAgainstThePlaylistWithoutItsQuery) {
  struct Case {
    std::string base, ref, expected;
  };
  // The folder is what stands before the last slash once the query is cut; otherwise "?x=/y/z"
  // would move it. A base without any slash is taken as a folder itself, "../" is kept as written,
  // and an absolute reference is only trimmed.
  const Case cases[] = {
      {"http://h:8/a/b/list.m3u8?t=9", "seg1.ts", "http://h:8/a/b/seg1.ts"},
      {"http://h:8/a/b/list.m3u8?t=9", "/x/seg1.ts", "http://h:8/x/seg1.ts"},
      {"http://h:8/a/b/list.m3u8?t=9", " https://o/s.ts?k=1 ", "https://o/s.ts?k=1"},
      {"http://h:8", "/x.ts", "http://h:8/x.ts"},
      {"list.m3u8", "seg.ts", "list.m3u8/seg.ts"},
      {"http://h/a/list.m3u8", "../b/seg.ts", "http://h/a/../b/seg.ts"},
      {"http://h/a/list.m3u8?x=/y/z", "s.ts", "http://h/a/s.ts"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_playlist_url(c.base, c.ref), c.expected) << c.base << " + " << c.ref;
}

TEST(HlsAttributes, QuotedAndBareValues) {
  // The comma inside the quotes belongs to the value and does not end it.
  EXPECT_EQ(hls_attribute(R"(METHOD=AES-128,URI="k,ey.bin",IV=0x1)", "URI"), "k,ey.bin");
  EXPECT_EQ(hls_attribute(R"(METHOD=AES-128,URI="k,ey.bin",IV=0x1)", "IV"), "0x1");
  // Without a closing quote the value runs to the end of the line.
  EXPECT_EQ(hls_attribute(R"(URI="open)", "URI"), "open");
  EXPECT_EQ(hls_attribute("BANDWIDTH=5", "bandwidth"), std::nullopt);
  // A plain substring search: AVERAGE-BANDWIDTH= holds BANDWIDTH= too.
  EXPECT_EQ(hls_attribute("AVERAGE-BANDWIDTH=7,BANDWIDTH=9", "BANDWIDTH"), "7");
}

TEST(HlsRefresh, HalfTheTargetDurationWithinOneToSixSeconds) {
  // Half of 1 s is 500 ms, raised to 1000; half of 20 s is 10000, lowered to 6000. A negative
  // value also ends at the lower bound. A value that is missing or does not read counts as 6 s,
  // which gives 3000.
  const std::pair<std::string, int64_t> cases[] = {
      {"6", 3000}, {"1", 1000}, {"20", 6000}, {"x", 3000}, {"-4", 1000}, {" 4.5 ", 2250}, {"", 3000},
  };
  for (const auto& [value, ms] : cases)
    EXPECT_EQ(hls_refresh_interval_ms("#EXTM3U\n#EXT-X-TARGETDURATION:" + value + "\r\n"), ms) << value;
  EXPECT_EQ(hls_refresh_interval_ms("#EXTM3U\n"), 3000);
}

TEST(HlsIv, FromTheAttributeOrTheSequenceNumber) {
  // Without an IV attribute the segment's number is used, written big-endian, so 5 ends up in the
  // last byte.
  std::array<uint8_t, 16> five{};
  five[15] = 5;
  EXPECT_EQ(hls_segment_iv(std::nullopt, 5), five);
  std::array<uint8_t, 16> one{};
  one[15] = 1;
  EXPECT_EQ(hls_segment_iv("0x1", 0), one);
  // A second prefix does not change the value.
  EXPECT_EQ(hls_segment_iv("0x0X01", 0), one);
  std::array<uint8_t, 16> full{};
  for (size_t i = 0; i < 16; ++i) full[i] = static_cast<uint8_t>(0x10 + i);
  // Only the first 32 digits count, in either case; the trailing FFFF is dropped. Shorter values,
  // like "0x1" above, are filled with zeros from the left.
  EXPECT_EQ(hls_segment_iv("0x101112131415161718191A1b1c1d1e1fFFFF", 0), full);
  std::array<uint8_t, 16> bad{};
  bad[15] = 0x0f;
  EXPECT_EQ(hls_segment_iv("zz+f", 0), bad);  // an unreadable pair is 0, "+f" is 15
  // The number fills bytes 8 to 15 as 64 bits: 2^56 sets the lowest bit of byte 8 and the added 2
  // lands in byte 15. A 32-bit number would lose the first.
  std::array<uint8_t, 16> big{};
  big[8] = 0x01;
  big[15] = 0x02;
  EXPECT_EQ(hls_segment_iv(std::nullopt, (int64_t{1} << 56) + 2), big);
}

// Gives each test its own server, clock, state and output file. Nothing here resets state_ between
// two record() calls of one test, so a test that checks the byte count per recording clears it
// itself.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::fopen(dir_.file("out.ts").c_str(), "ab");
    ASSERT_NE(file_, nullptr);
  }
  // GoogleTest calls TearDown even when the assertion in SetUp failed, so the file may be null
  // here.
  void TearDown() override {
    if (file_) std::fclose(file_);
  }
  // The end time is counted on the fake clock, a minute ahead unless the test says otherwise.
  StreamResult record(const std::string& path, int64_t for_ms = 60'000) {
    return record_stream(server_.url(path), file_, clock_.now() + for_ms, state_, clock_.timing());
  }
  std::string written() {
    // The recorder writes through this same stream, so bytes may still sit in its buffer. Without
    // the flush, reading the file by name could miss the tail.
    std::fflush(file_);
    return read_file(dir_.file("out.ts"));
  }
  // Serves each segment name with its bytes and counts the requests.
  void serve_segments(const std::map<std::string, std::string>& segments, const std::string& dir = "/live/") {
    for (const auto& [name, bytes] : segments) {
      Reply r;
      r.content_type = "video/mp2t";
      r.body = bytes;
      server_.route(dir + name, r);
    }
  }

  test::TempDir dir_;
  HttpServer server_;
  test::FakeRecordClock clock_;
  RecorderJobState state_;
  std::FILE* file_ = nullptr;
};

TEST_F(RecorderTest, PlainStreamIsCopiedByteForByteUntilItCloses) {
  const std::string body = test::ts_packets(1000, 'p');
  Reply r;
  r.content_type = "video/mp2t";
  r.body = body;
  r.chunked = true;
  server_.route("/live/1.ts", r);
  auto result = record("/live/1.ts");
  ASSERT_TRUE(result) << result.error();
  // A closed connection is a success but not an end: in these tests ended is true only where a
  // playlist carries its end marker.
  EXPECT_FALSE(result->ended);
  EXPECT_EQ(written(), body);
  EXPECT_EQ(state_.bytes_written.load(), body.size());
}

TEST_F(RecorderTest, TinyAndEmptyPlainBodies) {
  server_.route("/ten", Reply::text("0123456789", "video/mp2t"));
  server_.route("/empty", Reply::text("", "video/mp2t"));
  ASSERT_TRUE(record("/empty"));
  EXPECT_EQ(state_.bytes_written.load(), 0u);
  // Ten bytes are less than one packet. They must still reach the file, although the recorder
  // looks at the first bytes to tell a playlist from a stream.
  auto ten = record("/ten");
  ASSERT_TRUE(ten);
  EXPECT_FALSE(ten->ended);
  EXPECT_EQ(state_.bytes_written.load(), 10u);
  EXPECT_EQ(written(), "0123456789");
}

TEST_F(RecorderTest, ErrorStatusAndCloseInMidBodyAreErrorsThatKeepWhatWasWritten) {
  server_.route("/gone", Reply::status_only(403));
  auto refused = record("/gone");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "http status: 403");

  Reply cut;
  cut.content_type = "video/mp2t";
  cut.body = test::ts_packets(2000, 'c');
  // The body is 2000 packets of 188 bytes, 376,000 in all, so the connection closes well inside
  // it.
  cut.close_after = 100'000;
  server_.route("/cut", cut);
  auto broken = record("/cut");
  EXPECT_FALSE(broken);
  // How much arrives before the close is not fixed, so the test asks for three things: the counter
  // agrees with the file, the file is a prefix of the body, and it is not empty.
  EXPECT_EQ(state_.bytes_written.load(), written().size());
  EXPECT_EQ(written(), cut.body.substr(0, written().size()));
  EXPECT_GT(written().size(), 0u);
}

TEST_F(RecorderTest, HlsIsChosenByAddressTypeOrFirstBytes) {
  const std::string seg = test::ts_packets(4, 's');
  serve_segments({{"a.ts", seg}});
  test::MediaPlaylist list{.lines = {"a.ts"}, .endlist = true};
  // The address names a playlist although the server calls it text.
  server_.route("/live/index.m3u8", Reply::text(list.text(), "text/plain"));
  // Neither address nor type says HLS, the body does.
  server_.route("/live/play", Reply::text(list.text(), "application/octet-stream"));
  // Only the type says so.
  server_.route("/live/typed", Reply::text("\n" + list.text(), "Application/VND.Apple.MpegURL"));
  // The query must not hide the .m3u8 ending. The typed playlist starts with a line break, so its
  // first bytes do not give it away, and its content type must match whatever its case.
  for (const char* path : {"/live/index.m3u8?token=1", "/live/play", "/live/typed"}) {
    // The counter is checked for each recording, while the file keeps growing and holds three
    // copies at the end.
    state_.bytes_written = 0;
    auto result = record(path);
    ASSERT_TRUE(result) << path << ": " << result.error();
    EXPECT_TRUE(result->ended) << path;
    EXPECT_EQ(state_.bytes_written.load(), seg.size()) << path;
  }
  EXPECT_EQ(written(), seg + seg + seg);
}

TEST_F(RecorderTest, ReReadsFetchOnlySegmentsPastTheLastHandledNumber) {
  serve_segments({{"a.ts", "AAAA"}, {"b.ts", "BBBB"}, {"c.ts", "CCCC"}, {"d.ts", "DDDD"}, {"z.ts", "ZZZZ"}});
  std::atomic<int> reads = 0;
  server_.route("/live/index.m3u8", [&](const test::HttpRequest&) {
    const int n = reads++;
    test::MediaPlaylist p;
    // The first read handles numbers 100 to 102. The second lists 101 to 103, so only d.ts is new.
    // The third lists 90 and 91, both below 103, so z.ts is never fetched and the end marker
    // finishes the recording.
    if (n == 0) p = {.media_sequence = 100, .lines = {"a.ts", "b.ts", "c.ts"}};
    if (n == 1) p = {.media_sequence = 101, .lines = {"b.ts", "c.ts", "d.ts"}};
    // The numbers went back: nothing until they pass 103.
    if (n == 2) p = {.media_sequence = 90, .lines = {"z.ts", "z.ts"}, .endlist = true};
    return Reply::text(p.text(), "application/vnd.apple.mpegurl");
  });
  auto result = record("/live/index.m3u8");
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->ended);
  EXPECT_EQ(written(), "AAAABBBBCCCCDDDD");
  for (const char* seg : {"/live/a.ts", "/live/b.ts", "/live/c.ts", "/live/d.ts"})
    EXPECT_EQ(server_.request_count(seg), 1u) << seg;
  EXPECT_EQ(server_.request_count("/live/z.ts"), 0u);
  // Target duration 2 s: one second between reads, in steps of at most 200 ms.
  EXPECT_EQ(clock_.slept_total(), 2000);
}

TEST_F(RecorderTest, MasterTakesTheFirstOfTheHighestBandwidthsAndFollowsAChain) {
  serve_segments({{"hi.ts", "HIGH"}, {"lo.ts", "LOW!"}, {"tie.ts", "TIE!"}});
  server_.route("/live/hi.m3u8", Reply::text(test::MediaPlaylist{.lines = {"hi.ts"}, .endlist = true}.text()));
  server_.route("/live/lo.m3u8", Reply::text(test::MediaPlaylist{.lines = {"lo.ts"}, .endlist = true}.text()));
  server_.route("/live/tie.m3u8", Reply::text(test::MediaPlaylist{.lines = {"tie.ts"}, .endlist = true}.text()));
  // hi and tie share the highest bandwidth and the earlier one wins. The blank line after hi's tag
  // must be skipped to find its address.
  server_.route("/live/master.m3u8", Reply::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlo.m3u8\n"
                                                 "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1x1\r\n\r\nhi.m3u8\n"
                                                 "#EXT-X-STREAM-INF:BANDWIDTH=2500000\ntie.m3u8\n"));
  // A stream without a BANDWIDTH is still taken when it is the only one. It leads to another
  // master, whose entries resolve against /live/ and not against the first address.
  server_.route("/top.m3u8", Reply::text("#EXTM3U\n#EXT-X-STREAM-INF:PROGRAM-ID=1\nlive/master.m3u8\n"));
  auto result = record("/top.m3u8");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(written(), "HIGH");
}

TEST_F(RecorderTest, MastersThatLoopOrListNothingFail) {
  // The master names itself, so only a limit on the length of the chain ends this. The test allows
  // up to six requests and does not fix the exact number.
  server_.route("/loop.m3u8", Reply::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nloop.m3u8\n"));
  // A line starting with # is no address, so this entry leads nowhere.
  server_.route("/empty.m3u8", Reply::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n#comment\n"));
  auto loop = record("/loop.m3u8");
  ASSERT_FALSE(loop);
  EXPECT_LE(server_.request_count("/loop.m3u8"), 6u);
  auto empty = record("/empty.m3u8");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "an HLS playlist without streams");
}

TEST_F(RecorderTest, Aes128SegmentsWithAndWithoutIvAreDecryptedAndTheKeyFetchedOnce) {
  const std::string key = "0123456789abcdef";
  const std::string one = test::ts_packets(3, '1'), two = test::ts_packets(2, '2'), three = "plain!";
  std::array<uint8_t, 16> iv_one{};
  iv_one[15] = 1;
  serve_segments({{"s7.ts", test::aes128_cbc_encrypt(key, test::sequence_iv(7), one)},
                  {"s8.ts", test::aes128_cbc_encrypt(key, iv_one, two)},
                  {"s9.ts", three}});
  server_.route("/keys/k.bin", Reply::text(key, "application/octet-stream"));
  // s7.ts has no IV and takes its number, 7; s8.ts uses the IV given, not 8; METHOD=NONE switches
  // decryption off again, so s9.ts is written as it is.
  test::MediaPlaylist p{
      .media_sequence = 7,
      .lines = {"#EXT-X-KEY:METHOD=AES-128,URI=\"/keys/k.bin\"", "s7.ts",
                "#EXT-X-KEY:METHOD=AES-128,URI=\"/keys/k.bin\",IV=0x1", "s8.ts", "#EXT-X-KEY:METHOD=NONE", "s9.ts"},
      .endlist = true};
  server_.route("/live/index.m3u8", Reply::text(p.text()));
  auto result = record("/live/index.m3u8");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(written(), one + two + three);
  EXPECT_EQ(state_.bytes_written.load(), (one + two + three).size());
  // The second key line names the same address, so the key already fetched is used again.
  EXPECT_EQ(server_.request_count("/keys/k.bin"), 1u);
}

TEST_F(RecorderTest, UndecryptableSegmentsEndTheAttemptAndOddKeysLeaveThemAsReceived) {
  // CBC works on blocks of 16 bytes, and 1000 is not a multiple of 16, so this segment cannot be
  // decrypted even with a valid key.
  serve_segments({{"odd.ts", std::string(1000, 'x')}, {"raw.ts", "RAW"}});
  server_.route("/k16", Reply::text("0123456789abcdef"));
  // AES-128 needs 16 bytes. With a key of another length the segment is stored as received instead
  // of failing.
  server_.route("/k5", Reply::text("short"));
  server_.route(
      "/live/bad.m3u8",
      Reply::text(
          test::MediaPlaylist{.lines = {"#EXT-X-KEY:METHOD=AES-128,URI=\"/k16\"", "odd.ts"}, .endlist = true}.text()));
  server_.route(
      "/live/raw.m3u8",
      Reply::text(
          test::MediaPlaylist{.lines = {"#EXT-X-KEY:METHOD=AES-128,URI=\"/k5\"", "raw.ts"}, .endlist = true}.text()));
  auto bad = record("/live/bad.m3u8");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "a segment could not be decrypted");
  auto raw = record("/live/raw.m3u8");
  ASSERT_TRUE(raw) << raw.error();
  // This also shows that the failed recording before it wrote nothing.
  EXPECT_EQ(written(), "RAW");
}

TEST_F(RecorderTest, InitialisationSectionIsWrittenOnceBeforeTheSegments) {
  serve_segments({{"init.mp4", "INIT"}, {"a.m4s", "AAAA"}, {"b.m4s", "BBBB"}});
  std::atomic<int> reads = 0;
  server_.route("/live/index.m3u8", [&](const test::HttpRequest&) {
    test::MediaPlaylist p{.media_sequence = reads,
                          .lines = {"#EXT-X-MAP:URI=\"init.mp4\"", reads == 0 ? "a.m4s" : "b.m4s"}};
    // The counter goes up last, because the sequence number and the segment name above depend on
    // its old value. The first read gives number 0 with a.m4s and stays open; the second gives
    // number 1 with b.m4s and ends.
    p.endlist = reads++ > 0;
    return Reply::text(p.text());
  });
  auto result = record("/live/index.m3u8");
  ASSERT_TRUE(result) << result.error();
  // Both playlists name init.mp4, yet INIT appears once.
  EXPECT_EQ(written(), "INITAAAABBBB");
}

TEST_F(RecorderTest, MissingSegmentsAreSkippedAndFlakyOnesRetriedAfterGrowingPauses) {
  serve_segments({{"ok.ts", "OK"}});
  // Two answers of 503, then the segment. gone.ts gets no route at all.
  std::atomic<int> flaky = 0;
  server_.route("/live/flaky.ts", [&](const test::HttpRequest&) {
    return flaky++ < 2 ? Reply::status_only(503) : Reply::text("FLAKY", "video/mp2t");
  });
  std::atomic<int> reads = 0;
  server_.route("/live/index.m3u8", [&](const test::HttpRequest&) {
    test::MediaPlaylist p{.lines = {"gone.ts", "flaky.ts", "ok.ts"}, .endlist = reads++ > 0};
    return Reply::text(p.text());
  });
  auto result = record("/live/index.m3u8");
  ASSERT_TRUE(result) << result.error();
  // ok.ts waits for the retries of the segment before it, so the order of the playlist is kept.
  EXPECT_EQ(written(), "FLAKYOK");
  EXPECT_EQ(server_.request_count("/live/gone.ts"), 1u);  // not asked again after the re-read
  EXPECT_EQ(server_.request_count("/live/flaky.ts"), 3u);
  // 0.5 s and 1 s before the second and third tries, then the one-second wait before the re-read.
  EXPECT_EQ(clock_.slept_total(), 500 + 1000 + 1000);
}

TEST_F(RecorderTest, DrmMarkersAreRefused) {
  // The second key uses the ordinary AES-128 method; its foreign KEYFORMAT alone is enough for a
  // refusal.
  for (const char* key :
       {"#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"", "#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"x\""}) {
    server_.route("/live/drm.m3u8", Reply::text(test::MediaPlaylist{.lines = {key, "a.ts"}}.text()));
    auto result = record("/live/drm.m3u8");
    ASSERT_FALSE(result) << key;
    EXPECT_EQ(result.error(), "This stream is DRM protected and cannot be recorded");
  }
  // The refusal comes before any segment is requested.
  EXPECT_EQ(server_.request_count("/live/a.ts"), 0u);
}

TEST_F(RecorderTest, StopDuringTheRefreshWaitReturnsWithinOneStepAndAsksForNothingMore) {
  serve_segments({{"a.ts", "AAAA"}});
  server_.route("/live/index.m3u8",
                Reply::text(test::MediaPlaylist{.target_duration = "12", .lines = {"a.ts"}}.text()));
  // -1 means the stop has not been raised yet; from 0 on it counts the sleeps begun after it.
  int steps_after_stop = -1;
  clock_.on_sleep([&](int64_t) {
    // Counting comes before raising the stop, so the sleep that raises it is not counted. The
    // target of 12 s gives a wait of 6 s, and the stop falls about one second into it.
    if (steps_after_stop >= 0) ++steps_after_stop;
    if (steps_after_stop < 0 && clock_.slept_total() >= 1000) {
      state_.stop = true;
      steps_after_stop = 0;
    }
  });
  auto result = record("/live/index.m3u8");
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->ended);
  EXPECT_EQ(steps_after_stop, 0);
  for (int64_t s : clock_.sleeps()) EXPECT_LE(s, 200);
  EXPECT_EQ(server_.request_count("/live/index.m3u8"), 1u);
}

TEST_F(RecorderTest, EndTimeEndsALiveRecording) {
  serve_segments({{"a.ts", "AAAA"}, {"b.ts", "BBBB"}});
  std::atomic<int64_t> seq = 0;
  server_.route("/live/index.m3u8", [&](const test::HttpRequest&) {
    // Each read moves the number up by one and so brings one new segment. There is no end marker,
    // which leaves the end time as the only way to finish.
    const int64_t s = seq++;
    return Reply::text(test::MediaPlaylist{.media_sequence = s, .lines = {s % 2 ? "b.ts" : "a.ts"}}.text());
  });
  auto result = record("/live/index.m3u8", 10'000);
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->ended);
  // One segment a second for ten seconds.
  EXPECT_GE(server_.request_count("/live/index.m3u8"), 9u);
  // The bounds leave room for one read more or less at the edges.
  EXPECT_LE(server_.request_count("/live/index.m3u8"), 11u);
}

TEST_F(RecorderTest, StopEndsAStalledPlainStream) {
  Reply slow;
  slow.content_type = "video/mp2t";
  slow.body = test::ts_packets(100, 's');
  slow.drip_bytes = 188;
  // One packet arrives, then nothing for a minute, so the recorder is left waiting for data.
  slow.drip_interval = std::chrono::milliseconds(60'000);
  server_.route("/stall", slow);
  // This stop has to come from another thread in real time, since the recorder is not in one of
  // the fake clock's sleeps. The 300 ms let the first packet arrive.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state_.stop = true;
  });
  auto result = record("/stall");
  // Joined before the first assertion: a failing ASSERT leaves the test, and destroying a thread
  // that is still joinable ends the whole program.
  stopper.join();
  ASSERT_TRUE(result) << result.error();
  // A stop is a normal end: the call succeeds and the packet received before it is kept.
  EXPECT_EQ(written(), slow.body.substr(0, 188));
}

}  // namespace
}  // namespace kr
