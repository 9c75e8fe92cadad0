// The playback module's handlers: the live skip steps within the time shift, the sound and picture
// panel's choices as the player and the window see them, and the playback settings page's switches,
// choices and audio languages.
#include <gtest/gtest.h>

#include <chrono>

#include "db/settings.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
#include "playback/player_handlers.h"
#include "support/guide_table.h"

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::TuningTest;

constexpr int64_t kNow = 1'705'345'800'000;

class PlayerHandlers : public TuningTest {
 protected:
  PlaybackState playback_;
  void SetUp() override {
    TuningTest::SetUp();
    set_now_ms_for_tests(kNow);
    list_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
    alpha_ = make_channel(list_, "a", "Alpha", "http://127.0.0.1:9/a.ts");
    alpha_.epg_id = "alpha";
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    state_->write()->rows_db = std::make_shared<Db>(std::move(*rows));
    show({alpha_});
  }
  // The relative seeks sent to the player, in seconds.
  std::vector<std::string> seeks() const {
    std::vector<std::string> out;
    for (const auto& c : player_->commands)
      if (c.size() == 3 && c[0] == "seek") out.push_back(c[1]);
    return out;
  }
  std::optional<std::string> setting(const char* key) {
    auto v = get_setting(state_->write()->db, key);
    return v ? *v : std::nullopt;
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }

  int64_t list_ = 0;
  Channel alpha_;
};

TEST_F(PlayerHandlers, SkipForwardStopsAtTheLiveEdge) {
  const auto now = std::chrono::steady_clock::now();
  // Without a channel nothing moves.
  skip_step(window_, state_, *player_, -1, now);
  EXPECT_TRUE(seeks().empty());

  tune_channel(window_, window_, window_, state_, *player_, 0);
  state_->write()->behind_live_seconds = 12.0;
  window_.set_bar_visible(false);
  skip_step(window_, state_, *player_, 1, now);
  EXPECT_EQ(seeks(), std::vector<std::string>{"12"});
  EXPECT_EQ(state_->read()->behind_live_seconds, 0.0);
  // At the live edge: nothing more.
  skip_step(window_, state_, *player_, 1, now);
  EXPECT_EQ(seeks().size(), 1u);
  // Back always, by the step, and the time shift grows.
  skip_step(window_, state_, *player_, -1, now);
  EXPECT_EQ(seeks().back(), "-10");
  EXPECT_EQ(state_->read()->behind_live_seconds, 10.0);
  // While paused the paused time counts as behind: 10 s shifted + 40 s paused, one 30-s step forward.
  state_->write()->paused_at = now - 40s;
  skip_step(window_, state_, *player_, 1, now);
  EXPECT_EQ(seeks().back(), "30");
  EXPECT_EQ(state_->read()->behind_live_seconds, 0.0);
}

TEST_F(PlayerHandlers, TrackChoicesSetThePlayerAndRefreshThePanel) {
  player_->ints["track-list/count"] = 0;
  choose_audio_track(window_, state_, playback_, *player_, 2);
  EXPECT_EQ(player_->text["aid"], "2");
  for (auto [id, sid] : std::vector<std::pair<int, std::string>>{{0, "no"}, {-3, "no"}, {1, "1"}, {4, "4"}}) {
    choose_subtitle_track(window_, state_, playback_, *player_, id);
    EXPECT_EQ(player_->text["sid"], sid) << id;
  }
  // The panel's lists were rebuilt: "Off" leads the subtitles even without tracks.
  ASSERT_TRUE(window_.get_subtitle_track_rows());
  EXPECT_EQ(window_.get_subtitle_track_rows()->rowCount(), 1);

  open_sound_and_picture(window_, state_, playback_, *player_);
  EXPECT_TRUE(window_.get_sound_picture_open());
  EXPECT_EQ(window_.get_audio_track_rows()->rowCount(), 0);
}

// The volume keys' steps: the player and the window follow, within 0 to 100, and every press shows the level.
TEST_F(PlayerHandlers, VolumeStepsStayWithinTheRangeAndAStepUpBringsTheSoundBack) {
  int shown = 0;
  QObject::connect(&window_, &MainWindow::show_volume_level_called, [&] { ++shown; });
  struct Step {
    int step;
    int volume;
  };
  for (const Step& s :
       {Step{-5, 95}, Step{5, 100}, Step{5, 100}, Step{-60, 40}, Step{-300, 0}, Step{-5, 0}, Step{12, 12}}) {
    change_volume(window_, *player_, s.step);
    EXPECT_EQ(window_.get_volume(), s.volume) << s.step;
    EXPECT_EQ(player_->text["volume"], std::to_string(s.volume)) << s.step;
  }
  EXPECT_EQ(shown, 7);
  player_->muted = true;
  window_.set_muted(true);
  change_volume(window_, *player_, -5);
  EXPECT_TRUE(player_->muted);
  EXPECT_EQ(window_.get_volume(), 7);
  change_volume(window_, *player_, 5);
  EXPECT_FALSE(player_->muted);
  EXPECT_FALSE(window_.get_muted());
  EXPECT_EQ(window_.get_volume(), 12);
}

TEST_F(PlayerHandlers, SpeedOutsideTheListPlaysAtOneAndMarksIt) {
  struct Case {
    int index;
    std::string speed;
    int shown;
  };
  for (const Case& c : std::vector<Case>{
           {0, "0.5", 0}, {1, "0.75", 1}, {3, "1.25", 3}, {5, "2", 5}, {9, "1", 2}, {-1, "1", 2}, {6, "1", 2}}) {
    window_.set_speed_index(-7);
    choose_speed(window_, *player_, c.index);
    EXPECT_EQ(player_->text["speed"], c.speed) << c.index;
    EXPECT_EQ(window_.get_speed_index(), c.shown) << c.index;
  }
}

TEST_F(PlayerHandlers, PictureSizeWrapsIsStoredAndAnnounced) {
  struct Case {
    int index;
    int size;
    const char* notice;
    const char* keepaspect;
    const char* panscan;
    const char* aspect;
  };
  for (const Case& c : std::vector<Case>{{0, 0, "Picture: fit", "yes", "0", "-1"},
                                         {2, 2, "Picture: stretched", "no", "0", "-1"},
                                         {6, 1, "Picture: fill the screen", "yes", "1.0", "-1"},
                                         {-1, 4, "Picture: 4:3", "yes", "0", "4:3"},
                                         {3, 3, "Picture: 16:9", "yes", "0", "16:9"}}) {
    choose_picture_size(window_, window_, window_, state_, *player_, c.index);
    EXPECT_EQ(window_.get_picture_size_index(), c.size) << c.index;
    EXPECT_EQ(window_.get_picture_index(), c.size) << c.index;
    EXPECT_EQ(setting("picture"), std::to_string(c.size)) << c.index;
    EXPECT_EQ(toast(), c.notice) << c.index;
    EXPECT_EQ(player_->text["keepaspect"], c.keepaspect) << c.index;
    EXPECT_EQ(player_->text["panscan"], c.panscan) << c.index;
    EXPECT_EQ(player_->text["video-aspect-override"], c.aspect) << c.index;
  }
}

TEST_F(PlayerHandlers, SleepTimerChoices) {
  choose_sleep_timer(window_, window_, state_, playback_, 1);
  EXPECT_EQ(playback_.sleep_until_ms, kNow + 15 * 60'000);
  EXPECT_EQ(window_.get_sleep_timer_index(), 1);
  EXPECT_EQ(window_.get_sleep_timer_label().toStdString(), "Stops in 15 minutes");

  // The end of the programme without a channel or a guide: the notice, and the timer stays.
  choose_sleep_timer(window_, window_, state_, playback_, 6);
  EXPECT_EQ(toast(), kNoGuideForSleepText);
  EXPECT_EQ(playback_.sleep_until_ms, kNow + 15 * 60'000);
  EXPECT_EQ(window_.get_sleep_timer_index(), 1);
  tune_channel(window_, window_, window_, state_, *player_, 0);
  window_.set_toast_text({});
  choose_sleep_timer(window_, window_, state_, playback_, 6);
  EXPECT_EQ(toast(), kNoGuideForSleepText);
  EXPECT_EQ(playback_.sleep_timer_choice, 1);

  // With a programme on air it stops at its end.
  const std::string table = test::programmes_of(state_->write()->db, list_);
  auto r = state_->write()->db.exec(("INSERT INTO " + table + " (playlist_id, epg_id, start, stop, title) VALUES (" +
                                     std::to_string(list_) + ", 'alpha', " + std::to_string(kNow - 60'000) + ", " +
                                     std::to_string(kNow + 20 * 60'000) + ", 'News')")
                                        .c_str());
  ASSERT_TRUE(r);
  choose_sleep_timer(window_, window_, state_, playback_, 6);
  EXPECT_EQ(playback_.sleep_until_ms, kNow + 20 * 60'000);
  EXPECT_EQ(window_.get_sleep_timer_index(), 6);

  // Off, and anything outside the list, switch it off.
  for (int index : {0, 7, -2}) {
    choose_sleep_timer(window_, window_, state_, playback_, 3);
    choose_sleep_timer(window_, window_, state_, playback_, index);
    EXPECT_FALSE(playback_.sleep_until_ms) << index;
    EXPECT_EQ(window_.get_sleep_timer_index(), 0) << index;
    EXPECT_EQ(window_.get_sleep_timer_label().toStdString(), "") << index;
  }
}

TEST_F(PlayerHandlers, PlaybackSettingsAreStoredAndShown) {
  // Switches turn over from their defaults: hardware decoding is on, subtitles off.
  toggle_playback_setting(window_, window_, window_, state_, *player_, "hwdec");
  EXPECT_EQ(setting("hwdec"), "0");
  EXPECT_FALSE(window_.get_hwdec_setting());
  EXPECT_EQ(player_->text["hwdec"], "no");
  toggle_playback_setting(window_, window_, window_, state_, *player_, "subs_on");
  EXPECT_EQ(setting("subs_on"), "1");
  EXPECT_TRUE(window_.get_subs_on_setting());
  // A stored "true" reads as off.
  ASSERT_TRUE(set_setting(state_->write()->db, "resume_last", std::string("true")));
  toggle_playback_setting(window_, window_, window_, state_, *player_, "resume_last");
  EXPECT_EQ(setting("resume_last"), "1");

  choose_playback_setting(window_, window_, window_, state_, *player_, "seek_back", 3);
  EXPECT_EQ(setting("seek_back"), "3");
  EXPECT_EQ(window_.get_seek_back_index(), 3);
  choose_playback_setting(window_, window_, window_, state_, *player_, "info_timeout", 3);
  EXPECT_EQ(window_.get_bar_hide_seconds(), 0);
  // A stored 2 (the other desktop system's player, from a backup) is kept and shown as such; 3 is no choice.
  choose_playback_setting(window_, window_, window_, state_, *player_, "external_player", 1);
  EXPECT_EQ(window_.get_external_player_index(), 1);
  choose_playback_setting(window_, window_, window_, state_, *player_, "external_player", 2);
  EXPECT_EQ(window_.get_external_player_index(), 2);
  EXPECT_EQ(setting("external_player"), "2");
  choose_playback_setting(window_, window_, window_, state_, *player_, "external_player", 3);
  EXPECT_EQ(window_.get_external_player_index(), 0);
}

TEST_F(PlayerHandlers, AudioLanguagesAreCleanedOrCleared) {
  save_audio_languages(window_, window_, window_, state_, *player_, " Eng , fra,DEU  ,");
  EXPECT_EQ(setting("audio_lang"), "eng,fra,deu");
  EXPECT_EQ(toast(), "Languages saved");
  EXPECT_EQ(player_->text["alang"], "eng,fra,deu");
  EXPECT_EQ(window_.get_audio_lang_text().toStdString(), "eng,fra,deu");
  save_audio_languages(window_, window_, window_, state_, *player_, "  ,  ");
  EXPECT_FALSE(setting("audio_lang"));
  EXPECT_EQ(toast(), "Languages: as the channel sends them");
  EXPECT_EQ(split_lower_words("a b\tC,,d"), (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace
}  // namespace kr
