// The element reader against nlohmann's own parser: the same accepted texts, the same elements
// with the same value types, however the text is cut into pieces.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "http/http.h"
#include "support/fake_xtream.h"
#include "support/json_oracle.h"
#include "support/peak_memory.h"
#include "xtream/json_read.h"
#include "xtream/lists.h"
#include "xtream/live.h"

namespace kr::xtream {
namespace {

const std::vector<std::string_view> kKeys = {"id", "name", "deep"};

struct Outcome {
  bool ok = false;
  bool is_array = false;
  std::vector<Json> elements;
};

bool same(const Outcome& a, const Outcome& b) {
  return a.ok == b.ok && a.is_array == b.is_array && std::ranges::equal(a.elements, b.elements, test::same_json);
}

std::string shown(const Outcome& o) {
  std::string s = o.ok ? (o.is_array ? "array" : "not an array") : "rejected";
  for (const Json& e : o.elements) s += " " + e.dump();
  return s;
}

// What a whole parse by nlohmann gives, cut down to the wanted members of object elements.
Outcome expected(std::string_view text, std::span<const std::string_view> keys) {
  Outcome o;
  const std::optional<Json> whole = parse_json(text);
  if (!whole) return o;
  o.ok = true;
  o.is_array = whole->is_array();
  o.elements = test::wanted_elements(*whole, keys);
  return o;
}

// Our reader over `cuts`: the text's pieces end at these offsets (none: the text whole).
Outcome streamed(std::string_view text, const std::vector<size_t>& cuts, std::span<const std::string_view> keys) {
  Outcome o;
  const auto keep = [&](Json&& e) {
    // Stream failures drop what came before, so only accepted texts' elements are compared.
    o.elements.push_back(std::move(e));
  };
  if (cuts.empty()) {
    o.ok = parse_json_elements(text, keys, keep, &o.is_array);
  } else {
    size_t piece = 0, from = 0;
    std::string buffer;  // each piece in the same buffer: nothing may read past it or keep it
    const TextPieces next = [&]() -> std::string_view {
      const size_t to = piece < cuts.size() ? cuts[piece++] : text.size();
      buffer.assign(text.substr(from, to - from));
      from = to;
      return buffer;
    };
    o.ok = parse_json_elements(next, keys, keep, &o.is_array);
  }
  if (!o.ok) o.elements.clear();
  return o;
}

// Whole, in one-byte pieces, and cut once at every offset (an empty piece would end the text).
void expect_like_nlohmann(std::string_view text, std::span<const std::string_view> keys = kKeys) {
  const Outcome want = expected(text, keys);
  const Outcome whole = streamed(text, {}, keys);
  ASSERT_TRUE(same(whole, want)) << "text: " << text << "\nwant: " << shown(want) << "\ngot:  " << shown(whole);
  std::vector<size_t> bytes;
  for (size_t i = 1; i < text.size(); ++i) bytes.push_back(i);
  const Outcome by_byte = streamed(text, bytes, keys);
  ASSERT_TRUE(same(by_byte, want)) << "one-byte pieces of: " << text << "\ngot: " << shown(by_byte);
  for (size_t cut = 1; cut < text.size(); ++cut) {
    const Outcome two = streamed(text, {cut}, keys);
    ASSERT_TRUE(same(two, want)) << "cut at " << cut << " of: " << text << "\ngot: " << shown(two);
  }
}

TEST(XtreamJsonElementsTest, ValuesLikeNlohmannWantedSkippedAndNested) {
  const std::string digits400(400, '9');
  const std::string digits308 = "1" + std::string(307, '0');
  const std::vector<std::string> values = {
      // numbers: the three classes, overflow into doubles, under- and overflow of doubles
      "0", "-0", "7", "-7", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "99999999999999999999999", "1.5", "-0.0", "0.1", "1e5", "1E+5", "1e-5", "2.5e-324",
      "1e-400", "-1e-400", "4.9e-324", "1.7976931348623157e308", "1.7976931348623159e308", "1e400", "-1e400", digits308,
      digits400, "-" + digits400 + ".5", "0e999999", "01", "00", "1.", "-", "+1", ".5", "1e", "1e+", "--1", "0x10",
      "1.5.2", "1e5e3", "0-1", "-a", "1.e5", "2.e", "1 2",
      // texts: every escape, \u forms, surrogate pairs, raw UTF-8 and control characters
      R"("")", R"("plain")", R"("\"\\\/\b\f\n\r\t")", R"("\u0041\u00e9\u20AC\u20ac")", R"("\uD83D\uDE00")",
      R"("\ud83d\ude00x")", R"("a\u0000b")", R"("\uD83D")", R"("\uD83Dx")", R"("\uD83D\u0041")", R"("\uDE00")",
      R"("\uD83D\uD83D")", R"("\uD83D\uE000")", R"("\uD800\uDC00\uDBFF\uDFFF")", R"("\uD83D\\")", R"("\x")",
      R"("\u12G4")", R"("\u12")", R"("\)", R"("\U0041")",
      "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf\"", "\"\x7f\"", "\"a\x01\"",
      "\"a\tb\"", "\"a\nb\"", "\"\xc0\x80\"", "\"\xc1\xbf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
      "\"\xe0\x9f\xbf\"", "\"\xf0\x8f\xbf\xbf\"", "\"\x80\"", "\"\xe2\x82\"", "\"\xe2\x82x\"", "\"\xf5\x80\x80\x80\"",
      "\"\xff\"", "\"unterminated",
      // literals
      "true", "false", "null", "tru", "nul", "fals", "truex", "True", "NULL",
      // containers
      "[]", "{}", "[1,[2,[3]]]", R"({"a":{"b":[true,null,"x"]},"a2":1})", "[1,]", "[,1]", R"({"a":1,})", R"({"a" 1})",
      R"({1:2})", R"({"a":1 "b":2})", "[1 2]", "{", "[", "]", "}", R"({"a":})"};
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    for (const std::string& text :
         {v, "[" + v + "]", R"([{"id":)" + v + "}]", R"([{"other":)" + v + R"(,"id":1}])",
          R"([{"deep":[)" + v + R"(,{"k":)" + v + R"(}],"id":2},)" + v + "]", R"({"id":)" + v + "}"}) {
      expect_like_nlohmann(text);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(XtreamJsonElementsTest, TextsAroundTheValueLikeNlohmann) {
  const std::string texts[] = {"", " ", "\n\t\r []\n", "[] x", "[]]", "[{}]{}", "[]\x01", "[] \xc3\xa9",
                               // a NUL byte ends the text for nlohmann: what follows it is never read
                               std::string("[{\"id\":1}]\0garbage", 18), std::string("\0", 1), std::string("[1,\0]", 5),
                               std::string("[\"a\0\"]", 6),
                               // a byte order mark only in front
                               "\xef\xbb\xbf[{\"id\":1}]", "\xef\xbb[]", "\xef[]", " \xef\xbb\xbf[]", "\xef\xbb\xbf",
                               // elements: non-objects skipped, duplicate members, escaped keys, members not wanted
                               R"([{"id":1,"id":{"a":1}},{"id":{"a":1},"id":2},5,"s",[{"id":3}],null,{}])",
                               R"([{"i\u0064":1,"name":"n\u0061me","nam\"e":3,"Name":4,"ids":5,"i":6}])",
                               R"([{"skip":{"deep":[1,{"id":2}]},"deep":{"id":{"id":3}}}])",
                               R"({"user_info":{"auth":0},"list":[{"id":1}]})", R"([{"id":1}, {"id":2} ,{"id":3}])",
                               R"([{"id":1},{"id":2},)", R"([{"id":1},{"id":2}x])", R"([{"id":1})"};
  for (const std::string& text : texts) {
    expect_like_nlohmann(text);
    if (HasFatalFailure()) return;
  }
}

TEST(XtreamJsonElementsTest, NestingLimitInEveryPlace) {
  const auto nest = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // The top-level array counts as one level and an element object as the second.
  for (int n : {kMaxJsonDepth - 2, kMaxJsonDepth - 1, kMaxJsonDepth, kMaxJsonDepth + 1}) {
    SCOPED_TRACE(n);
    for (const std::string& text :
         {nest(n), "[" + nest(n) + "]", R"([{"id":)" + nest(n) + "}]", R"([{"skip":)" + nest(n) + "}]"}) {
      const Outcome want = expected(text, kKeys);
      ASSERT_TRUE(same(streamed(text, {}, kKeys), want)) << text;
      ASSERT_TRUE(same(streamed(text, {text.size() / 2}, kKeys), want)) << text;
    }
  }
  EXPECT_FALSE(streamed("[" + nest(kMaxJsonDepth) + "]", {}, kKeys).ok);
  EXPECT_TRUE(streamed(nest(kMaxJsonDepth), {}, kKeys).ok);
}

// The panel answers of the sample and generated catalogues, whole and in pieces of a few bytes
// (cuts then fall inside texts, escapes, numbers and characters throughout).
TEST(XtreamJsonElementsTest, PanelAnswersLikeNlohmann) {
  std::vector<std::pair<std::string, std::span<const std::string_view>>> answers;
  test::FakeXtreamPanel panel;
  http::Client c;
  for (const auto& [action, keys] : {std::pair{"get_live_streams", std::span<const std::string_view>(kLiveStreamKeys)},
                                     {"get_vod_streams", kVodStreamKeys},
                                     {"get_series", kSeriesKeys},
                                     {"get_vod_categories", kKeys}}) {
    auto got = c.get(panel.url(std::string("/player_api.php?username=user&password=pass&action=") + action));
    ASSERT_TRUE(got) << got.error().description;
    answers.emplace_back(got->body, keys);
  }
  std::string channels = "[", films = "[", series = "[";
  for (size_t i = 0; i < 300; ++i) {
    const char* comma = i ? "," : "";
    channels += comma + test::FakeXtreamPanel::generated_channel(i, 40).dump();
    films += comma + test::FakeXtreamPanel::generated_film(i, 40).dump();
    // Non-ASCII names written raw and escaped.
    Json show = test::FakeXtreamPanel::generated_series(i, 40);
    show["name"] = show["name"].get<std::string>() + " \xc3\x89t\xc3\xa9 \xf0\x9f\x8e\xac";
    series += comma + show.dump(-1, ' ', i % 2 == 0);
  }
  answers.emplace_back(channels + "]", kLiveStreamKeys);
  answers.emplace_back(films + "]", kVodStreamKeys);
  answers.emplace_back(series + "]", kSeriesKeys);
  for (const auto& [text, keys] : answers) {
    const Outcome want = expected(text, keys);
    ASSERT_TRUE(want.ok && want.is_array && !want.elements.empty()) << text.substr(0, 200);
    for (size_t step : {0, 1, 3, 7, 64}) {
      std::vector<size_t> cuts;
      for (size_t at = step; step && at < text.size(); at += step) cuts.push_back(at);
      ASSERT_TRUE(same(streamed(text, cuts, keys), want)) << "pieces of " << step << ": " << text.substr(0, 200);
    }
  }
}

TEST(XtreamJsonWantedTest, TheWholeValueWithOnlyTheWantedMembersAtEveryDepth) {
  const std::vector<std::string_view> keys = {"user_info", "status", "list"};
  for (const std::string text :
       {R"({"user_info":{"status":"Active","allowed_output_formats":["m3u8","ts"],"x":{"status":1}},"y":2})",
        R"([{"status":[{"status":true,"no":null}],"a":"b"},7,"t",{"list":[{"q":1},[{"status":2}]]}])",
        R"({"status":"a","status":"b","skipped":{"deep":[1,2,{"x":"é"}]}})", R"("plain")", "12.5", "{}",
        R"({"user_info":{"status":})", R"({"skipped":[1,]})", R"({"a":1} x)",
        "\xEF\xBB\xBF"
        R"({"status":1})"}) {
    SCOPED_TRACE(text);
    const std::optional<Json> whole = parse_json(text);
    for (size_t step : {0, 1, 5}) {
      size_t from = 0;
      std::string buffer;
      const TextPieces next = [&]() -> std::string_view {
        const size_t to = step == 0 ? text.size() : std::min(text.size(), from + step);
        buffer.assign(text.substr(from, to - from));
        from = to;
        return buffer;
      };
      const std::optional<Json> got = parse_json_wanted(next, keys);
      ASSERT_EQ(got.has_value(), whole.has_value()) << "pieces of " << step;
      if (got) {
        EXPECT_TRUE(test::same_json(*got, test::only_wanted(*whole, keys))) << got->dump();
      }
    }
  }
}

// A login answer with millions of output formats and of unknown members is read within a small part of its size.
TEST(XtreamJsonWantedTest, MembersOfNoUseCostNoMemory) {
  std::string text = R"({"user_info":{"auth":1,"status":"Active","allowed_output_formats":[)";
  for (size_t i = 0; i < 2'000'000; ++i) text += i ? ",\"m3u8\"" : "\"m3u8\"";
  text += "]";
  for (size_t i = 0; i < 1'000'000; ++i) text += ",\"k" + std::to_string(i) + "\":1";
  text += R"(},"server_info":{"timezone":"UTC"}})";
  const auto grown = test::grown_in_child([&] {
    bool given = false;
    const TextPieces next = [&]() -> std::string_view {
      if (given) return {};
      given = true;
      return text;
    };
    const std::optional<Json> got = parse_json_wanted(next, std::vector<std::string_view>{"user_info", "status"});
    return got && member(member(*got, "user_info"), "status") == "Active";
  });
  ASSERT_TRUE(grown);
  EXPECT_TRUE(grown->held) << "the status was read";
  EXPECT_LT(grown->bytes, static_cast<long long>(text.size() / 4)) << "bytes grown while reading";
}

// The text in pieces of `step` bytes (0: whole), each valid until the next.
TextPieces pieces_of(const std::string& text, size_t step, std::string& buffer, size_t& from) {
  return [&text, step, &buffer, &from]() -> std::string_view {
    const size_t to = step == 0 ? text.size() : std::min(text.size(), from + step);
    buffer.assign(text.substr(from, to - from));
    from = to;
    return buffer;
  };
}

TEST(XtreamJsonWantedTest, OpenObjectsKeepEveryMemberAndItemsStopAtTheirCap) {
  const std::vector<std::string_view> keys = {"id", "list"};
  const std::vector<std::string_view> open = {"seasons"};
  struct Case {
    std::string text;
    uint64_t max_items;
    std::string kept;  // dumped
    uint64_t left_out;
  };
  const Case cases[] = {
      {R"({"seasons":{"1":[{"id":1,"x":2}],"10":{"id":3,"y":{"id":4,"z":5}},"S":7},"z":{"1":2}})", 100,
       R"({"seasons":{"1":[{"id":1}],"10":{"id":3},"S":7}})", 0},
      // One level down only: an open object's own objects keep the wanted members.
      {R"({"seasons":{"a":{"b":1,"id":2}}})", 100, R"({"seasons":{"a":{"id":2}}})", 0},
      {R"({"seasons":[{"1":2,"id":3}],"id":{"seasons":{"q":1}}})", 100,
       R"({"id":{"seasons":{"q":1}},"seasons":[{"id":3}]})", 0},
      // Items and open members in the order sent; what is left out is counted once, with nothing of what it holds.
      {R"({"list":[1,[2,3],4],"seasons":{"a":1,"b":2}})", 3, R"({"list":[1,[2]],"seasons":{}})", 4},
      {R"({"seasons":{"a":[1,2],"b":[3]},"list":[5]})", 3, R"({"list":[],"seasons":{"a":[1,2]}})", 2},
      {R"({"list":[],"seasons":{}})", 0, R"({"list":[],"seasons":{}})", 0},
  };
  for (const Case& c : cases) {
    for (size_t step : {0, 1, 4}) {
      SCOPED_TRACE(c.text + ", pieces of " + std::to_string(step));
      std::string buffer;
      size_t from = 0;
      uint64_t left_out = 0;
      const auto got =
          parse_json_wanted(pieces_of(c.text, step, buffer, from), WantedMembers{keys, open, c.max_items}, &left_out);
      ASSERT_TRUE(got);
      EXPECT_EQ(got->dump(), c.kept);
      EXPECT_EQ(left_out, c.left_out);
    }
  }
}

// A number past the longest one real answers hold is refused by every reader and by the whole parse alike; a run of
// digits is refused as soon as it passes that, the rest never read.
TEST(XtreamJsonNumberTest, ARunPastTheLongestNumberIsRefusedWithoutBeingGathered) {
  const std::vector<std::string_view> keys = {"id"};
  const std::string longest = "-0." + std::string(kMaxJsonNumberBytes - 4, '0') + "1";
  ASSERT_EQ(longest.size(), kMaxJsonNumberBytes);
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {R"([{"id":)" + longest + "}]", true},
      {R"([{"other":)" + longest + "}]", true},
      {R"([{"id":)" + longest + "5}]", false},
      {R"([{"other":)" + longest + "5}]", false},
      {"[{\"id\":1" + std::string(kMaxJsonNumberBytes, '0') + "}]", false},
      {"[" + std::string(kMaxJsonNumberBytes + 1, '9') + "]", false},
      {R"([{"id":")" + std::string(1000, '9') + R"("}])", true},  // a text of digits is no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_json(c.text).has_value(), c.accepted);
    for (size_t step : {0, 1, 7}) {
      std::string buffer;
      size_t from = 0;
      EXPECT_EQ(parse_json_elements(pieces_of(c.text, step, buffer, from), keys, [](Json&&) {}), c.accepted)
          << "elements, pieces of " << step;
      from = 0;
      EXPECT_EQ(parse_json_wanted(pieces_of(c.text, step, buffer, from), keys).has_value(), c.accepted)
          << "wanted, pieces of " << step;
    }
  }

  // 16 MiB of digits in pieces of 16 bytes, in a wanted and in an unwanted member.
  for (const std::string member : {"id", "other"}) {
    for (const bool elements : {false, true}) {
      SCOPED_TRACE(member + (elements ? " in a list element" : " in a whole value"));
      const std::string head = (elements ? "[{\"" : "{\"") + member + "\":";
      const std::string digits(16, '7');
      size_t pulled = 0;
      const TextPieces next = [&]() -> std::string_view {
        ++pulled;
        if (pulled == 1) return head;
        if (pulled <= 1'048'577) return digits;
        return pulled == 1'048'578 ? std::string_view(elements ? "}]" : "}") : std::string_view();
      };
      const bool read =
          elements ? parse_json_elements(next, keys, [](Json&&) {}) : parse_json_wanted(next, keys).has_value();
      EXPECT_FALSE(read);
      EXPECT_LE(pulled, 1 + kMaxJsonNumberBytes / digits.size() + 1) << "pieces read";
    }
  }
}

}  // namespace
}  // namespace kr::xtream
