/*
 * Checks how an answer that yielded no playlist entries is turned into one sentence for the user,
 * and the two helpers that sentence relies on. One collects the account values from the address so
 * that they can be masked in quoted text, the other shortens and tidies what is quoted. The
 * sentences are compared whole, so a change of wording in the program has to be repeated here.
 */
#include <gtest/gtest.h>

#include "m3u/diagnosis.h"

namespace kr {
namespace {

const std::string kEmpty =
    "The provider sent an empty answer instead of the playlist. Usually the account has expired, is not active yet, "
    "or is only allowed on another device or connection: check with your provider.";
const std::string kNoChannels =
    "The provider's playlist is empty: it has no channels. The account may have expired or have no channels yet: "
    "check with your provider.";
// The title part brings its own leading space, brackets and quotation marks; an empty one leaves
// the sentence without a gap.
std::string web_page(const std::string& title_part) {
  return "The provider sent a web page instead of the playlist" + title_part +
         ". If it is a warning or block page, a security program or network filter on this computer may be stopping "
         "it.";
}

TEST(PlaylistAnswer, Diagnosis) {
  struct Case {
    const char* label;
    std::optional<std::string> content_type;
    std::string head;
    // Size of the whole answer, of which head may be just the start: the plain text case passes
    // 1024 bytes and still reports 5000.
    uint64_t total;
    std::vector<std::string> secrets;
    std::string sentence;
  };
  const std::string plain(5000, 'a');
  // 117 bytes long, so the cut at 80 falls among the z letters.
  const std::string json_long =
      "{\"user_info\":{\"auth\":0,\"status\":\"Disabled\",\"message\":\"" + std::string(60, 'z') + "\"}}";
  // The order of the checks shows where two could apply: an empty answer comes before the content
  // type, and an #EXTM3U header before an HTML type. Quoted JSON is cut at 80 characters, plain
  // text at 60. The mask is three dots whether the value is "bob" or "hunter2", so it does not
  // give away the length; the two-letter "pw" stays readable.
  const Case cases[] = {
      {"empty, whatever the type", "text/html", "", 0, {}, kEmpty},
      {"header only, after a BOM", std::nullopt, "\xEF\xBB\xBF#EXTM3U\n", 8, {}, kNoChannels},
      {"doctype with a title",
       std::nullopt,
       "<!DOCTYPE html><html><head><TITLE> Access\n  denied </TITLE></head>",
       2000,
       {},
       web_page(" (\xE2\x80\x9C"
                "Access denied\xE2\x80\x9D)")},
      {"html by content type", "text/HTML; charset=utf-8", "Blocked", 7, {}, web_page("")},
      {"blank title", std::nullopt, "<html><title>  </title>", 30, {}, web_page("")},
      {"header wins over html type", "text/html", "#EXTM3U", 7, {}, kNoChannels},
      {"json refusal",
       std::nullopt,
       "{\"error\":\"bad\tlogin\"}",
       21,
       {},
       "The provider refused the playlist (it answered: {\"error\":\"bad login\"})."},
      {"json by content type",
       "application/json",
       "Denied",
       6,
       {},
       "The provider refused the playlist (it answered: Denied)."},
      {"long json is cut",
       std::nullopt,
       json_long,
       json_long.size(),
       {},
       "The provider refused the playlist (it answered: " + json_long.substr(0, 80) + "\xE2\x80\xA6)."},
      {"secrets masked, short ones kept",
       std::nullopt,
       "[\"bob\",\"pw\",\"hunter2\"]",
       22,
       {"bob", "pw", "hunter2"},
       "The provider refused the playlist (it answered: [\"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\",\"pw\",\""
       "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\"])."},
      {"plain text",
       std::nullopt,
       plain.substr(0, 1024),
       5000,
       {},
       "The provider's answer is not a playlist (it starts with \xE2\x80\x9C" + plain.substr(0, 60) +
           "\xE2\x80\xA6\xE2\x80\x9D, 5000 bytes in all)."},
      {"invalid bytes become replacement characters",
       std::nullopt,
       "\xFF\xFEok",
       4,
       {},
       "The provider's answer is not a playlist (it starts with \xE2\x80\x9C\xEF\xBF\xBD\xEF\xBF\xBDok\xE2\x80\x9D, 4 "
       "bytes in all)."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_playlist_answer(c.content_type, c.head, c.total, c.secrets), c.sentence) << c.label;
}

TEST(PlaylistAnswer, SecretValuesOfTheUrl) {
  // Parameter names match in either letter case, and values come back in address order exactly as
  // written, so %40 is not decoded. An empty token and a bare mac give nothing.
  EXPECT_EQ(url_secret_values("http://h/get.php?username=bob&Password=p%40ss&type=m3u_plus&token=&mac"),
            (std::vector<std::string>{"bob", "p%40ss"}));
  EXPECT_EQ(url_secret_values("http://h/list.m3u"), std::vector<std::string>{});
  // Just the first equals sign separates name from value.
  EXPECT_EQ(url_secret_values("http://h/?key=a=b&auth=x"), (std::vector<std::string>{"a=b", "x"}));
}

TEST(PlaylistAnswer, Snippet) {
  struct Case {
    std::string text;
    size_t max;
    std::string snippet;
  };
  // The limit counts characters, not bytes: two of the three é letters are kept as four bytes. The
  // ellipsis comes on top of the limit and is added only if something was cut, so exactly 60
  // letters stay unmarked. White space runs become one blank and control characters vanish. The
  // literals are split after \x01 and \x7F because b and c would otherwise be read as part of the
  // hex escape.
  const Case cases[] = {
      {std::string(100, 'x'), 60, std::string(60, 'x') + "\xE2\x80\xA6"},
      {std::string(60, 'x'), 60, std::string(60, 'x')},
      {"a\tb  \n c", 60, "a b c"},
      {"a\x01"
       "b\x7F"
       "c",
       60, "abc"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_snippet(c.text, c.max), c.snippet) << c.text;
}

}  // namespace
}  // namespace kr
