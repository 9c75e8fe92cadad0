/*
 * Checks the text forms of Xtream links in both directions: short references become playable
 * addresses by filling in an account, and full addresses are taken apart into server, credentials
 * and id. Most tests run a table of inputs against exact results, where an empty optional means
 * the input is refused. The encoding and server clean-up that these links depend on are checked in
 * the last two tests.
 */
#include <gtest/gtest.h>

#include "http/url.h"
#include "xtream/client.h"
#include "xtream/links.h"

namespace kr::xtream {
namespace {

// A reference that needs an account gives nothing without one, while text outside the three known
// prefixes comes back unchanged, account or not.
TEST(XtreamLinkTest, ResolvesReferences) {
  const XtreamAccountRef account{" host:8080 ", "user", "pass"};
  struct Case {
    const char* ref;
    std::optional<XtreamAccountRef> account;
    std::optional<std::string> url;
  };
  // Live ids get .ts appended, while movie and series references carry their own extension. The
  // prefix is case-sensitive and includes its last colon, so "xtream:live" passes through as
  // ordinary text.
  const Case cases[] = {
      {"xtream:live:101", account, "http://host:8080/live/user/pass/101.ts"},
      {"xtream:movie:55.mkv", account, "http://host:8080/movie/user/pass/55.mkv"},
      {"xtream:series:9001.mp4", account, "http://host:8080/series/user/pass/9001.mp4"},
      {"xtream:live:101", std::nullopt, std::nullopt},
      {"xtream:movie:55.mkv", std::nullopt, std::nullopt},
      {"xtream:series:", account, "http://host:8080/series/user/pass/"},
      {"xtream:live:", account, "http://host:8080/live/user/pass/.ts"},  // 12 bytes: a reference, empty id
      {"xtream:live", account, "xtream:live"},
      {"Xtream:live:101", account, "Xtream:live:101"},
      {"http://cdn.test/a.m3u8", std::nullopt, "http://cdn.test/a.m3u8"},
      {"stalker-itv:ffrt http://x", account, "stalker-itv:ffrt http://x"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_xtream_ref(c.ref, c.account), c.url) << c.ref;
}

// A raw slash, question mark or hash in a password would shift the path segments or cut the path
// short, so credentials are encoded before they are joined.
TEST(XtreamLinkTest, CredentialsAreEncodedInPlayLinks) {
  const XtreamAccountRef account{"https://host/", "a b", "p/w?#%&"};
  EXPECT_EQ(resolve_xtream_ref("xtream:live:7", account), "https://host/live/a%20b/p%2Fw%3F%23%25%26/7.ts");
  // What comes back out of a built link is the account as typed.
  const auto link = parse_xtream_stream_url(*resolve_xtream_ref("xtream:movie:12.mp4", account));
  // The round trip goes through a movie link because the stream parser refuses live ones.
  ASSERT_TRUE(link);
  EXPECT_EQ(link->username, "a b");
  EXPECT_EQ(link->password, "p/w?#%&");
}

TEST(XtreamLinkTest, GetLinks) {
  struct Case {
    const char* text;
    std::optional<XtreamGetLink> link;
  };
  // A repeated parameter takes its last value, a value starts after the first equals sign (p=q
  // survives), and a plus stays a plus. Both credentials must be non-empty, and the path must end
  // in exactly get.php, in lower case.
  const Case cases[] = {
      {"http://host:8080/get.php?username=a%2Bb&password=p%40ss&type=m3u_plus",
       XtreamGetLink{"http://host:8080", "a+b", "p@ss"}},
      {"https://host/path//get.php?password=1&username=u&username=v", XtreamGetLink{"https://host/path", "v", "1"}},
      {"http://host/get.php?username=u+x&password=p=q", XtreamGetLink{"http://host", "u+x", "p=q"}},
      {"http://host/get.php/?username=u&password=p", std::nullopt},
      {"http://host/GET.PHP?username=u&password=p", std::nullopt},
      {"http://host/get.php?username=u", std::nullopt},
      {"http://host/get.php?username=u&password=", std::nullopt},
      {"http://host/get.php?username&password=p", std::nullopt},
      {"host/get.php?username=u&password=p", std::nullopt},
      {"http://host/get.php", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_xtream_get_url(c.text), c.link) << c.text;
}

TEST(XtreamLinkTest, StreamLinks) {
  struct Case {
    const char* text;
    std::optional<XtreamStreamLink> link;
  };
  // The two segments after movie or series are the credentials, and the next must be the last:
  // digits with an optional extension. What stands before is the server, so a doubled slash leaves
  // one on it. Query and fragment are ignored.
  const Case cases[] = {
      {"http://host:8080/movie/us%20er/pa%2Fss/123.mp4", XtreamStreamLink{"http://host:8080", "us er", "pa/ss", "123"}},
      {"https://host/prefix/series/u/p/77.mkv?token=1#x", XtreamStreamLink{"https://host/prefix", "u", "p", "77"}},
      {"http://host/movie/u/p/88", XtreamStreamLink{"http://host", "u", "p", "88"}},
      {"http://host//movie/u/p/5.ts", XtreamStreamLink{"http://host/", "u", "p", "5"}},
      {"http://host/movie/u/p/extra/123.mp4", std::nullopt},
      {"http://host/movie/u/p/abc.mp4", std::nullopt},
      {"http://host/movie/u/p/.mp4", std::nullopt},
      {"http://host/live/u/p/123.ts", std::nullopt},
      {"http://host", std::nullopt},
      {"host/movie/u/p/1.mp4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_xtream_stream_url(c.text), c.link) << c.text;
}

TEST(XtreamLinkTest, PercentDecoding) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Decoding is a single pass that keeps malformed escapes: in "%%41" the first percent sign stays
  // and %41 becomes A. A decoded byte that is not valid UTF-8 turns into U+FFFD.
  const Case cases[] = {
      {"a%2Fb", "a/b"}, {"100%", "100%"}, {"%zz1", "%zz1"}, {"%e2%82%ac", "\u20ac"},    {"%ff", "\ufffd"},
      {"a+b", "a+b"},   {"%4", "%4"},     {"%%41", "%A"},   {"%\xc3\xa9", "%\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(XtreamUrlTest, PercentEncodingAndServer) {
  EXPECT_EQ(http::percent_encode("aZ09-._~ &+=/?#%!*()\xe2\x82\xac"),
            "aZ09-._~%20%26%2B%3D%2F%3F%23%25%21%2A%28%29%E2%82%AC");
  // The second argument lists extra characters to leave alone; the space is still encoded.
  EXPECT_EQ(http::percent_encode("!*()x y", "!*()"), "!*()x%20y");

  struct Case {
    const char* in;
    const char* out;
  };
  // The result ends in one slash, and Unicode spaces are trimmed too. Only one trailing script
  // name is removed, so get.php survives in front of player_api.php.
  const Case cases[] = {
      {"  host:8080 ", "http://host:8080/"},
      {"https://host/player_api.php?username=a", "https://host/"},
      {"http://host/path//", "http://host/path/"},
      {"host/get.php?username=u&password=p", "http://host/"},
      {" http://host:80/player_api.php/ ", "http://host:80/"},
      {"http://host/get.php/player_api.php", "http://host/get.php/"},
      {"\xe2\x80\x83http://host\xc2\xa0", "http://host/"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_xtream_server(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kr::xtream
