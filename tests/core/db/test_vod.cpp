/*
 * Exercises the store of films, series and episodes on the database of the DbTest fixture.
 * Catalogues are written whole for one playlist, then read back through views that choose, order
 * and cap the titles, with an optional search and a profile that may hide some. The fixture adds
 * two playlists, A ahead of B, and its names() reads a view by two routes and checks that they
 * agree, so most tests of a view cover both. Marks and history join to titles through a text made
 * of playlist id and source key. Where a state is out of the store's reach, a test writes it with
 * plain SQL.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "profile/profile.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

// The key goes into the address as well, so "f1" gives "xtream:movie:f1.mp4". The address is built
// from t.source_key because key has been moved from by then. The playlist id is left unset, since
// the replace supplies it.
VodTitle film(std::string key, std::string name, std::optional<std::string> category, uint32_t position) {
  VodTitle t;
  t.source_key = std::move(key);
  t.name = std::move(name);
  t.category = std::move(category);
  t.stream_url = "xtream:movie:" + t.source_key + ".mp4";
  t.position = position;
  return t;
}

// Sets no address: what can be played in these tests is a film or an episode.
SeriesTitle show(std::string key, std::string name, std::optional<std::string> category, uint32_t position) {
  SeriesTitle t;
  t.source_key = std::move(key);
  t.name = std::move(name);
  t.category = std::move(category);
  t.position = position;
  return t;
}

// The series is named by its source key, not by a row id, so an episode can be made and stored
// without its series. Key "e1" gives the title "Episode e1" and the address
// "xtream:series:e1.mkv".
Episode episode(std::string series, std::string key, uint32_t season, uint32_t number) {
  Episode e;
  e.series_key = std::move(series);
  e.source_key = std::move(key);
  e.season = season;
  e.number = number;
  e.title = "Episode " + e.source_key;
  e.stream_url = "xtream:series:" + e.source_key + ".mkv";
  return e;
}

// Gives each test two enabled Xtream playlists. A is added first, so its titles list ahead of B's
// until a test reorders them.
class VodStoreTest : public test::DbTest {
 protected:
  void SetUp() override {
    // Comes first because db_ belongs to the base class and add_playlist needs it.
    DbTest::SetUp();
    auto a = add_playlist(db_, "A", PlaylistKind::Xtream, "http://a.test", std::string("u"));
    auto b = add_playlist(db_, "B", PlaylistKind::Xtream, "http://b.test", std::string("u"));
    // Both results are checked before they are dereferenced below; a failure here ends the set-up.
    ASSERT_OK(a);
    ASSERT_OK(b);
    pa_ = *a;
    pb_ = *b;
  }

  // Replaces the playlist's whole catalogue, so the two empty lists also remove its series and
  // episodes. A failed ASSERT_OK leaves only this helper, and the calling test goes on.
  void films(int64_t playlist, const std::vector<VodTitle>& list) {
    ASSERT_OK(replace_vod_titles(db_, playlist, list, {}, {}));
  }

  // Returns the names in view order, or an empty list after recording a failure when the query
  // fails. It uses the EXPECT forms because GoogleTest's fatal assertions need a function that
  // returns void.
  std::vector<std::string> names(VodKind kind, const VodView& view,
                                 std::optional<std::string_view> search = std::nullopt, int64_t profile = 1) {
    auto r = query_vod_titles(db_, kind, view, search, profile);
    EXPECT_OK(r);
    std::vector<std::string> out;
    if (r) {
      for (const auto& t : *r) out.push_back(t.name);
    }
    // The grid reads the same view as ids, then the titles by id: both roads give the same list.
    auto ids = query_vod_ids(db_, kind, view, search, profile);
    EXPECT_OK(ids);
    if (ids) {
      auto titles = fetch_vod_titles_by_ids(db_, kind, *ids);
      EXPECT_OK(titles);
      std::vector<std::string> by_id;
      if (titles) {
        for (const auto& t : *titles) by_id.push_back(t.name);
      }
      EXPECT_EQ(by_id, out) << static_cast<int>(view.kind);
    }
    return out;
  }

  // Builds the text by which marks and history name a title, such as "1:f1" for key f1 in playlist
  // 1.
  std::string ref(int64_t playlist, const std::string& key) { return std::to_string(playlist) + ":" + key; }

  int64_t pa_ = 0;
  int64_t pb_ = 0;
};

TEST_F(VodStoreTest, ReplaceStoresEveryFieldAndKeepsOtherPlaylists) {
  VodTitle f = film("f1", "Film", "Drama", 3);
  f.playlist_id = 77;  // the operation's playlist id wins
  f.poster = "http://p.test/f1.jpg";
  // This rating and 8.25 below are exact in binary, so they can be compared for equality after the
  // trip through the database.
  f.rating = 7.5f;
  f.year = 1999;
  f.added = 1'600'000'000'000;
  f.plot = "Plot";
  SeriesTitle s = show("s1", "Show", std::nullopt, 0);
  s.rating = 8.25f;
  Episode e = episode("s1", "e1", 1, 2);
  e.duration_secs = 1800;
  e.image = "http://p.test/e1.jpg";
  e.plot = "Ep plot";
  // Two films share the key "dup". The later one wins, so the list read below holds three films:
  // "New", "Film" and the one of playlist B.
  ASSERT_OK(replace_vod_titles(
      db_, pa_, std::vector<VodTitle>{f, film("dup", "Old", std::nullopt, 1), film("dup", "New", std::nullopt, 2)},
      std::vector<SeriesTitle>{s}, std::vector<Episode>{e}));
  ASSERT_OK(replace_vod_titles(db_, pb_, std::vector<VodTitle>{film("b", "B film", std::nullopt, 0)}, {}, {}));

  auto listed = list_movies(db_, VodView::all(), std::nullopt, 1);
  ASSERT_OK(listed);
  ASSERT_EQ(listed->size(), 3u);
  VodTitle want = f;
  want.playlist_id = pa_;
  // "New" at position 2 comes before "Film" at 3. B's film has position 0 and still comes after
  // both, because playlist order counts before position.
  EXPECT_EQ((*listed)[0].name, "New");
  // Compares the whole title, so a field lost on the way in or out fails here.
  EXPECT_EQ((*listed)[1], want);
  auto series = list_series(db_, VodView::all(), std::nullopt, 1);
  ASSERT_OK(series);
  SeriesTitle want_s = s;
  want_s.playlist_id = pa_;
  EXPECT_EQ(*series, std::vector<SeriesTitle>{want_s});
  auto eps = list_episodes(db_, pa_, "s1");
  ASSERT_OK(eps);
  Episode want_e = e;
  want_e.playlist_id = pa_;
  EXPECT_EQ(*eps, std::vector<Episode>{want_e});

  // Empty lists clear this playlist only.
  ASSERT_OK(replace_vod_titles(db_, pa_, {}, {}, {}));
  EXPECT_EQ(names(VodKind::Movie, VodView::all()), std::vector<std::string>{"B film"});
  // Counts cannot be negative, so a sum of 0 means that both tables are empty; playlist B never
  // had series or episodes.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM series") + query_int("SELECT COUNT(*) FROM episodes"), 0);
}

TEST_F(VodStoreTest, AFailedReplaceKeepsThePreviousCatalogue) {
  films(pa_, {film("old", "Old film", std::nullopt, 0)});
  // Makes the replace fail from inside at its first episode. The trigger is temporary, so it
  // belongs to this connection and is not written to the library file.
  exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.episodes BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto r = replace_vod_titles(db_, pa_, std::vector<VodTitle>{film("new", "New film", std::nullopt, 0)},
                              std::vector<SeriesTitle>{show("s", "S", std::nullopt, 0)},
                              std::vector<Episode>{episode("s", "e", 1, 1)});
  ASSERT_FALSE(r);
  EXPECT_EQ(names(VodKind::Movie, VodView::all()), std::vector<std::string>{"Old film"});
  // Counts the stored rows rather than what a view shows, so a row of the failed replace that was
  // merely hidden would be noticed too.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM series"), 0);

  // Passes with the trigger still in place, because no episode is inserted. The call after it
  // inserts one and has to report the refusal.
  ASSERT_OK(replace_vod_titles(db_, pa_, {}, std::vector<SeriesTitle>{show("s", "S", std::nullopt, 0)}, {}));
  EXPECT_FALSE(replace_episodes(db_, pa_, "s", std::vector<Episode>{episode("s", "e", 1, 1)}));
}

TEST_F(VodStoreTest, ReplaceEpisodesTouchesOneSeriesAndListsBySeasonAndNumber) {
  // No series rows are stored here: episodes are kept and listed by series key alone.
  ASSERT_OK(
      replace_vod_titles(db_, pa_, {}, {}, std::vector<Episode>{episode("s1", "a", 1, 1), episode("s2", "x", 1, 1)}));
  // Given out of order on purpose. The list must read b (season 1, number 2), d (1, 10), c (2, 1);
  // if numbers were compared as text, 10 would come before 2. The earlier episode "a" is gone,
  // since the new list replaces the series' old one.
  ASSERT_OK(replace_episodes(
      db_, pa_, "s1",
      std::vector<Episode>{episode("s1", "c", 2, 1), episode("s1", "d", 1, 10), episode("s1", "b", 1, 2)}));
  auto s1 = list_episodes(db_, pa_, "s1");
  ASSERT_OK(s1);
  std::vector<std::string> keys;
  for (const auto& e : *s1) keys.push_back(e.source_key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "d", "c"}));
  auto s2 = list_episodes(db_, pa_, "s2");
  ASSERT_OK(s2);
  EXPECT_EQ(s2->size(), 1u);
  // The same series key under the other playlist finds nothing, and that is an empty list rather
  // than an error.
  auto none = list_episodes(db_, pb_, "s1");
  ASSERT_OK(none);
  EXPECT_TRUE(none->empty());

  // Episode keys are unique per playlist: an episode taken over by another series moves there.
  ASSERT_OK(replace_episodes(db_, pa_, "s2", std::vector<Episode>{episode("s2", "b", 3, 3)}));
  s1 = list_episodes(db_, pa_, "s1");
  ASSERT_OK(s1);
  EXPECT_EQ(s1->size(), 2u);
  s2 = list_episodes(db_, pa_, "s2");
  ASSERT_OK(s2);
  Episode moved = episode("s2", "b", 3, 3);
  moved.playlist_id = pa_;
  EXPECT_EQ(*s2, std::vector<Episode>{moved});
}

TEST_F(VodStoreTest, SearchMatchesWildcardsAndBackslashesLiterally) {
  // The titles come in pairs that tell a literal search from a LIKE pattern: as a pattern, "50%"
  // would also find "Top 500 Off", and "a_b" would also find "axb".
  films(pa_, {film("1", "Top 50% Off", std::nullopt, 0), film("2", "Top 500 Off", std::nullopt, 1),
              film("3", "a_b", std::nullopt, 2), film("4", "axb", std::nullopt, 3),
              film("5", "C:\\Path", std::nullopt, 4), film("6", "The MATRIX", std::nullopt, 5)});
  struct Case {
    std::optional<std::string_view> search;
    std::vector<std::string> want;
  };
  // The case " matrix  " also shows that spaces around the search are dropped and that letter case
  // does not matter.
  const Case cases[] = {
      {"50%", {"Top 50% Off"}}, {"a_b", {"a_b"}}, {"\\P", {"C:\\Path"}}, {" matrix  ", {"The MATRIX"}}, {"none", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(VodKind::Movie, VodView::all(), c.search), c.want) << *c.search;
  // A search of blanks alone counts as no search. The size check on the next line rules out that
  // the two lists are equal only because both are empty.
  EXPECT_EQ(names(VodKind::Movie, VodView::all(), "  "), names(VodKind::Movie, VodView::all()));
  EXPECT_EQ(names(VodKind::Movie, VodView::all()).size(), 6u);
}

TEST_F(VodStoreTest, AllAndCategoryFollowPlaylistOrderAndSkipDisabledPlaylists) {
  films(pa_, {film("a2", "A2", "Drama", 2), film("a1", "A1", "Comedy", 1)});
  films(pb_, {film("b1", "B1", "Drama", 0)});
  // Moves playlist B one place up, ahead of A, so B1 leads the lists below.
  ASSERT_OK(reorder_playlist(db_, pb_, -1));
  EXPECT_EQ(names(VodKind::Movie, VodView::all()), (std::vector<std::string>{"B1", "A1", "A2"}));
  EXPECT_EQ(names(VodKind::Movie, VodView::of_category("Drama")), (std::vector<std::string>{"B1", "A2"}));
  // B1 is left out although its category, "Drama", contains an "a": the search looks at the name,
  // not at the category.
  EXPECT_EQ(names(VodKind::Movie, VodView::of_category("Drama"), "a"), (std::vector<std::string>{"A2"}));
  ASSERT_OK(set_playlist_enabled(db_, pb_, false));
  EXPECT_EQ(names(VodKind::Movie, VodView::all()), (std::vector<std::string>{"A1", "A2"}));
}

TEST_F(VodStoreTest, MyListFollowsFavouritePositions) {
  films(pa_, {film("x", "X", std::nullopt, 0), film("y", "Y", std::nullopt, 1), film("z", "Z", std::nullopt, 2)});
  ASSERT_OK(replace_vod_titles(db_, pb_, std::vector<VodTitle>{film("w", "W", std::nullopt, 0)},
                               std::vector<SeriesTitle>{show("x", "Show X", std::nullopt, 0)}, {}));
  // Marked in the order z, w, x, which is neither the catalogue's order nor grouped by playlist,
  // so the expected list can only come from the order of the marks.
  for (const auto& r : {ref(pa_, "z"), ref(pb_, "w"), ref(pa_, "x")}) ASSERT_OK(toggle_favorite(db_, 1, kMarkMovie, r));
  ASSERT_OK(toggle_favorite(db_, 1, kMarkSeries, ref(pa_, "y")));       // a series mark names no film
  // With playlist id 1 this would be "01:y". It is the same number but another text, and
  // references are matched as text.
  ASSERT_OK(toggle_favorite(db_, 1, kMarkMovie, "0" + ref(pa_, "y")));  // nor does a padded reference
  // Key "x" names a film in playlist A and a series in B, so kind and playlist must both match for
  // each list to come out right.
  ASSERT_OK(toggle_favorite(db_, 1, kMarkSeries, ref(pb_, "x")));
  EXPECT_EQ(names(VodKind::Movie, VodView::my_list()), (std::vector<std::string>{"Z", "W", "X"}));
  EXPECT_EQ(names(VodKind::Series, VodView::my_list()), std::vector<std::string>{"Show X"});
  // Marks belong to one profile, so those made for profile 1 do not appear for profile 2.
  EXPECT_EQ(names(VodKind::Movie, VodView::my_list(), std::nullopt, 2), std::vector<std::string>{});
  ASSERT_OK(set_playlist_enabled(db_, pb_, false));
  EXPECT_EQ(names(VodKind::Movie, VodView::my_list()), (std::vector<std::string>{"Z", "X"}));
}

TEST_F(VodStoreTest, ContinueWatchingNeedsAPositionForFilmsButNotForSeries) {
  films(pa_, {film("started", "Started", std::nullopt, 0), film("opened", "Opened", std::nullopt, 1),
              film("recent", "Recent", std::nullopt, 2)});
  ASSERT_OK(replace_vod_titles(db_, pb_, {}, std::vector<SeriesTitle>{show("s", "Show", std::nullopt, 0)}, {}));
  // The clock is set by hand so that the entries have known times: "started" at 1000, "opened" at
  // 2000, "recent" at 3000. The view lists the latest first.
  set_now_ms_for_tests(1000);
  ASSERT_OK(save_history(db_, 1, kMarkMovie, ref(pa_, "started"), "Started", 5000, 9000, 5000));
  set_now_ms_for_tests(2000);
  ASSERT_OK(save_history(db_, 1, kMarkMovie, ref(pa_, "opened"), "Opened", 0, 0, 0));
  ASSERT_OK(save_history(db_, 1, kMarkSeries, ref(pb_, "s"), "Show", 0, 0, 0));
  set_now_ms_for_tests(3000);
  ASSERT_OK(save_history(db_, 1, kMarkMovie, ref(pa_, "recent"), "Recent", 10, 9000, 10));
  set_now_ms_for_tests(std::nullopt);
  // "Opened" was saved after "Started" but at position 0, so it is left out. The series saved with
  // the same zeros is listed on the next line.
  EXPECT_EQ(names(VodKind::Movie, VodView::continue_watching()), (std::vector<std::string>{"Recent", "Started"}));
  EXPECT_EQ(names(VodKind::Series, VodView::continue_watching()), std::vector<std::string>{"Show"});

  // The new list drops the three earlier films, so their history no longer finds a title. All 70
  // new films have a position, which leaves the cap of 60 as the one thing that shortens the view.
  std::vector<VodTitle> many;
  for (uint32_t i = 0; i < 70; ++i) many.push_back(film("m" + std::to_string(i), "M", std::nullopt, i));
  films(pa_, many);
  for (uint32_t i = 0; i < 70; ++i) {
    ASSERT_OK(save_history(db_, 1, kMarkMovie, ref(pa_, "m" + std::to_string(i)), "M", 1, 2, 1));
  }
  EXPECT_EQ(names(VodKind::Movie, VodView::continue_watching()).size(), 60u);
}

TEST_F(VodStoreTest, RecentlyAddedPutsPostersFirstAndCapsAtThirty) {
  // 40 titles: the 10 newest have no poster.
  std::vector<VodTitle> list;
  for (uint32_t i = 0; i < 40; ++i) {
    VodTitle t = film("t" + std::to_string(i), "T" + std::to_string(i), std::nullopt, i);
    t.added = 1000 + i;
    if (i < 30) t.poster = "http://p.test/" + std::to_string(i);
    list.push_back(t);
  }
  // Leaves 29 titles with a poster, T0 to T28. Newest first they fill places 0 to 28, and one
  // place of the 30 remains.
  list[29].poster = "   ";  // blank counts as none
  films(pa_, list);
  auto got = names(VodKind::Movie, VodView::recently_added());
  ASSERT_EQ(got.size(), 30u);
  EXPECT_EQ(got.front(), "T28");
  EXPECT_EQ(got[28], "T0");
  EXPECT_EQ(got[29], "T39");  // the newest poster-less title fills the last place

  // Few titles: posters first, then the rest; no date comes last.
  std::vector<VodTitle> few;
  for (uint32_t i = 0; i < 5; ++i) {
    VodTitle t = film("f" + std::to_string(i), "F" + std::to_string(i), std::nullopt, i);
    // F0 to F3 get the dates 100 to 103 and F4 none. The posters of F2 and F0 put them first,
    // newer before older; F3 and F1 follow by date, and the undated F4 ends the list.
    if (i != 4) t.added = 100 + i;
    if (i == 0 || i == 2) t.poster = "http://p.test/f";
    few.push_back(t);
  }
  films(pa_, few);
  EXPECT_EQ(names(VodKind::Movie, VodView::recently_added()), (std::vector<std::string>{"F2", "F0", "F3", "F1", "F4"}));
}

TEST_F(VodStoreTest, RecentlyAddedOnALargeCatalogueFollowsTheFullOrder) {
  // 2 x 80 dated titles with many equal dates across both playlists, a few undated ones, and
  // posters on some; the expected rows are worked out from the plain ordering rule. Films and
  // series each find their newest through their own index.
  for (const VodKind kind : {VodKind::Movie, VodKind::Series}) {
    SCOPED_TRACE(kind == VodKind::Movie ? "films" : "series");
    // The fields by which the expected order is worked out, kept apart from the stored titles so
    // that the test does not lean on the query it checks.
    struct Row {
      int64_t playlist_order;
      uint32_t position;
      std::optional<int64_t> added;
      bool poster;
      std::string name;
    };
    std::vector<Row> all;
    for (int64_t p : {pa_, pb_}) {
      std::vector<VodTitle> list;
      std::vector<SeriesTitle> shows;
      for (uint32_t i = 0; i < 85; ++i) {
        // Positions run against the loop, from 84 down to 0. Among equal dates the title inserted
        // last must therefore come first, which a list in insertion order would get wrong.
        VodTitle t = film("t" + std::to_string(i), std::to_string(p) + "-" + std::to_string(i), std::nullopt, 84 - i);
        // Titles 0 to 3 get 5000 and titles 76 to 79 get 5019; 80 to 84 stay undated. With two
        // playlists, eight titles share each date.
        if (i < 80) t.added = 5000 + i / 4;  // runs of four equal dates
        if (i % 3 != 0) t.poster = "http://p.test/x";
        SeriesTitle s = show(t.source_key, t.name, std::nullopt, t.position);
        s.added = t.added;
        s.poster = t.poster;
        list.push_back(t);
        shows.push_back(s);
        // Playlist B ranks 0 because it is moved ahead of A before the view is read.
        all.push_back({p == pb_ ? 0 : 1, t.position, t.added, t.poster.has_value(), t.name});
      }
      if (kind == VodKind::Movie) {
        films(p, list);
      } else {
        ASSERT_OK(replace_vod_titles(db_, p, {}, shows, {}));
      }
    }
    // Done in the first round only. The order of the playlists stays in the database, so B is
    // still ahead when the series are checked.
    if (kind == VodKind::Movie) ASSERT_OK(reorder_playlist(db_, pb_, -1));
    std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) {
      if (a.added.has_value() != b.added.has_value()) return a.added.has_value();
      // Past the line above, both dates are set or both are missing. Two missing ones compare
      // equal, so the dereference is reached only when both have a value.
      if (a.added != b.added) return *a.added > *b.added;
      if (a.playlist_order != b.playlist_order) return a.playlist_order < b.playlist_order;
      return a.position < b.position;
    });
    // The newest 90 rows are the candidates, and posters move to the front only among these. Here
    // 60 of the 90 have a poster, so the 30 expected names all come from titles that have one.
    all.resize(90);
    // The partition must be stable, or the date order within the two groups would be lost.
    std::stable_partition(all.begin(), all.end(), [](const Row& r) { return r.poster; });
    std::vector<std::string> want;
    for (size_t i = 0; i < 30; ++i) want.push_back(all[i].name);
    EXPECT_EQ(names(kind, VodView::recently_added()), want);
    // A search narrows the candidates before the newest are chosen.
    auto searched = names(kind, VodView::recently_added(), std::to_string(pa_) + "-7");
    // The search finds 7 and 70 to 79 of playlist A. Those that divide by three, 78, 75 and 72,
    // have no poster and go last. Title 7, dated 5001, is far outside the newest 90 of the whole
    // catalogue, so it would be missing if the search came after that choice.
    EXPECT_EQ(searched, (std::vector<std::string>{
                            std::to_string(pa_) + "-79", std::to_string(pa_) + "-77", std::to_string(pa_) + "-76",
                            std::to_string(pa_) + "-74", std::to_string(pa_) + "-73", std::to_string(pa_) + "-71",
                            std::to_string(pa_) + "-70", std::to_string(pa_) + "-7", std::to_string(pa_) + "-78",
                            std::to_string(pa_) + "-75", std::to_string(pa_) + "-72"}));
  }
}

TEST_F(VodStoreTest, KidsProfilesLoseAdultCategoriesEverywhere) {
  auto kids = insert_profile(db_, "Kids", "green", true);
  ASSERT_OK(kids);
  films(pa_, {film("a", "Grown", "Adult Movies", 0), film("b", "Cartoon", "Family", 1),
              film("c", "Loose", std::nullopt, 2)});
  // Marking the film as a favourite, and asking for its category by name below, checks that
  // neither way gets round the profile's filter.
  ASSERT_OK(toggle_favorite(db_, *kids, kMarkMovie, ref(pa_, "a")));
  EXPECT_EQ(names(VodKind::Movie, VodView::all(), std::nullopt, *kids), (std::vector<std::string>{"Cartoon", "Loose"}));
  EXPECT_EQ(names(VodKind::Movie, VodView::my_list(), std::nullopt, *kids), std::vector<std::string>{});
  EXPECT_EQ(names(VodKind::Movie, VodView::of_category("Adult Movies"), std::nullopt, *kids),
            std::vector<std::string>{});
  EXPECT_EQ(names(VodKind::Movie, VodView::all()).size(), 3u);

  auto cats = list_vod_categories(db_, false, *kids);
  ASSERT_OK(cats);
  // "Loose" has no category, so it is in the film list but adds nothing to the categories.
  EXPECT_EQ(*cats, (std::vector<VodCategory>{{"Family", 1}}));
  cats = list_vod_categories(db_, false, 1);
  ASSERT_OK(cats);
  EXPECT_EQ(*cats, (std::vector<VodCategory>{{"Adult Movies", 1}, {"Family", 1}}));
}

TEST_F(VodStoreTest, CategoriesSitWhereTheirFirstTitleSits) {
  // "Late" has titles at 0 and 900, on both sides of "Early". It comes first, so the lowest
  // position places a category, not the highest.
  films(pa_, {film("1", "a", "Late", 0), film("2", "b", "Early", 1), film("3", "c", "Early", 2),
              film("4", "d", "Late", 900)});
  films(pb_, {film("5", "e", "Other", 0), film("6", "f", "Early", 1)});
  // The empty film list removes the films just stored for B, which is why the first count below
  // sees those of A alone.
  ASSERT_OK(replace_vod_titles(db_, pb_, {}, std::vector<SeriesTitle>{show("s", "S", "Series cat", 0)}, {}));
  auto cats = list_vod_categories(db_, false, 1);
  ASSERT_OK(cats);
  EXPECT_EQ(*cats, (std::vector<VodCategory>{{"Late", 2}, {"Early", 2}}));  // pb_'s films were replaced
  films(pb_, {film("5", "e", "Other", 0), film("6", "f", "Early", 1)});
  cats = list_vod_categories(db_, false, 1);
  ASSERT_OK(cats);
  // "Early" counts two films of A and one of B. "Other" comes last although its film has position
  // 0, because B is behind A.
  EXPECT_EQ(*cats, (std::vector<VodCategory>{{"Late", 2}, {"Early", 3}, {"Other", 1}}));
  auto series_cats = list_vod_categories(db_, true, 1);
  ASSERT_OK(series_cats);
  EXPECT_TRUE(series_cats->empty());  // the last film replace removed pb_'s series too
}

TEST_F(VodStoreTest, FindSeriesSeesWhatProfileOneSees) {
  ASSERT_OK(replace_vod_titles(
      db_, pa_, {}, std::vector<SeriesTitle>{show("s1", "One", std::nullopt, 0), show("s2", "Two", "Adults only", 1)},
      {}));
  // The call takes no profile; what it finds depends on the state of profile 1, which is changed
  // further down. A series that is not found is a successful result holding an empty optional, so
  // both layers are checked.
  auto one = find_series(db_, pa_, "s1");
  ASSERT_OK(one);
  ASSERT_TRUE(one->has_value());
  EXPECT_EQ((*one)->name, "One");
  auto missing = find_series(db_, pb_, "s1");
  ASSERT_OK(missing);
  EXPECT_FALSE(missing->has_value());
  auto adult = find_series(db_, pa_, "s2");
  ASSERT_OK(adult);
  EXPECT_TRUE(adult->has_value());

  exec("UPDATE profiles SET is_kids = 1 WHERE id = 1");
  adult = find_series(db_, pa_, "s2");
  ASSERT_OK(adult);
  EXPECT_FALSE(adult->has_value());
  // Undone before the playlist is disabled, so that each of the two causes is seen to hide a
  // series by itself.
  exec("UPDATE profiles SET is_kids = 0 WHERE id = 1");
  ASSERT_OK(set_playlist_enabled(db_, pa_, false));
  one = find_series(db_, pa_, "s1");
  ASSERT_OK(one);
  EXPECT_FALSE(one->has_value());
}

TEST_F(VodStoreTest, AValueOutsideItsFieldFailsTheList) {
  films(pa_, {film("a", "A", std::nullopt, 0)});
  // Each statement also repairs the field that the one before it spoiled, so each failure comes
  // from one bad value: the year, then the position, then the rating.
  for (const char* bad : {"UPDATE movies SET year = -1", "UPDATE movies SET year = NULL, position = -5",
                          "UPDATE movies SET position = 0, rating = 'high'"}) {
    exec(bad);
    // One bad row fails the whole list; it is not skipped.
    EXPECT_FALSE(list_movies(db_, VodView::all(), std::nullopt, 1)) << bad;
  }
}

TEST_F(VodStoreTest, IdsFollowEveryViewsOrderAndFetchBackInThatOrder) {
  std::vector<VodTitle> list;
  for (uint32_t i = 0; i < 50; ++i) {
    // Positions run against insertion, so T49 comes first in the playlist. Dates repeat every
    // seven titles and a third of the titles have no poster, which gives the views different
    // orders to follow.
    VodTitle t = film("t" + std::to_string(i), "T" + std::to_string(i), i % 2 ? "Odd" : "Even", 49 - i);
    t.added = 100 + i % 7;
    if (i % 3) t.poster = "http://p.test/" + std::to_string(i);
    list.push_back(t);
  }
  films(pa_, list);
  // A second playlist's titles share the categories, so a list read by category comes out of order.
  std::vector<VodTitle> other;
  for (uint32_t i = 0; i < 10; ++i)
    other.push_back(film("b" + std::to_string(i), "B" + std::to_string(i), i % 2 ? "Even" : "Odd", 9 - i));
  films(pb_, other);
  // t4 is marked before t2, so that the order of the marks shows in the list.
  ASSERT_OK(toggle_favorite(db_, 1, kMarkMovie, ref(pa_, "t4")));
  ASSERT_OK(toggle_favorite(db_, 1, kMarkMovie, ref(pa_, "t2")));
  ASSERT_OK(save_history(db_, 1, kMarkMovie, ref(pa_, "t9"), "T9", 5000, 9000, 0));
  const VodView views[] = {VodView::all(), VodView::my_list(), VodView::continue_watching(), VodView::recently_added(),
                           VodView::of_category("Odd")};
  for (const VodView& view : views) {
    for (std::optional<std::string_view> search :
         {std::optional<std::string_view>(), std::optional<std::string_view>("T1")}) {
      auto ids = query_vod_ids(db_, VodKind::Movie, view, search, 1);
      ASSERT_OK(ids);
      auto titles = fetch_vod_titles_by_ids(db_, VodKind::Movie, *ids);
      ASSERT_OK(titles);
      std::vector<std::string> got;
      for (const VodTitle& t : *titles) got.push_back(t.name);
      EXPECT_EQ(got, names(VodKind::Movie, view, search)) << static_cast<int>(view.kind);
    }
  }
  // An id no longer stored comes back empty in its place.
  auto ids = query_vod_ids(db_, VodKind::Movie, VodView::of_category("Even"), std::nullopt, 1);
  ASSERT_OK(ids);
  // The "Even" ids start with T48 at position 1 and T46 at position 3. They are asked for in
  // reverse with an unknown id between them, so the answer must follow the request and not the
  // view.
  std::vector<int64_t> some = {(*ids)[1], 987654321, (*ids)[0]};
  auto titles = fetch_vod_titles_by_ids(db_, VodKind::Movie, some);
  ASSERT_OK(titles);
  ASSERT_EQ(titles->size(), 3u);
  EXPECT_EQ((*titles)[0].name, "T46");
  // The gap is a title with playlist id 0, which keeps each answer at the index of its id.
  EXPECT_EQ((*titles)[1].playlist_id, 0);
  EXPECT_EQ((*titles)[2].name, "T48");
  auto found = find_vod_id(db_, VodKind::Movie, pa_, "t48");
  ASSERT_OK(found);
  EXPECT_EQ(*found, (*ids)[0]);
  // Films and series are looked up apart: the key of a film finds no series.
  auto absent = find_vod_id(db_, VodKind::Series, pa_, "t48");
  ASSERT_OK(absent);
  EXPECT_FALSE(absent->has_value());
}

// An update that shows its next generation and removes the old one while the whole catalogue's ids are read
// (here: on another connection as the rows' statement starts) leaves the read with one whole list.
TEST_F(VodStoreTest, AllIdsAreOfOneStateOfTheLibrary) {
  // Stores the same three films twice, as generations 0 and 1. The ids read further down show that
  // a new playlist presents generation 0.
  for (const int g : {0, 1})
    for (const char* key : {"a", "b", "c"})
      exec("INSERT INTO movies(playlist_id, source_key, name, stream_url, position, generation) VALUES (" +
           std::to_string(pa_) + ", '" + key + "', 'g" + std::to_string(g) + "', 'u', 0, " + std::to_string(g) + ")");
  // The rows of generation 0 were inserted first and in one run, so their ids are this one and the
  // next two.
  const int64_t first_old = query_int("SELECT MIN(rowid) FROM movies WHERE generation = 0");
  auto other = open_database(dir_.file("library.db"));
  ASSERT_OK(other);
  // What the trace callback needs to know. SQLite takes a plain function pointer, so the lambda
  // cannot capture and gets this through the context pointer. The done flag limits the switch to
  // one run and later proves that it took place.
  struct Switch {
    Db* db;
    int64_t playlist;
    bool done = false;
  } update{&*other, pa_};
  sqlite3_trace_v2(
      db_.raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        auto* u = static_cast<Switch*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // Picks the statement that reads the rows by the start of its text. If that text changes,
        // this prefix must change with it; until then the switch does not run and the check of
        // update.done fails the test.
        if (u->done || !std::string_view(sql).starts_with("SELECT v.rowid, v.playlist_id")) return 0;
        u->done = true;
        const std::string id = std::to_string(u->playlist);
        // Shows generation 1 and deletes generation 0 while the read is under way. A read that
        // took part of its data from before the switch and part from after it could return too few
        // ids, or none.
        EXPECT_OK(u->db->exec(("UPDATE playlists SET film_generation = 1 WHERE id = " + id +
                               "; DELETE FROM movies WHERE generation = 0 AND playlist_id = " + id)
                                  .c_str()));
        return 0;
      },
      &update);
  auto ids = query_vod_ids(db_, VodKind::Movie, VodView::all(), std::nullopt, 1);
  // Tracing ends here because the callback holds a pointer to update, a local variable.
  sqlite3_trace_v2(db_.raw(), 0, nullptr, nullptr);
  ASSERT_OK(ids);
  ASSERT_TRUE(update.done);
  EXPECT_EQ(*ids, (std::vector<int64_t>{first_old, first_old + 1, first_old + 2}));
}

TEST_F(VodStoreTest, CountsLimitsAndOneReadOfTheWatchPositions) {
  std::vector<VodTitle> list;
  for (uint32_t i = 0; i < 20; ++i) list.push_back(film("t" + std::to_string(i), "T" + std::to_string(i), "C", i));
  films(pa_, list);
  ASSERT_OK(replace_vod_titles(db_, pb_, {}, std::vector<SeriesTitle>{show("s", "S", "C", 0)}, {}));
  EXPECT_EQ(count_vod_titles(db_, VodKind::Movie).value(), 20u);
  EXPECT_EQ(count_vod_titles(db_, VodKind::Series).value(), 1u);
  ASSERT_OK(set_playlist_enabled(db_, pa_, false));
  // Disabling a playlist hides its titles without deleting them: after it is enabled again, the
  // limited query finds them without a new import.
  EXPECT_EQ(count_vod_titles(db_, VodKind::Movie).value(), 0u);
  ASSERT_OK(set_playlist_enabled(db_, pa_, true));

  // Category "C" has 20 films, so the 13 rows come from the limit in the last argument.
  auto limited = query_vod_titles(db_, VodKind::Movie, VodView::of_category("C"), std::nullopt, 1, 13);
  ASSERT_OK(limited);
  EXPECT_EQ(limited->size(), 13u);

  ASSERT_OK(save_history(db_, 1, kMarkMovie, ref(pa_, "t1"), "T1", 1000, 4000, 0));
  // This entry has another kind and the next one another profile, so one position is left for
  // profile 1 and films. The result is keyed by the reference text and holds the position and the
  // duration as they were saved.
  ASSERT_OK(save_history(db_, 1, kMarkEpisode, ref(pa_, "e1"), "E1", 2000, 4000, 0));
  ASSERT_OK(save_history(db_, 2, kMarkMovie, ref(pa_, "t2"), "T2", 3000, 4000, 0));
  auto positions = list_watch_positions(db_, 1, kMarkMovie);
  ASSERT_OK(positions);
  ASSERT_EQ(positions->size(), 1u);
  EXPECT_EQ(positions->at(ref(pa_, "t1")), (WatchPosition{1000, 4000}));
}

}  // namespace
}  // namespace kr
