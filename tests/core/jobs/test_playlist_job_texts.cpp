/*
 * Pins the wording a playlist job shows and the form its links take, with tables of input and
 * expected text run through the functions under test. Error texts depend on the kind of CoreError
 * first; for network errors the message is then searched for fixed words and a status code, in an
 * order that differs between the long and the short text. The ready sentence shows counts in the
 * form the count helpers give and ends with the guide outcome and a warning, if there is one. The
 * link tests belong together: stripping a password leaves a link from which adding it again must
 * rebuild the first one, and file links must survive the same kind of round trip.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"

namespace kr::jobs {
namespace {

// The code is the run of digits right after the marker "status: ", so "404 Not Found" still gives
// 404. It has to fit 16 bits: 65535 passes, while 70000 gives nothing rather than wrapping round
// to 4464. The twenty-digit row is too large even for a 64-bit integer, so a failed conversion
// must also end in nullopt.
TEST(PlaylistJobTexts, StatusCodeOf) {
  struct Case {
    const char* text;
    std::optional<uint16_t> want;
  };
  // The marker is matched with its case, so "Status: 404" holds no code. Digits are read as
  // decimal even after a leading zero: "065" is 65, not the octal 53.
  const Case cases[] = {
      {"could not connect to the server", std::nullopt},
      {"http status: 404", 404},
      {"http status: 404 Not Found and more words", 404},
      {"status: 70000", std::nullopt},
      {"status: 65535", 65535},
      {"status: 065", 65},
      {"status: abc", std::nullopt},
      {"status: ", std::nullopt},
      {"status: 12status: 99", 12},
      {"status: status: 99", std::nullopt},  // only the part before the next marker counts
      {"Status: 404", std::nullopt},
      {"status: 99999999999999999999", std::nullopt},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so the text is printed to tell which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(status_code_of(c.text), c.want) << c.text;
}

// For a network error the connection words are tried first, then the status: 404 and 444 have
// sentences of their own, 500 to 599 share one, and other codes, such as 429 and 600, fall through
// to the general sentence with the number in it. Without a code the raw message stands in the
// brackets instead, as for "timeout: global".
TEST(PlaylistJobTexts, DescribeLoadError) {
  struct Case {
    CoreError error;
    const char* want;
  };
  // A plain search for "connect" would break this table. "reconnect after http status: 500" must
  // count as an unreachable server, but "connection closed before the end of the answer" must not,
  // because that server did answer. For not_playlist, a message about a web page is worked into
  // the sentence, while another reason such as "no user_info" is left out.
  const Case cases[] = {
      {CoreError::database("disk I/O error"), "Could not save the playlist (disk I/O error)"},
      {CoreError::network("could not connect to the server"),
       "Could not reach the server. Check the address and your connection."},
      {CoreError::network("could not resolve the server's name"),
       "Could not reach the server. Check the address and your connection."},
      {CoreError::network("dns lookup failed"), "Could not reach the server. Check the address and your connection."},
      // The connection words win over a status.
      {CoreError::network("reconnect after http status: 500"),
       "Could not reach the server. Check the address and your connection."},
      {CoreError::network("http status: 404"),
       "There is no playlist at this link (error 404). Check the link, or ask your provider for the one meant for "
       "apps; some give one with the server's IP address."},
      {CoreError::network("http status: 444"),
       "This address does not give out the playlist: the provider closes the connection (error 444). Ask your "
       "provider for the link meant for apps, or use the same link with the server's IP address in place of its "
       "name."},
      {CoreError::network("http status: 500"),
       "The provider's server is not answering properly right now (error 500). Try again in a little while."},
      {CoreError::network("http status: 599"),
       "The provider's server is not answering properly right now (error 599). Try again in a little while."},
      {CoreError::network("http status: 600"), "The server did not answer properly (error 600)"},
      {CoreError::network("http status: 429"), "The server did not answer properly (error 429)"},
      {CoreError::network("timeout: global"), "The server did not answer properly (timeout: global)"},
      {CoreError::network("connection closed before the end of the answer"),
       "The server did not answer properly (connection closed before the end of the answer)"},
      {CoreError::not_playlist("no user_info"), "The server's answer is not an IPTV playlist. Check the address."},
      {CoreError::not_playlist("a web page (\u201cSign in\u201d)"),
       "The server sent a web page (\u201cSign in\u201d) instead of an IPTV answer. Check the address: use the one "
       "your provider gave for apps, not the address of a website."},
      {CoreError::login_refused(), "The provider refused the username or password."},
      {CoreError::message("That is not a portal address"), "That is not a portal address"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_load_error(c.error), c.want) << display_core_error(c.error);
}

// The order here is timeout, then status, then connection words. "Operation Timed Out after 90 s,
// status: 500" is therefore a timeout and "connection reset, status: 502" is error 502. The words
// match in any mix of case, as "CONNECT" and "DNS" show, unlike the status marker.
TEST(PlaylistJobTexts, ShortErrorText) {
  struct Case {
    CoreError error;
    const char* want;
  };
  // Most results are fragments without a capital or full stop, fit to stand inside another
  // sentence. Message and database errors come back unchanged, whereas describe_load_error puts a
  // sentence around the database one.
  const Case cases[] = {
      {CoreError::network("timeout: head"), "the provider took too long"},
      {CoreError::network("Operation Timed Out after 90 s, status: 500"), "the provider took too long"},
      {CoreError::network("http status: 500"), "error 500"},
      // A status wins over the connection words here.
      {CoreError::network("connection reset, status: 502"), "error 502"},
      {CoreError::network("Could not CONNECT"), "the server could not be reached"},
      {CoreError::network("DNS failure"), "the server could not be reached"},
      // A server that answered part of a list was reached.
      {CoreError::network("connection closed before the end of the answer"),
       "the provider stopped sending it before the end"},
      {CoreError::network("connection lost while receiving"), "the provider stopped sending it before the end"},
      {CoreError::network("malformed answer from the server"), "malformed answer from the server"},
      {CoreError::not_playlist("x"), "the provider sent something that is not a list"},
      {CoreError::login_refused(), "the provider refused the login for it"},
      {CoreError::message("Some sentence."), "Some sentence."},
      {CoreError::database("database is locked"), "database is locked"},
  };
  for (const auto& c : cases) EXPECT_EQ(short_error_text(c.error), c.want) << display_core_error(c.error);
}

// Commas are set every three digits counted from the right, so 999 has none and 1000 is the first
// with one. The last row is the largest uint64_t: 20 digits and 6 commas, 26 characters, the
// longest text a count can need.
TEST(PlaylistJobTexts, Counts) {
  struct Case {
    uint64_t n;
    const char* want;
  };
  const Case cases[] = {{0, "0"},
                        {999, "999"},
                        {1000, "1,000"},
                        {12345, "12,345"},
                        {1234567, "1,234,567"},
                        {1000000, "1,000,000"},
                        {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(format_count(c.n), c.want);
  EXPECT_EQ(format_channel_group_counts(1, 1), "1 channel in 1 group");
  // Each noun takes its form from its own number, so a singular and a plural can meet in one
  // phrase.
  EXPECT_EQ(format_channel_group_counts(1, 2), "1 channel in 2 groups");
  EXPECT_EQ(format_channel_group_counts(1234, 56), "1,234 channels in 56 groups");
  // Zero takes the plural.
  EXPECT_EQ(format_channel_group_counts(0, 0), "0 channels in 0 groups");
  EXPECT_EQ(count_text(1, "film", "films"), "1 film");
  EXPECT_EQ(count_text(0, "film", "films"), "0 films");
  EXPECT_EQ(count_text(2, "film", "films"), "2 films");
  // Only exactly 1 is singular; 1001 ends in 1 and still takes the plural. The number also gets
  // its comma here.
  EXPECT_EQ(count_text(1001, "film", "films"), "1,001 films");
}

// The guide outcome is either a GuideCounts or a string with the cause of a missing guide, and the
// rows below pass both kinds.
JobSummary summary(GuideOutcome guide, uint32_t channels, uint32_t groups, uint32_t films, uint32_t series,
                   std::optional<std::string> warning = std::nullopt) {
  JobSummary s;
  s.guide = std::move(guide);
  s.warning = std::move(warning);
  // Any id would do, since the expected sentences do not show it.
  s.playlist_id = 3;
  s.channel_count = channels;
  s.group_count = groups;
  s.film_count = films;
  s.series_count = series;
  return s;
}

// Only the last number is the one the ready text shows. The other two differ from it in every row
// that uses this helper, for example {1210, 500, 1200}, so a sentence built from the wrong member
// fails.
GuideCounts matched(uint64_t n) { return GuideCounts{n + 10, 500, n}; }

// Films and series are left out only when both are zero; with 0 films and 3 series both are named.
// A guide that matches 0 channels gets its own sentence instead of "for 0 of them". The warning
// comes last and is given its full stop here.
TEST(PlaylistJobTexts, ReadyText) {
  struct Case {
    JobSummary summary;
    const char* want;
  };
  const Case cases[] = {
      {summary(matched(1200), 1234, 56, 500, 20),
       "Ready: 1,234 channels in 56 groups, 500 films and 20 series. TV guide for 1,200 of them."},
      {summary(matched(1100), 1234, 56, 7890, 1234),
       "Ready: 1,234 channels in 56 groups, 7,890 films and 1,234 series. TV guide for 1,100 of them."},
      {summary(matched(1), 1, 1, 0, 0), "Ready: 1 channel in 1 group. TV guide for 1 of them."},
      {summary(matched(0), 5, 2, 0, 3),
       "Ready: 5 channels in 2 groups, 0 films and 3 series. The TV guide matches none of these channels."},
      {summary(matched(2), 5, 2, 1, 1), "Ready: 5 channels in 2 groups, 1 film and 1 series. TV guide for 2 of them."},
      {summary(std::string("The playlist names no TV guide"), 2, 1, 0, 0),
       "Ready: 2 channels in 1 group. No TV guide: the playlist names no TV guide."},
      // The cause reads on after the colon: a sentence's capital goes, an abbreviation's stays, one full stop.
      {summary(std::string("the portal has no TV guide for these channels"), 2, 1, 0, 0),
       "Ready: 2 channels in 1 group. No TV guide: the portal has no TV guide for these channels."},
      {summary(std::string("TV guide address refused"), 2, 1, 0, 0),
       "Ready: 2 channels in 1 group. No TV guide: TV guide address refused."},
      {summary(std::string("Could not reach the server. Check the address and your connection."), 2, 1, 0, 0),
       "Ready: 2 channels in 1 group. No TV guide: could not reach the server. Check the address and your "
       "connection."},
      {summary(matched(4), 4, 1, 10, 0, "The series list did not load (error 500)"),
       "Ready: 4 channels in 1 group, 10 films and 0 series. TV guide for 4 of them. The series list did not load "
       "(error 500)."},
  };
  for (const auto& c : cases) EXPECT_EQ(job_ready_text(c.summary), c.want);
}

// Two kinds of web link are told apart by the file name at the end of the path. For get.php and
// xmltv.php the password parameter goes together with its separator, and the "?" goes too if
// nothing else is left. Other links get "***" in its place, because add_link_password later needs
// to know where the password belongs. "get.php.bak" is of the second kind, so the name must match
// as a whole.
TEST(PlaylistJobTexts, LinkPassword) {
  struct Case {
    const char* link;
    const char* stripped;
  };
  // A login is looked for only before the path and query: the "@" in "?mail=a@b" and the "a:b@c"
  // in a path are no part of one. An empty password gets no "***", as there is nothing to put
  // back. A link already stripped comes out the same, so stripping twice does no harm.
  const Case cases[] = {
      {"http://h:8080/get.php?username=u&password=p&type=m3u_plus&output=ts",
       "http://h:8080/get.php?username=u&type=m3u_plus&output=ts"},
      {"http://h/get.php?type=m3u&username=u&password=p", "http://h/get.php?type=m3u&username=u"},
      {"http://h/get.php?password=p&username=u", "http://h/get.php?username=u"},
      {"http://h/get.php?username=u&type=m3u", "http://h/get.php?username=u&type=m3u"},
      {"http://h/get.php?password=p", "http://h/get.php"},
      {"https://h/p/xmltv.php?username=u&password=p", "https://h/p/xmltv.php?username=u"},
      {"http://h/get.php?username=u&password=p#top", "http://h/get.php?username=u#top"},
      // Any other web link keeps the place of its password.
      {"http://h/list.m3u?username=u&password=p", "http://h/list.m3u?username=u&password=***"},
      {"http://h/get.php.bak?password=p&x=1#top", "http://h/get.php.bak?password=***&x=1#top"},
      {"http://u:p%40ss@h:8080/list.m3u", "http://u:***@h:8080/list.m3u"},
      {"https://u:p@h?mail=a@b", "https://u:***@h?mail=a@b"},
      {"http://u:p@h/x?password=q", "http://u:***@h/x?password=***"},
      {"http://h/list.m3u?password=", "http://h/list.m3u?password="},
      {"http://u@h/list.m3u", "http://u@h/list.m3u"},
      {"http://u:@h/list.m3u", "http://u:@h/list.m3u"},
      {"http://h/a:b@c/list.m3u", "http://h/a:b@c/list.m3u"},
      {"http://h/list.m3u?username=u&password=***", "http://h/list.m3u?username=u&password=***"},
      // Not a web link: unchanged.
      {"get.php?username=u&password=p", "get.php?username=u&password=p"},
      {"ftp://u:p@h/list.m3u", "ftp://u:p@h/list.m3u"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_link_password(c.link), c.stripped) << c.link;

  // The password a link holds in the clear, decoded; a kept place holds none.
  const std::pair<const char*, std::optional<std::string>> passwords[] = {
      {"http://h/get.php?username=u&password=p%2Bq", "p+q"},
      {"http://h/list.m3u?username=u&password=p%2Bq", "p+q"},
      {"http://u:p%40ss@h/list.m3u", "p@ss"},
      {"http://u:p@h/x?password=q", "q"},
      {"http://h/list.m3u?username=u&password=***", std::nullopt},
      {"http://u:***@h/list.m3u", std::nullopt},
      {"http://u@h/list.m3u?username=u", std::nullopt},
      {"ftp://u:p@h/list.m3u", std::nullopt},
  };
  for (const auto& [link, password] : passwords) EXPECT_EQ(link_password(link), password) << link;

  // The password goes back right after the user name, percent-encoded; the rest keeps its order.
  EXPECT_EQ(add_link_password("http://h:8080/get.php?username=u&type=m3u_plus&output=ts", "p"),
            "http://h:8080/get.php?username=u&password=p&type=m3u_plus&output=ts");
  // A raw "&" would end the parameter and leave the password as just "p". The space becomes %20,
  // not "+".
  EXPECT_EQ(add_link_password("http://h/get.php?username=u&type=m3u", "p&w d=1/"),
            "http://h/get.php?username=u&password=p%26w%20d%3D1%2F&type=m3u");
  // A password already there is replaced, so the link never carries two.
  EXPECT_EQ(add_link_password("http://h/get.php?username=u&password=old", "new"),
            "http://h/get.php?username=u&password=new");
  // With no user name to follow, the password goes to the end of the query; with no query at all,
  // the next check expects one to be started.
  EXPECT_EQ(add_link_password("http://h/get.php?type=m3u", "p"), "http://h/get.php?type=m3u&password=p");
  EXPECT_EQ(add_link_password("http://h/get.php", "p"), "http://h/get.php?password=p");
  // An empty password adds nothing, not even an empty parameter.
  EXPECT_EQ(add_link_password("http://h/get.php?username=u", ""), "http://h/get.php?username=u");
  EXPECT_EQ(add_link_password("http://h/list.m3u?username=u", "p"), "http://h/list.m3u?username=u");
  // A plain link's password takes its kept place again, percent-encoded; a link without one stays as it is.
  EXPECT_EQ(add_link_password("http://h/list.m3u?username=u&password=***&x=1", "p&w"),
            "http://h/list.m3u?username=u&password=p%26w&x=1");
  // The "@" inside the password has to become %40, or it could be taken for the one that ends the
  // login and starts the host.
  EXPECT_EQ(add_link_password("http://u:***@h/list.m3u", "p@ss"), "http://u:p%40ss@h/list.m3u");
  // Only the password's "***" is a kept place; a user name that happens to be "***" stays.
  EXPECT_EQ(add_link_password("http://h/list.m3u?username=***&password=***", "p"),
            "http://h/list.m3u?username=***&password=p");
  // A password in the clear is not a kept place, so here "old" stays, unlike in the get.php link
  // above.
  EXPECT_EQ(add_link_password("http://h/list.m3u?password=old", "new"), "http://h/list.m3u?password=old");
  // What is stored and what is fetched meet again.
  for (const std::string link : {"http://h/get.php?username=u&password=p&type=m3u_plus",
                                 "http://h/list.m3u?username=u&password=p&type=m3u", "http://u:p@h:8080/list.m3u"})
    EXPECT_EQ(add_link_password(strip_link_password(link), "p"), link);
}

// A file link names a file on this computer only; the path comes back with its escapes decoded.
TEST(LocalPlaylistFile, OnlyFileLinksOfThisComputerNameAFile) {
  // The scheme matches in any case, and the host must be empty or localhost. ".." is resolved, so
  // /srv/tv/../list.m3u becomes /srv/list.m3u. An escaped zero byte is refused: system calls that
  // take a C string would end the path there and open "/a" instead.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"file:///home/anna/list.m3u", "/home/anna/list.m3u"},
      {"FILE:///home/anna/my%20list.m3u", "/home/anna/my list.m3u"},
      {"file://localhost/srv/tv/../list.m3u", "/srv/list.m3u"},
      {"file://otherhost/list.m3u", std::nullopt},
      {"file:list.m3u", std::nullopt},
      {"file:///a%00b.m3u", std::nullopt},
      {"http://host/list.m3u", std::nullopt},
      {"/home/anna/list.m3u", std::nullopt},
  };
  for (const auto& [link, path] : cases) {
    const auto got = local_playlist_file(link);
    // The path is turned into an optional string so that "no file" can be compared with the
    // table's nullopt as well.
    EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, path) << link;
  }
  // The "#" must be escaped, or the rest of the name would read as a fragment and be lost from the
  // path.
  EXPECT_EQ(local_playlist_link("/home/anna/my list #1.m3u"), "file:///home/anna/my%20list%20%231.m3u");
  // "ä" takes more than one byte in UTF-8 and "?" would begin a query, so both have to survive the
  // way into a link and back.
  EXPECT_EQ(local_playlist_file(local_playlist_link("/home/anna/ä ?.m3u"))->string(), "/home/anna/ä ?.m3u");
}

}  // namespace
}  // namespace kr::jobs
