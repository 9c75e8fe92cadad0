/*
 * Tests XMLTV guides from the time text up to a download over HTTP, in layers that build on one
 * another. The reading tests feed a document from memory into `read_xmltv` and compare what
 * reaches a recording sink. The import tests run `import_xmltv` against a real database with two
 * playlists and a fixed clock, and compare text dumps of the tables before and after. The download
 * tests reuse that import fixture behind a local HTTP server and also look at the folder that
 * holds the download. A question that runs through the layers is what an incomplete or malformed
 * guide may change: some are refused whole, others keep what came before the fault.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/guide.h"
#include "db/guide_match.h"
#include "db/playlists.h"
#include "epg/guide_download.h"
#include "epg/guide_filter.h"
#include "epg/guide_import.h"
#include "epg/guide_stream.h"
#include "epg/xmltv.h"
#include "support/db_fixture.h"
#include "support/failing_reader.h"
#include "support/guide_table.h"
#include "support/http_server.h"
#include "support/xmltv_time.h"

namespace kr {
namespace {

// As a window, these two bounds shut no programme out, so a test that passes them sees the effect
// of the other rules alone.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// 2024-01-01 00:00 UTC, and one hour.
constexpr int64_t kJan1 = 1'704'067'200'000;
constexpr int64_t kHour = 3'600'000;

// --- times ------------------------------------------------------------------------------

TEST(XmltvTime, Formats) {
  // `ms` is UTC milliseconds since 1970, and `std::nullopt` means the text must be refused.
  struct Case {
    const char* text;
    std::optional<int64_t> ms;
  };
  // Local time less its zone gives UTC: 12:00 +0100 is 11:00 UTC, so 1,704,067,200,000 +
  // 39,600,000 = 1,704,106,800,000. The odd rows pin down how lenient the digit pairs are: in
  // "+-130" the hours are -1 and the minutes 30, an offset of -30 minutes, which gives 12:30 UTC.
  // A zone of the wrong length is ignored, while one of the right length that is out of range or
  // not numeric refuses the whole time.
  const Case cases[] = {
      {"20240101120000 +0100", 1'704'106'800'000},
      {"20240101120000 -0530", 1'704'130'200'000},
      {"202401011200", 1'704'110'400'000},
      {"20240101120000", 1'704'110'400'000},
      {"20240101120000 +01:00", 1'704'110'400'000},  // six bytes: ignored
      {"20240101120000+0100", 1'704'110'400'000},    // no space, no zone
      {"20240101120000 UTC", 1'704'110'400'000},
      {"  20240101120000   +0100 \n", 1'704'106'800'000},
      {"20240101120030.5 +0000", 1'704'110'430'000},  // fraction ignored
      {"202401011200-5", 1'704'110'395'000},          // signed seconds
      {"20240101250000", 1'704'157'200'000},          // hour 25 adds up
      {"20240101120000 +-130", 1'704'112'200'000},    // a sign and one digit per pair
      {"20240101120000 +1400", 1'704'060'000'000},    // the furthest zones there are
      {"20240101120000 -1400", 1'704'160'800'000},
      {"20240101120000 +1401", std::nullopt},
      {"20240101120000 -1460", std::nullopt},
      {"20240101120000 +9999", std::nullopt},
      {"2024010112", std::nullopt},
      {"20240101120000 +0a00", std::nullopt},
      {"2024O101120000", std::nullopt},
      {"20240101120x00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_xmltv_time(c.text), c.ms) << c.text;
}

// Covers the epoch, the day before it, a leap day and a date centuries earlier. For 2024-02-29 the
// count is 19,723 days up to 2024-01-01, then 31 for January and 28 more, which gives 19,782.
TEST(XmltvTime, DaysFromCivil) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11'017);
  EXPECT_EQ(days_from_civil(2024, 2, 29), 19'782);
  EXPECT_EQ(days_from_civil(2023, 13, 1), days_from_civil(2024, 1, 1));  // out of range, applied as is
  EXPECT_EQ(days_from_civil(1600, 1, 1), -135'140);
}

// --- reading ----------------------------------------------------------------------------

// Records what the reader hands on, one line each.
class RecordingSink final : public GuideSink {
 public:
  // A channel without names still leaves a line, "C a:", so tests can tell a nameless channel from
  // one that was not handed on.
  Status channel(std::string_view id, std::span<const std::string> names) override {
    std::string line = "C " + std::string(id) + ":";
    for (const auto& n : names) line += " [" + n + "]";
    lines.push_back(line);
    return {};
  }
  // Times are written as minutes after `kJan1` plus the length in minutes: 01:00 to 02:00 becomes
  // "60+60", and a start one hour before the day becomes "-60". The line is added before the
  // failure check, so a programme the sink refuses is recorded too.
  Status programme(const Programme& p) override {
    // Keeps an absent text ("-") apart from one that is present, which gets brackets even when
    // empty.
    auto opt = [](const std::optional<std::string>& s) { return s ? "[" + *s + "]" : std::string("-"); };
    lines.push_back("P " + p.epg_id + " " + std::to_string((p.start - kJan1) / 60000) + "+" +
                    std::to_string((p.stop - p.start) / 60000) + " [" + p.title + "] " + opt(p.sub_title) + " " +
                    opt(p.description) + " " + opt(p.category));
    if (fail_on_title && p.title == *fail_on_title) return fail(CoreError::database("disk is full"));
    return {};
  }
  std::vector<std::string> lines;
  // When set, a programme with exactly this title makes the sink return a database error; unset,
  // the sink accepts everything.
  std::optional<std::string> fail_on_title;
};

// Puts its arguments in as they are, without escaping. Tests rely on that to plant a bare
// ampersand, a byte that is not UTF-8 or nested markup inside a programme.
std::string prog(std::string channel, std::string start, std::string stop, std::string inner) {
  return "<programme start=\"" + start + "\" stop=\"" + stop + "\" channel=\"" + channel + "\">" + inner +
         "</programme>";
}

// One document with the sink lines and the two counts it must give. The label also becomes the
// test's name, so two labels must still differ once their punctuation is replaced.
struct Fixture {
  const char* label;
  std::string doc;
  std::vector<std::string> lines;
  uint32_t channels;
  uint32_t programmes;
};

class XmltvRead : public ::testing::TestWithParam<Fixture> {};

// The window is 2024-01-01 00:00 to 2024-01-02 00:00 UTC.
TEST_P(XmltvRead, Records) {
  const Fixture& f = GetParam();
  MemoryReader source(f.doc);
  RecordingSink sink;
  // A programme counts as inside the window when it stops after the first bound and starts before
  // the second. One that merely touches a bound is outside, and one that overlaps it is handed on
  // with its own times, not clipped.
  auto read = read_xmltv(source, kJan1, kJan1 + 24 * kHour, sink);
  ASSERT_OK(read);
  EXPECT_EQ(sink.lines, f.lines) << f.label;
  EXPECT_EQ(read->channels, f.channels) << f.label;
  EXPECT_EQ(read->programmes, f.programmes) << f.label;
  // This sink has no title to fail on, so an error here could not have come from it.
  EXPECT_FALSE(read->sink_error);
}

// 01:00 and 02:00 on the first day of the window, hence the "60+60" in the expected lines. Passing
// `kT2` as both start and stop makes a programme that is dropped for having no length.
const char* kT1 = "20240101010000 +0000";
const char* kT2 = "20240101020000 +0000";

// Two results are easy to misread. Of the two channels with the same non-ASCII id one record comes
// out, yet repeated ids are not merged, as the channel cap test further down counts both; it is
// the self-closed element that yields nothing. When a channel opens inside another's display name,
// the inner one is handed on and the outer one is lost. Ids are lower-cased beyond ASCII, which
// the two-byte letter checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmltvRead,
    ::testing::Values(
        Fixture{"channel and programme",
                "<tv><channel id=\"bbc1.uk\"><display-name lang=\"en\">BBC One HD</display-name>"
                "<display-name>BBC 1</display-name><icon src=\"x.png\"/></channel>" +
                    prog("bbc1.uk", kT1, kT2,
                         "<title lang=\"en\">News</title><sub-title>Late</sub-title><desc>All of it</desc>"
                         "<category>Current affairs</category><credits><actor>A</actor></credits>") +
                    "</tv>",
                {"C bbc1.uk: [BBC One HD] [BBC 1]", "P bbc1.uk 60+60 [News] [Late] [All of it] [Current affairs]"},
                1,
                1},
        Fixture{"ids trimmed and lower-cased in full",
                "<tv><channel id=\" BBC1.uk \"><display-name>  B  </display-name></channel>"
                "<channel id=\"\xC3\x96RF\"/><channel id=\"\xC3\x96RF\"></channel>" +
                    prog(" BBC1.UK ", kT1, kT2, "<title>x</title>") + prog("\xC3\x96RF", kT1, kT2, "<title>y</title>") +
                    "</tv>",
                {"C bbc1.uk: [B]", "C \xC3\xB6rf:", "P bbc1.uk 60+60 [x] - - -", "P \xC3\xB6rf 60+60 [y] - - -"},
                2,
                2},
        Fixture{"channel without id or display name",
                "<tv><channel><display-name>Lost</display-name></channel>"
                "<channel id=\"a\"><display-name> </display-name></channel></tv>",
                {"C a:"},
                1,
                0},
        Fixture{"first non-empty title and texts win",
                "<tv>" +
                    prog("a", kT1, kT2,
                         "<title></title><title>B</title><title>C</title><sub-title/><sub-title> </sub-title>"
                         "<desc>d1</desc><desc>d2</desc><category></category><category>k</category>") +
                    prog("a", kT2, "20240101030000 +0000", "<title>A</title><title lang=\"de\">B</title>") + "</tv>",
                {"P a 60+60 [B] - [d1] [k]", "P a 120+60 [A] - - -"},
                0,
                2},
        Fixture{"references and CDATA in texts",
                "<tv>" +
                    prog("a", kT1, kT2,
                         "<title>x&nbsp;y</title><desc>Tom &amp; Jerry&#33;</desc>"
                         "<category><![CDATA[A<B]]></category><sub-title>l1\r\nl2</sub-title>") +
                    "</tv>",
                {"P a 60+60 [xy] [l1\nl2] [Tom & Jerry!] [A<B]"},
                0,
                1},
        Fixture{"programmes dropped",
                "<tv>" + prog("a", kT1, kT2, "<title></title>") +    // empty title
                    prog("a", kT1, kT1, "<title>t</title>") +        // start equals stop
                    prog("a", kT2, kT1, "<title>t</title>") +        // stop before start
                    prog("a", "x", kT2, "<title>t</title>") +        // start does not parse
                    prog("a&nbsp;", kT1, kT2, "<title>t</title>") +  // channel holds an undefined entity
                    "<programme start=\"20240101010000\" stop=\"20240101020000\"><title>t</title></programme>" +
                    prog("a", "20231231230000 +0000", "20240101000000 +0000", "<title>stops at window start</title>") +
                    prog("a", "20240102000000 +0000", "20240102010000 +0000", "<title>starts at window end</title>") +
                    prog("a", "20231231230000 +0000", "20240101000100 +0000", "<title>overlaps start</title>") +
                    prog("a", "20240101235900 +0000", "20240102010000 +0000", "<title>overlaps end</title>") +
                    "<programme start=\"20240101010000\" stop=\"20240101020000\" channel=\"a\"/>" + "</tv>",
                {"P a -60+61 [overlaps start] - - -", "P a 1439+61 [overlaps end] - - -"},
                0,
                2},
        Fixture{"same start twice is counted twice",
                "<tv>" + prog("a", kT1, kT2, "<title>first</title>") + prog("a", kT1, kT2, "<title>second</title>") +
                    "</tv>",
                {"P a 60+60 [first] - - -", "P a 60+60 [second] - - -"},
                0,
                2},
        Fixture{"any root, any order, nested anywhere",
                "<guide>" + prog("zz", kT1, kT2, "<title>t</title>") +
                    "<x><channel id=\"a\"><display-name>A</display-name></channel></x></guide>",
                {"P zz 60+60 [t] - - -", "C a: [A]"},
                1,
                1},
        Fixture{"texts outside their element are dropped",
                "<tv><title>orphan</title><channel id=\"a\"><display-name>A"
                "<channel id=\"b\"></channel></display-name></channel>" +
                    prog("a", kT1, kT2, "<title>T<programme/></title>") + "</tv>",
                {"C b:", "P a 60+60 [T] - - -"},
                1,
                1},
        Fixture{"malformed after content keeps what was read",
                "<tv>" + prog("a", kT1, kT2, "<title>kept</title>") +
                    prog("a", kT2, kT2, "<title>Tom & Jerry</title>") + prog("a", kT1, kT2, "<title>never</title>") +
                    "</tv>",
                {"P a 60+60 [kept] - - -"},
                0,
                1},
        Fixture{"not UTF-8 after content",
                "<tv>" + prog("a", kT1, kT2, "<title>kept</title>") + prog("a", kT2, kT2, "<title>Caf\xE9</title>") +
                    "</tv>",
                {"P a 60+60 [kept] - - -"},
                0,
                1}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so each other
      // character becomes an underscore. The cast matters because `std::isalnum` is undefined for
      // negative `char` values.
      std::string name;
      for (char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Placeholder times would be drawn over the real programmes: they are left out and counted, whatever the window.
TEST(XmltvReadTimes, TimesThatCannotBeAreLeftOutAndCounted) {
  // `Counted` goes into `impossible_times`. `NoTime` means a time did not parse, so the programme
  // appears in neither count.
  enum Fate { Kept, Counted, NoTime };
  struct Case {
    const char* start;
    const char* stop;
    Fate fate;
  };
  // The pairs stand on both sides of the limits: a start at 1970-01-01 00:00 passes and one an
  // hour earlier does not. A length of exactly 31 days, 2,678,400,000 ms, passes and one second
  // more does not. The last row has a zone out of range, so it fails at parsing before these
  // limits apply.
  const Case cases[] = {
      {"00000000000000 +0000", "99991231235959 +0000", Counted},
      {"19691231230000 +0000", "19700101010000 +0000", Counted},
      {"19700101000000 +0000", "19700101010000 +0000", Kept},
      {"21001231220000 +0000", "21001231230000 +0000", Kept},
      {"21001231230000 +0000", "21010101010000 +0000", Counted},
      {"20240101000000 +0000", "20240201000000 +0000", Kept},  // 31 days
      {"20240101000000 +0000", "20240201000001 +0000", Counted},
      {"20240101000000 +0000", "20240101010000 +9999", NoTime},
  };
  for (const Case& c : cases) {
    // The channel element gives the reader something to hand on. Without it, a document whose one
    // programme is left out would be refused for having no channels, and the counts could not be
    // read.
    const std::string doc =
        "<tv><channel id=\"a\"></channel>" + prog("a", c.start, c.stop, "<title>t</title>") + "</tv>";
    MemoryReader source(doc);
    RecordingSink sink;
    // With the window wide open, a programme missing from the result was left out because of its
    // times.
    auto read = read_xmltv(source, kMin, kMax, sink);
    ASSERT_OK(read);
    EXPECT_EQ(read->programmes, c.fate == Kept ? 1u : 0u) << c.start << " " << c.stop;
    EXPECT_EQ(read->impossible_times, c.fate == Counted ? 1u : 0u) << c.start << " " << c.stop;
  }
}

TEST(XmltvReadFailures, NotAGuide) {
  struct Case {
    std::string doc;
    CoreError error;
  };
  // Malformed text is refused here because nothing had been handed on before the fault; the same
  // faults after a finished record end the reading without an error. In the last row the channel
  // is still open when the bad byte comes, so it does not count as content. Its offset is 4 for
  // <tv>, 16 for the channel tag, 14 for the display-name tag and 3 for "Caf", which makes 37.
  const Case cases[] = {
      {"", CoreError::not_playlist("the guide has no channels")},
      {"<tv></tv>", CoreError::not_playlist("the guide has no channels")},
      {"<tv><channel/><programme channel=\"a\"/><x>y</x></tv>", CoreError::not_playlist("the guide has no channels")},
      {"<html><head><meta charset=\"utf-8\"></head></html>",
       CoreError::not_playlist("not an XMLTV guide (the closing tag </head> does not match <meta> at byte 34)")},
      {"Service Unavailable", CoreError::not_playlist("not an XMLTV guide (text outside the root element at byte 0)")},
      {"<tv><channel id=\"a\"><display-name>Caf\xE9</display-name></channel></tv>",
       CoreError::not_playlist("not an XMLTV guide (a byte that is not UTF-8 at byte 37)")},
  };
  for (const Case& c : cases) {
    MemoryReader source(c.doc);
    RecordingSink sink;
    auto read = read_xmltv(source, kMin, kMax, sink);
    ASSERT_FALSE(read) << c.doc;
    // Compares the whole error, so the wording and the byte offset are part of what is tested.
    EXPECT_EQ(read.error(), c.error) << c.doc;
  }
}

using test::FailingReader;

// A document whose root never closes is a download cut short: it fails however much came.
TEST(XmltvReadFailures, CutOffDocumentFailsEvenAfterContent) {
  // One finished channel and one finished programme, with the root left open. This is enough
  // content for a malformed document to be accepted, so a refusal below is due to the missing end.
  const std::string head =
      "<tv><channel id=\"a\"><display-name>A</display-name></channel>" + prog("a", kT1, kT2, "<title>kept</title>");
  struct Case {
    std::string doc;
    std::string where;
  };
  // Each document stops at a different place: between elements, inside a tag, inside a text and
  // inside a comment. The first row spells out the offset, which is the length of the document;
  // the others stop before the number, which the prefix comparison below allows.
  const Case cases[] = {
      {head, "the document ends inside <tv> at byte " + std::to_string(head.size())},
      {head + "<programme start=\"20240101020000\" stop=\"2024", "the document ends inside a tag at byte "},
      {head + prog("a", kT2, kT2, "") + "<programme start=\"" + kT2 + "\" stop=\"" + kT2 + "\" channel=\"a\"><title>Ne",
       "the document ends inside <title> at byte "},
      {head + "<!-- a comm", "the document ends inside a comment at byte "},
  };
  for (const Case& c : cases) {
    MemoryReader source(c.doc);
    RecordingSink sink;
    auto read = read_xmltv(source, kMin, kMax, sink);
    ASSERT_FALSE(read) << c.doc;
    // The kind differs from the one for a document that is no guide at all, so callers can tell a
    // broken download from a wrong address.
    EXPECT_EQ(read.error().kind(), CoreError::Kind::Message) << c.doc;
    EXPECT_TRUE(read.error().detail().starts_with("The TV guide stopped before its end (" + c.where))
        << read.error().detail();
    // Whether an older guide stays is the importer's to say.
    EXPECT_TRUE(read.error().detail().ends_with(")")) << read.error().detail();
  }
  // Malformed XML that is not a cut keeps what came before it (see the cases above).
  const std::string whole = head + "</tv>";
  MemoryReader closed(whole);
  RecordingSink sink;
  // The same content with its root closed reads without error, so the missing end alone causes the
  // failures above.
  EXPECT_OK(read_xmltv(closed, kMin, kMax, sink));
}

// A tag too long to hold (a 2 MiB icon) refuses the guide wherever it is: reading on past it,
// or stopping there, would keep less than the guide holds.
TEST(XmltvReadFailures, TagLongerThanTheLimitRefusesTheGuide) {
  const std::string head =
      "<tv><channel id=\"a\"><display-name>A</display-name></channel>" + prog("a", kT1, kT2, "<title>one</title>");
  // 2 << 20 is 2,097,152 characters inside a single attribute, so the tag cannot be held within
  // the limit whatever surrounds it.
  const std::string icon = "<icon src=\"data:image/png;base64," + std::string(2 << 20, 'Q') + "\"/>";
  // The first document meets the long tag before any content, the second in the middle of its
  // second programme, after a channel and a programme were read. Both must fail in the same way,
  // unlike malformed XML, where earlier content makes the difference.
  for (const std::string& doc : {"<tv>" + icon + "</tv>", head + prog("a", kT2, kT2, icon + "<title>two</title>") +
                                                              prog("a", kT2, kT2, "<title>three</title>") + "</tv>"}) {
    MemoryReader source(doc);
    RecordingSink sink;
    auto read = read_xmltv(source, kMin, kMax, sink);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), CoreError::Kind::Message);
    EXPECT_TRUE(read.error().detail().starts_with(std::string(kGuideTagTooLong) + " (at byte "))
        << read.error().detail();
  }
}

TEST(XmltvReadFailures, BrokenSourceFailsEvenAfterContent) {
  // The root is left open here as well, but the reader's own error must come back unchanged
  // instead of the message about a guide that stopped early.
  FailingReader source("<tv>" + prog("a", kT1, kT2, "<title>t</title>"));
  RecordingSink sink;
  auto read = read_xmltv(source, kMin, kMax, sink);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), CoreError::network("connection reset by peer"));
}

TEST(XmltvReadFailures, SinkFailureKeepsReadingAndReportsTheFirst) {
  // The middle programme has no title and no length, so it is dropped. The two others reach the
  // sink: the first fails there and the second shows that reading went on.
  const std::string doc = "<tv>" + prog("a", kT1, kT2, "<title>boom</title>") + prog("a", kT2, kT2, "") +
                          prog("b", kT1, kT2, "<title>after</title>") + "</tv>";
  MemoryReader source(doc);
  RecordingSink sink;
  sink.fail_on_title = "boom";
  auto read = read_xmltv(source, kMin, kMax, sink);
  ASSERT_OK(read);
  // The count includes the programme the sink refused: it says what was handed on, not what was
  // stored. The call itself succeeds, so a caller must look at `sink_error` to learn of the
  // failure.
  EXPECT_EQ(read->programmes, 2u);
  EXPECT_EQ(sink.lines.size(), 2u);
  ASSERT_TRUE(read->sink_error);
  EXPECT_EQ(*read->sink_error, CoreError::database("disk is full"));
}

// --- the import -------------------------------------------------------------------------

class GuideImport : public test::DbTest {
 protected:
  // Builds the state the import tests start from: playlist P with three channels and an empty
  // playlist Q, which shows whether an import touches more than its own playlist. The base class
  // comes first because the rest needs its database.
  void SetUp() override {
    DbTest::SetUp();
    // Fixes the clock at 05:00 on the test day, so the stamp an import writes can be compared
    // exactly: 1,704,085,200,000.
    set_now_ms_for_tests(kJan1 + 5 * kHour);
    auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://example.test/p.m3u", std::nullopt);
    ASSERT_OK(id);
    playlist_ = *id;
    auto other = add_playlist(db_, "Q", PlaylistKind::M3U, "http://example.test/q.m3u", std::nullopt);
    ASSERT_OK(other);
    other_ = *other;
    // The channels stand for three outcomes with the usual guide. The first matches by its guide
    // id in another case, the second by its name once the prefix, spaces and quality mark are set
    // aside, and the third not at all.
    std::vector<Channel> channels(3);
    channels[0].source_key = "1";
    channels[0].name = "Anything";
    channels[0].tvg_id = "BBC1.UK";
    channels[1].source_key = "2";
    channels[1].name = "UK: ITV 1 HD";
    channels[2].source_key = "3";
    channels[2].name = "Nowhere";
    for (uint32_t i = 0; i < channels.size(); ++i) {
      channels[i].stream_url = "http://example.test/" + channels[i].source_key;
      channels[i].position = i;
    }
    ASSERT_OK(replace_channels(db_, playlist_, channels));
  }
  // Gives the real clock back, so the fixed time does not reach tests that run later in the same
  // process.
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  // Two channels with three display names between them and two programmes. Each id is spelled in
  // different cases in its channel and its programme, so storing them under one id depends on the
  // lower-casing.
  std::string guide(const std::string& title = "News") {
    return "<tv><channel id=\"BBC1.uk\"><display-name>BBC One HD</display-name><display-name>BBC 1</display-name>"
           "</channel><channel id=\"itv1\"><display-name>ITV 1</display-name></channel>" +
           prog("bbc1.uk", kT1, kT2, "<title>" + title + "</title>") +
           prog("ITV1", kT1, kT2, "<title>Quiz</title><desc>Q</desc>") + "</tv>";
  }

  // Every row of a query as text, NULL for NULL.
  std::string dump(const std::string& sql) {
    // A statement that does not prepare marks the test as failed and yields an empty string.
    // `ASSERT` cannot be used here, as it returns without a value and this method returns a
    // string.
    auto st = db_.prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return {};
    std::string out;
    while (sqlite3_step(st->raw()) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st->raw()); ++c) {
        // SQLite returns a null pointer for NULL, and its text is valid only until the next step,
        // so it is copied into the result at once. A row of 3 and NULL becomes "3,NULL;".
        const auto* v = sqlite3_column_text(st->raw(), c);
        out += (c ? "," : "") + (v ? std::string(reinterpret_cast<const char*>(v)) : std::string("NULL"));
      }
      out += ";";
    }
    return out;
  }

  // Puts guide channels, programmes, the channels' matches and the playlists' stamps and errors
  // into one string. Comparing it before and after an import shows a change in any of the four
  // parts, and in both playlists.
  std::string state() {
    return dump("SELECT playlist_id, epg_id, name_key FROM guide_channels ORDER BY rowid") + " | " +
           dump("SELECT playlist_id, epg_id, start, title, description FROM " + test::all_programmes(db_) +
                " ORDER BY epg_id") +
           " | " + dump("SELECT source_key, epg_id FROM channels ORDER BY position") + " | " +
           dump("SELECT id, epg_updated, epg_error FROM playlists ORDER BY id");
  }

  int64_t playlist_ = 0;
  int64_t other_ = 0;
};

// A guide of more channels than its cap keeps, past it, only those a channel can use (by guide id, by name or by a
// manual choice, each once); the others are left out and counted.
TEST_F(GuideImport, PastTheChannelCapOnlyChannelsThatCanBeUsedAreKept) {
  // Gives the third channel a manual guide id, since neither its name nor an id of its own would
  // lead to the channel called "mine" below.
  ASSERT_OK(set_guide_override(db_, playlist_, "3", std::string("mine")));
  // One without a display name stores nothing, and takes no place under the cap.
  std::string text = "<tv><channel id=\"bare\"></channel>";
  // Fills the cap exactly with channels that no playlist channel can use, so whatever follows is
  // judged by whether it is needed.
  for (size_t i = 0; i < kMaxGuideChannels; ++i)
    text += "<channel id=\"f" + std::to_string(i) + "\"><display-name>Filler " + std::to_string(i) +
            "</display-name></channel>";
  // After the cap, "other" is of no use to a channel and the second bbc1.uk repeats an id, so
  // these two are left out. The others are kept for a guide id, a name and a manual choice, in
  // that order.
  text +=
      "<channel id=\"other\"><display-name>Other</display-name></channel>"
      "<channel id=\"BBC1.uk\"><display-name>BBC One</display-name></channel>"
      "<channel id=\"bbc1.uk\"><display-name>BBC One again</display-name></channel>"
      "<channel id=\"itv.x\"><display-name>ITV 1</display-name></channel>"
      "<channel id=\"mine\"><display-name>Mine</display-name></channel>" +
      prog("bbc1.uk", kT1, kT2, "<title>News</title>") + "</tv>";
  auto counts = import_xmltv(db_, playlist_, text, kMin, kMax);
  ASSERT_OK(counts);
  // The six are the nameless channel and the five after the fillers. Channels left out at the cap
  // still count as read.
  EXPECT_EQ(counts->channels, kMaxGuideChannels + 6);
  EXPECT_EQ(counts->cuts.too_many, 2u) << "the unused one and the repeated one";
  // Skips the fillers and shows what was stored after them. SQLite takes OFFSET only together with
  // LIMIT, and -1 means no limit. Had the nameless channel been given a row, the rows shown would
  // shift by one.
  EXPECT_EQ(dump("SELECT epg_id, name_key FROM guide_channels ORDER BY rowid LIMIT -1 OFFSET " +
                 std::to_string(kMaxGuideChannels)),
            "bbc1.uk,bbcone;itv.x,itv1;mine,mine;");
  EXPECT_EQ(dump("SELECT source_key, epg_id FROM channels ORDER BY position"), "1,bbc1.uk;2,itv.x;3,mine;");
}

TEST_F(GuideImport, StoresMatchesAndStamps) {
  // Sets the error on both playlists, so the test can see that the import clears it on its own and
  // leaves it on the other.
  exec("UPDATE playlists SET epg_error = 'old failure'");
  auto counts = import_xmltv(db_, playlist_, guide(), kMin, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(*counts, (GuideImportCounts{2, 2, 2}));
  const std::string p = std::to_string(playlist_);
  const std::string start = std::to_string(kJan1 + kHour);
  // The start is 1,704,067,200,000 + 3,600,000 = 1,704,070,800,000. A channel with two display
  // names has two rows, one key for each name. The third playlist channel keeps NULL, and the
  // second playlist has no stamp and its old error.
  EXPECT_EQ(state(), p + ",bbc1.uk,bbcone;" + p + ",bbc1.uk,bbc1;" + p + ",itv1,itv1; | " + p + ",bbc1.uk," + start +
                         ",News,NULL;" + p + ",itv1," + start + ",Quiz,Q; | 1,bbc1.uk;2,itv1;3,NULL; | " + p + "," +
                         std::to_string(kJan1 + 5 * kHour) + ",NULL;" + std::to_string(other_) + ",NULL,old failure;");
}

TEST_F(GuideImport, ReplacesOnlyThisPlaylistsGuide) {
  // Gives both playlists a guide of two programmes, so the next import has something to replace
  // and something it must leave alone.
  ASSERT_OK(import_xmltv(db_, other_, guide("Other"), kMin, kMax));
  ASSERT_OK(import_xmltv(db_, playlist_, guide("Old"), kMin, kMax));
  // The new guide has no channel elements at all. It is accepted because it has a programme, and
  // it takes the former guide channels away along with the programmes.
  auto counts = import_xmltv(db_, playlist_,
                             "<tv>" + prog("itv1", kT2, "20240101030000", "<title>Only</title>") + "</tv>", kMin, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(*counts, (GuideImportCounts{0, 1, 0}));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM guide_channels WHERE playlist_id = " + std::to_string(playlist_)), 0);
  EXPECT_EQ(
      dump("SELECT title FROM " + test::all_programmes(db_) + " WHERE playlist_id = " + std::to_string(playlist_)),
      "Only;");
  EXPECT_EQ(
      query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_) + " WHERE playlist_id = " + std::to_string(other_)),
      2);
  // The former matches go too. The programme's id alone does not match a channel here, since the
  // guide lists no channel by that id.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE epg_id IS NOT NULL"), 0);
}

TEST_F(GuideImport, LaterProgrammeWithTheSameStartIsStored) {
  // The ids differ only in case, so both programmes have the same key once lower-cased. Both count
  // as read, but one row remains, with the later title.
  auto counts = import_xmltv(
      db_, playlist_,
      "<tv>" + prog("a", kT1, kT2, "<title>first</title>") + prog("A", kT1, kT2, "<title>second</title>") + "</tv>",
      kMin, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->programmes, 2u);
  EXPECT_EQ(dump("SELECT epg_id, title FROM " + test::all_programmes(db_)), "a,second;");
}

// Programmes are written many to a statement: one whose key came earlier, in its own statement or in an earlier
// one, still replaces it, and the table holds the rows, row ids included, that writing them one by one gives.
TEST_F(GuideImport, RepeatedKeysInALargeGuideEndAsWrittenOneByOne) {
  struct Row {
    const char* channel;
    int hour;
    std::string title;
  };
  // 2 channels times 80 hours give 160 different keys. The three repeats added below bring the
  // list to 163 rows without adding a key.
  std::vector<Row> rows;
  for (const char* channel : {"a", "b"}) {
    for (int hour = 0; hour < 80; ++hour) rows.push_back({channel, hour, std::string(channel) + std::to_string(hour)});
  }
  // Repeats in the first rows' statement, of a row in an earlier statement, and among the last rows.
  rows.insert(rows.begin() + 20, {"a", 5, "a5 again"});
  // The capital A checks that a repeat is recognised by the lower-cased id, even though the text
  // of the id differs.
  rows.insert(rows.begin() + 90, {"A", 10, "a10 again"});
  rows.push_back({"b", 0, "b0 again"});
  std::string doc = "<tv>";
  for (const Row& r : rows) {
    doc += prog(r.channel, test::xmltv_utc(kJan1 + r.hour * kHour), test::xmltv_utc(kJan1 + (r.hour + 1) * kHour),
                "<title>" + r.title + "</title>");
  }
  doc += "</tv>";
  // A lambda, so the table is asked for again after each import and not remembered from before
  // one.
  const auto table = [&] { return test::programmes_of(db_, playlist_); };
  // Imports the same document with the given pacing and returns the stored rows. The row ids are
  // part of the dump, so it also shows a difference in the order of writing that the titles alone
  // would hide.
  const auto stored = [&](const GuideImportPacing& pacing) {
    auto counts = import_xmltv(db_, playlist_, doc, kMin, kMax, pacing);
    EXPECT_TRUE(counts);
    return dump("SELECT rowid, epg_id, start, stop, title FROM " + table() + " ORDER BY rowid");
  };
  // Writes a single row at a time, which leaves no room for repeats within a statement. Its result
  // serves as the reference for the default pacing.
  GuideImportPacing one_by_one;
  one_by_one.chunk_rows = 1;
  one_by_one.fixed_rows = true;
  const std::string expected = stored(one_by_one);
  EXPECT_EQ(stored({}), expected);
  // 163 programmes less the 3 that replaced earlier ones.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + table()), 160);
  EXPECT_EQ(dump("SELECT title FROM " + table() + " WHERE title LIKE '% again' ORDER BY title"),
            "a10 again;a5 again;b0 again;");
}

TEST_F(GuideImport, WindowOfTheImport) {
  // Both programmes run from 01:00 to 02:00. The window starts one millisecond after they begin,
  // and they are kept because they are still running.
  auto counts = import_xmltv(db_, playlist_, guide(), kJan1 + kHour + 1, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->programmes, 2u);
  counts = import_xmltv(db_, playlist_, guide(), kJan1 + 2 * kHour, kMax);  // both stop at the window start
  ASSERT_OK(counts);
  // A stop equal to the start of the window is outside it. The channels are still counted, as the
  // window applies to programmes alone.
  EXPECT_EQ(counts->programmes, 0u);
  EXPECT_EQ(counts->channels, 2u);
}

TEST_F(GuideImport, GzipGuideFromMemoryAndFromAFile) {
  // The bytes come without a file name or a content type, so the import has to recognise gzip from
  // the data itself.
  auto counts = import_xmltv(db_, playlist_, test::gzip_compress(guide()), kMin, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(*counts, (GuideImportCounts{2, 2, 2}));
  const auto path = dir_.file("guide.xml.gz");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is opened for reading.
  std::ofstream(path, std::ios::binary) << test::gzip_compress(guide("From file"));
  auto file = FileReader::open(path);
  ASSERT_OK(file);
  ASSERT_OK(import_xmltv(db_, playlist_, **file, kMin, kMax));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_) + " WHERE title = 'From file'"), 1);
}

// Every failing import leaves the previous guide, matches and stamp as they were.
TEST_F(GuideImport, FailureKeepsThePreviousGuide) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(), kMin, kMax));
  const std::string before = state();
  // Moves the clock from 05:00 to 09:00, so a failed import that wrote a new stamp would show up
  // in the comparison.
  set_now_ms_for_tests(kJan1 + 9 * kHour);
  // After the first programme is written, inserts of 'boom' and 'Quiz' fail wherever the import writes.
  GuideImportPacing failing;
  // With one row at a time there is a pause after the first programme. `armed` lets the hook set
  // up the failure once, at that pause: "boom" is already written, "Quiz" is the insert that
  // fails, and the import has to undo work it has begun.
  failing.chunk_rows = 1;
  failing.fixed_rows = true;
  failing.between_chunks = [&, armed = false]() mutable {
    if (!std::exchange(armed, true)) fail_programme_inserts_when("NEW.title IN ('boom', 'Quiz')");
  };
  const std::string packed = test::gzip_compress(guide("Newer"));
  struct Case {
    const char* label;
    std::string doc;
    CoreError::Kind kind;
  };
  // The last 8 bytes of a gzip member are its checksum and length, so cutting 10 also loses
  // compressed data. That counts as a network failure, like a download that broke off, and not as
  // a document that is no guide.
  const Case cases[] = {
      {"not a guide", "<html><body>Not found</p></body></html>", CoreError::Kind::NotPlaylist},
      {"no channels", "<tv/>", CoreError::Kind::NotPlaylist},
      {"insert fails", guide("boom"), CoreError::Kind::Database},
      {"cut-off gzip", packed.substr(0, packed.size() - 10), CoreError::Kind::Network},
  };
  for (const Case& c : cases) {
    // Only the database case gets the failing inserts, so the other errors come from the document
    // itself.
    auto counts = import_xmltv(db_, playlist_, c.doc, kMin, kMax,
                               c.kind == CoreError::Kind::Database ? failing : GuideImportPacing{});
    ASSERT_FALSE(counts) << c.label;
    EXPECT_EQ(counts.error().kind(), c.kind) << c.label << ": " << display_core_error(counts.error());
    EXPECT_EQ(state(), before) << c.label;
  }
  // The source breaks off after 300 bytes with its own error, which the import must pass on
  // unchanged.
  FailingReader dropped(guide("Newer").substr(0, 300));
  auto counts = import_xmltv(db_, playlist_, dropped, kMin, kMax);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error(), CoreError::network("connection reset by peer"));
  EXPECT_EQ(state(), before);
}

TEST_F(GuideImport, CutOffDocumentChangesNothing) {
  const std::string doc = guide();
  ASSERT_OK(import_xmltv(db_, playlist_, doc, kMin, kMax));
  const std::string before = state();
  // The cuts fall inside the second programme's opening tag, on the last character of its closing
  // tag, and on the last character of the document. In the final case everything but one ">" has
  // arrived, and the import still refuses it.
  for (const size_t cut : {doc.find("channel=\"ITV1\"") + 5, doc.size() - 6, doc.size() - 1}) {
    auto counts = import_xmltv(db_, playlist_, doc.substr(0, cut), kMin, kMax);
    ASSERT_FALSE(counts) << cut;
    EXPECT_EQ(counts.error().kind(), CoreError::Kind::Message);
    EXPECT_EQ(state(), before) << cut;
  }
}

// A guide of channels alone where the playlist has programmes is not taken; one for a playlist
// without programmes is.
TEST_F(GuideImport, ChannelsWithoutProgrammesKeepTheShownGuide) {
  // The programme from 1999 lies before the window used below, so the import finds a channel and
  // nothing to show.
  const std::string channels_only =
      "<tv><channel id=\"x1\"><display-name>BBC One</display-name></channel>"
      "<programme start=\"19990101000000\" stop=\"19990101010000\" channel=\"x1\"><title>old</title></programme>"
      "</tv>";
  // The playlist has no programmes yet, so there is nothing to protect and the guide is taken as
  // it is.
  auto first = import_xmltv(db_, playlist_, channels_only, kJan1, kMax);
  ASSERT_OK(first);
  EXPECT_FALSE(first->kept_shown);
  EXPECT_EQ(first->programmes, 0u);
  ASSERT_OK(import_xmltv(db_, playlist_, guide(), kMin, kMax));
  const std::string before = state();
  auto again = import_xmltv(db_, playlist_, channels_only, kJan1, kMax);
  ASSERT_OK(again);
  // `channels` and `programmes` describe the document just read, while `kept_programmes` and
  // `matched` describe the guide that stays: its two programmes and its two matched channels.
  EXPECT_TRUE(again->kept_shown);
  EXPECT_EQ(again->kept_programmes, 2u);
  EXPECT_EQ(again->channels, 1u);
  EXPECT_EQ(again->programmes, 0u);
  EXPECT_EQ(again->matched, 2u);
  EXPECT_EQ(state(), before);
}

// A refresh that malformed XML ends early takes away nothing it did not reach: each guide id keeps its shown
// programmes from the end of its last one read (all of them, for one not reached), within the window, and the
// guide channels it did not reach stay with their matches.
TEST_F(GuideImport, ACutGuideKeepsWhatItDidNotReach) {
  const auto hour = [](int h) { return test::xmltv_utc(kJan1 + h * kHour); };
  // One-hour programmes for the hours from `from` up to but not including `to`: 1 and 3 give 01:00
  // and 02:00.
  const auto programmes = [&](const std::string& id, int from, int to, const std::string& title) {
    std::string out;
    for (int h = from; h < to; ++h) out += prog(id, hour(h), hour(h + 1), "<title>" + title + "</title>");
    return out;
  };
  const std::string channels =
      "<channel id=\"bbc1.uk\"><display-name>BBC One</display-name></channel>"
      "<channel id=\"itv1\"><display-name>ITV 1</display-name></channel>";
  const std::string nowhere = "<channel id=\"nowhere\"><display-name>Nowhere</display-name></channel>";
  // The shown guide has 12 programmes, three ids with the hours 00:00 to 04:00 each. Its "Nowhere"
  // channel matches the third playlist channel by name, so every playlist channel has a match to
  // lose.
  ASSERT_OK(import_xmltv(db_, playlist_,
                         "<tv>" + channels + nowhere + programmes("bbc1.uk", 0, 4, "old") +
                             programmes("itv1", 0, 4, "old") + programmes("nowhere", 0, 4, "old") + "</tv>",
                         kMin, kMax));
  ASSERT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE epg_id IS NOT NULL"), 3);
  // Lists the programmes of one id as hours after `kJan1` with their titles, so "3,old;" is the
  // programme at 03:00 from the first guide.
  const auto titles = [&](const std::string& id) {
    return dump("SELECT (start - " + std::to_string(kJan1) + ") / " + std::to_string(kHour) + ", title FROM " +
                test::all_programmes(db_) + " WHERE epg_id = '" + id + "' ORDER BY start");
  };
  // The new guide reaches bbc1.uk up to 03:00 and stops at the first programme of itv1; the channel element
  // of nowhere comes after that.
  const std::string cut = "<tv>" + channels + programmes("bbc1.uk", 1, 3, "new") +
                          prog("itv1", hour(1), hour(2), "<title>Tom & Jerry</title>") +
                          programmes("itv1", 2, 4, "never") + nowhere + "</tv>";
  auto counts = import_xmltv(db_, playlist_, cut, kJan1 + kHour, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->programmes, 2u);
  ASSERT_TRUE(counts->cut);
  // The cut gives the offset of the ampersand itself in the document and the reason the reading
  // stopped.
  EXPECT_EQ(*counts->cut, (GuideCut{cut.find('&'), "an ampersand that does not begin a reference"}));
  // bbc1.uk 03:00; itv1 and nowhere 01:00 to 03:00; what ended at the window's start goes.
  EXPECT_EQ(counts->kept_programmes, 7u);
  EXPECT_FALSE(counts->kept_shown);
  EXPECT_EQ(titles("bbc1.uk"), "1,new;2,new;3,old;");
  EXPECT_EQ(titles("itv1"), "1,old;2,old;3,old;");
  EXPECT_EQ(titles("nowhere"), "1,old;2,old;3,old;");
  EXPECT_EQ(dump("SELECT epg_id, name_key FROM guide_channels ORDER BY rowid"),
            "bbc1.uk,bbcone;itv1,itv1;nowhere,nowhere;");
  EXPECT_EQ(counts->matched, 3u);
  EXPECT_EQ(dump("SELECT source_key, epg_id FROM channels ORDER BY position"), "1,bbc1.uk;2,itv1;3,nowhere;");

  // Cut at its first programme, the new guide leaves the shown one as it is.
  const std::string before = state();
  // This document has no closing root either, but the bare ampersand comes first. It therefore
  // counts as malformed and not as cut short, and the import succeeds with a cut.
  auto none = import_xmltv(db_, playlist_, "<tv>" + channels + prog("itv1", hour(1), hour(2), "<title>&</title>"),
                           kJan1 + kHour, kMax);
  ASSERT_OK(none);
  EXPECT_TRUE(none->kept_shown);
  EXPECT_TRUE(none->cut);
  // After the previous import each of the three ids has programmes at 01:00, 02:00 and 03:00,
  // which makes 9.
  EXPECT_EQ(none->kept_programmes, 9u);
  EXPECT_EQ(state(), before);
}

// A refresh cut early whose shown guide file is cleared away as it goes to keep what it did not reach keeps nothing,
// and leaves no empty file of that name behind.
TEST_F(GuideImport, ACutRefreshWhoseShownFileWentKeepsNothing) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(), kMin, kMax));
  auto named = named_guide_files(db_);
  ASSERT_OK(named);
  ASSERT_EQ(named->size(), 1u);
  // Static because the callback below is a plain C function pointer, so its lambda cannot capture.
  // The value is assigned separately because a static is initialised once, and a repeated run of
  // the test has another file.
  static std::filesystem::path shown;
  shown = named->front();
  // The shown file goes as the import's own file attaches it, after the import read which one it was.
  set_new_guide_file_hook_for_tests([](Db* file) {
    // Keeps the support code's pointer in step, null included. A null has no connection to set a
    // callback on, hence the return after it.
    test::g_writing_guide_file = file;
    if (!file) return;
    // SQLite calls an authorizer while it prepares a statement, so the file disappears just before
    // the ATTACH runs. Returning SQLITE_OK lets everything through, and removing a file that is
    // already gone does nothing.
    sqlite3_set_authorizer(
        file->raw(),
        [](void*, int action, const char*, const char*, const char*, const char*) {
          if (action == SQLITE_ATTACH) std::filesystem::remove(shown);
          return SQLITE_OK;
        },
        nullptr);
  });
  // Replaces the rest of the guide from "Quiz" on, so the first programme is whole and the second
  // holds a bare ampersand. This is the cut that makes the import turn to the shown file.
  const std::string doc = guide().substr(0, guide().find("Quiz")) + "Q & A</title></programme></tv>";
  auto counts = import_xmltv(db_, playlist_, doc, kMin, kMax);
  ASSERT_OK(counts);
  EXPECT_TRUE(counts->cut);
  EXPECT_EQ(counts->kept_programmes, 0u);
  // ATTACH normally creates a database file that does not exist, which is how an empty one could
  // appear under the old name.
  EXPECT_FALSE(std::filesystem::exists(shown));
}

// A first guide that malformed XML ends early stores what came before, and says where it stopped.
TEST_F(GuideImport, ACutFirstGuideStoresWhatCameBefore) {
  const std::string doc = guide().substr(0, guide().find("Quiz")) + "Q & A</title></programme></tv>";
  auto counts = import_xmltv(db_, playlist_, doc, kMin, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->programmes, 1u);
  EXPECT_EQ(counts->kept_programmes, 0u);
  ASSERT_TRUE(counts->cut);
  // The offset counts bytes of the document, so it can be compared directly with the position of
  // the ampersand.
  EXPECT_EQ(counts->cut->at_byte, doc.find('&'));
  EXPECT_EQ(dump("SELECT epg_id, title FROM " + test::all_programmes(db_)), "bbc1.uk,News;");
}

// A packed guide that unpacks past the cap is refused whole; the shown guide stays.
TEST_F(GuideImport, APackedGuidePastTheCapChangesNothing) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(), kMin, kMax));
  const std::string before = state();
  std::string doc = guide();
  // 3 << 19 is 1,572,864 spaces, put in before the 5 characters of </tv>. The document alone stays
  // below the cap of 2 << 20, or 2,097,152 bytes.
  doc.insert(doc.size() - 5, std::string(3 << 19, ' '));
  // The second gzip member adds another 1,572,864 bytes, so the two together pass the cap although
  // neither does alone. The XML is complete by the end of the first member, and the excess is mere
  // white space, yet the guide is still refused.
  auto counts = import_xmltv(db_, playlist_, test::gzip_compress(doc) + test::gzip_compress(std::string(3 << 19, ' ')),
                             kMin, kMax, GuideImportPacing{}, 2 << 20);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error(), CoreError::message(std::string(kGuideTooLarge) + "2 MB once unpacked"));
  EXPECT_EQ(state(), before);
}

// More records than the import hands on at once: document order still decides.
TEST_F(GuideImport, LargeGuideKeepsDocumentOrder) {
  std::string doc = "<tv>";
  for (int i = 0; i < 5000; ++i) {
    doc +=
        "<channel id=\"c" + std::to_string(i) + "\"><display-name>C " + std::to_string(i) + "</display-name></channel>";
  }
  // Both passes use the same 5,000 start times, one minute apart, so each programme of the second
  // replaces one of the first. If the order were lost between batches, some "first" titles would
  // remain.
  for (const char* which : {"first", "second"}) {
    for (int i = 0; i < 5000; ++i) {
      doc += prog("x", test::xmltv_utc(kJan1 + i * 60'000), test::xmltv_utc(kJan1 + (i + 1) * 60'000),
                  "<title>" + std::string(which) + "</title>");
    }
  }
  auto counts = import_xmltv(db_, playlist_, doc + "</tv>", kMin, kMax);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->channels, 5000u);
  // Counts the programmes read, replaced ones included; the table holds half as many.
  EXPECT_EQ(counts->programmes, 10000u);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_) + " WHERE title = 'second'"), 5000);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_)), 5000);
  EXPECT_EQ(dump("SELECT epg_id FROM guide_channels ORDER BY rowid LIMIT 3"), "c0;c1;c2;");
  EXPECT_EQ(dump("SELECT epg_id FROM guide_channels ORDER BY rowid DESC LIMIT 1"), "c4999;");
}

// The import checks the playlist itself and leaves the connection's foreign-key checks on.
TEST_F(GuideImport, PlaylistMustExist) {
  // No playlist has this id: the fixture adds two to a fresh database.
  auto counts = import_xmltv(db_, 999, guide(), kMin, kMax);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().kind(), CoreError::Kind::Database);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_)), 0);
  // Checked after a failed import and again after a successful one, since either could leave the
  // setting changed on this connection.
  EXPECT_EQ(query_int("PRAGMA foreign_keys"), 1);
  ASSERT_OK(import_xmltv(db_, playlist_, guide(), kMin, kMax));
  EXPECT_EQ(query_int("PRAGMA foreign_keys"), 1);
}

TEST_F(GuideImport, MarkGuideUpdated) {
  // Both playlists get the error, but marking one clears its own and leaves the other's. The stamp
  // is the value passed in, not the time of the clock.
  exec("UPDATE playlists SET epg_error = 'x'");
  ASSERT_OK(mark_guide_updated(db_, playlist_, 42));
  EXPECT_EQ(dump("SELECT id, epg_updated, epg_error FROM playlists ORDER BY id"),
            std::to_string(playlist_) + ",42,NULL;" + std::to_string(other_) + ",NULL,x;");
}

// --- the download -----------------------------------------------------------------------

class GuideDownload : public GuideImport {
 protected:
  std::filesystem::path cache() const { return dir_.file("cache"); }
  // A folder that was not created counts as empty. The test for existence has to come first,
  // because `is_empty` throws for a missing path.
  bool cache_is_empty() const { return !std::filesystem::exists(cache()) || std::filesystem::is_empty(cache()); }
  // Limits of two seconds, so a server that stops answering fails the test soon instead of holding
  // it up.
  FetchSettings quick() const {
    FetchSettings s;
    s.stream_connect = std::chrono::milliseconds(2000);
    s.stream_head = std::chrono::milliseconds(2000);
    s.stream_stall = std::chrono::milliseconds(2000);
    return s;
  }
  // A guide large enough to be sent in many pieces.
  std::string big_guide(const std::string& title) {
    // 2,000 programmes of one minute each on a single channel, which gives well over 100,000 bytes
    // to cut or slow down.
    std::string doc = "<tv><channel id=\"itv1\"><display-name>ITV 1</display-name></channel>";
    for (int i = 0; i < 2000; ++i) {
      doc += prog("itv1", test::xmltv_utc(kJan1 + i * 60'000), test::xmltv_utc(kJan1 + (i + 1) * 60'000),
                  "<title>" + title + "</title>");
    }
    return doc + "</tv>";
  }
  // The big guide at /guide.xml, sent in `pieces` with a pause between them.
  void serve_slow_guide(size_t pieces, std::chrono::milliseconds pause) {
    // The transfer takes about `pieces` times `pause`, which tests use to act while it is under
    // way. `pieces` must not be zero, as the length is divided by it; a remainder goes out as one
    // more short piece.
    const std::string doc = big_guide("Slow");
    test::Reply slow = test::Reply::text(doc, "application/xml");
    slow.drip_bytes = doc.size() / pieces;
    slow.drip_interval = pause;
    server_.route("/guide.xml", slow);
  }
  test::HttpServer server_;
};

TEST_F(GuideDownload, PlainAndGzipFilesAreImportedAndTheSpoolRemoved) {
  const auto gz = dir_.file("guide.xml.gz");
  std::ofstream(gz, std::ios::binary) << test::gzip_compress(guide("Zipped"));
  server_.route("/guide.xml", test::Reply::text(guide("Plain"), "application/xml"));
  server_.route("/guide.xml.gz", test::Reply::from_file(gz, "application/gzip"));
  test::Reply encoded = test::Reply::text(guide("Encoded"), "application/xml");
  encoded.gzip = true;
  server_.route("/encoded.xml", encoded);
  // Packed in two members, as a packer that flushes halfway does: both are read, sent with a length or chunked.
  const std::string two = guide("Members");
  // Splits the guide at its first programme, so neither gzip member holds a whole document. A
  // reader that stopped after the first member would find no end to the guide.
  const size_t half = two.find("<programme");
  test::Reply members = test::Reply::text(
      test::gzip_compress(two.substr(0, half)) + test::gzip_compress(two.substr(half)), "application/xml");
  members.content_encoding = "gzip";
  server_.route("/members.xml", members);
  members.chunked = true;
  members.chunk_size = 100;
  server_.route("/members-chunked.xml", members);
  const std::pair<const char*, const char*> cases[] = {{"Plain", "/guide.xml"},
                                                       {"Zipped", "/guide.xml.gz"},
                                                       {"Encoded", "/encoded.xml"},
                                                       {"Members", "/members.xml"},
                                                       {"Members", "/members-chunked.xml"}};
  // Each download replaces the guide of the one before, so finding its title shows that this guide
  // was stored and not left from the previous case.
  for (const auto& [title, path] : cases) {
    auto counts = import_guide_from_url(db_, playlist_, server_.url(path), cache(), kMin, kMax, quick());
    ASSERT_OK(counts);
    EXPECT_EQ(*counts, (GuideImportCounts{2, 2, 2})) << title;
    EXPECT_EQ(
        query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_) + " WHERE title = '" + std::string(title) + "'"),
        1);
    EXPECT_TRUE(cache_is_empty()) << title;
  }
}

TEST_F(GuideDownload, DroppedConnectionKeepsTheOldGuide) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(), kMin, kMax));
  const std::string before = state();
  const std::string doc = big_guide("New");
  // With a length, the break shows as missing bytes; with chunks, as a missing last chunk. Both
  // have to be seen as network failures, and the half that arrived must not be imported.
  for (bool chunked : {false, true}) {
    test::Reply cut = test::Reply::text(doc, "application/xml");
    cut.chunked = chunked;
    cut.close_after = doc.size() / 2;
    server_.route("/guide.xml", cut);
    auto counts = import_guide_from_url(db_, playlist_, server_.url("/guide.xml"), cache(), kMin, kMax, quick());
    ASSERT_FALSE(counts) << chunked;
    EXPECT_EQ(counts.error().kind(), CoreError::Kind::Network) << display_core_error(counts.error());
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(cache_is_empty());
  }
}

TEST_F(GuideDownload, HttpErrorAndSizeCap) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(), kMin, kMax));
  const std::string before = state();
  server_.route("/missing.xml", test::Reply::status_only(404, "Not found"));
  server_.route("/guide.xml", test::Reply::text(big_guide("Big"), "application/xml"));
  auto missing = import_guide_from_url(db_, playlist_, server_.url("/missing.xml"), cache(), kMin, kMax, quick());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), CoreError::Kind::Network);
  // The cap of 64 * 1024 is 65,536 bytes. The fixed text of the 2,000 programmes alone is 73 bytes
  // each, or 146,000, so the guide passes the cap whatever the length of its times.
  auto big = import_guide_from_url(db_, playlist_, server_.url("/guide.xml"), cache(), kMin, kMax, quick(),
                                   /*max_bytes=*/64 * 1024);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), CoreError::message("The guide is larger than 65536 bytes and was not imported."));
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(cache_is_empty());
}

// A download killed mid-way (kill -9 during "Loading the TV guide…") leaves nothing in the folder: the
// spool file never has a name.
TEST_F(GuideDownload, AKilledDownloadLeavesNoFile) {
  // 100 pieces with 200 ms between them take about 20 seconds, which leaves ample time to find the
  // child in the middle of its download.
  serve_slow_guide(100, std::chrono::milliseconds(200));
  // Created before the fork, so the check at the end looks into a real folder instead of passing
  // because there is none.
  std::filesystem::create_directories(cache());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through `_exit`, so it does not go on with the other tests or run the
  // destructors and exit handlers it inherited from the parent.
  if (child == 0) {
    (void)download_guide(server_.url("/guide.xml"), cache(), quick());
    ::_exit(0);
  }
  // Killed once it holds its spool file open.
  const auto holds_spool = [&] {
    // Looks through the child's open descriptors in /proc, because a file without a name cannot be
    // found by listing its folder; its link still begins with the folder's path. The error codes
    // cover a child that has gone and a descriptor closed between listing and reading.
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", ec)) {
      std::error_code link_ec;
      if (std::filesystem::read_symlink(fd.path(), link_ec).string().starts_with(cache().string())) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds_spool() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Makes sure the child is stopped with its file open. Otherwise an empty folder would prove
  // nothing.
  EXPECT_TRUE(holds_spool());
  ::kill(child, SIGKILL);
  // Waiting removes the finished child and makes sure it is gone before the folder is checked.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(cache_is_empty());
}

// Spool files that earlier versions left behind go at start; nothing else in the folder does.
TEST_F(GuideDownload, LeftoverSpoolFilesAreRemovedAndNothingElse) {
  const auto folder = dir_.file("data");
  std::filesystem::create_directories(folder / "guide-Ab12Cd.download");  // a folder, not ours
  // A name goes when it is "guide-", six letters or digits and ".download", with nothing before or
  // after.
  const char* gone[] = {"guide-Ab12Cx.download", "guide-000000.download"};
  // Each name misses the pattern in one respect: five characters instead of six, something after
  // the ending, something before the start, a dash among the six, or no resemblance at all.
  const char* kept[] = {"guide-notes.download", "guide-Ab12Cd.download.txt", "myguide-Ab12Cd.download",
                        "guide-Ab-2Cd.download", "library.db"};
  for (const char* name : gone) std::ofstream(folder / name) << "partial";
  for (const char* name : kept) std::ofstream(folder / name) << "mine";
  remove_stale_guide_downloads(folder);
  for (const char* name : gone) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "guide-Ab12Cd.download"));
  remove_stale_guide_downloads(dir_.file("missing"));  // no folder: nothing to do
}

// While a slow guide arrives, the import holds no lock: another connection can write.
TEST_F(GuideDownload, NoWriteLockWhileDownloading) {
  serve_slow_guide(8, std::chrono::milliseconds(100));
  // Starts out as a failure, so if the thread cannot open the database and returns early, the
  // check at the end does not pass by mistake.
  Result<GuideImportCounts> counts = fail(CoreError::message("not run"));
  const auto path = dir_.file("library.db");
  // The thread opens a connection of its own, so the import and the write below meet as two
  // separate users of the database would.
  std::thread job([&] {
    auto own = open_database(path);
    ASSERT_OK(own);
    counts = import_guide_from_url(*own, playlist_, server_.url("/guide.xml"), cache(), kMin, kMax, quick());
  });
  while (server_.request_count("/guide.xml") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The guide takes about 800 ms to arrive, so a quarter of a second after the request the
  // download is still running.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // With no waiting time, a lock held by the import makes the write fail at once instead of being
  // waited out unnoticed.
  sqlite3_busy_timeout(db_.raw(), 0);
  const auto wrote = db_.exec(("UPDATE playlists SET name = 'Renamed' WHERE id = " + std::to_string(other_)).c_str());
  // Joined before any check that can leave the test, because destroying a running `std::thread`
  // ends the process. It also makes `counts`, which the thread writes, ready to be read here.
  job.join();
  EXPECT_OK(wrote);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->programmes, 2000u);
}

}  // namespace
}  // namespace kr
