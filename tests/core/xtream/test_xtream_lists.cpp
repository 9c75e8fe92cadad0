/*
 * Checks how the panel's film and series lists become typed rows, and how titles are reduced to
 * keys for matching. Panels send the same field as text, number or null, so the inputs mix these
 * forms and the tests pin down which are converted, which fall back to another field and which
 * leave a value empty. Category names are joined in from a separate list by id.
 */
#include <gtest/gtest.h>

#include "xtream/lists.h"

namespace kr::xtream {
namespace {

// Malformed text throws here, so a typo in a fixture fails the test before any reader runs.
Json J(const char* text) { return Json::parse(text); }

TEST(XtreamFilmsTest, ReadsFilmRows) {
  // One id is padded text and the other a number; rows below refer to them as "3" and 4, so ids
  // are compared as trimmed text.
  const Json categories =
      J(R"([{"category_id":" 3 ","category_name":" Action "},{"category_id":4,"category_name":"Drama"}])");
  // The J delimiter is needed because "Inception (2010)" contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  const Json list = J(R"J([
    {"stream_id":55},
    {"stream_id":" 56 ","name":" Heat ","category_id":"3","stream_icon":"http://p/56.jpg","rating":"7.25",
     "year":"2019","added":"1700000000","container_extension":"mkv","plot":" Cops. "},
    {"stream_id":"", "name":"no id"},
    {},
    "x",
    {"stream_id":57,"name":"Inception (2010)","category_id":4,"rating":0,"year":1900,"added":0,
     "container_extension":" "},
    {"stream_id":58,"name":"Plain","rating":-2,"year":2019.0,"added":"soon"},
    {"stream_id":59,"name":"Old","rating":12,"year":1900,"added":-5},
    {"stream_id":60,"name":"Huge","rating":1e39},
    {"stream_id":61,"name":"Huge text","rating":"1000000000000000000000000000000000000000"}
  ])J");
  // Ten rows go in and seven come out: an empty id, a missing id and a non-object are dropped.
  // Indexes and positions count the kept rows, so films[2] is stream 57.
  const auto films = read_xtream_vod_streams(categories, list, 4);
  ASSERT_EQ(films.size(), 7u);
  // Beyond a float's range: no rating rather than infinity.
  EXPECT_EQ(films[5].rating, std::nullopt);
  EXPECT_EQ(films[6].rating, std::nullopt);
  // With only an id, the name falls back to that id and the extension to mp4.
  EXPECT_EQ(films[0], (VodTitle{4, "55", "55", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                "xtream:movie:55.mp4", std::nullopt, 0}));
  // The added time arrives in seconds and is kept in milliseconds.
  EXPECT_EQ(films[1], (VodTitle{4, "56", "Heat", "Action", "http://p/56.jpg", 7.25f, 2019u, int64_t{1700000000000},
                                "xtream:movie:56.mkv", "Cops.", 1}));
  EXPECT_EQ(films[2].category, "Drama");
  // A rating of 0 counts as unrated, as does the negative one below, but 12 is kept without an
  // upper clamp.
  EXPECT_EQ(films[2].rating, std::nullopt);
  EXPECT_EQ(films[2].year, 2010u);  // from the name
  EXPECT_EQ(films[2].added, std::nullopt);
  EXPECT_EQ(films[2].stream_url, "xtream:movie:57.mp4");
  EXPECT_EQ(films[2].position, 2u);
  EXPECT_EQ(films[3].rating, std::nullopt);
  EXPECT_EQ(films[3].year, 2019u);
  EXPECT_EQ(films[3].added, std::nullopt);
  EXPECT_EQ(films[4].rating, 12.0f);
  // The year 1900 counts as unknown, and this name holds no year to use instead.
  EXPECT_EQ(films[4].year, std::nullopt);
  EXPECT_EQ(films[4].added, std::nullopt);

  // An object in place of the list, such as an error answer, gives no rows.
  EXPECT_TRUE(read_xtream_vod_streams(categories, J(R"({"error":"x"})"), 4).empty());
}

TEST(XtreamFilmsTest, AddedIsClampedNotWrapped) {
  // This is the largest int64 in seconds, so multiplying by 1000 for milliseconds would overflow.
  const auto films = read_xtream_vod_streams(Json::array(), J(R"([{"stream_id":1,"added":"9223372036854775807"}])"), 1);
  ASSERT_EQ(films.size(), 1u);
  EXPECT_EQ(films[0].added, INT64_MAX);
}

TEST(XtreamSeriesTest, YearsFromReleaseDates) {
  struct Case {
    const char* members;
    std::optional<uint32_t> year;
  };
  // A releaseDate member hides release_date even when null; the year in the name is the next
  // choice. The first four characters after trimming must read as a number: "+201-x" gives 201,
  // "20a4" nothing, and "201" is too short. Year 0 is a value, not a missing one.
  const Case cases[] = {
      {R"("releaseDate":"2014-09-01")", 2014u},
      {R"("releaseDate":null,"release_date":"2014-09-01")", std::nullopt},
      {R"J("releaseDate":null,"release_date":"2014-09-01","name":"Show (2011)")J", 2011u},
      {R"("release_date":"2014-09-01")", 2014u},
      {R"J("releaseDate":"201","name":"Show (2011)")J", 2011u},
      {R"("releaseDate":"0000-01-01")", 0u},
      {R"("releaseDate":"+201-x")", 201u},
      {R"("releaseDate":" 2014 ")", 2014u},
      {R"("releaseDate":"20a4")", std::nullopt},
      {R"("releaseDate":2014)", 2014u},
  };
  for (const auto& c : cases) {
    const std::string list = std::string(R"([{"series_id":1,)") + c.members + "}]";
    const auto series = read_xtream_series(Json::array(), J(list.c_str()), 2);
    ASSERT_EQ(series.size(), 1u) << c.members;
    EXPECT_EQ(series[0].year, c.year) << c.members;
  }
}

TEST(XtreamSeriesTest, ReadsSeriesRows) {
  const auto series = read_xtream_series(
      J(R"([{"category_id":"9","category_name":"Crime"}])"),
      J(R"([{"series_id":"7","name":" The Wire ","category_id":9,"cover":"http://c/7.jpg","rating":"9.3",
             "last_modified":"1600000000","plot":"Baltimore."},{"name":"no id"},{"series_id":8}])"),
      2);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0], (SeriesTitle{2, "7", "The Wire", "Crime", "http://c/7.jpg", 9.3f, std::nullopt,
                                    int64_t{1600000000000}, "Baltimore.", 0}));
  // The row without an id takes no position, so series 8, also named by its id, comes second.
  EXPECT_EQ(series[1].name, "8");
  EXPECT_EQ(series[1].position, 1u);
}

// Only letters and digits remain, lowercased beyond ASCII with accents kept, so differently
// punctuated titles share a key. A title of punctuation alone gives an empty key.
TEST(XtreamSeriesTest, TitleMatchKey) {
  EXPECT_EQ(title_match_key("The Office (US)"), "theofficeus");
  EXPECT_EQ(title_match_key("the office us"), "theofficeus");
  EXPECT_EQ(title_match_key("Ça, c'est Ünïcode 2!"), "çacestünïcode2");
  EXPECT_EQ(title_match_key("ΣΟΦΙΑ"), "σοφια");
  EXPECT_EQ(title_match_key("--- !!"), "");
}

}  // namespace
}  // namespace kr::xtream
