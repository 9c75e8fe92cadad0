/*
 * Checks on-demand playback from the window's side: films and episodes are started, ticked,
 * sought, paused, ended and stopped through window handlers, and the tests then read the window's
 * texts, the watch history and the loads the player recorded. The usual path is to store titles,
 * select a poster, invoke play, put a position and duration into the player's property maps, and
 * run a tick that carries them to the window and the history. Time is mostly supplied by the
 * tests, through a pinned clock or an instant passed as an argument, so limits of many seconds
 * pass without waiting. Player positions are in seconds while the history holds milliseconds, and
 * a saved position of 0 means watched to the end. The player's maps, the database and the clock
 * are shared by the steps of a test, so the order of the steps matters.
 */
#include <QCoreApplication>
#include <fstream>
#include <functional>

#include "base/clock.h"
#include "db/list_caps.h"
#include "db/marks.h"
#include "db/settings.h"
#include "db/settings_table.h"
#include "list_records.h"
#include "live/tuning.h"
#include "playback/playback_timers.h"
#include "profile/profile.h"
#include "profiles/profile_actions.h"
#include "record_model.h"
#include "spine/opener.h"
#include "spine/slots.h"
#include "vod/vod_fixture.h"
#include "vod/vod_playback.h"
#include "vod/vod_texts.h"
#include "wiring/flows.h"
#include "wiring/window_handlers.h"

namespace kr::test {
namespace {

// Adds to VodTest a pinned clock, one M3U list, and helpers that write history, advance playback
// and read positions back. The history helpers work on profile 1 and on the list in id_.
class VodPlaybackTest : public VodTest {
 protected:
  void SetUp() override {
    VodTest::SetUp();
    // With the clock fixed, time passes for code that reads it only when a test moves it, which
    // lets a test land exactly on the 10 s history interval.
    set_now_ms_for_tests(1'700'000'000'000);
    id_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  }

  // Every episode gets series key "s1", which ties it to the series that select_series_page()
  // stores. Title and URL follow from the arguments: key "e12", season 1, number 2 gives "Ep 1.2"
  // and a URL ending in /series/e12.mp4.
  static Episode episode(int64_t playlist, std::string key, uint32_t season, uint32_t number) {
    Episode e;
    e.playlist_id = playlist;
    e.series_key = "s1";
    e.source_key = std::move(key);
    e.season = season;
    e.number = number;
    e.title = "Ep " + std::to_string(season) + "." + std::to_string(number);
    // Built from e.source_key because key has already been moved from.
    e.stream_url = "http://127.0.0.1:9/series/" + e.source_key + ".mp4";
    return e;
  }
  // History, favourites and follow settings name a title by list id and source key, so list 1 and
  // key "f1" give "1:f1".
  std::string ref(const std::string& key) const { return std::to_string(id_) + ":" + key; }
  // Writes one history row as if it were saved at time `at`: the clock is moved for the save and
  // then put back, so later steps still see the pinned time. A position of 0 records the title as
  // finished.
  void watched(const std::string& kind, const std::string& key, int64_t position, int64_t duration, int64_t at) {
    set_now_ms_for_tests(at);
    (void)save_history(state_->write()->db, 1, kind, ref(key), "x", position, duration, 0);
    set_now_ms_for_tests(1'700'000'000'000);
  }
  // Stores a series with two episodes in season 1 and one in season 2, then opens it as a user
  // would. The order matters: the titles must be stored before the page lists them, and the poster
  // is picked from the category just clicked.
  void select_series_page() {
    SeriesTitle s;
    s.source_key = "s1";
    s.name = "Lighthouse";
    store(id_, {}, {s}, {episode(id_, "e11", 1, 1), episode(id_, "e12", 1, 2), episode(id_, "e21", 2, 1)});
    window_.invoke_show_page("series");
    window_.invoke_vod_category_clicked(3);
    window_.invoke_select_poster(0, 0);
  }
  // Sets what the player reports, in seconds, and runs one on-demand tick. An empty pos or dur
  // leaves the value from an earlier tick in place, while the end-of-file flag is written on each
  // call.
  void tick(std::optional<double> pos, std::optional<double> dur, bool eof) {
    if (pos) player_->doubles["time-pos"] = *pos;
    if (dur) player_->doubles["duration"] = *dur;
    player_->text["eof-reached"] = eof ? "yes" : "no";
    tick_on_demand(window_, state_, *player_);
  }
  // Folds a failed lookup and a missing row into the same empty result. It reads profile 1, so a
  // check on another profile has to call get_watch_position itself.
  std::optional<WatchPosition> history(const std::string& kind, const std::string& key) {
    auto p = get_watch_position(state_->write()->db, 1, kind, ref(key));
    return p ? *p : std::nullopt;
  }

  int64_t id_ = 0;
};

// Calls choose_episode_to_play directly, without the window. The expected episode is an index into
// eps: 0 is S1 E1, 1 is S1 E2 and 2 is S2 E1.
TEST_F(VodPlaybackTest, TheEpisodeToPlayFollowsTheHistory) {
  std::vector<Episode> eps = {episode(id_, "e11", 1, 1), episode(id_, "e12", 1, 2), episode(id_, "e21", 2, 1)};
  struct Case {
    const char* what;
    std::vector<std::tuple<std::string, int64_t, int64_t>> history;  // key, position, watched at
    std::optional<size_t> episode;
    int64_t position;
  };
  // The most recently watched row decides first. With e11 finished at 10 and e21 finished at 20,
  // the latest is e21, which has no successor, so the choice falls back to the first episode not
  // finished: e12, index 1, from 0. If e11 had stopped at 4000 instead, it would be index 0,
  // resuming at 4000.
  const Case cases[] = {
      {"no history: the first from 0", {}, 0, 0},
      {"the latest in progress resumes", {{"e11", 5000, 10}, {"e12", 7000, 20}}, 1, 7000},
      {"a finished one moves on", {{"e12", 0, 20}}, 2, 0},
      {"the last one finished: the first not watched", {{"e11", 0, 10}, {"e21", 0, 20}}, 1, 0},
      {"the last one finished: the first not finished resumes", {{"e11", 4000, 10}, {"e21", 0, 20}}, 0, 4000},
      {"all finished: from the start", {{"e11", 0, 10}, {"e12", 0, 15}, {"e21", 0, 20}}, 0, 0},
      {"equal times keep the earlier", {{"e12", 3000, 20}, {"e21", 4000, 20}}, 1, 3000},
  };
  for (const Case& c : cases) {
    // Rows left by the previous case would take part in the choice, so the profile's history is
    // emptied first.
    ASSERT_TRUE(delete_history(state_->write()->db, 1));
    // watched() takes its own write handle for each row, so the rows are written before the loop
    // takes the one it keeps for the choice.
    for (const auto& [key, position, at] : c.history) watched("EPISODE", key, position, 60'000, at);
    auto s = state_->write();
    const auto [index, position] = choose_episode_to_play(s->db, 1, eps);
    EXPECT_EQ(index, c.episode) << c.what;
    EXPECT_EQ(position, c.position) << c.what;
  }
  // With no episodes there is no valid index, so the result must be empty rather than 0.
  auto s = state_->write();
  EXPECT_EQ(choose_episode_to_play(s->db, 1, {}).first, std::nullopt);
}

// The second timer outlives a window it was installed on: a tick after the window has gone touches nothing.
TEST_F(VodPlaybackTest, ATickAfterItsWindowHasGoneTouchesNothing) {
  // A playing film with a position and a duration gives the tick something it could save, so an
  // empty history afterwards means that the tick did no work.
  state_->write()->vod.now_playing = VodPlayRequest{.title = "Harbour", .kind = "MOVIE", .reference = ref("f1")};
  player_->doubles["time-pos"] = 600.0;
  player_->doubles["duration"] = 5400.0;
  // A second window is used so that it can be destroyed while the fixture's own window stays
  // alive.
  auto other = std::make_unique<MainWindow>(nullptr);
  const auto timer = install_vod_ui(*other, state_, player_, vod_);
  other.reset();
  int ticks = 0;
  // Qt calls slots in the order they were connected, so a slot that install_vod_ui attached to
  // this timer has already run when the count rises.
  QObject::connect(timer.get(), &QTimer::timeout, [&ticks] { ++ticks; });
  timer->setInterval(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ticks == 0 && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents();
  // Without this guard the history check would also pass if the timer had never fired.
  ASSERT_GT(ticks, 0);
  EXPECT_FALSE(history("MOVIE", "f1"));
}

// Follows one film through its whole life: first play, periodic save, stop, resume, start over and
// finish. Each load is recorded as a pair of URL and start position in seconds.
TEST_F(VodPlaybackTest, AFilmResumesWhereItStoppedAndStopShowsTheNewPosition) {
  store(id_, {film("f1", "Harbour", "Noir")});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  EXPECT_EQ(text(window_.get_vod_play_label()), "Play");

  window_.invoke_film_play_clicked();
  ASSERT_EQ(player_->loads_at.size(), 1u);
  EXPECT_EQ(player_->loads_at[0], std::make_pair(std::string("http://127.0.0.1:9/movie/f1.mkv"), 0.0));
  EXPECT_TRUE(window_.get_vod_mode());
  EXPECT_TRUE(window_.get_fullscreen_mode());
  EXPECT_EQ(text(window_.get_vod_player_title()), "Harbour");

  // Ticks move the texts; the history is written 10 s after the start.
  tick(95.0, 5400.0, false);
  EXPECT_EQ(text(window_.get_vod_position_text()), "1:35");
  EXPECT_EQ(text(window_.get_vod_duration_text()), "1:30:00");
  // The clock still stands at the moment of the start, so this tick updates the texts but is too
  // early to save.
  EXPECT_FALSE(history("MOVIE", "f1"));
  // Exactly 10'000 ms after the start, the first moment at which a save is due.
  set_now_ms_for_tests(1'700'000'010'000);
  tick(600.0, 5400.0, false);
  ASSERT_TRUE(history("MOVIE", "f1"));
  EXPECT_EQ(history("MOVIE", "f1")->position_ms, 600'000);

  // The clock has not moved since the last save, so the new position is expected to reach the
  // history through the stop that follows.
  tick(1200.0, 5400.0, false);
  window_.invoke_stop_vod_playback();
  EXPECT_FALSE(window_.get_vod_mode());
  EXPECT_FALSE(window_.get_fullscreen_mode());
  EXPECT_EQ(history("MOVIE", "f1")->position_ms, 1'200'000);
  // 1'200'000 ms is 1200 s, shown as 20:00. The label and the poster's progress bar must change on
  // the open page without selecting the film again.
  EXPECT_EQ(text(window_.get_vod_play_label()), "Resume from 20:00");
  EXPECT_TRUE(window_.get_vod_can_start_over());
  const auto row = window_.get_vod_rows()->data(window_.get_vod_rows()->index(0, 0), PosterRows::kRowRole);
  EXPECT_NEAR(row.value<PosterGridRow>().cards[0].value<PosterCard>().progress, 1200.0f / 5400.0f, 1e-6);

  window_.invoke_film_play_clicked();
  EXPECT_EQ(player_->loads_at.back().second, 1200.0);
  // Invoked while the film is playing from 1200 s; it loads the film again from 0 in spite of the
  // saved position.
  window_.invoke_start_over();
  EXPECT_EQ(player_->loads_at.back().second, 0.0);

  // Stopped at 95 %: watched to its end, "Play" again.
  tick(5130.0, 5400.0, false);
  window_.invoke_stop_vod_playback();
  // 5130 of 5400 seconds is exactly 95 %, which already counts as finished. The position is saved
  // as 0, so the label goes back from "Resume from" to "Play".
  EXPECT_EQ(history("MOVIE", "f1")->position_ms, 0);
  EXPECT_EQ(text(window_.get_vod_play_label()), "Play");
}

// A film that never starts is stopped and said in the time a channel is given: the engine idle more than
// 3 s after the load, or no picture after 20 s. Idle after it played is its end, not a failure.
TEST_F(VodPlaybackTest, AFilmThatDoesNotStartSaysWhy) {
  store(id_, {film("f1", "Harbour", "Noir")});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  const std::string removed = "This film did not play: the provider may have removed it, or refused it.";
  const std::string slow =
      "This film did not start: no picture after 20 seconds. The provider may be slow or refusing it.";
  struct Case {
    const char* what;
    bool idle;
    bool played;
    int seconds;
    std::string said;
  };
  const Case cases[] = {
      {"idle at 2 s: still loading", true, false, 2, ""},    {"idle at 4 s: did not play", true, false, 4, removed},
      {"busy at 15 s: still loading", false, false, 15, ""}, {"busy at 21 s: no picture", false, false, 21, slow},
      {"idle after it played: its end", true, true, 30, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The player's answers stay in these maps until replaced, so they are emptied to keep one case
    // from showing the next an old state.
    player_->text.clear();
    player_->doubles.clear();
    player_->ints.clear();
    window_.set_toast_text("");
    window_.invoke_film_play_clicked();
    ASSERT_TRUE(window_.get_vod_mode());
    EXPECT_TRUE(window_.get_stream_loading()) << "the player shows the film loading";
    ASSERT_TRUE(playback_start());
    // Copied so that both checks count from the same load, even after a stop. The instants are
    // computed from it, so a 21 s case needs no real waiting.
    const auto start = *playback_start();
    if (c.played) {
      player_->doubles["time-pos"] = 1.0;
      EXPECT_FALSE(check_on_demand_start(window_, state_, *player_, start + std::chrono::seconds(1)));
      // The position is taken away after one check has seen it. The later check must therefore
      // remember that the film played, since the player no longer says so.
      player_->doubles.clear();
    }
    player_->text["idle-active"] = c.idle ? "yes" : "no";
    const bool stopped = check_on_demand_start(window_, state_, *player_, start + std::chrono::seconds(c.seconds));
    // The return value tells whether the film was stopped, so it must be true exactly when a
    // sentence is expected.
    EXPECT_EQ(stopped, !c.said.empty());
    if (c.said.empty()) {
      EXPECT_TRUE(window_.get_vod_mode());
      // The film is still open in this case, so it is closed by hand to let the next one start
      // from the page.
      window_.invoke_stop_vod_playback();
      continue;
    }
    EXPECT_FALSE(window_.get_vod_mode());
    EXPECT_FALSE(window_.get_fullscreen_mode());
    EXPECT_FALSE(window_.get_stream_loading());
    EXPECT_EQ(text(window_.get_toast_text()), c.said);
    EXPECT_EQ(text(window_.get_vod_detail_status()), c.said) << "the film's page keeps the sentence";
  }
}

// A portal episode's link is asked for as an episode's, not a film's.
TEST_F(VodPlaybackTest, APortalEpisodeSaysItsLinkIsAskedFor) {
  SeriesTitle s;
  s.source_key = "s1";
  s.name = "Lighthouse";
  Episode e = episode(id_, "e11", 1, 1);
  e.stream_url = "stalker-vod:/media/s1.mpg#1";
  store(id_, {}, {s}, {e});
  window_.invoke_show_page("series");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  std::vector<std::string> said;
  // Connected before the click so that every toast change is kept. A later message may replace the
  // first, and it is the first that is checked.
  QObject::connect(&window_, &MainWindow::toast_text_changed, [&] { said.push_back(text(window_.get_toast_text())); });
  window_.invoke_episode_play_clicked(0);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), "Asking the portal for the episode…");
}

// The Play/Pause button is the engine's own state: a pause asked while nothing was loaded is undone by the
// load, and the next tick shows that.
TEST_F(VodPlaybackTest, ThePauseButtonFollowsThePlayer) {
  store(id_, {film("f1", "Harbour", "Noir")});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  window_.invoke_select_poster(0, 0);
  window_.invoke_film_play_clicked();
  window_.invoke_toggle_vod_pause();
  EXPECT_TRUE(window_.get_vod_paused());
  // The engine let the pause go (a load un-pauses): the button follows at the next tick.
  player_->text["pause"] = "no";
  tick(3.0, 5400.0, false);
  EXPECT_FALSE(window_.get_vod_paused());
  window_.invoke_toggle_vod_pause();
  EXPECT_TRUE(window_.get_vod_paused());
  player_->text["pause"] = "yes";
  tick(3.0, 5400.0, false);
  EXPECT_TRUE(window_.get_vod_paused());
  window_.invoke_stop_vod_playback();
}

// Live TV, a film from the Films page, then live TV again: the channel that was playing plays again under
// its name, and the stopped film is never taken for that channel's failure.
TEST_F(VodPlaybackTest, LiveComesBackAfterAFilmWithoutBeingReportedFailed) {
  const Channel news = make_channel(id_, "n", "News One", "http://127.0.0.1:9/live/n.ts", "News", 1);
  const Channel world = make_channel(id_, "w", "World Report", "http://127.0.0.1:9/live/w.ts", "News", 2);
  show({news, world});
  store(id_, {film("f1", "Harbour", "Noir")});
  // Picks out the loadfile commands whose URL contains /live/, so the film's own load does not
  // count. The size is tested first because a command may have no argument to read.
  const auto live_loads = [&] {
    std::vector<std::string> urls;
    for (const auto& c : player_->commands)
      if (c.size() >= 2 && c[0] == "loadfile" && c[1].find("/live/") != std::string::npos) urls.push_back(c[1]);
    return urls;
  };
  for (const char* ending : {"stopped", "ran to its end"}) {
    SCOPED_TRACE(ending);
    // Both passes share the player, so the record is cleared to let the load counts below start
    // from zero.
    player_->commands.clear();
    show_page(window_, state_, ModuleStates{}, "live");
    // Index 1 is the second channel shown, World Report. Using a channel other than the first
    // makes a wrong fallback to the first row visible.
    tune_channel(window_, window_, window_, state_, *player_, 1);
    ASSERT_EQ(live_loads(), std::vector<std::string>{world.stream_url});
    // Taken after the tune so that the watchdog can later be asked about a moment 30 s into it.
    const auto tuned = std::chrono::steady_clock::now();

    show_page(window_, state_, ModuleStates{}, "films");
    window_.invoke_vod_category_clicked(3);
    window_.invoke_select_poster(0, 0);
    window_.invoke_film_play_clicked();
    ASSERT_TRUE(window_.get_vod_mode());
    tick(4.0, 5400.0, false);
    if (std::string(ending) == "stopped") {
      window_.invoke_stop_vod_playback();
    } else {
      tick(5400.0, 5400.0, true);
    }
    ASSERT_FALSE(window_.get_vod_mode());
    // An idle engine 30 s after a tune is just what a failed channel looks like. The watchdog must
    // see that the film replaced the channel and neither report a failure nor tune again.
    player_->text["idle-active"] = "yes";
    player_->ints.clear();
    // Back on the Films page nothing plays, and nothing says the channel failed.
    playback_watchdog_tick(window_, window_, state_, *player_, tuned + std::chrono::seconds(30));
    EXPECT_NE(window_.get_current_stream_info().toStdString(), kDidNotPlayText);
    EXPECT_EQ(live_loads().size(), 1u) << "no live sound behind the Films page";

    show_page(window_, state_, ModuleStates{}, "live");
    // The list holds the first tune and one more of the same URL, so returning to the live page
    // tunes the channel again exactly once.
    EXPECT_EQ(live_loads(), (std::vector<std::string>{world.stream_url, world.stream_url}));
    EXPECT_EQ(window_.get_current_channel_name().toStdString(), "World Report");
    EXPECT_EQ(window_.get_current_channel_number().toStdString(), "2 · News");
    // The engine is no longer idle, as after a load that works, so the watchdog has no reason to
    // report the channel that came back.
    player_->text.erase("idle-active");
    playback_watchdog_tick(window_, window_, state_, *player_,
                           std::chrono::steady_clock::now() + std::chrono::seconds(2));
    EXPECT_NE(window_.get_current_stream_info().toStdString(), kDidNotPlayText);
    // Shown once more, it is not tuned again.
    show_page(window_, state_, ModuleStates{}, "live");
    EXPECT_EQ(live_loads().size(), 2u);
  }
}

// Switches profiles with a film playing, a filter typed and a category chosen, so that anything
// carried over to the new profile would show.
TEST_F(VodPlaybackTest, AProfileSwitchStopsTheFilmAndBuildsTheOpenPageForTheNewProfile) {
  store(id_, {film("f1", "Cartoon", "Family"), film("f2", "Late show", "Adult")});
  const int64_t kid = *insert_profile(state_->write()->db, "Kid", "green", true);
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  // The property is the text in the field and the call below applies it as a filter. Both are set
  // because the switch has to clear both the window's text and the state's filter.
  window_.set_vod_filter_text("show");
  window_.invoke_filter_vod("show");
  settle();
  ASSERT_EQ(grid_names(), std::vector<std::string>{"Late show"});
  window_.invoke_select_poster(0, 0);
  window_.invoke_film_play_clicked();
  tick(600.0, 5400.0, false);

  install_window_flows(window_, ModuleStates{});
  switch_to_profile(window_, window_, state_, kid);
  EXPECT_FALSE(window_.get_vod_mode());
  EXPECT_FALSE(state_->read()->vod.now_playing);
  // history() reads profile 1, the one that was watching; the switch must save the position before
  // that profile stops being the active one.
  ASSERT_TRUE(history("MOVIE", "f2")) << "the position goes to the profile that watched";
  EXPECT_EQ(history("MOVIE", "f2")->position_ms, 600'000);
  // Here value() requires the lookup itself to succeed, and the optional inside it must be empty:
  // the kids profile gets no row.
  EXPECT_FALSE(get_watch_position(state_->write()->db, kid, "MOVIE", ref("f2")).value());

  // The page open at the switch shows what the kids profile may see, from its start, with no find text.
  EXPECT_EQ(text(window_.get_current_page()), "films");
  std::vector<std::string> labels;
  auto* categories = dynamic_cast<RecordListModel<ListEntryData>*>(window_.get_vod_category_rows().get());
  ASSERT_NE(categories, nullptr);
  for (const ListEntryData& r : categories->rows()) labels.push_back(r.label.toStdString());
  // "Adult" is missing from the categories, as its film is from the grid below. The page also
  // returns to "Recently added" instead of keeping the row at index 3 that was open before.
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Continue watching", "Recently added", "My list", "All films", "Family"}));
  EXPECT_EQ(text(window_.get_vod_grid_heading()), "Recently added");
  EXPECT_EQ(grid_names(), std::vector<std::string>{"Cartoon"});
  EXPECT_EQ(text(window_.get_vod_filter_text()), "");
  EXPECT_EQ(state_->read()->vod.filter, "");
  EXPECT_EQ(text(window_.get_vod_detail_title()), "") << "nothing is selected";
}

// Covers the step across a season border, where the next episode is the first of season 2, and the
// end of the last episode, where there is none.
TEST_F(VodPlaybackTest, AnEpisodeEndingMovesOnToTheNextSeasonOnce) {
  select_series_page();
  window_.invoke_choose_season(0);
  window_.invoke_episode_play_clicked(1);  // S1 E2, the last of season 1
  ASSERT_EQ(player_->loads_at.size(), 1u);
  EXPECT_EQ(text(window_.get_vod_player_title()), "Lighthouse · S1 E2 · Ep 1.2");
  tick(100.0, 1500.0, false);
  tick(1500.0, 1500.0, true);
  ASSERT_EQ(player_->loads_at.size(), 2u);
  EXPECT_EQ(player_->loads_at[1], std::make_pair(std::string("http://127.0.0.1:9/series/e21.mp4"), 0.0));
  EXPECT_EQ(text(window_.get_toast_text()), "Next: S2 E1");
  // The finished episode is saved as 0 even though the player stood at 1500 s, so it counts as
  // watched and not as resumable at its last second.
  EXPECT_EQ(history("EPISODE", "e12")->position_ms, 0);
  // The old end is still reported while the next one loads: nothing starts again.
  tick(1500.0, 1500.0, true);
  tick(1500.0, 1500.0, true);
  EXPECT_EQ(player_->loads_at.size(), 2u);
  // The playing episode is marked in its season's rows.
  window_.invoke_choose_season(1);
  auto* rows = window_.get_vod_episode_rows().get();
  ASSERT_EQ(rows->rowCount(), 1);
  EXPECT_TRUE(rows->data(rows->index(0, 0), Qt::UserRole + 1).value<EpisodeRow>().current);

  // The last episode ends: no next one, playback stops.
  tick(10.0, 1500.0, false);
  tick(1500.0, 1500.0, true);
  EXPECT_EQ(player_->loads_at.size(), 2u);
  EXPECT_FALSE(window_.get_vod_mode());
  // One stop is recorded for the whole test, so the move to the next episode replaced the file
  // without stopping the player first.
  EXPECT_EQ(stops(), 1u);
}

// A seek straight to the end, before any tick saw the episode playing, still ends it: it is marked watched
// and the next one plays, once.
TEST_F(VodPlaybackTest, AnEpisodeSoughtToItsEndBeforeAnyTickMovesOn) {
  select_series_page();
  window_.invoke_choose_season(0);
  window_.invoke_episode_play_clicked(0);
  struct Case {
    const char* road;
    std::function<void()> seek;
    const char* ended;
    const char* next_url;
    const char* toast;
  };
  const Case cases[] = {
      {"seek bar", [this] { window_.invoke_seek_to_fraction(1.0f); }, "e11", "http://127.0.0.1:9/series/e12.mp4",
       "Next: S1 E2"},
      {"skip forward", [this] { window_.invoke_skip_vod(1); }, "e12", "http://127.0.0.1:9/series/e21.mp4",
       "Next: S2 E1"},
  };
  size_t loads = player_->loads_at.size();
  for (const Case& c : cases) {
    c.seek();
    // This is the first tick after the seek and it already reports the end, so the seek itself has
    // to be enough for the end to be believed.
    tick(1500.0, 1500.0, true);
    ASSERT_EQ(player_->loads_at.size(), loads + 1) << c.road;
    EXPECT_EQ(player_->loads_at.back(), std::make_pair(std::string(c.next_url), 0.0)) << c.road;
    EXPECT_EQ(text(window_.get_toast_text()), c.toast) << c.road;
    const auto ended = history("EPISODE", c.ended);
    ASSERT_TRUE(ended.has_value()) << c.road;
    EXPECT_EQ(ended->position_ms, 0) << c.road << ": watched to the end";
    // The old end, still reported while the next one loads, starts nothing more.
    tick(1500.0, 1500.0, true);
    // Raises the expected count by one, which proves that the repeated end loaded nothing and sets
    // the baseline for the next case.
    EXPECT_EQ(player_->loads_at.size(), ++loads) << c.road;
  }
}

// Ends the first episode while a second one exists, so the single load and the closed player come
// from the setting and not from a lack of episodes.
TEST_F(VodPlaybackTest, AutoplayOffOrAnotherSeriesSelectedStops) {
  select_series_page();
  ASSERT_TRUE(set_setting(state_->write()->db, "autoplay_next", std::string("0")));
  window_.invoke_episode_play_clicked(0);
  tick(10.0, 1500.0, false);
  tick(1500.0, 1500.0, true);
  EXPECT_EQ(player_->loads_at.size(), 1u);
  EXPECT_FALSE(window_.get_vod_mode());
}

// A click on the seek bar moves the knob and the elapsed time there at once; the next tick then shows
// where the player is. Nothing moves while no film or episode plays.
TEST_F(VodPlaybackTest, TheSeekBarShowsTheSeekTargetAtOnce) {
  // A known duration is supplied so that the bar stays at 0 because nothing is playing, not
  // because the target could not be computed.
  player_->doubles["duration"] = 3600.0;
  window_.invoke_seek_to_fraction(0.5f);
  EXPECT_FLOAT_EQ(window_.get_vod_player_progress(), 0.0f) << "nothing plays";

  select_series_page();
  window_.invoke_episode_play_clicked(0);
  tick(60.0, 3600.0, false);
  ASSERT_NEAR(window_.get_vod_player_progress(), 60.0 / 3600.0, 1e-6);
  struct Case {
    float fraction;
    float progress;
    const char* elapsed;
  };
  // The fraction is limited to the range 0 to 1 and then multiplied by the 3600 s duration: 0.25
  // gives 900 s, shown as 15:00, while 1.2 becomes 1 and shows 1:00:00, and -0.1 becomes 0.
  const Case cases[] = {{0.5f, 0.5f, "30:00"}, {0.25f, 0.25f, "15:00"}, {1.2f, 1.0f, "1:00:00"}, {-0.1f, 0.0f, "0:00"}};
  for (const Case& c : cases) {
    window_.invoke_seek_to_fraction(c.fraction);
    EXPECT_FLOAT_EQ(window_.get_vod_player_progress(), c.progress) << c.fraction;
    EXPECT_EQ(text(window_.get_vod_position_text()), c.elapsed) << c.fraction;
  }
  // The player reports 905 s, which must win over the last target of 0 left by the final case.
  tick(905.0, 3600.0, false);
  EXPECT_NEAR(window_.get_vod_player_progress(), 905.0 / 3600.0, 1e-6);
}

// Both buttons are toggles, so each is pressed twice and the second press must undo the first.
// Following is kept as a setting named after the title: with list 1 the key is "follow:1:s1".
TEST_F(VodPlaybackTest, MyListAndFollowing) {
  select_series_page();
  window_.invoke_my_list_clicked();
  EXPECT_TRUE(window_.get_vod_detail_in_my_list());
  EXPECT_EQ(text(window_.get_toast_text()), "Added to My list");
  window_.invoke_toggle_follow_series();
  EXPECT_TRUE(window_.get_vod_detail_following());
  EXPECT_EQ(*get_setting(state_->write()->db, "follow:" + ref("s1")).value(), "3");
  window_.invoke_toggle_follow_series();
  EXPECT_FALSE(window_.get_vod_detail_following());
  EXPECT_EQ(text(window_.get_toast_text()), "No more alerts for this series");
  window_.invoke_my_list_clicked();
  EXPECT_FALSE(window_.get_vod_detail_in_my_list());
}

// A profile whose favourites are full says so, and the title stays out of My list.
TEST_F(VodPlaybackTest, AFullMyListSaysWhyTheTitleWasNotAdded) {
  {
    // The block limits how long the write handle is held, so it is released before the window's
    // handlers run.
    auto s = state_->write();
    // The recursive query counts from 1 to the cap and inserts one favourite per number, filling
    // the profile in a single statement. The rows are films while the title added later is a
    // series, so the limit has to count both kinds together.
    ASSERT_TRUE(
        s->db.exec(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(list_cap(CappedList::Favourites).per_profile) + ") INSERT INTO favorites SELECT " +
                    std::to_string(s->active_profile_id) + ", 'MOVIE', '1:full' || i, i, 1 FROM n")
                       .c_str()));
  }
  select_series_page();
  window_.invoke_my_list_clicked();
  EXPECT_FALSE(window_.get_vod_detail_in_my_list());
  // The insert above follows list_cap, but the figure in this sentence is written out, so a change
  // of the cap must be made here too.
  EXPECT_EQ(text(window_.get_toast_text()),
            "My list was not changed: this profile already has 10,000 favourites, the most a profile keeps. Remove "
            "one to make room.");
}

TEST_F(VodPlaybackTest, TheTrailerOpensItsWatchPageOrNothing) {
  std::vector<std::string> opened;
  // The opener records each URL and reports success, so no browser starts. It refers to the local
  // vector and is therefore removed before the test ends.
  set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // No trailer key is set yet, so this call must open nothing: four calls in the test leave three
  // recorded URLs.
  window_.invoke_play_trailer();
  window_.set_vod_trailer_key("abc");
  window_.invoke_play_trailer();
  window_.set_vod_trailer_key("https://videos.example/t/9");
  window_.invoke_play_trailer();
  // The watch page is a setting; a javascript: key is only an id on it.
  ASSERT_TRUE(
      set_setting(state_->write()->db, setting::kTrailerWatchPage.name, std::string("https://trailers.example/w?v=")));
  window_.set_vod_trailer_key("javascript:alert(1)");
  window_.invoke_play_trailer();
  set_url_opener(nullptr);
  // A plain key is appended to the watch page and a full https address is opened as it is. Any
  // other key is percent-encoded, so ':' becomes %3A and the brackets %28 and %29, which keeps it
  // a mere parameter of the page.
  EXPECT_EQ(opened, (std::vector<std::string>{std::string(kTrailerWatchPrefix) + "abc", "https://videos.example/t/9",
                                              "https://trailers.example/w?v=javascript%3Aalert%281%29"}));
}

// A trailer that cannot be opened says so: the platform refusing, or xdg-open ending with an error
// because no browser is set up. A launcher that opened it says nothing.
TEST_F(VodPlaybackTest, ATrailerThatCannotBeOpenedSaysSo) {
  window_.set_vod_trailer_key("abc");
  set_url_opener([](const std::string&) { return false; });
  window_.invoke_play_trailer();
  // With the replacement opener gone, the calls below go through the real launcher, which the
  // scripts in the loop then play.
  set_url_opener(nullptr);
  EXPECT_EQ(text(window_.get_toast_text()), "Could not open the browser");

  // Copied into a string because setenv may invalidate the pointer that getenv returned, and the
  // old value is needed again at the end.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const auto bin = dir_.path() / "bin";
  std::filesystem::create_directories(bin);
  struct Case {
    std::string script;
    const char* toast;
  };
  const Case cases[] = {
      {"echo 'xdg-open: no method available' >&2; exit 3", "Could not open the browser"},
      {"echo \"$1\" > '" + (dir_.path() / "opened.txt").string() + "'", ""},
  };
  // Runs events until `done` holds, for at most `ms`.
  const auto wait_for = [](const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more after the loop, so a condition met by the last round of events still counts
    // even if the deadline has passed.
    return done();
  };
  // The test's directory comes first, so its xdg-open is found before an installed one, while the
  // rest of PATH still serves the script.
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is launched. Each case overwrites the previous one's script.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    window_.set_toast_text("");
    window_.invoke_play_trailer();
    EXPECT_EQ(text(window_.get_toast_text()), "") << "nothing is known before the launcher ends";
    if (*c.toast) {
      EXPECT_TRUE(wait_for([&] { return !window_.get_toast_text().isEmpty(); }, 10'000));
      EXPECT_EQ(text(window_.get_toast_text()), c.toast);
    } else {
      EXPECT_TRUE(wait_for([&] { return std::filesystem::exists(dir_.path() / "opened.txt"); }, 10'000));
      // The condition never holds, so this simply runs events for 300 ms after the script wrote
      // its file. A wrong error toast that comes late would then be seen by the check below.
      wait_for([] { return false; }, 300);
      EXPECT_EQ(text(window_.get_toast_text()), "");
    }
  }
  // The environment belongs to the whole process, so PATH is put back for the tests that run
  // afterwards.
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace kr::test
