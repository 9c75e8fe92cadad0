// The ads module on the UI thread against a real ad client (fed by the fake ad service) and a recording
// player: the placements written into AdSlots, the full-screen ad timeline, the pause ad, links and the
// scripted steps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <functional>

#include "ad_slots.h"
#include "ads/ads_ui.h"
#include "images/logos.h"
#include "live/channel_list.h"
#include "live/channel_model.h"
#include "live/test_tuning_support.h"
#include "spine/channel_views.h"
#include "spine/event_actions.h"
#include "spine/opener.h"
#include "support/fake_ads.h"
#include "vod/vod_playback.h"

namespace kr {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// 2026-03-10T12:00:00Z
constexpr int64_t kNow = 1'773'144'000'000;
constexpr int64_t kMinute = 60'000;

// Two clocks drive these tests. set_now_ms_for_tests moves the wall clock, which decides the
// spacing between ads and the day a view is filed under; elapsed_ is the clock handed to the
// module, which runs the picture wait, the countdown and the repeat guard on links. Moving one
// does not move the other, so a test has to step the clock its case depends on.
class AdsUiTest : public test::TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    set_now_ms_for_tests(kNow);
    // This opener keeps the address and answers true at once, so a click counts as opened within
    // the same call and no browser starts.
    set_url_opener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    // A KR_SNAPSHOT left in the environment would print links instead of handing them to the
    // opener, and opened_ would stay empty.
    unsetenv("KR_SNAPSHOT");
    // The films player's Stop, as the wiring fills it.
    ads_.film.stop_on_demand = [this] { stop_on_demand(window_, state_, *player_); };
  }
  void TearDown() override {
    // The module is stopped first, while the slots, the state and the player it works on still
    // exist; the opener goes next because it captures this fixture.
    stop_ads_ui(ads_);
    set_url_opener(nullptr);
    TuningTest::TearDown();
  }

  // The module over a feed of `ads` (each eligible for every placement unless changed).
  void start(std::vector<json> ads, bool enabled = true) {
    json feed{{"graceHours", 0}, {"ads", ads}};
    service_.set_feed(feed.dump());
    // With `enabled` false the feed address is empty and nothing is fetched; the module is
    // installed all the same, so its hooks can be called and must cope without ads.
    ads::AdsConfig config{enabled ? service_.feed_url() : "", "", "", true};
    // Each start is a first run in a data folder of its own.
    data_.push_back(std::make_unique<test::TempDir>());
    client_ = std::make_shared<ads::AdsClient>(config, data_.back()->path(), 1, [] { return ads::Locale{"GB", "en"}; });
    if (enabled) {
      ASSERT_TRUE(client_->fetch_ad_feed());
    }
    MainWindow& w = *ads_window_;
    // One window fills all five roles of AdScreens. The clock lambda reads elapsed_ at the moment
    // of asking, so a test changes the module's time by changing that field, without a new
    // install.
    install_ads_ui(AdScreens{w, w, w, w, w}, slots_, state_, ads_, client_, pictures_, false,
                   [this] { return std::chrono::steady_clock::time_point(elapsed_); });
  }
  static json ad(const std::string& id, int seconds = 8) {
    json a = test::eligible_ad(id, {"poster", "channel", "details", "pause", "preroll", "midroll", "postroll"},
                               "http://127.0.0.1:9/" + id + ".png");
    a["seconds"] = seconds;
    return a;
  }
  // Puts a red picture into the cache under the address ad() gave the same id, as a finished
  // download would. A channel row that is already shown gets its picture within this call, without
  // a tick.
  void picture_arrives(const std::string& id) {
    QImage image(64, 36, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    pictures_->store_loaded_image("http://127.0.0.1:9/" + id + ".png", image);
  }
  void play(std::string kind = "MOVIE", std::string ref = "1:film") {
    state_->write()->vod.now_playing = VodPlayRequest{"Film", std::move(kind), std::move(ref), std::nullopt, 0};
  }
  // One call makes one tick, however long the step: advance(20s) shows the module a single jump of
  // 20 s, not a series of ticks.
  void advance(std::chrono::milliseconds d) {
    elapsed_ += d;
    tick_ad_overlay(ads_);
  }
  // Looks up the views of ad "a" alone, under one fixed day. A missing day or placement reads as
  // 0, and views made after the wall clock has moved to another day are not found.
  int views(const std::string& placement) {
    const auto s = client_->state_copy();
    auto day = s.pending.find("2026-03-10");
    if (day == s.pending.end()) return 0;
    auto t = day->second.find("a|" + placement);
    return t == day->second.end() ? 0 : t->second.views;
  }

  test::FakeAdsService service_;
  std::vector<std::unique_ptr<test::TempDir>> data_;
  std::shared_ptr<ads::AdsClient> client_;
  std::shared_ptr<ImageCache> pictures_ = std::make_shared<ImageCache>(0, std::make_shared<ImageCache::Queue>());
  AdSlots slots_{nullptr};
  AdsState ads_;
  // Moves in advance() or by a test adding to it, never with real time, which makes limits such as
  // 3999 ms against 4000 ms exact.
  std::chrono::steady_clock::duration elapsed_{1h};
  std::vector<std::string> opened_;
  MainWindow* ads_window_ = &window_;  // the window the module is installed on
};

// With ads off, the film must be loaded inside the pre-roll call itself, at 0.0 s. The state line
// still ends in middle=1:film@-1: the title was noted for the mid-roll check, but no position has
// been seen yet.
TEST_F(AdsUiTest, WithoutAFeedNothingShowsAndPlaybackStartsAtOnce) {
  start({ad("a")}, false);
  play();
  ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", 0);
  EXPECT_EQ(player_->loads_at, (std::vector<std::pair<std::string, double>>{{"http://x/film.mp4", 0.0}}));
  slots_.invoke_ad_page_changed("live");
  ad_hooks().pick_details_ad(window_, state_, "1:film");
  ad_hooks().pick_poster_ad();
  EXPECT_FALSE(slots_.get_channel_ad().present);
  EXPECT_FALSE(slots_.get_details_ad().present);
  EXPECT_FALSE(ad_hooks().sponsored_poster_card(window_, 10));
  EXPECT_FALSE(ad_hooks().sponsored_channel_row(10));
  EXPECT_EQ(slots_.get_channel_ad_row(), -1);
  EXPECT_FALSE(std::filesystem::exists(data_.back()->path() / "ads"));
  EXPECT_EQ(ads_state_line(ads_),
            "ads: enabled=false poster=None channel=None channel-row=-1 details=None pause=None full=None left=0 "
            "busy=false middle=1:film@-1");
}

TEST_F(AdsUiTest, ChannelRowFollowsThePickTheFinderAndTheProfile) {
  start({ad("a")});
  // A list rebuilt before any pick has no sponsored row.
  refresh_channel_list(window_, window_, state_);
  EXPECT_FALSE(state_->read()->channel_model->card_shown());
  EXPECT_EQ(slots_.get_channel_ad_row(), -1);

  show({make_channel(1, "1", "One", "u"), make_channel(1, "2", "Two", "u"), make_channel(1, "3", "Three", "u")});
  auto model = new_channel_model(state_->read()->channels_shown, {}, {}, {}, false, false, false, std::nullopt, nullptr,
                                 nullptr);
  state_->write()->channel_model = model;
  slots_.invoke_ad_page_changed("guide");
  EXPECT_FALSE(slots_.get_channel_ad().present);
  slots_.invoke_ad_page_changed("live");
  EXPECT_EQ(slots_.get_channel_ad().headline, "Headline a");
  EXPECT_EQ(slots_.get_channel_ad().link_label, "example.org/a");
  EXPECT_FALSE(slots_.get_channel_ad().has_image);
  EXPECT_TRUE(model->card_shown());
  EXPECT_EQ(model->rowCount(), 4);
  // Three channels and the sponsored row make 4, so the row sits at index 3, after the last
  // channel.
  EXPECT_EQ(slots_.get_channel_ad_row(), 3);
  // Built twice, counted once, and only after the model's call.
  (void)model->data(model->index(3), ChannelModel::kRowRole);
  (void)model->data(model->index(3), ChannelModel::kRowRole);
  EXPECT_EQ(views("channel"), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(views("channel"), 1);
  // The picture arrives: the shown record is written again with it.
  picture_arrives("a");
  EXPECT_TRUE(slots_.get_channel_ad().has_image);

  struct Case {
    const char* what;
    QString finder;
    bool kids;
    size_t channels;
    bool shown;
  };
  // The finder text is trimmed before it is judged: two spaces count as no search, " x " as one. A
  // search, a kids profile or fewer than three channels each remove the row.
  const Case cases[] = {
      {"finder text", " x ", false, 3, false},
      {"finder blank", "  ", false, 3, true},
      {"kids profile", "", true, 3, false},
      {"two channels", "", false, 2, false},
  };
  for (const Case& c : cases) {
    window_.set_channel_finder_text(c.finder);
    ProfileInfo profile;
    profile.kids = c.kids;
    window_.set_active_profile_info(profile);
    // This call also updates the row number in AdSlots, so it has to come before the check of
    // get_channel_ad_row.
    EXPECT_EQ(ad_hooks().sponsored_channel_row(c.channels), c.shown) << c.what;
    EXPECT_EQ(slots_.get_channel_ad_row(), c.shown ? 3 : -1) << c.what;
  }
}

TEST_F(AdsUiTest, DetailsCardIsPickedOncePerTitleAndProfile) {
  start({ad("a")});
  ad_hooks().pick_details_ad(window_, state_, "1:film");
  EXPECT_EQ(slots_.get_details_ad().advertiser, "Maker a");
  EXPECT_EQ(views("details"), 1);
  ad_hooks().pick_details_ad(window_, state_, "1:film");
  EXPECT_EQ(views("details"), 1);
  state_->write()->active_profile_id = 2;  // a profile that does not exist counts as a kids profile
  // The title is the same, but the profile has changed, so the earlier pick no longer holds; the
  // new pick takes the card away and leaves the count at 1.
  ad_hooks().pick_details_ad(window_, state_, "1:film");
  EXPECT_FALSE(slots_.get_details_ad().present);
  EXPECT_EQ(views("details"), 1);
}

TEST_F(AdsUiTest, PosterCardNeedsThreeTitles) {
  json blank = ad("a");
  blank["advertiser"] = "  ";
  start({blank});
  ad_hooks().pick_poster_ad();
  EXPECT_FALSE(ad_hooks().sponsored_poster_card(window_, 2));
  auto card = ad_hooks().sponsored_poster_card(window_, 3);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->headline, "Headline a");
  EXPECT_EQ(card->caption, "Sponsored");
  EXPECT_EQ(card->picture_url, "http://127.0.0.1:9/a.png");
  EXPECT_EQ(card->position, 3u);
  // Two notes of the same card make one view, and the view is counted when the event loop runs.
  ad_hooks().note_sponsored_card_shown();
  ad_hooks().note_sponsored_card_shown();
  QCoreApplication::processEvents();
  EXPECT_EQ(views("poster"), 1);
}

TEST_F(AdsUiTest, PrerollStartLimitAndPictureWait) {
  struct Case {
    int64_t start_ms;
    std::string kind;
    bool ad;
  };
  // The limit is exclusive: a film resumed at 59,999 ms still gets a pre-roll, at 60,000 ms it
  // does not. Episodes are treated like films, recordings get none even from the beginning.
  const Case cases[] = {
      {59'999, "MOVIE", true}, {60'000, "MOVIE", false}, {0, "EPISODE", true}, {0, "RECORDING", false}};
  for (const Case& c : cases) {
    start({ad("a")});
    set_now_ms_for_tests(kNow + 100 * kMinute);  // well after any earlier full-screen ad
    player_->loads_at.clear();
    play(c.kind);
    ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", c.start_ms);
    EXPECT_EQ(ad_hooks().video_ad_active(), c.ad) << c.start_ms << c.kind;
    EXPECT_EQ(player_->loads_at.empty(), c.ad) << c.start_ms << c.kind;
    ad_hooks().cancel_video_ad();
    set_now_ms_for_tests(kNow);
  }
  // No picture within 4 s: the film starts without a view.
  start({ad("a")});
  play();
  player_->loads_at.clear();
  ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", 30'000);
  EXPECT_FALSE(slots_.get_video_ad().present);
  advance(3999ms);
  EXPECT_TRUE(ad_hooks().video_ad_active());
  // 3999 + 1 ms reaches the 4 s limit exactly, which already ends the wait. The film then starts
  // at 30.0 s: the 30,000 ms of the request, turned into the player's seconds.
  advance(1ms);
  EXPECT_FALSE(ad_hooks().video_ad_active());
  EXPECT_EQ(player_->loads_at, (std::vector<std::pair<std::string, double>>{{"http://x/film.mp4", 30.0}}));
  EXPECT_EQ(views("preroll"), 0);
}

TEST_F(AdsUiTest, CountdownClampsAndEnds) {
  struct Case {
    int seconds;
    int shown;
  };
  // Durations are held between 5 and 15 s: 3 becomes 5, 30 becomes 15, 8 stays.
  for (const Case c : {Case{3, 5}, Case{30, 15}, Case{8, 8}}) {
    start({ad("a", c.seconds)});
    set_now_ms_for_tests(kNow + c.seconds * 100 * kMinute);
    picture_arrives("a");
    play();
    player_->loads_at.clear();
    ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", 0);
    // The picture was there: shown in the same call, with the player stopped and nothing loaded.
    ASSERT_TRUE(slots_.get_video_ad().present) << c.seconds;
    EXPECT_TRUE(slots_.get_video_ad().has_image);
    EXPECT_EQ(slots_.get_video_ad_seconds(), c.shown);
    EXPECT_EQ(stops(), 1u);
    player_->commands.clear();
    // Leaves 800 ms on the clock. The remaining time is rounded up, so the display reads 1, not 0,
    // while the ad is still there: with 8 s, 7200 ms have passed.
    advance(std::chrono::milliseconds(c.shown * 1000 - 800));
    EXPECT_EQ(slots_.get_video_ad_seconds(), 1);
    EXPECT_TRUE(player_->loads_at.empty());
    advance(800ms);
    EXPECT_FALSE(slots_.get_video_ad().present);
    EXPECT_EQ(slots_.get_video_ad_seconds(), 0);
    EXPECT_EQ(player_->loads_at.size(), 1u);
  }
}

TEST_F(AdsUiTest, SkipResumesOnlyTheSameItemAndStopDropsTheAd) {
  start({ad("a")});
  picture_arrives("a");
  play("MOVIE", "1:first");
  ad_hooks().start_preroll_ad(state_, *player_, "http://x/first.mp4", 0);
  ASSERT_TRUE(slots_.get_video_ad().present);
  EXPECT_EQ(views("preroll"), 1);
  play("MOVIE", "1:second");  // another title started meanwhile
  // The ad was started for 1:first. Now that 1:second is playing, ending the ad must not load the
  // first film over it.
  slots_.invoke_skip_video_ad();
  EXPECT_FALSE(slots_.get_video_ad().present);
  EXPECT_TRUE(player_->loads_at.empty());

  // Stopping during the ad: nothing is loaded afterwards.
  set_now_ms_for_tests(kNow + 30 * kMinute);
  play("MOVIE", "1:first");
  ad_hooks().start_preroll_ad(state_, *player_, "http://x/first.mp4", 0);
  ASSERT_TRUE(ad_hooks().video_ad_active());
  ad_hooks().cancel_video_ad();
  EXPECT_FALSE(slots_.get_video_ad().present);
  // Longer than the 4 s picture wait and the longest countdown of 15 s together, so a timeline
  // that was still alive would have ended and loaded the film by now.
  advance(20s);
  EXPECT_TRUE(player_->loads_at.empty());
}

TEST_F(AdsUiTest, MidrollNeedsPlaybackAcrossTheHalf) {
  struct Case {
    const char* what;
    double duration_s;
    std::vector<double> positions_s;
    bool seek_before_last;
    bool ad;
  };
  // Half of 2700 s is 1350 s. From 1349 to 1353 is a step of 4000 ms and still counts as playing;
  // 1353.0011 makes it 4001 ms, which is taken for a jump. The shortest film that qualifies lasts
  // 2700 s, so 2699.999 s is one millisecond short.
  const Case cases[] = {
      {"long film crosses the half", 2700, {1349, 1351}, false, true},
      {"a step of exactly 4 s", 2700, {1349, 1353}, false, true},
      {"a step of 4.001 s", 2700, {1349, 1353.0011}, false, false},
      {"too short", 2699.999, {1349, 1350.5}, false, false},
      {"a seek across the half", 2700, {1000, 1351}, true, false},
      {"first check already past the half", 2700, {1351, 1352}, false, false},
  };
  int64_t now = kNow;
  for (const Case& c : cases) {
    start({ad("a")});
    now += 100 * kMinute;
    set_now_ms_for_tests(now);
    play();
    player_->text["pause"] = "no";
    // Starting at 70 s is past the pre-roll limit, so this call begins the film's timeline without
    // showing an ad.
    ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", 70'000);
    for (size_t i = 0; i < c.positions_s.size(); ++i) {
      // Forgetting the last position is what stands for a seek: the jump from 1000 to 1351 then
      // has no earlier position to be measured from, so the half is not crossed by playing.
      if (c.seek_before_last && i + 1 == c.positions_s.size()) ad_hooks().clear_ads_position_mark();
      ad_hooks().check_midroll_ad(state_, *player_, c.positions_s[i], c.duration_s);
    }
    EXPECT_EQ(ad_hooks().video_ad_active(), c.ad) << c.what;
    if (c.ad) {
      // A mid-roll pauses the film rather than stopping it, so its position is kept and skipping
      // has merely to unpause.
      EXPECT_EQ(player_->commands.back(), (std::vector<std::string>{"set", "pause", "yes"})) << c.what;
      EXPECT_TRUE(ads_state_line(ads_).ends_with(" done")) << ads_state_line(ads_);
      picture_arrives("a");
      tick_ad_overlay(ads_);
      slots_.invoke_skip_video_ad();
      EXPECT_EQ(player_->commands.back(), (std::vector<std::string>{"set", "pause", "no"})) << c.what;
    }
    ad_hooks().cancel_video_ad();
  }
}

TEST_F(AdsUiTest, MidrollIsDecidedOncePerStartEvenWithoutAnAd) {
  start({});
  play();
  player_->text["pause"] = "no";
  ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", 0);
  ad_hooks().check_midroll_ad(state_, *player_, 1349, 2700);
  ad_hooks().check_midroll_ad(state_, *player_, 1350, 2700);
  EXPECT_NE(ads_state_line(ads_).find("middle=1:film@1350000 done"), std::string::npos);
  // Pausing before the half does not stop a later mid-roll.
  start({ad("a")});
  ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", 70'000);
  player_->text["pause"] = "yes";
  // Position 1349 is reported while the player is paused. Once it plays again, 1350 lies exactly
  // on the half and that is enough for the ad.
  ad_hooks().check_midroll_ad(state_, *player_, 1349, 2700);
  player_->text["pause"] = "no";
  ad_hooks().check_midroll_ad(state_, *player_, 1350, 2700);
  EXPECT_TRUE(ad_hooks().video_ad_active());
}

TEST_F(AdsUiTest, PostrollStopsTheFilmOnceWhenItEnds) {
  start({ad("a")});
  picture_arrives("a");
  play();
  window_.set_vod_mode(true);
  EXPECT_TRUE(ad_hooks().start_postroll_ad(state_));
  // The film's page stays until the ad ends: vod mode is turned off and the title cleared by the
  // skip, not by the start.
  EXPECT_TRUE(window_.get_vod_mode());
  EXPECT_FALSE(ad_hooks().start_postroll_ad(state_));  // one at a time
  slots_.invoke_skip_video_ad();
  EXPECT_FALSE(window_.get_vod_mode());
  EXPECT_FALSE(state_->read()->vod.now_playing);
  // Inside the 20-minute spacing there is no second one.
  play();
  EXPECT_FALSE(ad_hooks().start_postroll_ad(state_));
}

TEST_F(AdsUiTest, PauseAdOnlyFullScreenAndGoesOnResume) {
  start({ad("a")});
  play();
  window_.set_vod_mode(true);
  window_.set_vod_paused(true);
  // The refused cases come first, each with one thing in the way: no full screen, an open sound
  // and picture panel, a recording. When the last obstacle is gone the same call shows the ad, so
  // nothing else was holding it back.
  run_pause_ad_check(ads_);
  EXPECT_FALSE(slots_.get_pause_ad().present);  // not full screen
  window_.set_fullscreen_mode(true);
  window_.set_sound_picture_open(true);
  run_pause_ad_check(ads_);
  EXPECT_FALSE(slots_.get_pause_ad().present);
  window_.set_sound_picture_open(false);
  state_->write()->vod.other_playing = true;
  run_pause_ad_check(ads_);
  EXPECT_FALSE(slots_.get_pause_ad().present);  // a recording
  state_->write()->vod.other_playing = false;
  run_pause_ad_check(ads_);
  EXPECT_EQ(slots_.get_pause_ad().headline, "Headline a");
  EXPECT_EQ(views("pause"), 1);
  ad_hooks().show_pause_ad(false);
  EXPECT_FALSE(slots_.get_pause_ad().present);
  // A full-screen ad removes a pause ad and closes the sound and picture panel.
  set_now_ms_for_tests(kNow + 15 * kMinute);
  run_pause_ad_check(ads_);
  ASSERT_TRUE(slots_.get_pause_ad().present);
  window_.set_sound_picture_open(true);
  picture_arrives("a");
  EXPECT_TRUE(ad_hooks().start_postroll_ad(state_));
  EXPECT_FALSE(slots_.get_pause_ad().present);
  EXPECT_FALSE(window_.get_sound_picture_open());
}

// AdSlots and the hooks outlive the main window at shutdown: what they ask for then touches nothing.
TEST_F(AdsUiTest, AfterItsWindowHasGoneTheAdsTouchNothing) {
  auto gone = std::make_unique<MainWindow>(nullptr);
  ads_window_ = gone.get();
  start({ad("a")});
  picture_arrives("a");
  slots_.invoke_ad_page_changed("live");
  play();
  gone.reset();
  EXPECT_FALSE(ad_hooks().sponsored_channel_row(10));
  slots_.invoke_open_ad_link("channel");
  EXPECT_TRUE(opened_.empty());
  run_pause_ad_check(ads_);
  EXPECT_FALSE(slots_.get_pause_ad().present);
  run_ads_step(ads_, "vpause");
  EXPECT_TRUE(ad_hooks().start_postroll_ad(state_));
  tick_ad_overlay(ads_);
  slots_.invoke_skip_video_ad();
  EXPECT_FALSE(ad_hooks().video_ad_active());
  // Ending a post-roll normally closes the film through the window; with the window gone the title
  // stays as it was.
  EXPECT_TRUE(state_->read()->vod.now_playing);
}

TEST_F(AdsUiTest, LinksOpenOnceCountAndSaySo) {
  start({ad("a")});
  slots_.invoke_ad_page_changed("live");
  slots_.invoke_open_ad_link("channel");
  slots_.invoke_open_ad_link("channel");  // within 1.5 s
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://www.example.org/a/"}));
  EXPECT_EQ(window_.get_toast_text(), "Opening example.org/a in your browser");
  EXPECT_EQ(client_->state_copy().pending["2026-03-10"]["a|channel"].opens, 1);
  // Past the repeat guard, so what stops these two clicks is the empty poster slot and the unknown
  // name.
  elapsed_ += 1500ms;
  slots_.invoke_open_ad_link("poster");  // nothing held for the grid
  slots_.invoke_open_ad_link("nonsense");
  EXPECT_EQ(opened_.size(), 1u);

  // The platform refuses the address: the notice, and no open counted.
  set_url_opener([](const std::string&) { return false; });
  elapsed_ += 2s;
  slots_.invoke_open_ad_link("channel");
  EXPECT_EQ(window_.get_toast_text(), "Could not open the browser");
  EXPECT_EQ(client_->state_copy().pending["2026-03-10"]["a|channel"].opens, 1);

  // Under KR_SNAPSHOT the link is printed, not opened, and still counted.
  setenv("KR_SNAPSHOT", "1", 1);
  elapsed_ += 2s;
  testing::internal::CaptureStdout();
  slots_.invoke_open_ad_link("channel");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ads: would open https://www.example.org/a/\n");
  unsetenv("KR_SNAPSHOT");
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(client_->state_copy().pending["2026-03-10"]["a|channel"].opens, 2);
}

// An open counts once the browser has the address: a launcher that finds no browser counts none, and its
// sentence stays long enough to read over the full-screen ad.
TEST_F(AdsUiTest, AnOpenCountsOnlyWhenItHappened) {
  start({ad("a")});
  slots_.invoke_ad_page_changed("live");
  // Without a test opener the module starts the platform's launcher, xdg-open, which is looked up
  // through PATH.
  set_url_opener(nullptr);
  const auto bin = dir_.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The test's folder goes in front, so its xdg-open is found first, while the rest of PATH stays
  // usable.
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  const auto opens = [&] { return client_->state_copy().pending["2026-03-10"]["a|channel"].opens; };
  // Runs the event loop until the condition holds or the time is up. This is real time, unlike
  // elapsed_, because a real process has to answer. The condition is tested once more at the end,
  // so success on the last round is not lost.
  const auto wait_for = [](const std::function<bool()>& done, std::chrono::milliseconds most) {
    const auto deadline = std::chrono::steady_clock::now() + most;
    while (!done() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  };
  struct Case {
    const char* script;
    int opens;
    const char* said;
  };
  const Case cases[] = {
      {"echo 'xdg-open: no method available' >&2; exit 3", 0, "Could not open the browser"},
      {"exit 0", 1, "Opening example.org/a in your browser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    elapsed_ += 2s;
    const int before = opens();
    slots_.invoke_open_ad_link("channel");
    EXPECT_EQ(opens(), before) << "nothing counts before the launcher has answered";
    EXPECT_TRUE(wait_for([&] { return opens() != before || window_.get_toast_text() == c.said; }, 10s));
    // The launcher has answered: the count is settled.
    wait_for([] { return false; }, 300ms);
    EXPECT_EQ(opens(), before + c.opens);
    EXPECT_EQ(window_.get_toast_text().toStdString(), c.said);
  }
  // The failure stays past a passing notice's time.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
  elapsed_ += 2s;
  slots_.invoke_open_ad_link("channel");
  ASSERT_TRUE(wait_for([&] { return window_.get_toast_text() == kBrowserFailedText; }, 10s));
  wait_for([] { return false; }, std::chrono::milliseconds(kToastMs + 500));
  EXPECT_EQ(window_.get_toast_text(), kBrowserFailedText);
  setenv("PATH", old_path.c_str(), 1);
}

// The feed's call to action is the slot's; the live page shown before the first feed gets its row when
// the feed arrives, not at its next visit.
TEST_F(AdsUiTest, TheFirstFeedShowsTheRowAndItsCallToAction) {
  json berth = ad("a");
  berth["cta"] = " Book a berth ";
  start({berth});
  show({make_channel(1, "1", "One", "u"), make_channel(1, "2", "Two", "u"), make_channel(1, "3", "Three", "u")});
  auto model = new_channel_model(state_->read()->channels_shown, {}, {}, {}, false, false, false, std::nullopt, nullptr,
                                 nullptr);
  state_->write()->channel_model = model;
  // Setting the page does not announce it: no page change reaches the module, so there is no pick
  // until the preload looks at the current page.
  window_.set_current_page("live");
  EXPECT_FALSE(slots_.get_channel_ad().present);
  preload_ad_images(ads_);
  EXPECT_TRUE(slots_.get_channel_ad().present);
  EXPECT_EQ(slots_.get_channel_ad().action, "Book a berth");
  EXPECT_TRUE(model->card_shown());
  // Elsewhere the row waits for the page.
  start({ad("b")});
  // Empties the slot that the first half of the test filled, so the check at the end cannot see
  // the old row.
  slots_.set_channel_ad(AdSlot{});
  window_.set_current_page("films");
  preload_ad_images(ads_);
  EXPECT_FALSE(slots_.get_channel_ad().present);
  EXPECT_EQ(slots_.get_channel_ad().action, "");
}

// Escape during a pre-roll leaves the film with the ad: nothing is loaded after it.
TEST_F(AdsUiTest, LeavingTheAdLeavesTheFilm) {
  start({ad("a")});
  play();
  player_->loads_at.clear();
  ad_hooks().start_preroll_ad(state_, *player_, "http://x/film.mp4", 0);
  picture_arrives("a");
  advance(200ms);
  ASSERT_TRUE(slots_.get_video_ad().present);
  // Unlike skipping, which goes on to the film, leaving clears what is playing, so nothing is left
  // to load once the countdown's time has passed.
  slots_.invoke_leave_video_ad();
  EXPECT_FALSE(ad_hooks().video_ad_active());
  EXPECT_FALSE(slots_.get_video_ad().present);
  EXPECT_FALSE(state_->read()->vod.now_playing);
  advance(20s);
  EXPECT_TRUE(player_->loads_at.empty());
}

TEST(AdLinks, BlankLinksDoNothingAndOnlyWebSchemesOpen) {
  struct Case {
    const char* link;
    AdLinkCheck check;
  };
  // The scheme has to match exactly at the start of the text: capitals or a leading space make it
  // the wrong scheme. Nothing is trimmed before that comparison, yet a text of spaces alone counts
  // as blank.
  const Case cases[] = {{"", AdLinkCheck::Blank},
                        {"   ", AdLinkCheck::Blank},
                        {"ftp://example.org/", AdLinkCheck::WrongScheme},
                        {"HTTPS://example.org/", AdLinkCheck::WrongScheme},
                        {" https://example.org/", AdLinkCheck::WrongScheme},
                        {"javascript:alert(1)", AdLinkCheck::WrongScheme},
                        {"https://example.org/", AdLinkCheck::Open},
                        {"http://example.org/", AdLinkCheck::Open}};
  for (const Case& c : cases) EXPECT_EQ(check_ad_link(c.link), c.check) << c.link;
}

TEST_F(AdsUiTest, PreloadAsksForThePicturesOfTheAdsThatWouldShow) {
  json pause = ad("p");
  pause["placements"] = {"pause"};
  // A poster address of spaces counts as none, so this ad must add nothing to the poster queue,
  // although its picture is asked for.
  pause["poster"] = "  ";
  json mid = ad("m");
  // Mid-roll and post-roll pictures are not fetched ahead: m.png appears in neither queue.
  mid["placements"] = {"midroll", "postroll"};
  json grid = ad("g");
  grid["placements"] = {"poster"};
  auto queue = std::make_shared<ImageCache::Queue>();
  // Replaced before start(), which hands pictures_ to the module; the queue then holds the
  // addresses asked for.
  pictures_ = std::make_shared<ImageCache>(0, queue);
  auto poster_queue = std::make_shared<ImageCache::Queue>();
  state_->write()->poster_cache = std::make_shared<ImageCache>(1, poster_queue);
  start({pause, mid, grid});
  preload_ad_images(ads_);
  EXPECT_EQ(std::vector<std::string>(queue->urls.begin(), queue->urls.end()),
            (std::vector<std::string>{"http://127.0.0.1:9/g.png", "http://127.0.0.1:9/p.png"}));
  // Only the grid ad has a poster that is not blank.
  EXPECT_EQ(std::vector<std::string>(poster_queue->urls.begin(), poster_queue->urls.end()),
            (std::vector<std::string>{"http://127.0.0.1:9/g.png"}));
  EXPECT_TRUE(client_->state_copy().pending.empty()) << "nothing is counted";
}

TEST_F(AdsUiTest, ScriptedSteps) {
  start({ad("a")});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Steps write their answers to standard output, an unknown one a complaint to standard error.
  // "at:" sets the position the fake player reports.
  run_ads_step(ads_, "at:1500");
  run_ads_step(ads_, "live");
  run_ads_step(ads_, "state");
  run_ads_step(ads_, "nonsense");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "KR_TEST_STEPS: unknown ads step nonsense\n");
  EXPECT_EQ(player_->text["time-pos"], "1500");
  EXPECT_EQ(out,
            "ads: enabled=true poster=None channel=Some(\"a\") channel-row=-1 details=None pause=None full=None "
            "left=0 busy=false middle=@-1\n");
  run_ads_step(ads_, "at:abc");
  EXPECT_EQ(player_->text["time-pos"], "0");
  run_ads_step(ads_, "at:12.5");
  EXPECT_EQ(player_->text["time-pos"], "12.5");
}

}  // namespace
}  // namespace kr
