/*
 * Puts a fixed programme, 20:05 to 21:05 UTC, through template expansion and link building and
 * compares whole strings. A CatchupRequest carries the times, offset, mode and optional account,
 * and build_catchup_url returns either a link or a CoreError. The Xtream tests also go the other
 * way, taking credentials out of a live link to put them into an archive link. "Now" is passed in
 * as an argument, so results do not depend on the machine's clock.
 */
#include <gtest/gtest.h>

#include "catchup/catchup.h"

namespace kr {
namespace {

constexpr int64_t kStart = 1710014700;  // 2024-03-09 20:05:00 UTC
constexpr int64_t kEnd = kStart + 3600;
// One hour after the end, so {offset}, which is now minus start, comes to 7200.
constexpr int64_t kNow = kStart + 7200;

// An unknown name or an unclosed brace is copied through unchanged. An argument divides {offset}
// and {duration}, as in 7200 / 60 = 120, but 0, -5 and 1.5 are no usable divisors and leave 7200
// as it is. In a date argument the letters Y, m, d, H, M and S are replaced and other characters
// kept, so %Y gives %2024.
TEST(CatchupTemplateTest, ExpandsPlaceholders) {
  struct Case {
    const char* tmpl;
    const char* out;
  };
  const Case cases[] = {
      {"{utc}", "1710014700"},
      {"${start}", "1710014700"},
      {"{Y}-{m}-{d} {H}:{M}:{S}", "2024-03-09 20:05:00"},
      {"{Y:abc}", "2024"},
      {"{utc:Ymd-HMS}", "20240309-200500"},
      {"{end:H:M}", "21:05"},
      {"{utc:%Y}", "%2024"},
      {"{utc:}", ""},
      {"{end}|{utcend}", "1710018300|1710018300"},
      {"{now}|{lutc}|{timestamp}", "1710021900|1710021900|1710021900"},
      {"{offset}", "7200"},
      {"{offset:60}", "120"},
      {"{offset:+60}", "120"},
      {"{offset:0}", "7200"},
      {"{offset:-5}", "7200"},
      {"{offset:1.5}", "7200"},
      {"{duration}", "3600"},
      {"{duration:60}", "60"},
      {"{foo}", "{foo}"},
      {"${foo}", "${foo}"},
      {"{UTC}", "{UTC}"},
      {"a$b$", "a$b$"},
      {"x${utc", "x${utc"},
      {"{utc}{", "1710014700{"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand_catchup_template(c.tmpl, kStart, kEnd, kNow), c.out) << c.tmpl;
  }
}

// The offset here is -90 seconds, and -90 / 60 is cut to -1; rounding down would give -2.
TEST(CatchupTemplateTest, NegativeOffsetDividesTowardZero) {
  // A programme starting after "now" (offset pushed it forward).
  EXPECT_EQ(expand_catchup_template("{offset:60}", kStart + 90, kEnd, kStart), "-1");
}

// A row either sets url and leaves error at its default, or sets url to nullptr and names the
// error.
struct UrlCase {
  const char* name;
  CatchupMode mode;
  const char* live;
  std::optional<std::string> tmpl;
  const char* url;  // nullptr: expect `error`
  const char* error = nullptr;
};

// In Default mode the start of the template decides: ? or & extends the live link, / replaces its
// path and drops its query, a whole URL stands alone, and other text replaces what follows the
// last slash. Shift ignores the template and joins with ? or & depending on whether the link
// already has a query. Flussonic puts start and length into an .m3u8 name, gives its other links
// timeshift_abs with the start alone, and keeps the query.
TEST(CatchupUrlTest, BuildsEachScheme) {
  const UrlCase cases[] = {
      {"query template", CatchupMode::Default, "http://h.test/ch/video.m3u8", "?start={utc}&dur={duration:60}",
       "http://h.test/ch/video.m3u8?start=1710014700&dur=60"},
      {"ampersand template", CatchupMode::Default, "http://h.test/v.m3u8?t=1", "&s={utc}",
       "http://h.test/v.m3u8?t=1&s=1710014700"},
      {"absolute path", CatchupMode::Default, "http://h.test:8080/live/ch1/index.m3u8?token=abc",
       "/archive/{Y}/{m}/{d}/{H}{M}.ts", "http://h.test:8080/archive/2024/03/09/2005.ts"},
      {"absolute path, host only", CatchupMode::Default, "http://h.test", "/a/{utc}.ts",
       "http://h.test/a/1710014700.ts"},
      {"relative", CatchupMode::Default, "http://h.test/ch/video.m3u8", "archive-{utc}.m3u8",
       "http://h.test/ch/archive-1710014700.m3u8"},
      {"relative, no slash", CatchupMode::Default, "channel", "a.ts", "channel/a.ts"},
      {"whole url", CatchupMode::Default, "http://h.test/ch/video.m3u8", "https://o.test/x?s=${start}",
       "https://o.test/x?s=1710014700"},
      {"blank template", CatchupMode::Default, "http://h.test/x", "  ", nullptr, "The playlist gives no catch-up link"},
      {"no template", CatchupMode::Default, "http://h.test/x", std::nullopt, nullptr,
       "The playlist gives no catch-up link"},
      {"append", CatchupMode::Append, "http://h.test/x.m3u8", "?s={utc}&e={end}",
       "http://h.test/x.m3u8?s=1710014700&e=1710018300"},
      {"append, no template", CatchupMode::Append, "http://h.test/x", std::nullopt, nullptr,
       "The playlist gives no catch-up link"},
      {"shift, query", CatchupMode::Shift, "http://h.test/x.m3u8?a=1", std::nullopt,
       "http://h.test/x.m3u8?a=1&utc=1710014700&lutc=1710021900"},
      {"shift", CatchupMode::Shift, "http://h.test/x.m3u8", "ignored",
       "http://h.test/x.m3u8?utc=1710014700&lutc=1710021900"},
      {"flussonic hls", CatchupMode::Flussonic, "http://f.test/ch/mono.m3u8?token=1", std::nullopt,
       "http://f.test/ch/mono-1710014700-3600.m3u8?token=1"},
      {"flussonic mpegts", CatchupMode::Flussonic, "http://f.test/ch/mpegts", std::nullopt,
       "http://f.test/ch/timeshift_abs-1710014700.ts"},
      {"flussonic upper-case ts", CatchupMode::Flussonic, "http://f.test/ch/live.TS?x=", std::nullopt,
       "http://f.test/ch/timeshift_abs-1710014700.ts?x="},
      {"flussonic bare", CatchupMode::Flussonic, "http://f.test/ch", std::nullopt,
       "http://f.test/ch/timeshift_abs-1710014700.ts"},
      {"flussonic no slash", CatchupMode::Flussonic, "nolink?x=1", std::nullopt, nullptr, "Not a Flussonic link"},
      {"xtream without account", CatchupMode::Xtream, "http://x.test/live/u/p/1.ts", std::nullopt, nullptr,
       "No Xtream account for the archive"},
      {"stalker", CatchupMode::Stalker, "http://s.test/x", std::nullopt, nullptr, "The portal makes this archive link"},
  };
  for (const auto& c : cases) {
    CatchupRequest r{c.live, c.tmpl, kStart, kEnd, kNow, 0, c.mode, std::nullopt};
    auto url = build_catchup_url(r);
    if (c.url) {
      ASSERT_TRUE(url) << c.name << ": " << display_core_error(url.error());
      EXPECT_EQ(*url, c.url) << c.name;
    } else {
      // The message reads *url only when the assertion fails, which is when a link is there.
      ASSERT_FALSE(url) << c.name << " gave " << *url;
      EXPECT_EQ(url.error(), CoreError::message(c.error)) << c.name;
    }
  }
}

// A zero or negative length is refused before the mode is looked at; Stalker would otherwise
// answer with its own error.
TEST(CatchupUrlTest, NoLengthFailsBeforeTheMode) {
  for (auto mode : {CatchupMode::Default, CatchupMode::Shift, CatchupMode::Stalker}) {
    CatchupRequest r{"http://h.test/x", "{utc}", kStart, kStart, kNow, 0, mode, std::nullopt};
    EXPECT_EQ(build_catchup_url(r).error(), CoreError::message("The programme has no length"));
    r.end = kStart - 10;
    EXPECT_EQ(build_catchup_url(r).error(), CoreError::message("The programme has no length"));
  }
}

// With 300 seconds added, start becomes 1710015000 and end 1710018600, while {lutc} stays at now.
// The offset shrinks from 7200 to 6900, and the duration stays 3600 because both ends move
// together.
TEST(CatchupUrlTest, OffsetMovesStartAndEndButNotNow) {
  CatchupRequest r{"http://h.test/x",
                   "http://a.test/{utc}/{end}/{lutc}/{offset}/{duration}",
                   kStart,
                   kEnd,
                   kNow,
                   300,
                   CatchupMode::Default,
                   std::nullopt};
  EXPECT_EQ(build_catchup_url(r).value(), "http://a.test/1710015000/1710018600/1710021900/6900/3600");
  r.mode = CatchupMode::Shift;
  EXPECT_EQ(build_catchup_url(r).value(), "http://h.test/x?utc=1710015000&lutc=1710021900");
}

// The path holds the length in minutes, rounded up (61 seconds give 2), then the start in the
// server's local time. Zone names are trimmed but their case counts, and an unknown, empty or
// absent zone falls back to UTC. The length comes from UTC seconds, so the programme across the
// spring change still has 120 minutes.
TEST(CatchupXtreamTest, TimeshiftPathInServerZone) {
  struct Case {
    std::optional<std::string> zone;
    int64_t start;
    int64_t length;
    const char* path;
  };
  const Case cases[] = {
      {"Europe/Berlin", kStart, 3600, "/60/2024-03-09:21-05/"},
      {" Europe/Berlin ", kStart, 3600, "/60/2024-03-09:21-05/"},
      {"Mars/Olympus", kStart, 3600, "/60/2024-03-09:20-05/"},
      {"europe/berlin", kStart, 3600, "/60/2024-03-09:20-05/"},
      {"", kStart, 3600, "/60/2024-03-09:20-05/"},
      {std::nullopt, kStart, 61, "/2/2024-03-09:20-05/"},
      {"UTC", kStart, 60, "/1/2024-03-09:20-05/"},
      // The spring change in Berlin falls inside this two-hour programme: 01:30 CET is 00:30 UTC.
      {"Europe/Berlin", 1711845000, 7200, "/120/2024-03-31:01-30/"},
      {"Europe/Berlin", 1711848600, 1800, "/30/2024-03-31:03-30/"},
      // Autumn: 00:30 UTC (CEST) and 01:30 UTC (CET) are both 02:30 local.
      {"Europe/Berlin", 1729989000, 3600, "/60/2024-10-27:02-30/"},
      {"Europe/Berlin", 1729992600, 3600, "/60/2024-10-27:02-30/"},
      {"America/New_York", kStart, 3600, "/60/2024-03-09:15-05/"},
  };
  for (const auto& c : cases) {
    XtreamArchiveAccount account{"http://x.test:8080//", c.zone, "u", "p", "42"};
    CatchupRequest r{"", std::nullopt, c.start, c.start + c.length, kNow, 0, CatchupMode::Xtream, account};
    EXPECT_EQ(build_catchup_url(r).value(), std::string("http://x.test:8080/timeshift/u/p") + c.path + "42.ts")
        << c.zone.value_or("(none)") << " " << c.start;
  }
}

// A raw slash in the password would split it into two path segments, and a raw ? or # would end
// the path early, so they are percent-encoded.
TEST(CatchupXtreamTest, CredentialsAreEncodedInThePath) {
  XtreamArchiveAccount account{"http://x.test", std::nullopt, "a b", "p/w?#%", "7"};
  EXPECT_EQ(xtream_timeshift_url(account, kStart, kEnd),
            "http://x.test/timeshift/a%20b/p%2Fw%3F%23%25/60/2024-03-09:20-05/7.ts");
}

// User, password and stream id are taken from after a live segment if there is one, even behind a
// prefix. Query and extension are cut off and percent codes decoded. In /live/u/123.ts one part is
// lacking, and live must not be taken for the user name.
TEST(CatchupXtreamTest, PartsFromUrl) {
  struct Case {
    const char* url;
    std::optional<XtreamUrlParts> parts;
  };
  const Case cases[] = {
      {"http://h.test:8080/live/user/pass/123.ts", XtreamUrlParts{"user", "pass", "123"}},
      {"http://h.test/user/pass/123.m3u8?x=1", XtreamUrlParts{"user", "pass", "123"}},
      {"http://h.test/pre/live/a%20b/p%2Fq/7.ts", XtreamUrlParts{"a b", "p/q", "7"}},
      {"http://h.test/live/a%20b/p%2Fq/7", XtreamUrlParts{"a b", "p/q", "7"}},
      {"http://h.test/live/u/123.ts", std::nullopt},
      {"http://h.test/123.ts", std::nullopt},
      {"h.test", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(xtream_parts_from_url(c.url), c.parts) << c.url;
}

TEST(CatchupXtreamTest, PartsFromBuiltLinkRoundTrip) {
  // A live link built with encoded credentials gives back the raw ones, so the archive
  // link encodes them once, not twice.
  const auto parts = xtream_parts_from_url("http://x.test/live/a%20b/p%2Fw/9.ts").value();
  XtreamArchiveAccount account{"http://x.test", std::nullopt, parts.username, parts.password, parts.stream_id};
  EXPECT_EQ(xtream_timeshift_url(account, kStart, kEnd),
            "http://x.test/timeshift/a%20b/p%2Fw/60/2024-03-09:20-05/9.ts");
}

TEST(CatchupDateTest, UtcPartsAndDigits) {
  EXPECT_EQ(utc_parts(kStart), (DateParts{2024, 3, 9, 20, 5, 0}));
  // One second before the epoch belongs to the day before; cutting toward zero would lose that.
  EXPECT_EQ(utc_parts(-1), (DateParts{1969, 12, 31, 23, 59, 59}));
  EXPECT_EQ(utc_parts(951782400), (DateParts{2000, 2, 29, 0, 0, 0}));
  // 2^60 seconds is far out of range, and either sign yields default parts instead of a wrong
  // date.
  EXPECT_EQ(utc_parts(int64_t{1} << 60), DateParts{});
  EXPECT_EQ(utc_parts(-(int64_t{1} << 60)), DateParts{});
  EXPECT_EQ(two_digits(0), "00");
  EXPECT_EQ(two_digits(7), "07");
  EXPECT_EQ(two_digits(12), "12");
  // Two digits is the least width, not a limit: a longer number is kept whole.
  EXPECT_EQ(two_digits(123), "123");
}

}  // namespace
}  // namespace kr
