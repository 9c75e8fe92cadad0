/*
 * Feeds small JSON texts to the Xtream readers and compares what comes back, from single values
 * through the streaming parser up to whole channels, films, categories and episodes. Many of the
 * tests are tables of cases run in one loop, and the value checks in those loops print the case's
 * text or name, so that a failing row can be found. The tests share no state and can run in any
 * order. The expected values are the contract: they fix which odd spellings count, which are
 * dropped and which are held at a limit.
 */
#include <gtest/gtest.h>

#include "xtream/details.h"
#include "xtream/json_read.h"
#include "xtream/lists.h"
#include "xtream/live.h"

namespace kr::xtream {
namespace {

// Takes a C string, so a raw NUL byte would end the text early; the NUL test therefore builds its
// objects member by member.
Json J(const char* text) { return Json::parse(text); }

TEST(XtreamReaderTest, TextAndIntReaders) {
  struct Case {
    const char* json;
    std::optional<std::string> text;
    std::optional<std::string> trimmed;
    std::optional<int64_t> integer;
  };
  // An integer has to be written as one: 7.0 and "5.0" give none although their value is whole,
  // and 9223372036854775807 fits where one more does not. A string may carry one sign, so "+5" is
  // 5 but "+-5" is nothing. A string of blanks, a no-break space (U+00A0) included, gives no text
  // even from the reader that does not trim.
  const Case cases[] = {
      {"5", "5", "5", 5},
      {"-5", "-5", "-5", -5},
      {"7.5", "7.5", "7.5", std::nullopt},
      {"7.0", "7.0", "7.0", std::nullopt},
      {"9223372036854775807", "9223372036854775807", "9223372036854775807", INT64_MAX},
      {"9223372036854775808", "9223372036854775808", "9223372036854775808", std::nullopt},
      {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808", INT64_MIN},
      {"\"5\"", "5", "5", 5},
      {"\" 5 \"", " 5 ", "5", 5},
      {"\"+5\"", "+5", "+5", 5},
      {"\"-5\"", "-5", "-5", -5},
      {"\"5.0\"", "5.0", "5.0", std::nullopt},
      {"\"5a\"", "5a", "5a", std::nullopt},
      {"\"+-5\"", "+-5", "+-5", std::nullopt},
      {"\"9223372036854775808\"", "9223372036854775808", "9223372036854775808", std::nullopt},
      {"\"\"", std::nullopt, std::nullopt, std::nullopt},
      {"\"   \"", std::nullopt, std::nullopt, std::nullopt},
      {"\"\\u00a0\"", std::nullopt, std::nullopt, std::nullopt},
      {"\"Active \"", "Active ", "Active", std::nullopt},
      {"null", std::nullopt, std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt, std::nullopt},
      {"[1]", std::nullopt, std::nullopt, std::nullopt},
      {"{}", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Json v = J(c.json);
    EXPECT_EQ(xtream_text(v), c.text) << c.json;
    EXPECT_EQ(xtream_trimmed_text(v), c.trimmed) << c.json;
    EXPECT_EQ(xtream_int(v), c.integer) << c.json;
  }
}

// Unlike xtream_int, these readers take fractions, and they differ from each other on huge values:
// the whole number is held at the end of its range, while the float may be absent.
TEST(XtreamReaderTest, LenientNumbers) {
  struct Case {
    const char* json;
    std::optional<int64_t> whole;
    std::optional<float> real;
  };
  // The fraction is cut, not rounded: 2019.9 gives 2019. An exponent counts only in a JSON number,
  // so 1e300 is read but the string "1e3" is not. 18446744073709551615 is past int64_t but well
  // within a float, so it gives INT64_MAX and 1.8446744e19f.
  const Case cases[] = {
      {"2019", 2019, 2019.0f},
      {"2019.9", 2019, 2019.9f},
      {"\" 2019.9 \"", 2019, 2019.9f},
      {"\"-3\"", -3, -3.0f},
      {"\"8.2\"", 8, 8.2f},
      {"\"1e3\"", std::nullopt, std::nullopt},
      {"\"abc\"", std::nullopt, std::nullopt},
      {"\"\"", std::nullopt, std::nullopt},
      {"\".\"", std::nullopt, std::nullopt},
      {"\"inf\"", std::nullopt, std::nullopt},
      // Beyond a float's range: no number rather than infinity.
      {"1e300", INT64_MAX, std::nullopt},
      {"\"1000000000000000000000000000000000000000\"", INT64_MAX, std::nullopt},
      {"-1e39", INT64_MIN, std::nullopt},
      {"18446744073709551615", INT64_MAX, 1.8446744e19f},
      {"\"99999999999999999999\"", INT64_MAX, 1e20f},
      {"null", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lenient_whole(J(c.json)), c.whole) << c.json;
    EXPECT_EQ(lenient_float(J(c.json)), c.real) << c.json;
  }
  // Decimals beyond a double's range are held at its ends, never read as 0.
  const std::string zeros(400, '0');
  // A 1 with 400 zeros is 1e400, past a double's largest value of about 1.8e308, and "0." with 400
  // zeros and a 1 is 1e-401, below its smallest. A text-to-double conversion finds both out of
  // range, yet the first has to end at the limit of its sign and the second at 0.
  const std::pair<std::string, std::optional<int64_t>> beyond[] = {
      {"1" + zeros + ".5", INT64_MAX}, {"-1" + zeros, INT64_MIN}, {"0." + zeros + "1", 0}, {"-0." + zeros + "1", 0}};
  for (const auto& [text, whole] : beyond) {
    EXPECT_EQ(lenient_whole(Json(text)), whole) << text;
    // Blanks around the number must not change the outcome on the out-of-range path either.
    EXPECT_EQ(lenient_whole(Json(" " + text + " ")), whole) << text;
  }
}

TEST(XtreamJsonTest, DepthLimitAndTrailingText) {
  std::string deep(128, '[');
  deep += std::string(128, ']');
  EXPECT_TRUE(parse_json(deep));
  // 128 nested arrays are the deepest text accepted; one more pair of brackets makes 129 and is
  // refused.
  EXPECT_FALSE(parse_json("[" + deep + "]"));
  // White space may stand on both sides of the value, but other text after it makes the whole
  // parse fail.
  EXPECT_TRUE(parse_json(" {\"a\":1} \n"));
  EXPECT_FALSE(parse_json("{\"a\":1} x"));
  EXPECT_FALSE(parse_json(""));
  EXPECT_FALSE(parse_json("<html>"));
}

TEST(XtreamJsonTest, ElementsAreStreamedWithOnlyWantedMembers) {
  // The filter looks at an element's own members only: "info" is kept with all that is nested in
  // it, although "a" and "b" are not in this list.
  const std::vector<std::string_view> keys = {"id", "info"};
  std::vector<Json> seen;
  bool is_array = false;
  const char* text =
      R"([{"id":1,"skip":{"deep":[1,2,{"x":3}]},"info":{"a":[1,{"b":2}]}}, 5, [1,2], "s", {}, {"skip":1}, {"id":"2","id":3}])";
  // Of the seven elements, 5, [1,2] and "s" are not objects and never reach the callback, which
  // leaves four. An object without a wanted member still arrives, as {}, so the callback has to
  // cope with empty objects.
  ASSERT_TRUE(parse_json_elements(
      text, keys, [&](Json&& e) { seen.push_back(std::move(e)); }, &is_array));
  EXPECT_TRUE(is_array);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], J(R"({"id":1,"info":{"a":[1,{"b":2}]}})"));
  EXPECT_EQ(seen[1], J("{}"));
  EXPECT_EQ(seen[2], J("{}"));
  EXPECT_EQ(seen[3], J(R"({"id":3})"));  // a later duplicate member wins, as in a whole parse

  seen.clear();
  // An object at the top is valid JSON, so the call succeeds without handing anything out. Only
  // is_array tells such an answer from an empty list.
  ASSERT_TRUE(
      parse_json_elements(R"({"user_info":{"auth":0}})", keys, [&](Json&& e) { seen.push_back(e); }, &is_array));
  EXPECT_FALSE(is_array);
  EXPECT_TRUE(seen.empty());
  // A text that breaks off after a comma fails the call, even though its first element is whole.
  EXPECT_FALSE(parse_json_elements(R"([{"id":1},)", keys, [](Json&&) {}));
  EXPECT_FALSE(parse_json_elements(std::string(200, '['), keys, [](Json&&) {}));
}

TEST(XtreamLiveTest, ReadsMixedTypedStreams) {
  // Ids match whether they are numbers or strings: 5 here serves "5" in a stream. Category 6 is
  // listed twice and the later name, "Sport", wins. An entry without a name and one that is not an
  // object do no harm to the others.
  const Json categories = J(R"([{"category_id":5,"category_name":"News"},{"category_id":"6","category_name":"Old"},
      {"category_id":"6","category_name":"Sport"},{"category_id":"7"},"junk"])");
  // Nine entries, of which four become channels. The empty, null and missing ids, the empty object
  // and the bare 42 are dropped without failing the list.
  const Json streams = J(R"([
    {"stream_id":101,"name":"  BBC One  ","category_id":"5","num":"7","tv_archive":1,"tv_archive_duration":"3",
     "stream_icon":"http://i/1.png","epg_channel_id":"bbc1.uk"},
    {"stream_id":" 102 ","name":"","category_id":6,"num":0,"tv_archive":"Yes","tv_archive_duration":0},
    {"stream_id":"","name":"no id"},
    {"stream_id":null,"name":"null id"},
    {"name":"missing id"},
    {},
    42,
    {"stream_id":"103","name":"C","category_id":" 5","num":"4294967295","tv_archive":" TRUE ","tv_archive_duration":2},
    {"stream_id":"104","num":"4294967296","tv_archive":"active","tv_archive_duration":"7.5"}
  ])");
  const auto channels = read_xtream_live_streams(categories, streams, 9);
  ASSERT_EQ(channels.size(), 4u);

  EXPECT_EQ(channels[0].playlist_id, 9);
  EXPECT_EQ(channels[0].source_key, "101");
  EXPECT_EQ(channels[0].name, "BBC One");
  EXPECT_EQ(channels[0].group_name, "News");
  EXPECT_EQ(channels[0].number, 7u);
  EXPECT_EQ(channels[0].stream_url, "xtream:live:101");
  EXPECT_EQ(channels[0].logo, "http://i/1.png");
  EXPECT_EQ(channels[0].tvg_id, "bbc1.uk");
  EXPECT_EQ(channels[0].position, 0u);
  EXPECT_EQ(channels[0].catchup, (Catchup{CatchupMode::Xtream, 3, std::nullopt}));

  // The id is kept exactly as sent, blanks included, in both the key and the link, since the
  // portal may be asked for it again in that form. Only the name that stands in for the empty one
  // is trimmed.
  EXPECT_EQ(channels[1].source_key, " 102 ");
  EXPECT_EQ(channels[1].stream_url, "xtream:live: 102 ");
  EXPECT_EQ(channels[1].name, "102");
  EXPECT_EQ(channels[1].group_name, "Sport");
  // A num of 0 counts as no channel number.
  EXPECT_EQ(channels[1].number, std::nullopt);
  // The flag "Yes" is on, but an archive of 0 days gives no catch-up: it takes both a flag and a
  // duration.
  EXPECT_EQ(channels[1].catchup, std::nullopt);
  EXPECT_EQ(channels[1].position, 1u);

  EXPECT_EQ(channels[2].source_key, "103");
  EXPECT_EQ(channels[2].group_name, std::nullopt);  // " 5" is not "5"
  // 4294967295 is the largest value of 32 bits and is kept; the next channel's 4294967296 gives no
  // number rather than wrapping to 0.
  EXPECT_EQ(channels[2].number, 4294967295u);
  // Positions count the channels kept, not the entries read: this one is eighth in the list but
  // has position 2.
  EXPECT_EQ(channels[2].position, 2u);
  ASSERT_TRUE(channels[2].catchup);
  EXPECT_EQ(channels[2].catchup->days, 2u);

  EXPECT_EQ(channels[3].number, std::nullopt);
  EXPECT_EQ(channels[3].catchup, std::nullopt);  // a fractional duration is not a number of days
}

TEST(XtreamLiveTest, ArchiveFlagForms) {
  struct Case {
    const char* flag;
    bool on;
  };
  // The number 1 turns the flag on but 1.0 and 2 do not, so this is neither a test for non-zero
  // nor a comparison by value. Words are matched without regard to case or outer blanks.
  const Case cases[] = {{"1", true},          {"true", true},  {"\"Yes\"", true}, {"\" TRUE \"", true},
                        {"\"active\"", true}, {"\"1\"", true}, {"2", false},      {"\"2\"", false},
                        {"1.0", false},       {"-1", false},   {"\"no\"", false}, {"false", false},
                        {"null", false},      {"\"\"", false}};
  for (const auto& c : cases) {
    // The duration stays at 4, so whether there is a catch-up depends on the flag alone.
    const Json streams =
        J((std::string(R"([{"stream_id":1,"tv_archive_duration":4,"tv_archive":)") + c.flag + "}]").c_str());
    const auto channels = read_xtream_live_streams(Json::array(), streams, 1);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].catchup.has_value(), c.on) << c.flag;
  }
}

TEST(XtreamLiveTest, ArchiveDaysPastAYearAreHeldAtAYear) {
  // The limit has to be applied before the value is narrowed to 32 bits: "4294967297" would
  // otherwise become 1 day and 4294967296 would become 0. A negative duration gives no catch-up at
  // all.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"30", 30u},
      {"365", 365u},
      {"366", 365u},
      {"4294967295", 365u},
      {"4294967296", 365u},
      {"\"4294967297\"", 365u},
      {"9223372036854775807", 365u},
      {"-4294967296", std::nullopt},
  };
  for (const auto& [duration, days] : cases) {
    const Json streams =
        J((std::string(R"([{"stream_id":1,"tv_archive":1,"tv_archive_duration":)") + duration + "}]").c_str());
    const auto channels = read_xtream_live_streams(Json::array(), streams, 1);
    ASSERT_EQ(channels.size(), 1u);
    // A missing catch-up is turned into nullopt, so that "no archive" and a number of days can be
    // compared in one column.
    EXPECT_EQ(channels[0].catchup ? std::optional(channels[0].catchup->days) : std::nullopt, days) << duration;
  }
}

// A NUL byte is taken as the other readers take one: a name is cut there, a guide id, a logo or an id holding one
// is left out, each counted.
TEST(XtreamLiveTest, NulBytesAreCutOrLeftOut) {
  using namespace std::string_literals;
  Json channel = Json::object();
  channel["stream_id"] = 7;
  // The s suffix keeps the bytes after the NUL. As a plain literal the string would end there, and
  // nothing would be left to cut or count.
  channel["name"] = "Bad\0name"s;
  channel["epg_channel_id"] = "e\0x"s;
  channel["stream_icon"] = "http://logo\0.png"s;
  TextCuts cuts;
  const auto ch = read_xtream_live_stream(channel, {}, 1, 0, &cuts);
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->name, "Bad");
  EXPECT_EQ(ch->tvg_id, std::nullopt);
  EXPECT_EQ(ch->logo, std::nullopt);
  // One each for the name, the guide id and the logo.
  EXPECT_EQ(cuts.zero_byte, 3u);

  channel["stream_id"] = "7\0x"s;
  EXPECT_FALSE(read_xtream_live_stream(channel, {}, 1, 0, &cuts)) << "an id holding one makes no link";

  Json film = Json::object();
  film["stream_id"] = 8;
  film["name"] = "Film\0tail"s;
  film["plot"] = "Plot\0tail"s;
  // The film reader cuts the same way when it is given no counter.
  const auto title = read_xtream_vod_stream(film, {}, 1, 0, nullptr);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->name, "Film");
  EXPECT_EQ(title->plot, "Plot");
}

TEST(XtreamLiveTest, ListsThatAreNotArrays) {
  EXPECT_TRUE(read_xtream_live_streams(Json::array(), J(R"({"user_info":{"auth":1}})"), 1).empty());
  EXPECT_TRUE(read_xtream_live_streams(Json::array(), Json::array(), 1).empty());
  // A category answer that is not a list costs only the group name; the channel itself is still
  // read.
  const auto channels = read_xtream_live_streams(J(R"({"a":1})"), J(R"([{"stream_id":1,"category_id":1}])"), 1);
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].group_name, std::nullopt);
}

TEST(XtreamCategoryTest, MapReaders) {
  // The reader passed in is applied to ids and names alike, so it decides how a category must be
  // looked up: " 7 " with its blanks under xtream_text, "7" under xtream_trimmed_text. Numbers
  // become text under both.
  const Json list = J(R"([{"category_id":" 7 ","category_name":" Films "},{"category_id":8,"category_name":9}])");
  const auto exact = build_category_map(list, "category_id", "category_name", xtream_text);
  EXPECT_EQ(exact.at(" 7 "), " Films ");
  EXPECT_EQ(exact.at("8"), "9");
  const auto trimmed = build_category_map(list, "category_id", "category_name", xtream_trimmed_text);
  EXPECT_EQ(trimmed.at("7"), "Films");
}

TEST(XtreamDetailsTest, ReadsInfoAlternatives) {
  // Several fields have more than one possible name, and they differ in when the next name is
  // tried. The blank plot gives way to description, and a duration_secs of "0" gives way to
  // duration.
  const VodInfo v = read_vod_info(J(R"({
    "plot":" ", "description":"A story.", "actors":"A, B", "director":"D", "genre":"Drama",
    "releaseDate":"2010-07-16", "country":"US", "age":"0", "mpaa_rating":"PG-13",
    "backdrop_path":["https://b/1.jpg","https://b/2.jpg"], "movie_image":"/rel.jpg", "cover_big":"http://c/big.jpg",
    "youtube_trailer":"abc123", "duration_secs":"0", "duration":"01:30:00", "rating":"8.2"})"));
  EXPECT_EQ(v.plot, "A story.");
  EXPECT_EQ(v.cast, "A, B");
  EXPECT_EQ(v.director, "D");
  EXPECT_EQ(v.genre, "Drama");
  EXPECT_EQ(v.release_date, "2010-07-16");
  EXPECT_EQ(v.country, "US");
  // An age of "0" gives no rating, and the PG-13 beside it does not stand in. mpaa_rating is used
  // where there is no age, as in the next check.
  EXPECT_EQ(v.age_rating, std::nullopt);
  EXPECT_EQ(v.backdrop, "https://b/1.jpg");
  // The relative movie_image gives no image, and cover_big is not tried in its place.
  EXPECT_EQ(v.image, std::nullopt);
  EXPECT_EQ(v.trailer, "abc123");
  // 01:30:00 is 1 * 3600 + 30 * 60 = 5400 seconds.
  EXPECT_EQ(v.duration_secs, 5400u);
  EXPECT_EQ(v.rating, 8.2f);

  EXPECT_EQ(read_vod_info(J(R"({"mpaa_rating":"R","backdrop_path":[],"cover":"http://c.jpg"})")),
            (VodInfo{.age_rating = "R", .image = "http://c.jpg"}));
  // Info that is not an object reads as one with no values, not as an error.
  EXPECT_EQ(read_vod_info(J("[1]")), VodInfo{});
  EXPECT_EQ(read_vod_info(J("null")), VodInfo{});
}

TEST(XtreamDetailsTest, RunningTimeAndRating) {
  struct Case {
    const char* info;
    std::optional<uint32_t> secs;
    std::optional<float> rating;
  };
  // With two parts, duration is minutes and seconds: "1:30" is 60 + 30 = 90, and " 95 : 00 " is
  // 5700. A bare number is seconds. A zero or unreadable duration falls through to
  // episode_run_time, which is in minutes: 45 * 60 = 2700. "1::2" has an empty part and gives
  // nothing.
  const Case cases[] = {
      {R"({"duration_secs":5400})", 5400u, std::nullopt},
      {R"({"duration_secs":"95.7"})", 95u, std::nullopt},
      {R"({"duration":"1:30"})", 90u, std::nullopt},
      {R"({"duration":" 95 : 00 "})", 5700u, std::nullopt},
      {R"({"duration":"5400"})", 5400u, std::nullopt},
      {R"({"duration":"00:00:00","episode_run_time":"45"})", 2700u, std::nullopt},
      {R"({"duration":"90 min","episode_run_time":"45"})", 2700u, std::nullopt},
      {R"({"duration":"1::2"})", std::nullopt, std::nullopt},
      {R"({"episode_run_time":0})", std::nullopt, std::nullopt},
      {R"({"duration_secs":4294967297})", 1u, std::nullopt},
      {R"({"rating":"8.2"})", std::nullopt, 8.2f},
      {R"({"rating":10})", std::nullopt, 10.0f},
      {R"({"rating":0,"rating_5based":4.5})", std::nullopt, 9.0f},
      {R"({"rating":85,"rating_5based":6})", std::nullopt, 10.0f},
      {R"({"rating":85})", std::nullopt, std::nullopt},
      {R"({"rating":"x","rating_5based":"0"})", std::nullopt, std::nullopt},
  };
  // Ratings run up to 10. A rating of 0 or one out of range, such as 85, gives way to
  // rating_5based, which is doubled: 4.5 gives 9, and 6 gives 12, held at 10. Without that second
  // value, 85 gives none.
  for (const auto& c : cases) {
    const VodInfo v = read_vod_info(J(c.info));
    EXPECT_EQ(v.duration_secs, c.secs) << c.info;
    EXPECT_EQ(v.rating, c.rating) << c.info;
  }
}

TEST(XtreamDetailsTest, MergeTakesFirstWhereItHasAValue) {
  // Merging goes field by field, so the order of the arguments matters: the first one's rating of
  // 5 stays against 7, while its missing cast and duration come from the second.
  const VodInfo a{.plot = "p", .rating = 5.0f};
  const VodInfo b{.plot = "other", .cast = "c", .duration_secs = 60, .rating = 7.0f};
  EXPECT_EQ(merge_vod_info(a, b), (VodInfo{.plot = "p", .cast = "c", .duration_secs = 60, .rating = 5.0f}));
}

std::vector<std::string> keys_of(const std::vector<Episode>& eps) {
  std::vector<std::string> out;
  for (const auto& e : eps)
    out.push_back(e.source_key + "@" + std::to_string(e.season) + "." + std::to_string(e.number));
  return out;
}

TEST(XtreamEpisodesTest, GroupShapes) {
  struct Case {
    const char* name;
    const char* answer;
    std::vector<std::string> keys;
  };
  // The result is sorted by season and then by number, both as numbers: season 10 comes after 2,
  // though its name sorts before it as text. An episode's own season beats the name of its group,
  // so b in "S1" lands in season 4. The name counts if it is a number, "+3" being 3, and season 1
  // is used for "S1". A missing episode number is 0 and sorts first. Groups that are not lists and
  // episodes with a blank or missing id are skipped.
  const Case cases[] = {
      {"object, numeric names sorted as text",
       R"({"episodes":{"2":[{"id":"21","episode_num":1}],
          "1":[{"id":"12","episode_num":2},{"id":"11","episode_num":1}],"10":[{"id":"101","episode_num":1}]}})",
       {"11@1.1", "12@1.2", "21@2.1", "101@10.1"}},
      {"object, name not a number",
       R"({"episodes":{"S1":[{"id":"a","episode_num":3},{"id":"b","season":4}],
          "+3":[{"id":"c"}],"x":"not a list"}})",
       {"a@1.3", "c@3.0", "b@4.0"}},
      {"array of arrays",
       R"({"episodes":[[{"id":1,"episode_num":"2"}],{"id":"skipped"},[{"id":"3","season":"1"}]]})",
       {"3@1.0", "1@1.2"}},
      {"flat array",
       R"({"episodes":[{"id":"x","season":2,"episode_num":1},{"id":"y","episode_num":1},
          {"title":"no id"},{},5,{"id":"  "}]})",
       {"y@1.1", "x@2.1"}},
      {"stable for equal numbers",
       R"({"episodes":[{"id":"first","episode_num":1},{"id":"second","episode_num":1}]})",
       {"first@1.1", "second@1.1"}},
      {"missing", R"({"info":{}})", {}},
      {"null", R"({"episodes":null})", {}},
      {"not an object", R"([1,2])", {}},
  };
  // An answer without usable episodes gives an empty list, not a failure.
  for (const auto& c : cases) EXPECT_EQ(keys_of(read_xtream_episodes(J(c.answer), 3, "s9")), c.keys) << c.name;
}

TEST(XtreamEpisodesTest, EpisodeFields) {
  const auto eps = read_xtream_episodes(J(R"({"episodes":{"1":[
      {"id":" 77 ","episode_num":"3","title":" Pilot ","container_extension":"mkv",
       "info":{"plot":" Plot. ","duration_secs":"0","movie_image":"/img.jpg"}},
      {"id":78,"container_extension":" ","info":"not an object"}]}})"),
                                        3, "s9");
  ASSERT_EQ(eps.size(), 2u);
  // The second entry comes out first, because its missing number counts as 0. That number also
  // makes its title, and the blank extension becomes mp4 in the link.
  EXPECT_EQ(eps[0], (Episode{3, "s9", "78", 1, 0, "Episode 0", std::nullopt, std::nullopt, std::nullopt,
                             "xtream:series:78.mp4"}));
  // Here the id is trimmed, where a live stream keeps its blanks. The duration of 0 and the
  // relative picture are kept too, which read_vod_info would both leave out.
  EXPECT_EQ(eps[1], (Episode{3, "s9", "77", 1, 3, "Pilot", "Plot.", 0u, "/img.jpg", "xtream:series:77.mkv"}));
}

}  // namespace
}  // namespace kr::xtream
