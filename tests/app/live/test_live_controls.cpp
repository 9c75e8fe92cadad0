// The live player's controls: pause and the time shift, back to live, the previous channel, From the start
// through the guarded archive path, and the timers that follow the playing channel outside the list.
#include <gtest/gtest.h>

#include <chrono>

#include "db/marks.h"
#include "live/channel_list.h"
#include "live/live_controls.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
#include "parental/pin_store.h"
#include "playback/playback_timers.h"
#include "spine/slots.h"
#include "support/guide_table.h"
#include "vod/vod_playback.h"

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::TuningTest;

constexpr int64_t kMin = 60'000;
constexpr int64_t kNow = 1'705'345'800'000;

class LiveControls : public TuningTest {
 protected:
  PlaybackState playback_;
  void SetUp() override {
    TuningTest::SetUp();
    set_now_ms_for_tests(kNow);
    list_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
    alpha_ = make_channel(list_, "a", "Alpha", "http://127.0.0.1:9/a.ts");
    beta_ = make_channel(list_, "b", "Beta", "http://127.0.0.1:9/b.ts");
    alpha_.epg_id = "alpha";
    alpha_.catchup = Catchup{CatchupMode::Append, 1, "?utc={utc}"};
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    state_->write()->rows_db = std::make_shared<Db>(std::move(*rows));
    show({alpha_, beta_});
  }
  void exec(const std::string& sql) {
    auto r = state_->write()->db.exec(sql.c_str());
    ASSERT_TRUE(r) << sql;
  }
  void add_programme(int64_t start, int64_t stop, const std::string& title) {
    const std::string table = test::programmes_of(state_->write()->db, list_);
    exec("INSERT INTO " + table + " (playlist_id, epg_id, start, stop, title) VALUES (" + std::to_string(list_) +
         ", 'alpha', " + std::to_string(start) + ", " + std::to_string(stop) + ", '" + title + "')");
  }
  // The player's pause flag as the fake reports it back.
  void player_paused(bool on) { player_->text["pause"] = on ? "yes" : "no"; }
  double behind() { return state_->read()->behind_live_seconds; }
  std::string toast() const { return window_.get_toast_text().toStdString(); }

  int64_t list_ = 0;
  Channel alpha_;
  Channel beta_;
};

TEST_F(LiveControls, PausedStretchesAddUpAndBackToLiveClearsThem) {
  tune_channel(window_, window_, window_, state_, *player_, 0);
  const auto t0 = std::chrono::steady_clock::now();
  player_paused(false);
  pause_clicked(window_, state_, *player_, t0);
  EXPECT_TRUE(window_.get_paused());
  player_paused(true);
  pause_clicked(window_, state_, *player_, t0 + 3s);
  EXPECT_FALSE(window_.get_paused());
  EXPECT_NEAR(behind(), 3.0, 1e-9);

  player_paused(false);
  pause_clicked(window_, state_, *player_, t0 + 10s);
  player_paused(true);
  pause_clicked(window_, state_, *player_, t0 + 12500ms);
  EXPECT_NEAR(behind(), 5.5, 1e-9);

  window_.set_paused_text("5 s behind live");
  player_->commands.clear();
  resume_playback(window_, state_, *player_);
  EXPECT_EQ(behind(), 0.0);
  EXPECT_FALSE(state_->read()->paused_at);
  EXPECT_FALSE(window_.get_paused());
  EXPECT_EQ(window_.get_paused_text(), "");
  // Tuned again from scratch.
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:9/a.ts"});
}

TEST_F(LiveControls, PauseWithoutAChannelDoesNothing) {
  pause_clicked(window_, state_, *player_);
  EXPECT_TRUE(player_->commands.empty());
  EXPECT_FALSE(window_.get_paused());
}

TEST_F(LiveControls, BackToLiveReturnsToTheChannelEvenWhenTheListNoLongerHoldsIt) {
  ASSERT_TRUE(replace_channels(state_->write()->db, list_, std::vector<Channel>{alpha_, beta_}));
  refresh_groups(window_, state_, true);
  refresh_channel_list(window_, window_, state_);
  tune_channel(window_, window_, window_, state_, *player_, 1);
  state_->write()->find_text = "Alpha";
  refresh_channel_list(window_, window_, state_);
  ASSERT_FALSE(state_->read()->current_index);
  player_->commands.clear();
  resume_playback(window_, state_, *player_);
  EXPECT_EQ(window_.get_current_channel_name(), "Beta");
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:9/b.ts"});
}

TEST_F(LiveControls, PreviousChannel) {
  previous_channel(window_, state_, *player_);
  EXPECT_EQ(toast(), "No previous channel yet");
  tune_channel(window_, window_, window_, state_, *player_, 0);
  tune_channel(window_, window_, window_, state_, *player_, 1);
  previous_channel(window_, state_, *player_);
  EXPECT_EQ(window_.get_current_channel_name(), "Alpha");
}

TEST_F(LiveControls, FromTheStartPlaysTheProgrammeOnAirFromTheArchive) {
  play_on_air_from_start(window_, state_, *player_);
  EXPECT_TRUE(player_->commands.empty()) << "nothing plays without a channel";

  tune_channel(window_, window_, window_, state_, *player_, 1);
  play_on_air_from_start(window_, state_, *player_);
  EXPECT_EQ(toast(), "No programme information for this channel");

  add_programme(kNow - 30 * kMin, kNow + 30 * kMin, "Evening news");
  tune_channel(window_, window_, window_, state_, *player_, 0);
  player_->loads_at.clear();
  play_on_air_from_start(window_, state_, *player_);
  ASSERT_EQ(player_->loads_at.size(), 1u);
  EXPECT_EQ(player_->loads_at[0].first, "http://127.0.0.1:9/a.ts?utc=" + std::to_string((kNow - 30 * kMin) / 1000));
  EXPECT_TRUE(window_.get_vod_mode());
  const std::string title = window_.get_vod_player_title().toStdString();
  EXPECT_TRUE(title.starts_with("Evening news · Alpha · ")) << title;
}

// The channel's own archive is live TV behind live: "Back to live" ends it in full screen and plays the
// channel from live; other on-demand playback is not an archive.
TEST_F(LiveControls, BackToLiveLeavesTheArchiveInFullScreen) {
  add_programme(kNow - 30 * kMin, kNow + 30 * kMin, "Evening news");
  tune_channel(window_, window_, window_, state_, *player_, 0);
  window_.set_fullscreen_mode(true);
  play_on_air_from_start(window_, state_, *player_);
  ASSERT_TRUE(window_.get_vod_mode());
  EXPECT_TRUE(window_.get_vod_from_archive());
  player_->loads_at.clear();
  resume_playback(window_, state_, *player_);
  EXPECT_FALSE(window_.get_vod_mode());
  EXPECT_FALSE(window_.get_vod_from_archive());
  EXPECT_FALSE(state_->read()->vod.other_playing);
  EXPECT_TRUE(window_.get_fullscreen_mode());
  ASSERT_FALSE(loaded().empty());
  EXPECT_EQ(loaded().back().find("utc="), std::string::npos) << loaded().back();
  play_on_demand(window_, state_, *player_, "http://127.0.0.1:9/film.mp4", "Film");
  EXPECT_FALSE(window_.get_vod_from_archive());
}

// Another channel's past played from the guide: back to live is that channel live, not the one tuned before.
TEST_F(LiveControls, BackToLiveAfterAnotherChannelsArchiveTunesThatChannel) {
  tune_channel(window_, window_, window_, state_, *player_, 1);
  play_programme_guarded(window_, state_, *player_, alpha_,
                         Programme{"alpha", kNow - 90 * kMin, kNow - 30 * kMin, "News"});
  ASSERT_TRUE(window_.get_vod_from_archive());
  player_->commands.clear();
  player_->loads_at.clear();
  resume_playback(window_, state_, *player_);
  EXPECT_FALSE(window_.get_vod_mode());
  EXPECT_EQ(window_.get_current_channel_name(), "Alpha");
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:9/a.ts"});
  // Once back, a later "Back to live" stays on it.
  player_->commands.clear();
  player_->loads_at.clear();
  resume_playback(window_, state_, *player_);
  EXPECT_EQ(window_.get_current_channel_name(), "Alpha");
}

TEST_F(LiveControls, ALockedChannelAsksForThePinBeforeItsArchivePlays) {
  add_programme(kNow - 30 * kMin, kNow + 30 * kMin, "Evening news");
  tune_channel(window_, window_, window_, state_, *player_, 0);
  {
    auto s = state_->write();
    ASSERT_TRUE(set_flag(s->db, 1, kMarkChannel, channel_ref(alpha_), std::nullopt, true));
    set_parental_pin(s->db, "1234");
    s->unlocked_until_ms = 0;
  }
  player_->loads_at.clear();
  play_programme_guarded(window_, state_, *player_, alpha_, Programme{"alpha", kNow - 30 * kMin, kNow, "News"});
  EXPECT_TRUE(window_.get_pin_prompt_open());
  EXPECT_EQ(window_.get_pin_prompt_title(), "PIN to watch this channel");
  EXPECT_TRUE(player_->loads_at.empty());

  // While the PIN's unlock holds it plays at once.
  window_.set_pin_prompt_open(false);
  state_->write()->unlocked_until_ms = kNow + kMin;
  play_programme_guarded(window_, state_, *player_, alpha_, Programme{"alpha", kNow - 30 * kMin, kNow, "News"});
  EXPECT_FALSE(window_.get_pin_prompt_open());
  EXPECT_EQ(player_->loads_at.size(), 1u);
}

TEST_F(LiveControls, AnArchiveThatCannotBeMadeIsSaid) {
  play_programme_guarded(window_, state_, *player_, beta_, Programme{"beta", kNow - kMin, kNow, "News"});
  EXPECT_EQ(toast(), "This channel has no archive");
  EXPECT_TRUE(player_->loads_at.empty());
}

// Once the playing channel leaves the list shown, the timers still speak for it.
TEST_F(LiveControls, TimersFollowThePlayingChannelOutsideTheList) {
  tune_channel(window_, window_, window_, state_, *player_, 1);
  const auto started = playback_start();
  ASSERT_TRUE(started);
  {
    auto s = state_->write();
    s->current_index.reset();
    s->paused_at = *started;
  }
  show({alpha_});
  window_.set_paused(true);
  playback_watchdog_tick(window_, window_, state_, *player_, *started + 21s);
  EXPECT_EQ(info(), kNoPictureText);
  playback_timer_tick(window_, window_, state_, playback_, *player_, *started + 150s);
  EXPECT_EQ(window_.get_paused_text(), "2 min 30 s behind live");
}

TEST_F(LiveControls, TheSleepTimerEndsThePlayingChannel) {
  tune_channel(window_, window_, window_, state_, *player_, 0);
  playback_.sleep_until_ms = kNow - 1;
  playback_timer_tick(window_, window_, state_, playback_, *player_, std::chrono::steady_clock::now());
  EXPECT_FALSE(state_->read()->current_channel);
  EXPECT_EQ(info(), kSleepEndedText);
  // With nothing playing there is nothing behind live.
  window_.set_paused(false);
  playback_timer_tick(window_, window_, state_, playback_, *player_, std::chrono::steady_clock::now());
  EXPECT_EQ(window_.get_paused_text(), "");
}

}  // namespace
}  // namespace kr
