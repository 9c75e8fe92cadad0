/*
 * Checks how films, series and episodes are listed from a fake Stalker portal: paging, field
 * parsing, token renewal, refusals, and how stored marks and downloads follow a changed episode
 * key. A typical test first sets what the portal will answer, then opens a session, calls one of
 * the list functions, and compares both the result and the calls the portal recorded. Recorded
 * calls add up for as long as a portal lives, so a test that lists repeatedly must count from a
 * mark or use a fresh portal. Expected page counts rest on 14 items a page unless a test sets
 * another size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/field_caps.h"
#include "db/downloads.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "stalker/vod.h"
#include "support/db_fixture.h"
#include "support/fake_stalker.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

using nlohmann::json;
using test::FakeStalkerPortal;

class StalkerVodTest : public test::StalkerPortalTest {
 protected:
  // Ids run from first to first + n - 1, so numbered(2, 50) holds films 50 and 51, and n = 0 gives
  // an empty category. Every item has a name and a cmd, so a test that needs an incomplete film
  // has to overwrite one.
  static std::vector<json> numbered(int n, int first = 1) {
    std::vector<json> items;
    for (int i = first; i < first + n; ++i) {
      items.push_back(
          {{"id", i}, {"name", "Film " + std::to_string(i)}, {"cmd", "/media/" + std::to_string(i) + ".mpg"}});
    }
    return items;
  }

  // The page numbers asked for, in order of number: pages after the first come side by side.
  std::vector<std::string> pages_asked(size_t skip = 0) {
    std::vector<std::string> out;
    for (const auto& c : portal_.calls("get_ordered_list")) out.push_back(c.param("p").value_or("?"));
    // The skip counts calls in the order they were made, so the earlier ones must go before the
    // sort mixes them with the new ones. The min keeps the erased range inside the vector when
    // fewer calls than skip were recorded.
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(skip, out.size())));
    // Page numbers are compared as text, so length decides first: "2" sorts before "10", which
    // plain text order would turn round. This works as long as the numbers carry no leading zeros.
    std::ranges::stable_sort(out, [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return out;
  }

  // dump() gives JSON text, so the integer 7 becomes 7 while a string id would keep its quotes.
  // Compare only lists whose ids have the same JSON type.
  static std::vector<std::string> ids_of(const std::vector<json>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i["id"].dump());
    return out;
  }
};

// The number of pages is the total divided by the page size, rounded up: 30 / 14 gives 3 and 28 /
// 14 gives exactly 2, with no empty page asked for after it. A total that is zero, missing or not
// a number ends the list after page 1, yet the items of that page are kept.
TEST_F(StalkerVodTest, PagingFollowsTheCounts) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    int items;
    // nullopt leaves the portal's own count in its answer, while a JSON null is how the rows
    // called "missing" are set up. The two must not be swapped: with 30 items the first leads to
    // three pages and the second to one.
    std::optional<json> total_field;
    std::optional<json> per_page_field;
    V pages;
  };
  const Case cases[] = {
      {"30 items, 14 a page", 30, std::nullopt, std::nullopt, V{"1", "2", "3"}},
      {"28 items exactly fill two pages", 28, std::nullopt, std::nullopt, V{"1", "2"}},
      {"total 0", 30, json(0), std::nullopt, V{"1"}},
      {"total missing", 30, json(nullptr), std::nullopt, V{"1"}},
      {"total abc", 30, json("abc"), std::nullopt, V{"1"}},
      {"total as text", 30, json("30"), std::nullopt, V{"1", "2", "3"}},
      {"per page 0 counts as 14", 30, std::nullopt, json(0), V{"1", "2", "3"}},
      {"per page missing counts as 14", 30, std::nullopt, json(nullptr), V{"1", "2", "3"}},
      {"empty category", 0, std::nullopt, std::nullopt, V{"1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    portal_.set_vod_categories({{"5", "Drama", numbered(c.items)}});
    portal_.set_total_items_field(c.total_field);
    portal_.set_page_items_field(c.per_page_field);
    auto s = connect();
    // The same portal serves every row, so the calls made up to here belong to earlier rows and
    // are skipped below.
    const size_t before = portal_.calls("get_ordered_list").size();
    auto items = stalker_ordered_list(*s, "vod", "5");
    ASSERT_OK(items);
    EXPECT_EQ(pages_asked(before), c.pages);
    // What can arrive is bounded by the category and by the pages asked for. With 30 items and
    // three pages it is min(30, 42) = 30; with a total of 0 only one page comes, so min(30, 14) =
    // 14.
    const size_t want = std::min<size_t>(static_cast<size_t>(c.items), c.pages.size() * 14);
    EXPECT_EQ(items->size(), want);
  }
  expect_no_problems();
}

// The claim of 100000 items at 10 a page would mean 10000 requests. The list stops at page 400 and
// still succeeds, with 400 * 10 = 4000 items, although the category holds just ten films: items
// are not merged by id.
TEST_F(StalkerVodTest, AClaimOfHundredThousandStopsAt400Pages) {
  portal_.set_vod_categories({{"5", "Drama", numbered(10)}});
  portal_.set_page_items(10);
  portal_.set_ignore_page(true);
  portal_.set_total_items_field(json(100000));
  auto s = connect();
  auto items = stalker_ordered_list(*s, "vod", "5");
  ASSERT_OK(items);
  EXPECT_EQ(portal_.calls("get_ordered_list").size(), 400u);
  EXPECT_EQ(items->size(), 4000u) << "repeated pages are kept as they come";
  EXPECT_EQ(pages_asked().back(), "400");
  EXPECT_LE(portal_.max_in_flight(), kStalkerMaxInFlight);
}

TEST_F(StalkerVodTest, PagesComeSideBySideAndKeepTheirOrder) {
  struct Case {
    const char* name;
    // Applied only after the handshake, so the limit bears on the page requests alone.
    std::optional<int> busy_above;  // the portal answers 503 past this many requests in flight
  };
  const Case cases[] = {
      {"a portal that takes four at once", std::nullopt},
      {"a portal busy past two", 2},
      {"a portal busy past one", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A portal and session for each row keep max_in_flight and the session's pages_in_flight from
    // carrying over what an earlier row reached.
    test::FakeStalkerPortal portal;
    portal.set_vod_categories({{"5", "Drama", numbered(14 * 30)}});
    // The delay keeps requests open long enough to overlap; with instant answers the check for
    // more than one in flight could fail by chance.
    portal.set_delay(std::chrono::milliseconds(15));
    auto s = stalker_connect(portal.url("/portal.php"), kMac, {});
    ASSERT_OK(s);
    ASSERT_OK(stalker_handshake(**s, false));
    portal.set_busy_above(c.busy_above);
    auto items = stalker_ordered_list(**s, "vod", "5");
    ASSERT_OK(items);
    // 14 * 30 = 420 films make 30 pages. Comparing all ids in order shows both that pages
    // finishing out of turn are put back in place and that a page answered with 503 is neither
    // lost nor doubled.
    std::vector<std::string> want;
    for (const auto& i : numbered(14 * 30)) want.push_back(i["id"].dump());
    EXPECT_EQ(ids_of(*items), want);
    EXPECT_LE(portal.max_in_flight(), kStalkerMaxInFlight);
    // pages_in_flight is read after the list is complete and must still be at least 1, so it is
    // the width the session works with, not a count of open requests. It has to come down to what
    // a busy portal takes, for instance to 2 or less in the second row, but never to 0.
    EXPECT_LE((*s)->pages_in_flight.load(), c.busy_above.value_or(kStalkerMaxInFlight));
    EXPECT_GE((*s)->pages_in_flight.load(), 1);
    if (!c.busy_above) EXPECT_GT(portal.max_in_flight(), 1) << "pages were asked for one by one";
    EXPECT_TRUE(portal.problems().empty());
  }
}

// Twelve pages are needed for 14 * 12 = 168 films, so several can be refused for the same expired
// token. They have to share one new handshake and then be asked for again: a renewal for each
// refused page would push the count past before + 1, and a dropped page would leave fewer than 168
// items.
TEST_F(StalkerVodTest, ARefusedTokenIsRenewedOnceForPagesSideBySide) {
  portal_.set_vod_categories({{"5", "Drama", numbered(14 * 12)}});
  portal_.set_delay(std::chrono::milliseconds(10));
  auto s = connect();
  ASSERT_OK(stalker_handshake(*s, false));
  const size_t before = portal_.handshakes();
  // The first page is answered; the pages asked for side by side after it find the token expired.
  portal_.expire_tokens_after(1);
  auto items = stalker_ordered_list(*s, "vod", "5");
  ASSERT_OK(items);
  EXPECT_EQ(items->size(), 14u * 12);
  EXPECT_EQ(portal_.handshakes(), before + 1);
}

TEST_F(StalkerVodTest, FilmsAcrossCategories) {
  auto drama = numbered(16);
  // Id 5 now occurs twice in this category, here and in the numbered item further down, and both
  // are kept. Of the 16 items only the one without cmd falls out, leaving 15.
  drama[0] = json::parse(R"({"id": 5, "name": "X", "cmd": "/media/5.mpg", "screenshot_uri": "/posters/5.jpg",
      "rating_imdb": "7.5", "year": "2001", "added": "2023-05-01 10:00:00", "description": " Plot "})");
  drama[1] = json::parse(R"({"id": 6, "name": "No command"})");
  portal_.set_vod_categories({{"*", "All", numbered(3, 100)}, {"12", "Action", numbered(2, 50)}, {"13", "", drama}});
  auto s = connect();
  std::vector<size_t> progress;
  auto films = stalker_vod_titles(*s, 4, [&](size_t n) { progress.push_back(n); });
  ASSERT_OK(films);
  ASSERT_EQ(films->size(), 17u);
  // Progress is a running total reported once per category, not per page: 2 after Action, then 2 +
  // 15 = 17, although the second category takes two pages.
  EXPECT_EQ(progress, (std::vector<size_t>{2, 17}));
  EXPECT_EQ((*films)[0].category, "Action");
  EXPECT_EQ((*films)[0].source_key, "50");

  VodTitle want;
  want.playlist_id = 4;
  want.source_key = "5";
  want.name = "X";
  want.category = std::nullopt;  // the category's title is blank
  want.poster = portal_.base_url() + "/posters/5.jpg";
  want.rating = 7.5f;
  want.year = 2001;
  // The date text is read as UTC and stored in milliseconds: 2023-05-01 10:00:00 is 1682935200
  // seconds.
  want.added = 1682935200000;
  want.stream_url = "stalker-vod:/media/5.mpg";
  want.plot = "Plot";
  // Positions run on across categories, so the two Action films hold 0 and 1 and this one follows
  // with 2.
  want.position = 2;
  EXPECT_EQ((*films)[2], want);
  // The item without cmd took no position.
  EXPECT_EQ((*films)[3].source_key, "3");
  EXPECT_EQ((*films)[3].position, 3u);
  // The "all" pseudo-category is never listed.
  for (const auto& c : portal_.calls("get_ordered_list")) EXPECT_NE(c.param("category"), "*");
  expect_no_problems();
}

TEST_F(StalkerVodTest, RatingsYearsAndDates) {
  struct Case {
    const char* extra;
    // A film falls back to rating_kinopoisk only when rating_imdb is absent or not a number. "N/A"
    // gives way to 7.1, but "0" counts as an answer, hides the 7.1 and ends as no rating.
    std::optional<float> film_rating;
    // Series read rating_imdb alone, so a row with only rating_kinopoisk has a film rating and no
    // series rating.
    std::optional<float> series_rating;
    std::optional<uint32_t> year;
    std::optional<int64_t> added;
  };
  const Case cases[] = {
      {R"("rating_imdb": "N/A", "rating_kinopoisk": "7.1")", 7.1f, std::nullopt, std::nullopt, std::nullopt},
      {R"("rating_imdb": "0", "rating_kinopoisk": "7.1")", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"("rating_kinopoisk": 6)", 6.0f, std::nullopt, std::nullopt, std::nullopt},
      {R"("rating_imdb": 8.2)", 8.2f, 8.2f, std::nullopt, std::nullopt},
      {R"("rating_imdb": -1)", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      // Beyond a float's range: stored as no rating rather than infinity.
      {R"("rating_imdb": 1e39)", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"("rating_imdb": "1e300")", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"("year": "1799")", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"("year": 0)", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"("year": "2001")", std::nullopt, std::nullopt, 2001, std::nullopt},
      {R"("added": "1700000000")", std::nullopt, std::nullopt, std::nullopt, 1700000000000},
      {R"("added": "yesterday")", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The row's fields are spliced in behind a trailing comma, so extra must be at least one
    // complete member and must not end with a comma itself. The same item then goes to both the
    // film and the series reader.
    const json item = json::parse(std::string(R"({"id": 1, "name": "N", "cmd": "/m/1.mpg", )") + c.extra + "}");
    portal_.set_vod_categories({{"1", "A", {item}}});
    portal_.set_series_categories({{"1", "A", {item}}});
    auto s = connect();
    auto films = stalker_vod_titles(*s, 1);
    auto series = stalker_series_titles(*s, 1);
    ASSERT_OK(films);
    ASSERT_OK(series);
    ASSERT_EQ(films->size(), 1u);
    ASSERT_EQ(series->size(), 1u);
    EXPECT_EQ((*films)[0].rating, c.film_rating) << c.extra;
    EXPECT_EQ((*series)[0].rating, c.series_rating) << c.extra;
    EXPECT_EQ((*films)[0].year, c.year) << c.extra;
    EXPECT_EQ((*series)[0].year, c.year) << c.extra;
    EXPECT_EQ((*films)[0].added, c.added) << c.extra;
  }
}

// Unlike a film, a series without cmd is kept, since its links come from its seasons. A name is
// still required, which is why s2 is left out.
TEST_F(StalkerVodTest, SeriesNeedNoCommand) {
  portal_.set_series_categories(
      {{"2", "Crime", {json::parse(R"({"id": "s1", "name": "Show"})"), json::parse(R"({"id": "s2"})")}}});
  auto s = connect();
  auto series = stalker_series_titles(*s, 8);
  ASSERT_OK(series);
  ASSERT_EQ(series->size(), 1u);
  EXPECT_EQ((*series)[0].source_key, "s1");
  EXPECT_EQ((*series)[0].category, "Crime");
  for (const auto& c : portal_.calls("get_ordered_list")) EXPECT_EQ(c.type, "series");
}

TEST_F(StalkerVodTest, AFailingPageFailsTheWholeList) {
  portal_.set_vod_categories({{"1", "A", numbered(30)}});
  auto s = connect();
  // The handshake is done while the portal still accepts it, so the refusal hits the listing
  // itself. The caller then gets the error and no partial list.
  ASSERT_OK(stalker_handshake(*s, false));
  portal_.set_always_refuse(true);
  auto films = stalker_vod_titles(*s, 1);
  ASSERT_FALSE(films);
  EXPECT_EQ(films.error(), CoreError::login_refused());
}

// Bad entries are dropped one by one without failing the answer. From season A the numbers 1, "2",
// 3 and " +5 " survive, while "x", -4 and 2.5 do not; a bare 5, a season without cmd and a series
// field that is not an array give no episodes.
TEST_F(StalkerVodTest, Episodes) {
  portal_.set_seasons("77", json::parse(R"({"data": [
      {"cmd": "A", "series": [1, "2", "x", 3, -4, 2.5, " +5 "]},
      5,
      {"cmd": "B", "season_number": 5, "series": [1]},
      {"name": "no cmd", "series": [1]},
      {"cmd": "C", "series": "1,2"},
      {"cmd": "D", "season_number": "0", "series": [9]}
  ]})"));
  auto s = connect();
  auto eps = stalker_series_episodes(*s, 3, "77");
  ASSERT_OK(eps);
  std::vector<std::tuple<uint32_t, uint32_t, std::string, std::string>> got;
  for (const auto& e : *eps) got.emplace_back(e.season, e.number, e.source_key, e.title);
  using T = std::tuple<uint32_t, uint32_t, std::string, std::string>;
  // A key is the series id, a bar, the season's cmd, a hash and the episode number. Season A has
  // no season_number and becomes 1. Season D's "0" is not taken as a season: it lands in 5, which
  // is also its place among the objects in data.
  EXPECT_EQ(got, (std::vector<T>{T{1, 1, "77|A#1", "Episode 1"}, T{1, 2, "77|A#2", "Episode 2"},
                                 T{1, 3, "77|A#3", "Episode 3"}, T{1, 5, "77|A#5", "Episode 5"},
                                 T{5, 1, "77|B#1", "Episode 1"}, T{5, 9, "77|D#9", "Episode 9"}}));
  Episode want;
  want.playlist_id = 3;
  want.series_key = "77";
  want.source_key = "77|A#1";
  want.season = 1;
  want.number = 1;
  want.title = "Episode 1";
  want.stream_url = "stalker-vod:A#1";
  EXPECT_EQ((*eps)[0], want);

  auto call = portal_.calls("get_ordered_list").back();
  // The whole query is compared, order included, so adding or moving a parameter in the episode
  // request breaks this check.
  EXPECT_EQ(call.params, (std::vector<std::pair<std::string, std::string>>{{"type", "series"},
                                                                           {"action", "get_ordered_list"},
                                                                           {"movie_id", "77"},
                                                                           {"season_id", "0"},
                                                                           {"episode_id", "0"},
                                                                           {"p", "1"},
                                                                           {"JsHttpRequest", "1-xml"}}));
}

// Two series whose seasons share a `cmd` (portals number their seasons' files alike): their episodes keep
// apart, so that stored episodes and watched marks never cross, while each plays the season's own link.
TEST_F(StalkerVodTest, SeriesSharingASeasonCmdKeepTheirEpisodesApart) {
  portal_.set_seasons("1", json::parse(R"({"data": [{"cmd": "/media/s1.mpg", "series": [1, 2]}]})"));
  portal_.set_seasons("2", json::parse(R"({"data": [{"cmd": "/media/s1.mpg", "series": [1]}]})"));
  auto s = connect();
  auto one = stalker_series_episodes(*s, 4, "1");
  auto two = stalker_series_episodes(*s, 4, "2");
  ASSERT_OK(one);
  ASSERT_OK(two);
  ASSERT_EQ(one->size(), 2u);
  ASSERT_EQ(two->size(), 1u);
  EXPECT_NE((*one)[0].source_key, (*two)[0].source_key);
  EXPECT_EQ((*one)[0].stream_url, "stalker-vod:/media/s1.mpg#1");
  EXPECT_EQ((*two)[0].stream_url, (*one)[0].stream_url);
}

// A library from before an episode's key named its series: an update carries the watch history and downloads
// of a link one series alone has to its new key, and leaves those of a link two series share where they are,
// whether the other series is known by an old row or by one under the new key.
TEST_F(StalkerVodTest, AnUpdateCarriesOldEpisodeKeysToTheSeriesAloneWithThem) {
  test::TempDir dir;
  auto opened = open_database(dir.file("library.db"));
  ASSERT_OK(opened);
  Db& db = *opened;
  auto added = add_playlist(db, "Portal", PlaylistKind::Stalker, portal_.base_url() + "/c/", std::nullopt);
  ASSERT_OK(added);
  const int64_t pl = *added;
  // Marks and downloads point at an episode by playlist id and source key, joined by a colon. A
  // changed source key would therefore orphan them unless the stored refs are rewritten too.
  const auto ref = [pl](std::string_view key) { return std::to_string(pl) + ":" + std::string(key); };
  const auto old_row = [pl](std::string series, std::string key) {
    Episode e;
    e.playlist_id = pl;
    e.series_key = std::move(series);
    e.source_key = key;
    e.title = "Episode 1";
    // The link is the same under the old and the new key scheme; only source_key gains the series
    // id in front.
    e.stream_url = "stalker-vod:" + key;
    return e;
  };
  // As the older build left them: series 3 wrote the shared link last.
  ASSERT_OK(insert_episodes(db, pl,
                            std::vector<Episode>{old_row("1", "/media/a.mpg#1"), old_row("1", "/media/a.mpg#2"),
                                                 old_row("3", "/media/s.mpg#1")}));
  constexpr int64_t kLength = 1'500'000;
  ASSERT_OK(save_history(db, 1, kMarkEpisode, ref("/media/a.mpg#1"), "Episode 1", 0, kLength, kLength));
  ASSERT_OK(save_history(db, 1, kMarkEpisode, ref("/media/a.mpg#2"), "Episode 2", 60'000, kLength, 60'000));
  ASSERT_OK(save_history(db, 1, kMarkEpisode, ref("/media/s.mpg#1"), "Episode 1", 0, kLength, kLength));
  // This film has the very ref of the first episode. It must stay as it is, so a move of refs has
  // to look at the kind as well as the text.
  ASSERT_OK(save_history(db, 1, kMarkMovie, ref("/media/a.mpg#1"), "A film", 30'000, kLength, 30'000));
  ASSERT_OK(add_download(db, ref("/media/a.mpg#1"), kMarkEpisode, "Episode 1", pl, "stalker-vod:/media/a.mpg#1",
                         std::nullopt));
  ASSERT_OK(add_download(db, ref("/media/s.mpg#1"), kMarkEpisode, "Episode 1", pl, "stalker-vod:/media/s.mpg#1",
                         std::nullopt));

  portal_.set_seasons("1", json::parse(R"({"data": [{"cmd": "/media/a.mpg", "series": [1, 2]}]})"));
  portal_.set_seasons("2", json::parse(R"({"data": [{"cmd": "/media/s.mpg", "series": [1]}]})"));
  portal_.set_seasons("3", json::parse(R"({"data": [{"cmd": "/media/s.mpg", "series": [1]}]})"));
  auto s = connect();
  ASSERT_TRUE(s);
  const auto update = [&] {
    // The order matters. Series 2 comes while the shared link is known from the old row of series
    // 3, and series 3 comes when series 2 already holds it under a new key, so both ways of
    // finding the other owner are used.
    for (const char* series : {"2", "1", "3"}) {
      auto episodes = stalker_series_episodes(*s, pl, series);
      ASSERT_OK(episodes);
      ASSERT_OK(replace_episodes(db, pl, series, *episodes));
    }
  };
  using Marks = std::map<std::string, WatchPosition>;
  const auto marks = [&](std::string_view kind) {
    // A fatal gtest assertion needs a function returning void, so this lambda records the failure
    // and goes on with an empty map.
    auto got = list_watch_positions(db, 1, kind);
    EXPECT_TRUE(got);
    return got ? Marks(got->begin(), got->end()) : Marks();
  };
  const auto downloads = [&] {
    std::vector<std::string> refs;
    if (auto got = list_downloads(db); got)
      for (const Download& d : *got) refs.push_back(d.ref);
    std::ranges::sort(refs);
    return refs;
  };

  update();
  const Marks films = {{ref("/media/a.mpg#1"), {30'000, kLength}}};
  const Marks episodes = {{ref("1|/media/a.mpg#1"), {0, kLength}},
                          {ref("1|/media/a.mpg#2"), {60'000, kLength}},
                          {ref("/media/s.mpg#1"), {0, kLength}}};
  EXPECT_EQ(marks(kMarkEpisode), episodes);
  EXPECT_EQ(marks(kMarkMovie), films);
  EXPECT_EQ(downloads(), (std::vector<std::string>{ref("/media/s.mpg#1"), ref("1|/media/a.mpg#1")}));
  // The page reads the series' stored episodes: the first shows as watched, the second resumes.
  auto listed = list_episodes(db, pl, "1");
  ASSERT_OK(listed);
  ASSERT_EQ(listed->size(), 2u);
  auto first = get_watch_position(db, 1, kMarkEpisode, ref((*listed)[0].source_key));
  ASSERT_OK(first);
  EXPECT_EQ(*first, (WatchPosition{0, kLength}));

  // A second update finds the new keys in place and must change nothing: no second prefix, and the
  // shared link's mark and download still stay put.
  update();
  EXPECT_EQ(marks(kMarkEpisode), episodes);
  EXPECT_EQ(marks(kMarkMovie), films);
  EXPECT_EQ(downloads(), (std::vector<std::string>{ref("/media/s.mpg#1"), ref("1|/media/a.mpg#1")}));
}

TEST_F(StalkerVodTest, EpisodesAreSortedBySeason) {
  // Seasons arrive as 3, 1, 2 and the episodes of season 3 as 2, 1; the result is ordered by
  // season and then by number.
  portal_.set_seasons("9", json::parse(R"({"data": [
      {"cmd": "c3", "season_number": 3, "series": [2, 1]},
      {"cmd": "c1", "season_number": 1, "series": [1]},
      {"cmd": "c2", "season_number": 2, "series": [1]}]})"));
  // An answer with no usable season is an empty list, not an error.
  portal_.set_seasons("empty", json::parse(R"([1, 2])"));
  auto s = connect();
  auto eps = stalker_series_episodes(*s, 1, "9");
  ASSERT_OK(eps);
  std::vector<std::string> keys;
  for (const auto& e : *eps) keys.push_back(e.source_key);
  EXPECT_EQ(keys, (std::vector<std::string>{"9|c1#1", "9|c2#1", "9|c3#1", "9|c3#2"}));
  auto none = stalker_series_episodes(*s, 1, "empty");
  ASSERT_OK(none);
  EXPECT_TRUE(none->empty());
}

// A season's command goes into each of its episodes' keys and links: one past an address's cap gives no episode,
// and the other seasons are whole.
TEST_F(StalkerVodTest, ASeasonWhoseCommandIsPastItsCapGivesNoEpisodes) {
  json seasons = json::parse(R"({"data": [{"cmd": "c1", "season_number": 1, "series": [1, 2]}]})");
  // One byte over the cap is enough to drop the season whole; its command is not shortened, as a
  // cut link would point elsewhere.
  seasons["data"].push_back({{"cmd", std::string(kMaxAddressBytes + 1, 'c')}, {"season_number", 2}, {"series", {1}}});
  portal_.set_seasons("9", seasons);
  auto s = connect();
  auto eps = stalker_series_episodes(*s, 1, "9");
  ASSERT_OK(eps);
  std::vector<std::string> keys;
  for (const auto& e : *eps) keys.push_back(e.source_key);
  EXPECT_EQ(keys, (std::vector<std::string>{"9|c1#1", "9|c1#2"}));
}

}  // namespace
}  // namespace kr
