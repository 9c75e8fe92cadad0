// Multiview's handlers on a real library, the real multiview window (offscreen) and recording tile players:
// opening, the layout, the picker and its search, hearing and muting, the tile status rules on an injected
// clock, stale portal links, and leaving for the main window.
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <chrono>
#include <thread>

#include "db/channels.h"
#include "db/marks.h"
#include "engine_binding.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
#include "multiview/multiview.h"
#include "spine/secrets_ui.h"
#include "support/fake_stalker.h"
#include "support/locked_keyring.h"

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::FakePlayer;

constexpr const char* kMac = "00:1A:79:12:34:56";

// Puts two hooks into the module before a test opens multiview: a factory that hands out fake
// players and a clock that reads now_. Tests then call the handlers directly or invoke the
// window's own signals, and read the result from the tiles, the rows and the commands the fake
// players recorded.
class MultiviewTest : public test::TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    // The flag is read at each call, so a test can let tile 0 have its player and refuse the next
    // one. The error text is what the window is expected to show.
    module_->tile_players = [this]() -> std::expected<std::shared_ptr<Player>, std::string> {
      if (refuse_players_) return std::unexpected("mpv: libmpv refused the call with error -1 (test)");
      auto p = std::make_shared<FakePlayer>();
      p->muted = true;  // tile players start muted
      tile_players_.push_back(p);
      return p;
    };
    // Reads now_ through this at each call, so adding to now_ moves the time at which a later tune
    // is stamped.
    module_->clock = [this] { return now_; };
    list_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  }
  void TearDown() override {
    // Multiview is shut down first, while what the base fixture set up is still there.
    shut_down_multiview(*module_);
    TuningTest::TearDown();
  }

  Channel plain(const std::string& key, const std::string& name) {
    return make_channel(list_, key, name, "http://127.0.0.1:9/" + key + ".ts", "Wall");
  }
  // Channels A, B, C, D, E shown, A playing in the main window.
  void show_five() {
    std::vector<Channel> list;
    for (const char* k : {"a", "b", "c", "d", "e"}) list.push_back(plain(k, std::string("Channel ") + k));
    show(list);
    // The channel and its index are set together under one write guard, which is held until the
    // function returns. Opening multiview without a channel takes this one for the first tile.
    auto s = state_->write();
    s->current_channel = (*s->channels_shown)[0];
    s->current_index = 0;
  }
  // A copy, so no borrow of the state outlives the line.
  Channel shown_at(size_t i) { return (*state_->read()->channels_shown)[i]; }
  // Call it after open_multiview. The expectation reports a missing state but does not return, and
  // the next line dereferences it.
  MultiviewState& mv() {
    auto s = module_->open;
    EXPECT_TRUE(s);
    return *s;
  }
  MultiviewWindow& w() { return mv().window(); }
  std::vector<TileRow> rows() { return mv().tile_rows->rows(); }
  // The cast holds because the factory in SetUp makes nothing but FakePlayer. The tile must
  // already have a player: one that was never tuned has none to dereference.
  FakePlayer& tile_player(size_t tile) { return *static_cast<FakePlayer*>(mv().tiles[tile].player.get()); }
  std::vector<std::string> tile_loads(size_t tile) {
    std::vector<std::string> out;
    // Keeps the address of each loadfile in the order sent and skips commands such as stop, so a
    // channel loaded twice appears twice.
    for (const auto& c : tile_player(tile).commands)
      if (c.size() >= 2 && c[0] == "loadfile") out.push_back(c[1]);
    return out;
  }
  std::vector<bool> mutes() {
    std::vector<bool> out;
    for (const TileState& t : mv().tiles)
      out.push_back(t.player ? static_cast<FakePlayer*>(t.player.get())->muted : true);
    return out;
  }
  // Fills tiles 0 to 3 with channels a to d (a from the open).
  void fill_four() {
    show_five();
    open_multiview(window_, state_, *module_);
    // Tuning a tile does not move the sound, so tile 0 is still the heard one afterwards.
    for (uint32_t i = 1; i < 4; ++i) tune_tile(window_, state_, mv(), i, shown_at(i));
  }

  MultiviewModulePtr module_ = std::make_shared<MultiviewModuleState>();
  std::vector<std::shared_ptr<FakePlayer>> tile_players_;
  bool refuse_players_ = false;
  SteadyTime now_ = SteadyTime(1000s);
  int64_t list_ = 0;
};

TEST_F(MultiviewTest, OpeningPutsThePlayingChannelOnTheFirstTileHeardAndStopsTheMainPlayer) {
  show_five();
  open_multiview(window_, state_, *module_);
  EXPECT_EQ(stops(), 1u);
  EXPECT_EQ(info(), "On in Multiview");
  EXPECT_EQ(status(), "On in Multiview");
  EXPECT_EQ(w().get_hint_text().toStdString(), kMultiviewHint);
  EXPECT_TRUE(mv().handle->window->isVisible());
  EXPECT_EQ(tile_loads(0), std::vector<std::string>{"http://127.0.0.1:9/a.ts"});
  // The fields are title, status, empty and heard. A default TileRow stands for an unused tile,
  // which the next line expects of the other three.
  EXPECT_EQ(rows()[0], (TileRow{"Channel a", kTileTuning, false, true}));
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(rows()[i], TileRow{}) << i;
  // Players from the factory start muted, so this holds only if opening unmuted the tile.
  EXPECT_FALSE(tile_player(0).muted);
}

TEST_F(MultiviewTest, OpeningWhileAFilmPlaysStopsItWithTheFilmsPlayersStop) {
  show_five();
  int stopped = 0;
  module_->stop_on_demand = [&] {
    ++stopped;
    window_.set_vod_mode(false);
  };
  window_.set_vod_mode(true);
  open_multiview(window_, state_, *module_);
  EXPECT_EQ(stopped, 1);
  open_multiview(window_, state_, *module_);
  EXPECT_EQ(stopped, 1) << "no film plays any more";
}

TEST_F(MultiviewTest, OpeningWithAChannelAlreadyOnATileOnlyMakesThatTileHeard) {
  fill_four();
  const Channel c = shown_at(2);
  open_multiview(window_, state_, *module_, c);
  EXPECT_EQ(mv().audio_tile, 2u);
  EXPECT_EQ(tile_loads(2).size(), 1u);  // not tuned again
  EXPECT_EQ(mutes(), (std::vector<bool>{true, true, false, true}));
  EXPECT_TRUE(rows()[2].heard);
}

TEST_F(MultiviewTest, OpeningWhenEveryTileOfTheLayoutIsBusySaysSoAndPlacesNothing) {
  show_five();
  open_multiview(window_, state_, *module_);
  choose_layout(mv(), 2);
  tune_tile(window_, state_, mv(), 1, shown_at(1));
  // Both tiles of the layout hold a channel by now and "Channel e" is on neither, so there is no
  // tile to reuse and none to fill.
  open_multiview(window_, state_, *module_, shown_at(4));
  EXPECT_EQ(w().get_status_text().toStdString(), kEveryTileBusy);
  EXPECT_FALSE(mv().tiles[2].channel);  // only the first two tiles count
  EXPECT_FALSE(mv().tiles[3].channel);
  hear_tile(mv(), 1);  // a click on a tile clears the line
  EXPECT_EQ(w().get_status_text(), QString());
  EXPECT_EQ(mv().audio_tile, 1u);
}

TEST_F(MultiviewTest, OpeningAtAPositionOfTheShownList) {
  show_five();
  // The position counts from 0, so 3 is "Channel d". It goes to tile 0 in place of "Channel a",
  // which was playing in the main window.
  open_multiview_at(window_, state_, *module_, 3);
  EXPECT_EQ(mv().tiles[0].channel->name, "Channel d");
}

TEST_F(MultiviewTest, TwoTilesWhileTileThreeIsHeardStopsTheLastTwoAndHearsTheFirst) {
  fill_four();
  set_audio_tile(mv(), 3);
  choose_layout(mv(), 2);
  EXPECT_EQ(w().get_tile_count(), 2);
  EXPECT_FALSE(mv().tiles[2].channel);
  EXPECT_FALSE(mv().tiles[3].channel);
  EXPECT_EQ(tile_player(3).commands.back(), std::vector<std::string>{"stop"});
  // The heard tile was 3, which a layout of two no longer contains, so the sound falls back to
  // tile 0. Without that, the remaining tiles would both be silent.
  EXPECT_EQ(mv().audio_tile, 0u);
  EXPECT_EQ(mutes(), (std::vector<bool>{false, true, true, true}));
  EXPECT_TRUE(rows()[3].empty);
  EXPECT_TRUE(mv().tiles[3].player);  // the player stays for the next channel
}

TEST_F(MultiviewTest, FourTilesStopsNothingAndKeepsTheHeardTile) {
  fill_four();
  set_audio_tile(mv(), 3);
  choose_layout(mv(), 4);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(mv().tiles[i].channel) << i;
  EXPECT_EQ(mv().audio_tile, 3u);
}

TEST_F(MultiviewTest, PickingAChannelTunesThePickersTileAndHearsIt) {
  show_five();
  // The group name becomes the first part of the picker's note, checked below.
  window_.set_current_group_name("All channels");
  open_multiview(window_, state_, *module_);
  open_tile_picker(window_, state_, mv(), 1);
  EXPECT_EQ(w().get_picker_tile(), 1);
  EXPECT_EQ(w().get_picker_note(), "All channels · type to search every channel");
  EXPECT_EQ(mv().picker_rows->rowCount(), 5);
  // Row 3 counts from 0, hence "Channel d". Picking also moves the sound from tile 0 to tile 1,
  // unlike a plain tune_tile.
  pick_channel(window_, state_, mv(), 3);
  EXPECT_EQ(w().get_picker_tile(), -1);
  EXPECT_EQ(mv().tiles[1].channel->name, "Channel d");
  EXPECT_EQ(mv().audio_tile, 1u);
  EXPECT_EQ(mutes(), (std::vector<bool>{true, false, true, true}));
}

TEST_F(MultiviewTest, PickingAfterThePickerClosedOnlyClosesIt) {
  show_five();
  open_multiview(window_, state_, *module_);
  open_tile_picker(window_, state_, mv(), 1);
  // A picker tile of -1 means that no tile is being chosen for, so a pick that arrives afterwards
  // has nowhere to go.
  w().set_picker_tile(-1);  // Cancel
  pick_channel(window_, state_, mv(), 2);
  EXPECT_FALSE(mv().tiles[1].channel);
  pick_channel(window_, state_, mv(), 99);  // a row that does not exist
  EXPECT_FALSE(mv().tiles[1].channel);
}

TEST_F(MultiviewTest, TheSoundSwitchFlipsTheHeardTileOnly) {
  fill_four();
  // Switching off mutes the player but does not choose another tile, so the second call brings the
  // sound back to tile 0.
  toggle_tile_sound(mv());
  EXPECT_EQ(mutes(), (std::vector<bool>{true, true, true, true}));
  toggle_tile_sound(mv());
  EXPECT_EQ(mutes(), (std::vector<bool>{false, true, true, true}));
}

TEST_F(MultiviewTest, TheSoundSwitchSaysWhatItDidAndTheMutedTileLosesItsHeardMark) {
  fill_four();
  w().invoke_toggle_sound();
  EXPECT_EQ(w().get_status_text().toStdString(), "Sound off");
  // The heard mark follows the sound itself: tile 0 is still the chosen tile, yet it loses the
  // mark while it is muted.
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(rows()[i].heard) << i;  // no tile's sound is on
  w().invoke_toggle_sound();
  EXPECT_EQ(w().get_status_text().toStdString(), "Sound on");
  EXPECT_TRUE(rows()[0].heard);

  // Hearing another tile empties the line and brings the sound back there.
  w().invoke_toggle_sound();
  w().invoke_hear_tile(1);
  EXPECT_EQ(w().get_status_text().toStdString(), "");
  EXPECT_TRUE(rows()[1].heard);
  EXPECT_FALSE(tile_player(1).muted);
}

TEST_F(MultiviewTest, ASoundLineGoesWhenAnotherTileBecomesTheHeardOne) {
  fill_four();
  set_audio_tile(mv(), 3);
  w().invoke_toggle_sound();
  ASSERT_EQ(w().get_status_text().toStdString(), "Sound off");
  // Two tiles: tile 0 is heard now, with its sound on.
  w().invoke_layout_chosen(2);
  EXPECT_EQ(w().get_status_text().toStdString(), "");
  EXPECT_TRUE(rows()[0].heard);
  EXPECT_FALSE(tile_player(0).muted);

  w().invoke_toggle_sound();
  ASSERT_EQ(w().get_status_text().toStdString(), "Sound off");
  open_tile_picker(window_, state_, mv(), 1);
  pick_channel(window_, state_, mv(), 4);
  EXPECT_EQ(w().get_status_text().toStdString(), "");
  EXPECT_TRUE(rows()[1].heard);

  // Other lines stay: only the sound switch's own words are taken back.
  w().set_status_text(kEveryTileBusy);
  // set_audio_tile takes back just the sound words. A click through hear_tile clears this same
  // busy line, so the two calls are not interchangeable.
  set_audio_tile(mv(), 0);
  EXPECT_EQ(w().get_status_text().toStdString(), kEveryTileBusy);
}

TEST_F(MultiviewTest, TheWindowOpensAtItsOwnSizeWhereTheMainWindowIs) {
  // A main window of another size, found through its engine as the program finds it.
  QQmlEngine engine;
  // Ties window_ to the engine, through which opening finds the Qt window whose position it
  // copies.
  bind_to_engine(&engine, "MainWindow", &window_);
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nWindow { x: 40; y: 30; width: 1440; height: 900 }\n", QUrl());
  std::unique_ptr<QObject> main(component.create());
  ASSERT_TRUE(main) << component.errorString().toStdString();
  show_five();
  open_multiview(window_, state_, *module_);
  QQuickWindow* window = mv().handle->window;
  // The size is multiview's own, not the main window's 1440 by 900; only the position, 40 and 30,
  // is taken over.
  EXPECT_EQ(window->size(), QSize(1280, 760));
  EXPECT_EQ(window->minimumSize(), QSize(760, 460));
  EXPECT_EQ(window->position(), QPoint(40, 30));
  // Left while the local engine and main window still exist; both go at the end of the test.
  w().invoke_close_clicked();
}

TEST_F(MultiviewTest, RemovingATileStopsItAndEmptiesItsRow) {
  fill_four();
  mv().window().invoke_remove_tile(2);
  EXPECT_FALSE(mv().tiles[2].channel);
  EXPECT_TRUE(rows()[2].empty);
  mv().window().invoke_remove_tile(7);  // out of range: nothing
  // The heard tile removed: the sound, and its mark, go to a tile that still plays.
  const uint32_t heard = mv().audio_tile;
  mv().window().invoke_remove_tile(static_cast<int>(heard));
  EXPECT_NE(mv().audio_tile, heard);
  EXPECT_TRUE(mv().tiles[mv().audio_tile].channel);
  int marked = 0;
  for (const auto& row : rows()) marked += row.heard ? 1 : 0;
  EXPECT_EQ(marked, 1);
}

TEST_F(MultiviewTest, APlayerThatCannotBeMadeSaysSoAndTheTileKeepsWhatItHad) {
  show_five();
  open_multiview(window_, state_, *module_);
  // Tile 0 got its player at opening; from here on the factory fails, so tile 1 is the first to be
  // refused.
  refuse_players_ = true;
  tune_tile(window_, state_, mv(), 1, shown_at(1));
  EXPECT_EQ(w().get_status_text(), "mpv: libmpv refused the call with error -1 (test)");
  EXPECT_FALSE(mv().tiles[1].channel);
}

// One row of the status rules: how long after tuning the tile is looked at, what its player
// reports by then, and the text expected.
struct StatusCase {
  const char* what;
  std::chrono::milliseconds after;
  bool loaded_and_idle;
  bool picture;
  const char* status;
};

class TileStatus : public MultiviewTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(TileStatus, FollowsTheRulesInOrder) {
  const StatusCase& c = GetParam();
  show_five();
  open_multiview(window_, state_, *module_);
  FakePlayer& p = tile_player(0);
  // Both values are set under mpv's property names. idle-active at "yes" means the player has
  // nothing to play, and a video width means a picture has arrived.
  if (c.loaded_and_idle) p.text["idle-active"] = "yes";
  if (c.picture) p.ints["video-params/w"] = 640;
  // The time is passed in, so now_ stays at the moment of tuning and c.after is the exact age of
  // the tune.
  refresh_tile_status(mv(), now_ + c.after);
  EXPECT_EQ(rows()[0].status.toStdString(), c.status) << c.what;
}

// The rows lie on both sides of each limit. At 1900 ms an idle player may still be starting; at
// 2100 ms it counts as failed. A player that is not idle gets 20 s: 19 s is still tuning, 20100 ms
// is no picture. A picture clears the text even at 30 s, past both limits.
INSTANTIATE_TEST_SUITE_P(Rules, TileStatus,
                         testing::Values(StatusCase{"just tuned", 0ms, false, false, kTileTuning},
                                         StatusCase{"idle within 2 s", 1900ms, true, false, kTileTuning},
                                         StatusCase{"idle after 2 s", 2100ms, true, false, kTileDidNotPlay},
                                         StatusCase{"waiting 19 s", 19s, false, false, kTileTuning},
                                         StatusCase{"nothing after 20 s", 20100ms, false, false, kTileNoPicture},
                                         StatusCase{"a picture", 30s, false, true, ""}));

TEST_F(MultiviewTest, TuningAgainRestartsTheClock) {
  show_five();
  open_multiview(window_, state_, *module_);
  tile_player(0).text["idle-active"] = "yes";
  now_ += 1500ms;
  tune_tile(window_, state_, mv(), 0, shown_at(1));
  // 3000 ms have passed since the first tune but 1500 ms since the second. Counted from the first,
  // the idle player would be past its 2 s and show kTileDidNotPlay.
  refresh_tile_status(mv(), now_ + 1500ms);
  EXPECT_EQ(rows()[0].status.toStdString(), kTileTuning);
}

TEST_F(MultiviewTest, ALockedChannelShowsTheLockAndLoadsNothing) {
  show_five();
  open_multiview(window_, state_, *module_);
  const Channel c = shown_at(1);
  EXPECT_TRUE(set_flag(state_->write()->db, 1, kMarkChannel, channel_ref(c), std::nullopt, true));
  tune_tile(window_, state_, mv(), 1, c);
  // Reading the loads needs a player, so a locked tile has one too; it just gets no loadfile.
  EXPECT_TRUE(tile_loads(1).empty());
  EXPECT_EQ(rows()[1].status.toStdString(), kTileLocked);
  EXPECT_EQ(rows()[1].title, "Channel b");
  // Unlocked in the main window: it plays.
  state_->write()->unlocked_until_ms = now_ms() + 60'000;
  tune_tile(window_, state_, mv(), 1, c);
  EXPECT_EQ(tile_loads(1).size(), 1u);
}

TEST_F(MultiviewTest, AResolutionErrorStaysPastTwentySeconds) {
  show_five();
  open_multiview(window_, state_, *module_);
  const int64_t xtream = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9/", "user");  // no password
  tune_tile(window_, state_, mv(), 1, make_channel(xtream, "7", "Seven", "xtream:live:7"));
  // 25 s is past the limit for a missing picture, yet the tile must keep the reason it failed and
  // not change to kTileNoPicture.
  refresh_tile_status(mv(), now_ + 25s);
  EXPECT_EQ(rows()[1].status.toStdString(), kPasswordMissing);
  EXPECT_TRUE(tile_loads(1).empty());
}

TEST_F(MultiviewTest, ATileWaitsForTheKeyringAndPlaysOnceItHasAnswered) {
  show_five();
  open_multiview(window_, state_, *module_);
  const int64_t xtream = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9/", "user");
  // Set up before tuning, so that the tile's request for the password meets a locked keyring and
  // has to wait.
  test::LockedKeyringScope keyring({{playlist_password_user(xtream), "pw"}});
  tune_tile(window_, state_, mv(), 1, make_channel(xtream, "7", "Seven", "xtream:live:7"));
  refresh_tile_status(mv(), now_ + 25s);
  EXPECT_EQ(rows()[1].status.toStdString(), kWaitingForKeyring);
  EXPECT_TRUE(tile_loads(1).empty());
  keyring.unlock();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // The answer is delivered through Qt's event loop, so events must be processed while waiting.
  // The deadline uses the real clock because now_ does not move by itself; if it passes, the check
  // below fails.
  while (tile_loads(1).empty() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  // The address is put together from the playlist's base, the user, the password from the keyring
  // and the 7 of "xtream:live:7".
  EXPECT_EQ(tile_loads(1), std::vector<std::string>{"http://127.0.0.1:9/live/user/pw/7.ts"});
  refresh_tile_status(mv(), now_ + 26s);
  EXPECT_NE(rows()[1].status.toStdString(), kWaitingForKeyring);
}

TEST_F(MultiviewTest, AKeyringAnswerAfterTheMainWindowHasGoneLoadsNothing) {
  show_five();
  open_multiview(window_, state_, *module_);
  const int64_t xtream = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9/", "user");
  test::LockedKeyringScope keyring({{playlist_password_user(xtream), "pw"}});
  // A second main window that can be destroyed while multiview and the fixture's own window live
  // on.
  auto gone = std::make_unique<MainWindow>(nullptr);
  tune_tile(*gone, state_, mv(), 1, make_channel(xtream, "7", "Seven", "xtream:live:7"));
  gone.reset();
  // Asked after the tile, so answered after it.
  bool answered = false;
  // False means the answer comes later, through the callback. It marks the moment by which the
  // tile's earlier request was answered; without it, an empty load list could just mean that the
  // wait was too short.
  ASSERT_FALSE(ask_playlist_secret(xtream, [&answered] { answered = true; }));
  keyring.unlock();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(answered);
  EXPECT_TRUE(tile_loads(1).empty());
  refresh_tile_status(mv(), now_ + 25s);
  EXPECT_EQ(rows()[1].status.toStdString(), kWaitingForKeyring);
}

TEST_F(MultiviewTest, AnOlderPortalLinkNeverLoadsOverANewerChannel) {
  test::FakeStalkerPortal portal;
  // The delay keeps the first link unanswered while the second channel is tuned.
  portal.set_delay(100ms);
  const int64_t sp = add_list(PlaylistKind::Stalker, portal.base_url() + "/c/", kMac);
  show_five();
  open_multiview(window_, state_, *module_);
  const Channel a = make_channel(sp, "1", "Portal One", "stalker-itv:ffmpeg http://localhost/ch/1");
  const Channel b = make_channel(sp, "2", "Portal Two", "stalker-itv:ffmpeg http://localhost/ch/2");
  tune_tile(window_, state_, mv(), 1, a);
  tune_tile(window_, state_, mv(), 1, b);
  settle();
  // Both links were asked for, so the single load shows that the first answer was dropped, not
  // that its request was missing.
  ASSERT_EQ(portal.calls("create_link").size(), 2u);
  const auto loads = tile_loads(1);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_NE(loads[0].find("ch/2"), std::string::npos) << loads[0];
  // The same channel asked twice: only the newest answer is served.
  tune_tile(window_, state_, mv(), 2, a);
  // Here both answers belong to the same channel, so comparing channels could not tell the old one
  // from the new.
  tune_tile(window_, state_, mv(), 2, a);
  settle();
  EXPECT_EQ(tile_loads(2).size(), 1u);
  // A tile emptied before its answer drops it.
  tune_tile(window_, state_, mv(), 3, a);
  stop_tile(mv(), 3);
  settle();
  EXPECT_TRUE(tile_loads(3).empty());
}

TEST_F(MultiviewTest, ClosingStopsEveryTileHidesTheWindowAndResumesTheMainChannel) {
  fill_four();
  // The picker is left open so that closing has to reset it as well.
  open_tile_picker(window_, state_, mv(), 1);
  w().invoke_close_clicked();
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(mv().tiles[i].channel) << i;
  EXPECT_EQ(w().get_picker_tile(), -1);
  EXPECT_FALSE(mv().handle->window->isVisible());
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:9/a.ts"});
  EXPECT_FALSE(window_.get_fullscreen_mode());
}

TEST_F(MultiviewTest, TheWindowFramesCloseLeavesLikeClose) {
  fill_four();
  // Closes the window itself, as its frame would, and not through the close button's signal; both
  // ways must end the same.
  mv().handle->window->close();
  QCoreApplication::processEvents();
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(mv().tiles[i].channel) << i;
  EXPECT_FALSE(mv().handle->window->isVisible());
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:9/a.ts"});
  // It opens again in the same window.
  open_multiview(window_, state_, *module_);
  EXPECT_TRUE(mv().handle->window->isVisible());
  EXPECT_EQ(mv().tiles[0].channel->name, "Channel a");
}

TEST_F(MultiviewTest, FullScreenPlaysTheTilesChannelInTheMainWindow) {
  fill_four();
  w().invoke_full_screen_tile(2);
  // The main player gets one load, for tile 2's channel. Leaving this way must not resume "Channel
  // a" first, as the plain close does.
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:9/c.ts"});
  EXPECT_TRUE(window_.get_fullscreen_mode());
  EXPECT_FALSE(mv().handle->window->isVisible());
  w().invoke_full_screen_tile(1);  // empty now: nothing
  EXPECT_EQ(loaded().size(), 1u);
}

TEST_F(MultiviewTest, TheWindowsButtonsAfterTheMainWindowHasGoneTouchNothing) {
  show_five();
  auto gone = std::make_unique<MainWindow>(nullptr);
  // Opened with the window that is about to go, so the buttons below belong to that one and not to
  // window_.
  open_multiview(*gone, state_, *module_);
  tune_tile(window_, state_, mv(), 1, shown_at(1));
  gone.reset();
  // Kept to compare the pointer later: a search that went through would show as another model.
  const auto picker_rows = mv().picker_rows;
  w().invoke_change_tile(2);
  w().invoke_search_edited(QStringLiteral("channel"));
  w().invoke_full_screen_tile(1);
  w().invoke_close_clicked();
  EXPECT_EQ(w().get_picker_tile(), -1);
  EXPECT_EQ(mv().picker_rows, picker_rows);
  EXPECT_EQ(mv().tiles[0].channel->name, "Channel a");
  EXPECT_EQ(mv().tiles[1].channel->name, "Channel b");
  // Even Close does nothing without its main window: the tiles keep their channels and multiview
  // stays on screen.
  EXPECT_TRUE(mv().handle->window->isVisible());
  EXPECT_TRUE(loaded().empty());
}

TEST_F(MultiviewTest, ShowMultiviewOpensWithNoChannelAndTheStepsPrintTheTiles) {
  show_five();
  install_show_multiview(window_, state_, module_);
  testing::internal::CaptureStdout();
  // Printed before anything is open, which gives the "multiview: closed" line expected at the
  // start.
  multiview_print_state(*module_);
  window_.invoke_show_multiview();
  tile_player(0).ints["video-params/w"] = 640;
  tile_player(0).ints["video-params/h"] = 360;
  multiview_print_state(*module_);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(out.starts_with("multiview: closed\n")) << out;
  // Printed tiles count from 1, so index 0 is "tile 1". The size comes from the two values set
  // above, and status= is empty because a tile with a picture has none.
  EXPECT_NE(out.find("\nmultiview tile 1: Channel a picture=640x360 heard=true status=\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("multiview tile 2"), std::string::npos) << out;
}

// The picker lists the shown channels without a query and searches every channel by lower-cased name.
class PickerSearch : public MultiviewTest {
 protected:
  // Numbers the channels in the order given, then puts the same list in the library and on show,
  // so results with and without a query can be compared by that order.
  void store(std::vector<Channel> channels) {
    for (uint32_t i = 0; i < channels.size(); ++i) channels[i].position = i;
    EXPECT_TRUE(replace_channels(state_->write()->db, list_, channels));
    show(channels);
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const PickerRowData& r : mv().picker_rows->rows()) out.push_back(r.name.toStdString());
    return out;
  }
};

TEST_F(PickerSearch, WithoutAQueryTheFirst500ShownChannels) {
  std::vector<Channel> channels;
  // 800 is more than either limit, so both cuts are seen: 500 rows without a query and 300 with
  // one.
  for (int i = 0; i < 800; ++i) channels.push_back(plain("k" + std::to_string(i), "Channel " + std::to_string(i)));
  store(channels);
  open_multiview(window_, state_, *module_);
  // Spaces alone are trimmed away and count as no query.
  search_multiview_channels(window_, state_, mv(), "   ");
  EXPECT_EQ(mv().picker_results.size(), 500u);
  EXPECT_EQ(names().front(), "Channel 0");
  search_multiview_channels(window_, state_, mv(), "channel");
  EXPECT_EQ(mv().picker_results.size(), 300u);
  // All 800 names match, so the note says that the list was cut; below the limit it gives the
  // plain count, as in "3 found".
  EXPECT_EQ(w().get_picker_note(), "The first 300 found");
}

TEST_F(PickerSearch, TrimmedLowerCaseSubstringOfTheName) {
  store({plain("1", "BBC One"), plain("2", "CBBC"), plain("3", "ITV"), plain("4", "bbc news")});
  open_multiview(window_, state_, *module_);
  // Trimmed and lower-cased to "bbc", which is then looked for anywhere in the lower-cased name.
  // "CBBC" matches in its middle, "ITV" does not, and the hits keep their stored order.
  search_multiview_channels(window_, state_, mv(), " BBC ");
  EXPECT_EQ(names(), (std::vector<std::string>{"BBC One", "CBBC", "bbc news"}));
  EXPECT_EQ(w().get_picker_note(), "3 found");
  search_multiview_channels(window_, state_, mv(), "nothing like it");
  EXPECT_EQ(names(), std::vector<std::string>{});
  EXPECT_EQ(w().get_picker_note(), "0 found");
}

}  // namespace
}  // namespace kr
