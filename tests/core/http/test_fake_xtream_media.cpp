// The fake panel's real-media hook and guide text, which the demo provider and the live tests rely on:
// credentials are checked before any media is given out, as a panel does.
#include <gtest/gtest.h>

#include <atomic>

#include "http/http.h"
#include "support/fake_xtream.h"

namespace kr::test {
namespace {

TEST(FakeXtreamMedia, StreamPathsGoToTheMediaOnlyWithTheRightCredentials) {
  FakeXtreamPanel panel("a b", "p/w");
  std::atomic<int> calls{0};
  std::string seen;
  panel.set_media(
      [&](const std::string& kind, const std::vector<std::string>& rest, const HttpRequest&) -> std::optional<Reply> {
        ++calls;
        seen = kind;
        for (const auto& r : rest) seen += "|" + r;
        if (rest.back() == "none.ts") return std::nullopt;
        return Reply::text("media", "video/mp2t");
      });
  http::Client c;
  struct Case {
    const char* target;
    int status;
    const char* seen;  // what the media handler was given; null: not called
  };
  const Case cases[] = {
      {"/live/a%20b/p%2Fw/101.ts", 200, "live|101.ts"},
      {"/live/a%20b/p%2Fw/101/7.ts", 200, "live|101|7.ts"},
      {"/movie/a%20b/p%2Fw/201.mp4", 200, "movie|201.mp4"},
      {"/timeshift/a%20b/p%2Fw/30/2024-03-09:21-00/101.ts", 200, "timeshift|30|2024-03-09:21-00|101.ts"},
      {"/series/a%20b/p%2Fw/none.ts", 404, "series|none.ts"},
      {"/live/a%20b/wrong/101.ts", 403, nullptr},
      {"/live/other/p%2Fw/101/7.ts", 403, nullptr},
      {"/radio/a%20b/p%2Fw/101.ts", 404, nullptr},
      {"/live/a%20b/p%2Fw", 404, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.target);
    const int before = calls;
    seen.clear();
    auto got = c.get(panel.url(k.target));
    if (k.status == 200) {
      ASSERT_TRUE(got) << got.error().description;
      EXPECT_EQ(got->body, "media");
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().status, k.status);
    }
    EXPECT_EQ(calls - before, k.seen ? 1 : 0);
    if (k.seen) EXPECT_EQ(seen, k.seen);
  }
}

TEST(FakeXtreamMedia, GuideTextIsMadeAtEachRequestBehindTheCredentials) {
  FakeXtreamPanel panel;
  int made = 0;
  panel.set_guide([&] { return "<tv>" + std::to_string(++made) + "</tv>"; });
  http::Client c;
  EXPECT_EQ(c.get(panel.url("/xmltv.php?username=user&password=pass"))->body, "<tv>1</tv>");
  EXPECT_EQ(c.get(panel.url("/xmltv.php?username=user&password=pass"))->body, "<tv>2</tv>");
  EXPECT_FALSE(c.get(panel.url("/xmltv.php?username=user&password=bad")));
  EXPECT_EQ(made, 2);
}

TEST(FakeXtreamMedia, ListensOnAGivenPort) {
  uint16_t port = 0;
  {
    FakeXtreamPanel first;
    port = first.server().port();
  }
  FakeXtreamPanel panel("user", "pass", port);
  EXPECT_EQ(panel.base_url(), "http://127.0.0.1:" + std::to_string(port));
  EXPECT_THROW(FakeXtreamPanel("user", "pass", port), std::runtime_error);
}

}  // namespace
}  // namespace kr::test
