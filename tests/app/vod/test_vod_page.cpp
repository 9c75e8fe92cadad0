
#include <optional>
#include <string>
#include <vector>

#include "db/marks.h"
#include "list_records.h"
#include "playlists/playlist_form.h"
#include "record_model.h"
#include "support/fake_xtream.h"
#include "vod/vod_fixture.h"
#include "vod/vod_module_state.h"
#include "vod/vod_playback.h"
#include "wiring/flows.h"

namespace kr::test {
namespace {

std::vector<std::string> category_labels(MainWindow& w) {
  std::vector<std::string> out;
  auto* model = dynamic_cast<RecordListModel<ListEntryData>*>(w.get_vod_category_rows().get());
  if (!model) return out;
  for (const ListEntryData& r : model->rows())
    out.push_back(r.label.toStdString() + "|" + r.count.toStdString() + (r.selected ? "*" : ""));
  return out;
}

TEST_F(VodTest, CategoriesInOrderWithCountsAndTheStartingCategory) {
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  std::vector<VodTitle> films;
  for (int i = 0; i < 1200; ++i)
    films.push_back(film("a" + std::to_string(i), "Action " + std::to_string(i), "Action"));
  for (int i = 0; i < 34; ++i) films.push_back(film("d" + std::to_string(i), "Drama " + std::to_string(i), "Drama"));
  store(id, films);

  window_.invoke_show_page("films");
  EXPECT_EQ(text(window_.get_current_page()), "films");
  EXPECT_EQ(text(window_.get_vod_page_kind()), "films");
  // No history: the page opens on "Recently added".
  EXPECT_EQ(category_labels(window_), (std::vector<std::string>{"Continue watching|", "Recently added|*", "My list|",
                                                                "All films|1,234", "Action|1,200", "Drama|34"}));
  EXPECT_EQ(text(window_.get_vod_grid_heading()), "Recently added");

  // One film in progress: the films page, shown afresh after the series page, opens on "Continue watching".
  (void)save_history(state_->write()->db, 1, kMarkMovie, std::to_string(id) + ":d3", "Drama 3", 60'000, 600'000, 0);
  window_.invoke_show_page("series");
  window_.invoke_show_page("films");
  EXPECT_EQ(category_labels(window_)[0], "Continue watching|*");
  EXPECT_EQ(grid_names(), std::vector<std::string>{"Drama 3"});

  // Showing the same page again keeps its category and find text.
  window_.invoke_vod_category_clicked(5);
  window_.invoke_show_page("films");
  EXPECT_EQ(text(window_.get_vod_grid_heading()), "Drama");
  EXPECT_EQ(grid_names().size(), 34u);
  // An index past the end shows every film.
  window_.invoke_vod_category_clicked(99);
  EXPECT_EQ(text(window_.get_vod_grid_heading()), "All films");
  EXPECT_EQ(category_labels(window_).back(), "Drama|34*");
}

// An update that ends while the films page is open shows its new list there whole: changed titles, new ones and
// none of the gone ones, in the category that was open.
TEST_F(VodTest, AnUpdateThatEndsShowsItsListOnTheOpenPage) {
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  store(id, {film("k1", "Heat", "Action"), film("k2", "Cars", "Action")});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  ASSERT_EQ(grid_names(), (std::vector<std::string>{"Heat", "Cars"}));

  store(id,
        {film("k1", "Heat (director's cut)", "Action"), film("k3", "Ronin", "Action"), film("k4", "Alien", "Drama")});
  on_playlist_job_event(window_, state_, ModuleStates{}, nullptr, job_events::Done{QStringLiteral("Ready"), id});
  EXPECT_EQ(text(window_.get_vod_grid_heading()), "All films");
  EXPECT_EQ(grid_names(), (std::vector<std::string>{"Heat (director's cut)", "Ronin", "Alien"}));
  EXPECT_EQ(category_labels(window_).back(), "Drama|1");
}

TEST_F(VodTest, UnreadableCategoriesLeaveTheFourBuiltIns) {
  add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  ASSERT_TRUE(state_->write()->db.exec("DROP TABLE movies"));
  window_.invoke_show_page("films");
  EXPECT_EQ(category_labels(window_),
            (std::vector<std::string>{"Continue watching|", "Recently added|*", "My list|", "All films|0"}));
  EXPECT_EQ(text(window_.get_vod_page_status_text()), "No films in your playlists.");
  EXPECT_EQ(window_.get_vod_rows()->rowCount(), 0);
}

struct GridCase {
  size_t titles;
  int columns;
  bool card;
  std::vector<std::vector<std::string>> rows;  // card names; "AD" is the sponsored card
  std::vector<int> ad_columns;
};

class GridRows : public VodTest, public testing::WithParamInterface<GridCase> {};

TEST_P(GridRows, CardsAreCutIntoRows) {
  const GridCase& c = GetParam();
  if (c.card) install_ad_hooks(std::make_shared<CardAds>());
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  std::vector<VodTitle> films;
  for (size_t i = 0; i < c.titles; ++i) {
    films.push_back(film(std::to_string(i), "T" + std::to_string(i)));
    films.back().added = 1000 - static_cast<int64_t>(i);  // newest first in "Recently added"
  }
  store(id, films);
  window_.invoke_vod_columns_changed(c.columns);
  window_.invoke_show_page("films");
  auto model = window_.get_vod_rows();
  ASSERT_EQ(model->rowCount(), static_cast<int>(c.rows.size()));
  for (int r = 0; r < model->rowCount(); ++r) {
    const auto row = model->data(model->index(r, 0), PosterRows::kRowRole).value<PosterGridRow>();
    std::vector<std::string> names;
    for (const QVariant& v : row.cards) {
      const PosterCard card = v.value<PosterCard>();
      names.push_back(card.initials == "AD" ? "AD" : card.title.toStdString());
    }
    EXPECT_EQ(names, c.rows[static_cast<size_t>(r)]) << "row " << r;
    EXPECT_EQ(row.sponsored_column, c.ad_columns[static_cast<size_t>(r)]) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridRows,
    testing::Values(
        GridCase{7, 3, false, {{"T0", "T1", "T2"}, {"T3", "T4", "T5"}, {"T6"}}, {-1, -1, -1}},
        GridCase{7, 4, true, {{"T0", "T1", "T2", "AD"}, {"T3", "T4", "T5", "T6"}}, {3, -1}},
        GridCase{2, 4, true, {{"T0", "T1"}}, {-1}},
        GridCase{7, 0, false, {{"T0"}, {"T1"}, {"T2"}, {"T3"}, {"T4"}, {"T5"}, {"T6"}}, {-1, -1, -1, -1, -1, -1, -1}}));

TEST_F(VodTest, SelectingNotifiesTheOldAndTheNewRowAndTheSelectionFollowsItsTitle) {
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  std::vector<VodTitle> films;
  for (int i = 0; i < 10; ++i) films.push_back(film(std::to_string(i), "Film " + std::to_string(i), "All"));
  store(id, films);
  window_.invoke_vod_columns_changed(3);
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);

  std::vector<int> changed;
  QObject::connect(rows().get(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex&) { changed.push_back(a.row()); });
  window_.invoke_select_poster(0, 1);
  window_.invoke_select_poster(2, 2);  // title 8
  EXPECT_EQ(changed, (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(text(window_.get_vod_selected_key()), std::to_string(id) + ":8");

  // A narrower grid keeps the title selected, now on another row.
  window_.invoke_vod_columns_changed(4);
  ASSERT_TRUE(state_->read()->vod.selection);
  EXPECT_EQ(*state_->read()->vod.selection, 8u);
  // A find text that no longer matches drops the selection.
  window_.invoke_filter_vod("Film 3");
  settle();
  EXPECT_EQ(grid_names(), std::vector<std::string>{"Film 3"});
  EXPECT_FALSE(state_->read()->vod.selection);
}

TEST_F(VodTest, AFindTextRunsOnAWorkerAndTheNewestAnswerWins) {
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  store(id, {film("1", "Harbour Lights"), film("2", "Night Train"), film("3", "Harbour Bells")});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  ASSERT_EQ(grid_names().size(), 3u);

  window_.invoke_filter_vod("harbour");
  // Until the worker answers, the grid keeps its rows.
  EXPECT_EQ(grid_names().size(), 3u);
  window_.invoke_filter_vod("  train ");
  settle();
  EXPECT_EQ(grid_names(), std::vector<std::string>{"Night Train"});

  window_.invoke_filter_vod("zzz");
  settle();
  EXPECT_EQ(text(window_.get_vod_page_status_text()), "Nothing called “zzz” here");
  // Only blanks: no find text, answered at once.
  window_.invoke_filter_vod("   ");
  EXPECT_EQ(grid_names().size(), 3u);
}

TEST_F(VodTest, MoreLikeThisLeavesTheTitleOutAndHoldsTwelve) {
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  std::vector<VodTitle> films;
  for (int i = 0; i < 20; ++i) films.push_back(film(std::to_string(i), "Noir " + std::to_string(i), "Noir"));
  store(id, films);
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  const auto& similar = state_->read()->vod.similar;
  ASSERT_EQ(similar.size(), 12u);
  EXPECT_EQ(similar.front().title.name, "Noir 1");
  EXPECT_EQ(window_.get_vod_similar_rows()->rowCount(), 12);
  // A tile opens its title: all films, selected.
  window_.invoke_similar_title_clicked(4);
  settle();
  // Picked in the whole list: no find text is left to keep "All films" filtered.
  EXPECT_EQ(text(window_.get_vod_filter_text()), "");
  EXPECT_EQ(text(window_.get_vod_grid_heading()), "All films");
  EXPECT_EQ(text(window_.get_vod_selected_key()), std::to_string(id) + ":5");
}

// The page serves both kinds: the other kind's page starts at "Pick a …" with nothing of the title picked
// on this one, neither its "More like this" nor its status line.
TEST_F(VodTest, TheOtherKindsPageShowsNothingOfThisPagesSelection) {
  const int64_t id = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9", "user");
  SeriesTitle series;
  series.source_key = "31";
  series.name = "Harbour Lights";
  store(id, {film("1", "Summer Road", "Family"), film("2", "Puppy Park", "Family")}, {series});
  window_.invoke_show_page("series");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  ASSERT_NE(text(window_.get_vod_detail_status()), "") << "the series' own status line";

  window_.invoke_show_page("films");
  EXPECT_EQ(text(window_.get_vod_detail_status()), "");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  ASSERT_EQ(window_.get_vod_similar_rows()->rowCount(), 1);

  window_.invoke_show_page("series");
  EXPECT_EQ(text(window_.get_vod_detail_title()), "");
  EXPECT_EQ(window_.get_vod_similar_rows()->rowCount(), 0);
  EXPECT_TRUE(state_->read()->vod.similar.empty());
  EXPECT_EQ(text(window_.get_vod_detail_status()), "");
  // Back on films nothing is picked either, and a title picked again brings its own titles back.
  window_.invoke_show_page("films");
  EXPECT_EQ(window_.get_vod_similar_rows()->rowCount(), 0);
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 1);
  EXPECT_EQ(window_.get_vod_similar_rows()->rowCount(), 1);
}

// The notice of a download passes in a moment; the film's page keeps saying it while it shows that film.
TEST_F(VodTest, ADownloadAskedOnAFilmsPageIsSaidThere) {
  const int64_t id = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9", "user");
  store(id, {film("1", "Summer Road", "Family"), film("2", "Puppy Park", "Family")});
  std::vector<std::string> queued;
  vod_->download_queue = [&](DialogsScreen&, RecordingsScreen&, const AppStateBox&, const VodDownload& d) {
    queued.push_back(d.title);
    return queued.size() == 1 ? std::nullopt
                              : std::optional<std::string>("Already in Downloads (on the Recordings page)");
  };
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  ASSERT_EQ(text(window_.get_vod_detail_title()), "Summer Road");
  EXPECT_EQ(text(window_.get_vod_detail_status()), "");
  window_.invoke_download_film();
  EXPECT_EQ(queued, std::vector<std::string>{"Summer Road"});
  EXPECT_EQ(text(window_.get_vod_detail_status()), "Downloading: follow it on the Recordings page");
  // The page drawn again, as when the title's details arrive, still says it.
  show_vod_details(window_, state_);
  EXPECT_EQ(text(window_.get_vod_detail_status()), "Downloading: follow it on the Recordings page");
  window_.invoke_download_film();
  EXPECT_EQ(text(window_.get_vod_detail_status()), "Already in Downloads (on the Recordings page)");
  // Another film has nothing to say, and the first one, picked again, has said it already.
  window_.invoke_select_poster(0, 1);
  EXPECT_EQ(text(window_.get_vod_detail_status()), "");
  window_.invoke_select_poster(0, 0);
  EXPECT_EQ(text(window_.get_vod_detail_status()), "");
}

TEST_F(VodTest, TheFindBoxShowsTheTextTheGridIsFilteredBy) {
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  SeriesTitle lighthouse;
  lighthouse.source_key = "s1";
  lighthouse.name = "Lighthouse";
  store(id, {film("1", "Harbour"), film("2", "Noir")}, {lighthouse});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  window_.set_vod_filter_text("Harb");
  window_.invoke_filter_vod("Harb");
  settle();
  ASSERT_EQ(grid_names(), std::vector<std::string>{"Harbour"});
  // The other kind starts afresh: its grid is not filtered, and neither is the one box both kinds share.
  window_.invoke_show_page("series");
  EXPECT_EQ(text(window_.get_vod_filter_text()), "");
  EXPECT_EQ(grid_names(), std::vector<std::string>{"Lighthouse"});
  window_.invoke_vod_category_clicked(3);
  window_.set_vod_filter_text("Light");
  window_.invoke_filter_vod("Light");
  settle();
  // The same kind shown again keeps its text in the box and in the grid.
  window_.invoke_show_page("series");
  EXPECT_EQ(text(window_.get_vod_filter_text()), "Light");
  EXPECT_EQ(state_->read()->vod.filter, "Light");
}

class VodDetailsTest : public VodTest {
 protected:
  FakeXtreamPanel panel_{"user", "pass"};
};

TEST_F(VodDetailsTest, FilmDetailsAreAskedByTheirIdOnceAndShownWhenTheyArrive) {
  const int64_t id = add_list(PlaylistKind::Xtream, panel_.base_url(), "user", "pass");
  panel_.set_vod_info("812", nlohmann::json::parse(R"({"info":{"plot":"A long night.","duration_secs":"5700",
      "releasedate":"2024-03-03","genre":"Drama","rating":"7.56","youtube_trailer":"abc"}})"));
  store(id, {film("812", "The Long Night", "Drama", "xtream:movie:812.mkv"),
             film("9", "Other", std::nullopt, "xtream:movie:9")});
  panel_.set_action_reply("get_vod_info", std::nullopt);
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  panel_.clear_log();

  window_.invoke_select_poster(0, 0);
  EXPECT_TRUE(window_.get_vod_detail_record().details_loading);
  settle();
  EXPECT_EQ(panel_.actions(), std::vector<std::string>{"get_vod_info"});
  const VodDetailRecord record = window_.get_vod_detail_record();
  EXPECT_FALSE(record.details_loading);
  EXPECT_EQ(text(record.story), "A long night.");
  EXPECT_EQ(text(record.released), "3 March 2024");
  EXPECT_EQ(text(record.rating), "7.6");
  EXPECT_EQ(text(window_.get_vod_detail_facts()), "2024  ·  1 h 35 min  ·  Drama");
  EXPECT_EQ(text(window_.get_vod_trailer_key()), "abc");

  // Selecting it again asks nothing more.
  window_.invoke_select_poster(0, 1);
  settle();
  window_.invoke_select_poster(0, 0);
  settle();
  EXPECT_EQ(panel_.actions(), (std::vector<std::string>{"get_vod_info", "get_vod_info"}));
}

TEST_F(VodDetailsTest, AFailedFetchIsRememberedAsNoneAndALateAnswerForAnotherTitleChangesNothing) {
  const int64_t id = add_list(PlaylistKind::Xtream, panel_.base_url(), "user", "pass");
  panel_.set_action_reply("get_vod_info", Reply::status_only(500));
  VodTitle a = film("1", "First", std::nullopt, "xtream:movie:1");
  a.plot = "Stored story.";
  store(id, {a, film("2", "Second", std::nullopt, "xtream:movie:2")});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  panel_.clear_log();
  window_.invoke_select_poster(0, 0);
  window_.invoke_select_poster(0, 1);  // moves on before the answer
  settle();
  EXPECT_EQ(text(window_.get_vod_detail_title()), "Second");
  EXPECT_EQ(panel_.actions().size(), 2u);
  window_.invoke_select_poster(0, 0);
  settle();
  EXPECT_EQ(panel_.actions().size(), 2u);
  EXPECT_EQ(text(window_.get_vod_detail_record().story), "Stored story.");
  EXPECT_FALSE(window_.get_vod_detail_record().details_loading);
}

TEST_F(VodDetailsTest, MissingEpisodesAreFetchedAndAResultForAnotherSeriesIsDropped) {
  const int64_t id = add_list(PlaylistKind::Xtream, panel_.base_url(), "user", "pass");
  panel_.set_series_info("31", nlohmann::json::parse(R"({"info":{"plot":"Waves."},"episodes":{
      "1":[{"id":"311","episode_num":1,"title":"Arrival","container_extension":"mp4","season":1}],
      "2":[{"id":"321","episode_num":1,"title":"Storm","container_extension":"mp4","season":2}]}})"));
  SeriesTitle lighthouse;
  lighthouse.source_key = "31";
  lighthouse.name = "Lighthouse";
  SeriesTitle other;
  other.source_key = "32";
  other.name = "Other";
  store(id, {}, {lighthouse, other});
  window_.invoke_show_page("series");
  window_.invoke_vod_category_clicked(3);

  window_.invoke_select_poster(0, 0);
  EXPECT_EQ(text(window_.get_vod_detail_status()), "Loading episodes…");
  settle();
  EXPECT_EQ(text(window_.get_vod_detail_status()), "");
  EXPECT_EQ(window_.get_vod_season_rows()->rowCount(), 2);
  EXPECT_EQ(window_.get_vod_episode_rows()->rowCount(), 1);
  EXPECT_EQ(text(window_.get_vod_play_label()), "Play S1 E1");
  EXPECT_EQ(text(window_.get_vod_detail_facts()), "2 seasons");

  // The other series has no episodes at the provider; its answer arrives after the user moved back.
  window_.invoke_select_poster(0, 1);
  EXPECT_EQ(text(window_.get_vod_detail_status()), "Loading episodes…");
  window_.invoke_select_poster(0, 0);
  EXPECT_EQ(text(window_.get_vod_detail_status()), "") << "the status of the series selected before";
  settle();
  EXPECT_EQ(text(window_.get_vod_detail_title()), "Lighthouse");
  EXPECT_EQ(window_.get_vod_season_rows()->rowCount(), 2);

  // The other series' own status goes as well when the first one, whose episodes are stored, is selected.
  window_.invoke_select_poster(0, 1);
  settle();
  EXPECT_NE(text(window_.get_vod_detail_status()), "");
  window_.invoke_select_poster(0, 0);
  EXPECT_EQ(text(window_.get_vod_detail_status()), "");
  EXPECT_EQ(window_.get_vod_episode_rows()->rowCount(), 1);
}

TEST_F(VodDetailsTest, AnXtreamSeriesWithoutItsPasswordSaysSo) {
  const int64_t id = add_list(PlaylistKind::Xtream, panel_.base_url(), "user");
  SeriesTitle s;
  s.source_key = "31";
  s.name = "Lighthouse";
  store(id, {}, {s});
  window_.invoke_show_page("series");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  settle();
  EXPECT_EQ(text(window_.get_vod_detail_status()), "The password for this playlist is missing: Settings › Playlists");
  EXPECT_TRUE(panel_.actions().empty());
}

}  // namespace
}  // namespace kr::test
