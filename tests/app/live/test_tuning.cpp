// Tuning a channel: the overlay texts, history and locks, the portal link on a worker thread and its race
// with a later pick, the track choices, resuming, playing a record, stepping through the list, full
// screen and the tint.
#include <gtest/gtest.h>

#include <QObject>
#include <chrono>
#include <nlohmann/json.hpp>

#include "db/marks.h"
#include "db/settings.h"
#include "live/channel_list.h"
#include "live/channel_model.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
#include "profiles/guards.h"
#include "profiles/pin_prompt.h"
#include "support/fake_stalker.h"

namespace kr {
namespace {

using test::FakeStalkerPortal;
using test::TuningTest;

// Given as the user of a Stalker playlist. The failure test also searches the shown text for this
// exact value, so the portal's refusal must be built from the same constant.
constexpr const char* kMac = "00:1A:79:12:34:56";
// Ends in a slash because xtream_live() appends its path directly. The tests need no server here:
// they compare the address handed to the player.
constexpr const char* kXtreamServer = "http://127.0.0.1:9/";

// Adds a fake portal and one helper per playlist kind to the shared fixture. The two kinds differ
// in timing: a portal channel has to ask for its link first, while an Xtream address is built from
// the playlist's own details and can be loaded during the tune_channel() call.
class Tuning : public TuningTest {
 protected:
  int64_t portal_list() { return add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/", kMac); }
  int64_t xtream_list() { return add_list(PlaylistKind::Xtream, kXtreamServer, "user", "pass"); }
  // Spells out the expected address by hand instead of calling the code under test. The user and
  // password must match those in xtream_list(); id "7" gives the server followed by
  // "live/user/pass/7.ts".
  static std::string xtream_live(const std::string& id) {
    return std::string(kXtreamServer) + "live/user/pass/" + id + ".ts";
  }

  // GoogleTest builds a new fixture object for each test, so the recorded calls and handshakes,
  // the delay and the profile set in one test do not carry over to the next.
  FakeStalkerPortal portal_;
};

TEST_F(Tuning, LatePortalLinkIsDroppedAndTheLaterPickPlays) {
  // Keeps the first channel's link outstanding while the second channel is picked, which is the
  // race this test is about.
  portal_.set_delay(std::chrono::milliseconds(100));
  const int64_t sp = portal_list();
  const int64_t xp = xtream_list();
  show({make_channel(sp, "1", "Portal One", "stalker-itv:ffmpeg http://localhost/ch/1"),
        make_channel(xp, "7", "Xtream Seven", "xtream:live:7")});

  // Row 0 needs a link from the portal, so right after the call there is just the "Tuning…" text
  // and nothing has been given to the player.
  tune_channel(window_, window_, window_, state_, *player_, 0);
  EXPECT_EQ(status(), "Tuning…");
  EXPECT_TRUE(loaded().empty());
  // Row 1 is loaded before settle() runs: its address needs no answer from a server. From here on
  // the portal's pending link belongs to a channel that is no longer current.
  tune_channel(window_, window_, window_, state_, *player_, 1);
  EXPECT_EQ(loaded(), std::vector<std::string>{xtream_live("7")});

  settle();
  EXPECT_EQ(portal_.calls("create_link").size(), 1u);  // the link came back, and was not played
  EXPECT_EQ(loaded(), std::vector<std::string>{xtream_live("7")});
  EXPECT_EQ(status(), std::nullopt);
  // The dropped link must also leave the window alone: the loading flag still belongs to the
  // Xtream channel.
  EXPECT_TRUE(window_.get_stream_loading());
}

TEST_F(Tuning, PortalLinkPlaysWhenItsChannelIsStillCurrent) {
  const int64_t sp = portal_list();
  show({make_channel(sp, "1", "Portal One", "stalker-itv:ffmpeg http://localhost/ch/1")});
  tune_channel(window_, window_, window_, state_, *player_, 0);
  // The stop comes with the pick and not with the link, so the old channel does not play on while
  // the portal is asked. The loading flag stays off until there is an address to load.
  EXPECT_EQ(stops(), 1u);
  EXPECT_FALSE(window_.get_stream_loading());
  settle();
  ASSERT_EQ(loaded().size(), 1u);
  // Only the beginning is compared, since the rest of the link is the portal's to choose. The
  // prefix also shows that the link came from the portal and that the "localhost" address in the
  // channel's command was not played.
  EXPECT_TRUE(loaded()[0].starts_with(portal_.base_url() + "/stream/")) << loaded()[0];
  EXPECT_EQ(status(), std::nullopt);
  EXPECT_TRUE(window_.get_stream_loading());
  EXPECT_TRUE(playback_start().has_value());
  // Whatever the fake portal noted as wrong in the requests fails the test too, even when playback
  // itself worked.
  for (const auto& p : portal_.problems()) ADD_FAILURE() << p;
}

TEST_F(Tuning, SecondChannelOfAPortalReusesItsSession) {
  const int64_t sp = portal_list();
  show({make_channel(sp, "1", "One", "stalker-itv:ffmpeg http://localhost/ch/1"),
        make_channel(sp, "2", "Two", "stalker-itv:ffmpeg http://localhost/ch/2")});
  tune_channel(window_, window_, window_, state_, *player_, 0);
  // The first tune has to finish before the second begins, so that its session is already stored
  // and can be reused.
  settle();
  tune_channel(window_, window_, window_, state_, *player_, 1);
  settle();
  // One handshake for two links: the session is shared between channels of a playlist, while the
  // link is asked for anew with each channel.
  EXPECT_EQ(portal_.handshakes(), 1u);
  EXPECT_EQ(portal_.calls("create_link").size(), 2u);
  EXPECT_EQ(loaded().size(), 2u);
  EXPECT_EQ(state_->read()->provider_sessions.size(), 1u);
}

TEST_F(Tuning, FailuresEndInTheirSentence) {
  const int64_t no_mac = add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/");
  const int64_t no_password = add_list(PlaylistKind::Xtream, kXtreamServer, "user");
  const int64_t sp = portal_list();
  // The refusal carries the MAC on purpose. The expected text shows "***" in its place, and the
  // last check in the loop makes sure the address appears nowhere in the message.
  portal_.set_profile(FakeStalkerPortal::Profile::Unregistered, "Box " + std::string(kMac) + " is not registered");
  // The order of these rows matters: the cases below refer to them by position. The capital in
  // "Ytdl" checks that the scheme is recognised whatever its case, as the message names it in
  // small letters.
  show({make_channel(no_mac, "1", "A", "stalker-itv:ffmpeg http://localhost/ch/1"),
        make_channel(no_password, "2", "B", "xtream:live:2"),
        make_channel(sp, "3", "C", "stalker-itv:ffmpeg http://localhost/ch/3"),
        make_channel(add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u"), "4", "D", "Ytdl://watch?v=1"),
        // A portal that does not answer at all.
        make_channel(add_list(PlaylistKind::Stalker, "http://127.0.0.1:9/c/", kMac), "5", "E",
                     "stalker-itv:ffmpeg http://localhost/ch/5")});

  const struct {
    uint32_t position;
    std::string text;
  } cases[] = {
      {0, "This playlist's portal details are missing: add it again in Settings › Playlists"},
      {1, "The password for this playlist is missing: Settings › Playlists"},
      {2, "The portal did not give a link: Box *** is not registered"},
      {3, "This address begins with \"ytdl:\", which the player does not open."},
      {4, "The portal could not be reached: could not connect to the server"},
  };
  for (const auto& c : cases) {
    // Clears what the previous case recorded, so that stops() and loaded() speak for this channel
    // alone.
    player_->commands.clear();
    tune_channel(window_, window_, window_, state_, *player_, c.position);
    settle();
    // Compares the beginning only, so a message may go on with further detail. The status must
    // still equal the whole info text.
    EXPECT_TRUE(info().starts_with(c.text)) << c.position << ": " << info();
    EXPECT_EQ(status(), info()) << c.position;
    // At least one stop, not exactly one: the failure path may stop the player again after the
    // stop made when tuning began.
    EXPECT_GE(stops(), 1u) << c.position;
    EXPECT_TRUE(loaded().empty()) << c.position;
    EXPECT_EQ(info().find(kMac), std::string::npos) << info();
  }
}

TEST_F(Tuning, LockedChannelStopsWithoutAskingThePortal) {
  const int64_t sp = portal_list();
  const Channel own = make_channel(sp, "1", "Own", "stalker-itv:ffmpeg http://localhost/ch/1");
  const Channel in_group = make_channel(sp, "2", "Grouped", "stalker-itv:ffmpeg http://localhost/ch/2", "Late");
  {
    // The braces end this write access before show() and tune_channel() need the state themselves.
    // A channel is locked by its reference, a group by its name.
    auto s = state_->write();
    ASSERT_TRUE(set_flag(s->db, 1, kMarkChannel, channel_ref(own), std::nullopt, true));
    ASSERT_TRUE(set_flag(s->db, 1, kMarkGroup, "Late", std::nullopt, true));
  }
  show({own, in_group});
  // Row 0 carries its own lock and row 1 is locked just through its group "Late", so the lock
  // screen appears for both but only row 0 counts as locked itself. The third case is row 0 again
  // within the unlocked time: the mark stays, the screen does not come up and the channel plays.
  const struct {
    uint32_t position;
    bool unlocked_now;
    bool own_lock;
    bool lock_screen;
  } cases[] = {
      {0, false, true, true}, {1, false, false, true}, {0, true, true, false},  // the PIN's unlock still holds
  };
  for (const auto& c : cases) {
    // An unlock is an end time in milliseconds: one minute ahead for a running one, 0 for none. It
    // is set anew for each case, so none inherits the unlock of another.
    state_->write()->unlocked_until_ms = c.unlocked_now ? now_ms() + 60'000 : 0;
    player_->commands.clear();
    // The player's commands are cleared per case but the portal's calls add up, so the count
    // before tuning is kept. A locked channel must leave it unchanged, which shows the lock is
    // checked before any request goes out.
    const size_t portal_calls = portal_.calls().size();
    tune_channel(window_, window_, window_, state_, *player_, c.position);
    settle();
    EXPECT_EQ(window_.get_current_channel_locked(), c.own_lock) << c.position;
    EXPECT_EQ(window_.get_lock_screen_shown(), c.lock_screen) << c.position;
    if (c.lock_screen) {
      EXPECT_EQ(info(), "Locked");
      EXPECT_EQ(status(), "Locked");
      EXPECT_EQ(stops(), 1u);
      EXPECT_TRUE(loaded().empty());
      EXPECT_EQ(portal_.calls().size(), portal_calls);
    } else {
      EXPECT_EQ(loaded().size(), 1u);
    }
  }
}

// A lock kept while no parental PIN exists (a restored library: PINs are never in a backup) cannot be
// checked: its "Enter the PIN" button would play the channel unasked. It makes a PIN instead and plays nothing.
TEST_F(Tuning, TheLockScreenWithoutAPinMakesOneAndPlaysNothing) {
  const int64_t xp = xtream_list();
  const Channel locked = make_channel(xp, "7", "Seven", "xtream:live:7");
  ASSERT_TRUE(set_flag(state_->write()->db, 1, kMarkChannel, channel_ref(locked), std::nullopt, true));
  show({locked});
  tune_channel(window_, window_, window_, state_, *player_, 0);
  settle();
  ASSERT_TRUE(window_.get_lock_screen_shown());
  // Forgets the stop made by the locked tune. Whatever is loaded after this point could only come
  // from unlock_current_channel().
  player_->commands.clear();
  ProfilesState profiles;
  unlock_current_channel(window_, state_, profiles);
  settle();
  EXPECT_TRUE(loaded().empty());
  EXPECT_TRUE(window_.get_lock_screen_shown());
  EXPECT_TRUE(window_.get_pin_prompt_open());
  // The prompt must be the one for choosing a PIN, not for entering one. The lock screen stays up
  // behind it.
  EXPECT_EQ(window_.get_pin_prompt_title().toStdString(), kChooseParentalTitle);
}

TEST_F(Tuning, SubtitlesFollowTheSetting) {
  const int64_t xp = xtream_list();
  show({make_channel(xp, "7", "Seven", "xtream:live:7")});
  // Only the exact value "1" turns subtitles on. An unset value, "0" and an unexpected word such
  // as "yes" all give "no".
  const struct {
    std::optional<std::string> subs_on;
    std::string sid;
  } cases[] = {{std::nullopt, "no"}, {"0", "no"}, {"1", "auto"}, {"yes", "no"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(set_setting(state_->write()->db, "subs_on", c.subs_on));
    // Emptied in each round so that a value left by the previous tune cannot pass for a new one. A
    // property that was not set then reads as an empty string and fails the comparison.
    player_->text.clear();
    tune_channel(window_, window_, window_, state_, *player_, 0);
    EXPECT_EQ(player_->text["sid"], c.sid) << c.subs_on.value_or("unset");
    // The audio track and the speed go back to their defaults with each tune, so a choice made on
    // one channel does not follow to the next.
    EXPECT_EQ(player_->text["aid"], "auto");
    EXPECT_EQ(player_->text["speed"], "1");
  }
  EXPECT_EQ(player_->commands.back(), (std::vector<std::string>{"loadfile", xtream_live("7"), "replace"}));
}

TEST_F(Tuning, NumberTextUsesThePositionWithoutANumber) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  // The channel stands at index 5, so without a number it shows 5 + 1 = "6". A number of 0 is a
  // real number and shows "0", not the position. An empty group counts as no group and leaves no
  // dangling separator.
  const struct {
    std::optional<uint32_t> number;
    std::optional<std::string> group;
    std::string text;
  } cases[] = {
      {std::nullopt, "News", "6 · News"},
      {std::nullopt, std::nullopt, "6"},
      {std::nullopt, "", "6"},
      {101, "Sport", "101 · Sport"},
      {0, std::nullopt, "0"},
  };
  for (const auto& c : cases) {
    std::vector<Channel> list;
    // Five fillers take the indexes 0 to 4 and push the tested channel to index 5.
    for (int i = 0; i < 5; ++i) list.push_back(make_channel(pid, "f" + std::to_string(i), "Filler", "http://x/f"));
    list.push_back(make_channel(pid, "n", "News 24", "http://x/n", c.group, c.number));
    show(list);
    tune_channel(window_, window_, window_, state_, *player_, 5);
    EXPECT_EQ(window_.get_current_channel_number().toStdString(), c.text);
  }
}

TEST_F(Tuning, OverlayHistoryAndWindowCalls) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  const Channel c = make_channel(pid, "a", "Sky Sports 1", "http://127.0.0.1:9/a.ts", "Sport");
  show({make_channel(pid, "z", "Zero", "http://127.0.0.1:9/z.ts"), c});
  ASSERT_TRUE(toggle_favorite(state_->write()->db, 1, kMarkChannel, channel_ref(c)));
  std::vector<int> scrolled;
  int bar_shown = 0;
  QObject::connect(&window_, &MainWindow::scroll_channel_into_view_called, [&](int row) { scrolled.push_back(row); });
  QObject::connect(&window_, &MainWindow::show_player_bar_called, [&] { ++bar_shown; });
  // These values stand for what an earlier channel left behind. They are deliberately not the
  // defaults, as the checks after the tune could not otherwise tell a reset from something
  // untouched.
  window_.set_fullscreen_mode(true);
  window_.set_paused(true);
  window_.set_paused_text("Paused");
  window_.set_quality_badge_text("SD");
  state_->write()->behind_live_seconds = 12;

  tune_channel(window_, window_, window_, state_, *player_, 1);
  EXPECT_EQ(window_.get_current_channel_name().toStdString(), "Sky Sports 1");
  // The last channel's badge does not stand beside this one's "Tuning…".
  EXPECT_EQ(window_.get_current_stream_info(), "Tuning…");
  EXPECT_TRUE(window_.get_quality_badge_text().isEmpty());
  EXPECT_TRUE(window_.get_current_channel_favourite());
  EXPECT_FALSE(window_.get_paused());
  EXPECT_TRUE(window_.get_paused_text().isEmpty());
  EXPECT_EQ(state_->read()->behind_live_seconds, 0.0);
  EXPECT_EQ(state_->read()->current_index, 1u);
  // The sport tint, which both the name and the group of this channel call for.
  EXPECT_EQ(window_.get_channel_tint(), QColor(0x34, 0xA8, 0x60, 0x42));
  // One scroll to the tuned row and one showing of the player bar: the counts also catch a call
  // made twice.
  EXPECT_EQ(scrolled, std::vector<int>{1});
  EXPECT_EQ(bar_shown, 1);
  // Tuning writes the channel into the history by its reference, and resume_last_channel() later
  // picks from that history.
  auto recent = recent_channel_refs(state_->write()->db, 1, 5);
  ASSERT_TRUE(recent);
  EXPECT_EQ(*recent, std::vector<std::string>{channel_ref(c)});
}

TEST_F(Tuning, ChannelModelMarksTheTunedRow) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  show({make_channel(pid, "a", "A", "http://x/a"), make_channel(pid, "b", "B", "http://x/b")});
  auto model = new_channel_model(state_->read()->channels_shown, {}, {}, {}, false, false, false, std::nullopt, nullptr,
                                 nullptr);
  // The model has to be in the state before tuning, because tune_channel() is not given it and can
  // reach it only there. The test keeps its own pointer to read the rows back.
  state_->write()->channel_model = model;
  tune_channel(window_, window_, window_, state_, *player_, 1);
  EXPECT_EQ(model->current_row(), 1u);
  EXPECT_EQ(model->selected_row(), 1u);
}

// Tuning the current channel again must not count as a change. After a, a, b, b the previous
// channel is still "a"; if each tune simply copied the current channel, the second b would make it
// "b" and the way back would be lost.
TEST_F(Tuning, PreviousChannelSurvivesTuningTheSameChannelAgain) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  show({make_channel(pid, "a", "A", "http://x/a"), make_channel(pid, "b", "B", "http://x/b")});
  tune_channel(window_, window_, window_, state_, *player_, 0);
  tune_channel(window_, window_, window_, state_, *player_, 0);
  EXPECT_FALSE(state_->read()->previous_channel_record.has_value());
  tune_channel(window_, window_, window_, state_, *player_, 1);
  tune_channel(window_, window_, window_, state_, *player_, 1);
  ASSERT_TRUE(state_->read()->previous_channel_record.has_value());
  EXPECT_EQ(state_->read()->previous_channel_record->source_key, "a");
  EXPECT_EQ(state_->read()->current_channel->source_key, "b");
}

// With one channel the valid position is 0, so 1 is the first one beyond the end. The call returns
// before it touches the state, the player or the texts.
TEST_F(Tuning, PositionBeyondTheListChangesNothing) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  show({make_channel(pid, "a", "A", "http://x/a")});
  tune_channel(window_, window_, window_, state_, *player_, 1);
  EXPECT_FALSE(state_->read()->current_index.has_value());
  EXPECT_FALSE(state_->read()->current_channel.has_value());
  EXPECT_TRUE(player_->commands.empty());
  EXPECT_TRUE(window_.get_current_stream_info().isEmpty());
}

// A result carries the reference of the channel it was fetched for and plays only if that equals
// the current one, with "none" matching "none". In order: none plays, "a" is dropped as it is not
// tuned yet, the tune itself loads "a", then none and "b" are dropped and the late "a" plays.
TEST_F(Tuning, StaleResultsAreDroppedByReference) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  show({make_channel(pid, "a", "A", "http://x/a")});
  apply_stream_result(window_, state_, std::nullopt, {true, "http://x/none"});  // nothing current: plays
  apply_stream_result(window_, state_, channel_ref(pid, "a"), {true, "http://x/early"});
  tune_channel(window_, window_, window_, state_, *player_, 0);
  apply_stream_result(window_, state_, std::nullopt, {true, "http://x/other"});
  apply_stream_result(window_, state_, channel_ref(pid, "b"), {true, "http://x/other"});
  apply_stream_result(window_, state_, channel_ref(pid, "a"), {true, "http://x/late"});
  EXPECT_EQ(loaded(), (std::vector<std::string>{"http://x/none", "http://x/a", "http://x/late"}));
}

// Three channels a, b and c in list order, with helpers that write history and locks straight to
// the database, so that a case can be set up without tuning anything.
class Resume : public TuningTest {
 protected:
  // The base goes first, as add_list() and the state it writes to come from there.
  void SetUp() override {
    TuningTest::SetUp();
    pid_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
    for (const char* key : {"a", "b", "c"})
      channels_.push_back(make_channel(pid_, key, std::string("Channel ") + key, std::string("http://x/") + key));
  }
  void watch(const std::string& key, int64_t at) {
    // Fixes the clock for this one entry, so that the order of the history depends on the given
    // time and not on how fast the test runs. Afterwards the real clock is back.
    set_now_ms_for_tests(at);
    ASSERT_TRUE(save_history(state_->write()->db, 1, kMarkChannel, channel_ref(pid_, key), key, 0, 0, 0));
    set_now_ms_for_tests(std::nullopt);
  }
  void lock(const std::string& key) {
    ASSERT_TRUE(set_flag(state_->write()->db, 1, kMarkChannel, channel_ref(pid_, key), std::nullopt, true));
  }
  int64_t pid_ = 0;
  std::vector<Channel> channels_;
};

TEST_F(Resume, PicksTheRecentOrTheFirstUnlockedChannel) {
  // The latest watched channel wins if it is unlocked, otherwise the first unlocked one in the
  // list. With a and c both watched and locked the answer is b, which was never watched. With all
  // three locked, or with an empty list, nothing is tuned, even though b is in the history.
  const struct {
    std::vector<std::string> watched;  // oldest first
    std::vector<std::string> locked;
    bool empty_list;
    std::optional<std::string> tuned;
  } cases[] = {
      {{"a", "c"}, {}, false, "c"},
      {{}, {}, false, "a"},
      {{"c"}, {"c"}, false, "a"},
      {{"a", "c"}, {"a", "c"}, false, "b"},
      {{"b"}, {"a", "b", "c"}, false, std::nullopt},
      {{"b"}, {}, true, std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    {
      auto st = state_->write();
      // The database lives through the whole loop, so history and locks are wiped before each case
      // writes its own.
      ASSERT_TRUE(st->db.exec("DELETE FROM history; DELETE FROM flags;"));
    }
    player_->commands.clear();
    // The entries lie one second apart, so the last key in the list is the most recent: for {"a",
    // "c"} it is c.
    for (size_t w = 0; w < c.watched.size(); ++w) watch(c.watched[w], 1'700'000'000'000 + int64_t(w) * 1000);
    for (const auto& key : c.locked) lock(key);
    show(c.empty_list ? std::vector<Channel>{} : channels_);
    // Leftovers from an earlier profile or list. When nothing can be resumed, they have to be
    // cleared and the player stopped, and without them those checks would pass by themselves.
    window_.set_lock_screen_shown(true);
    window_.set_current_channel_name("Old");
    state_->write()->current_channel = channels_[0];

    resume_last_channel(window_, window_, window_, state_, *player_);
    if (c.tuned) {
      ASSERT_TRUE(state_->read()->current_channel) << i;
      EXPECT_EQ(state_->read()->current_channel->source_key, *c.tuned) << i;
      EXPECT_EQ(loaded(), std::vector<std::string>{"http://x/" + *c.tuned}) << i;
    } else {
      EXPECT_FALSE(state_->read()->current_channel.has_value()) << i;
      EXPECT_EQ(stops(), 1u) << i;
      EXPECT_TRUE(window_.get_current_channel_name().isEmpty()) << i;
      EXPECT_TRUE(window_.get_current_channel_number().isEmpty()) << i;
      EXPECT_FALSE(window_.get_lock_screen_shown()) << i;
    }
  }
}

TEST_F(Tuning, PlayingARecordHiddenByTheGroupShowsAllChannels) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  const Channel news = make_channel(pid, "n", "News 24", "http://x/n", "News");
  const Channel sport = make_channel(pid, "s", "Sport 1", "http://x/s", "Sport");
  // The channels go into the database and not just into show(), because the groups and the list
  // are rebuilt from there during this test.
  ASSERT_TRUE(replace_channels(state_->write()->db, pid, std::vector<Channel>{news, sport}));
  refresh_groups(window_, state_, true);
  {
    // Finds the row of the "News" group by its content instead of assuming a fixed index. Row 0 is
    // the view of all channels; if the selection had stayed there, the group would hide nothing
    // and the test would prove nothing.
    auto s = state_->write();
    for (uint32_t i = 0; i < s->group_views.size(); ++i)
      if (s->group_views[i] == ChannelListView(GroupView{"News"})) s->selected_group_row = i;
    ASSERT_NE(s->selected_group_row, 0u);
    // "ne" matches "News 24" but not "Sport 1", so the sport channel is hidden twice, by the group
    // and by the search. Both have to be undone before it can be shown and tuned.
    s->find_text = "ne";
  }
  window_.set_channel_finder_text("ne");
  refresh_channel_list(window_, window_, state_);
  ASSERT_EQ(state_->read()->channels_shown->size(), 1u);
  window_.set_current_page("guide");
  int focused = 0;
  QObject::connect(&window_, &MainWindow::focus_key_handler_called, [&] { ++focused; });

  Channel record = sport;
  record.position = 99;  // a copy from elsewhere: only the reference counts
  play_channel_record(window_, state_, *player_, record);
  // Back to all channels with an empty search, in the state as well as in the window's field: both
  // channels are listed again and the record has a row that can be tuned.
  EXPECT_EQ(state_->read()->selected_group_row, 0u);
  EXPECT_TRUE(state_->read()->find_text.empty());
  EXPECT_TRUE(window_.get_channel_finder_text().isEmpty());
  EXPECT_EQ(state_->read()->channels_shown->size(), 2u);
  ASSERT_TRUE(state_->read()->current_channel);
  EXPECT_EQ(state_->read()->current_channel->source_key, "s");
  EXPECT_EQ(window_.get_current_page().toStdString(), "live");
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://x/s"});
}

TEST_F(Tuning, PlayingARecordThatIsGoneSaysSo) {
  // No playlist with id 42 was added, so the reference leads nowhere. The user gets a message
  // naming the channel, and the player is left as it was.
  play_channel_record(window_, state_, *player_, make_channel(42, "x", "Old Channel", "http://x/x"));
  EXPECT_EQ(window_.get_toast_text().toStdString(), "\"Old Channel\" is not in your playlists any more");
  EXPECT_TRUE(player_->commands.empty());
}

TEST_F(Tuning, ZapWrapsAtBothEnds) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  install_tuning_callbacks(window_, state_, player_);
  // A step from either end goes round to the other. Without a current channel the count starts
  // from -1: a step of 1 gives 0, while a step of -1 gives -2, which wraps to 8 in a list of ten
  // and to 0 in a list of one. An empty list tunes nothing.
  const struct {
    size_t count;
    std::optional<uint32_t> current;
    int step;
    std::optional<uint32_t> tuned;
  } cases[] = {
      {10, 0, -1, 9},
      {10, 9, 1, 0},
      {10, 4, 1, 5},
      {10, std::nullopt, 1, 0},
      {10, std::nullopt, -1, 8},
      {1, std::nullopt, 1, 0},
      {1, std::nullopt, -1, 0},
      {1, 0, 1, 0},
      {1, 0, -1, 0},
      {0, std::nullopt, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<Channel> list;
    for (size_t i = 0; i < c.count; ++i)
      list.push_back(make_channel(pid, std::to_string(i), "C", "http://x/" + std::to_string(i)));
    show(list);
    // Set after show(), so that the case's own starting point is the one the step begins from.
    state_->write()->current_index = c.current;
    player_->commands.clear();
    window_.invoke_tune_channel_index(c.step);
    EXPECT_EQ(state_->read()->current_index, c.tuned ? c.tuned : c.current)
        << c.count << " " << c.current.value_or(-1) << " " << c.step;
    if (!c.tuned) {
      EXPECT_TRUE(player_->commands.empty());
    }
  }
}

TEST_F(Tuning, RowHandlersTuneAndFullScreenOnlyInsideTheList) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  show({make_channel(pid, "a", "A", "http://x/a"), make_channel(pid, "b", "B", "http://x/b")});
  install_tuning_callbacks(window_, state_, player_);
  int focused = 0;
  QObject::connect(&window_, &MainWindow::focus_key_handler_called, [&] { ++focused; });

  // The list has rows 0 and 1, so 2 and -1 lie just outside it on either side. Such a row must
  // neither play nor switch to full screen.
  window_.invoke_play_channel_fullscreen(2);
  window_.invoke_play_channel_fullscreen(-1);
  window_.invoke_play_channel_row(-1);
  EXPECT_FALSE(window_.get_fullscreen_mode());
  EXPECT_TRUE(player_->commands.empty());

  window_.invoke_play_channel_row(1);
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://x/b"});
  EXPECT_FALSE(window_.get_fullscreen_mode());

  window_.invoke_play_channel_fullscreen(0);
  EXPECT_EQ(loaded().back(), "http://x/a");
  EXPECT_TRUE(window_.get_fullscreen_mode());
  EXPECT_TRUE(state_->read()->fullscreen);
  // One focus call so far, made on entering full screen: the rejected rows and the plain row click
  // made none. Leaving full screen below adds the second, so the keys work again after both
  // changes.
  EXPECT_EQ(focused, 1);

  set_fullscreen(window_, window_, state_, false);
  EXPECT_FALSE(window_.get_fullscreen_mode());
  EXPECT_FALSE(state_->read()->fullscreen);
  EXPECT_EQ(focused, 2);
}

TEST(ChannelTint, FirstCategoryWithAWordWins) {
  // News and the fallback share one colour and differ only in the alpha, 0x4D against 0x40. A
  // mix-up between these two would show in that last value alone.
  const QColor sport(0x34, 0xA8, 0x60, 0x42);
  const QColor news(0x46, 0x64, 0xEB, 0x4D);
  const QColor films(0xE8, 0x7A, 0x5C, 0x47);
  const QColor other(0x46, 0x64, 0xEB, 0x40);
  // The rows cover capitals, accents and Arabic words, and words found in the name or in the
  // group. "Canal 5" is sport only because of its group "Football", while "Canal" with an empty
  // group falls through to the last tint.
  const struct {
    const char* name;
    std::optional<std::string> group;
    QColor tint;
  } cases[] = {
      {"Sky Sports 1", std::nullopt, sport},
      {"ESPN HD", std::nullopt, sport},
      {"Canal 5", "Football", sport},
      {"Sport News", std::nullopt, sport},  // sport is tested before news
      {"BBC World", std::nullopt, news},
      {"Al Jazeera", "International", news},
      {"قناة أخبار", std::nullopt, news},
      {"TF1 Séries", std::nullopt, films},
      {"CINÉ+ Frisson", std::nullopt, films},
      {"Kids Zone", std::nullopt, films},
      {"أفلام", std::nullopt, films},
      {"Channel 4", std::nullopt, other},
      {"Canal", "", other},
      {"Sky", "Newsroom", news},  // the group is searched as well
  };
  for (const auto& c : cases) {
    Channel ch;
    ch.name = c.name;
    ch.group_name = c.group;
    EXPECT_EQ(channel_tint(ch), c.tint) << c.name;
  }
}

TEST(TunedChannelView, LockNumberAndNameFollowWhatWasRead) {
  // Has no number and an empty group, so its number text comes from the position alone. The copy
  // below adds both and otherwise stays the same.
  Channel plain;
  plain.playlist_id = 1;
  plain.source_key = "8";
  plain.name = "UK | BBC One HD";
  plain.group_name = "";
  Channel numbered = plain;
  numbered.number = 101;
  numbered.group_name = "News";
  struct Case {
    const char* what;
    TunedChannelInputs in;
    const char* name;
    const char* number;
    bool lock_shown;
  };
  // Fields left out of an initializer keep their defaults, so cases without a position show "1".
  // The grace holds while now_ms is less than unlocked_until_ms: at 2000 against 2000 the lock is
  // back, at 2000 against 2001 it is still open. A PIN given for this tune opens the channel
  // without any grace.
  const Case cases[] = {
      {"an unlocked channel keeps its name as given", {.channel = plain, .position = 4}, "UK | BBC One HD", "5", false},
      {"tidy switches shorten the name",
       {.channel = plain, .tidy_prefixes = true, .tidy_suffixes = true},
       "BBC One",
       "1",
       false},
      {"its own number and group", {.channel = numbered, .position = 4}, "UK | BBC One HD", "101 · News", false},
      {"locked, no PIN given and no grace: the lock screen",
       {.channel = plain, .locked = true, .unlocked_until_ms = 1000, .now_ms = 2000},
       "UK | BBC One HD",
       "1",
       true},
      {"the grace ends at its instant",
       {.channel = plain, .locked = true, .unlocked_until_ms = 2000, .now_ms = 2000},
       "UK | BBC One HD",
       "1",
       true},
      {"locked within the grace",
       {.channel = plain, .locked = true, .unlocked_until_ms = 2001, .now_ms = 2000},
       "UK | BBC One HD",
       "1",
       false},
      {"locked, the PIN given for this tune",
       {.channel = plain, .locked = true, .lock_passed = true, .now_ms = 2000},
       "UK | BBC One HD",
       "1",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TunedChannelView view = tuned_channel_view(c.in);
    EXPECT_EQ(view.name.toStdString(), c.name);
    EXPECT_EQ(view.number.toStdString(), c.number);
    EXPECT_EQ(view.lock_shown, c.lock_shown);
    // The tint is worked out from the channel as it was read, so shortening the displayed name
    // does not change it.
    EXPECT_EQ(view.tint, channel_tint(c.in.channel));
  }
  // A group's lock shows the screen but is not the channel's own.
  TunedChannelInputs group_locked{.channel = plain, .favourite = true, .locked = true};
  TunedChannelView view = tuned_channel_view(group_locked);
  EXPECT_TRUE(view.lock_shown);
  EXPECT_FALSE(view.own_lock);
  EXPECT_TRUE(view.favourite);
  // Only this field changes between the two calls, so the view's own_lock must follow it and not
  // the general lock, which was on both times.
  group_locked.own_lock = true;
  EXPECT_TRUE(tuned_channel_view(group_locked).own_lock);
}

}  // namespace
}  // namespace kr
