// The frame's handlers on a real library: menu commands, typed channel numbers, the favourite, mute, full
// screen.
#include <gtest/gtest.h>

#include "db/channels.h"
#include "db/settings.h"
#include "live/channel_list.h"
#include "live/live_hooks.h"
#include "live/test_tuning_support.h"
#include "parental/pin_store.h"
#include "profile/profile.h"
#include "profiles/profile_actions.h"
#include "spine/flow_hooks.h"
#include "vod/vod_workers.h"
#include "wiring/flows.h"
#include "wiring/window_handlers.h"

namespace kr {
namespace {

// Adds to the tuning fixture what these tests read back: the toast, the key of the tuned channel,
// and the module states that the flows are installed with. Most tests call a handler directly on
// window_ and state_, then check both, since a handler may change one without the other.
class WindowHandlers : public test::TuningTest {
 protected:
  std::string toast() const { return window_.get_toast_text().toStdString(); }
  // The key is copied into the returned optional while the read handle s is still held, so the
  // result stays usable after s is gone. None means no channel is current.
  std::optional<std::string> tuned_key() {
    auto s = state_->read();
    return s->current_channel ? std::optional(s->current_channel->source_key) : std::nullopt;
  }
  // Row i, counted from one, gets key "k" + i and channel number 100 + i. With 20 rows the numbers
  // run from 101 to 120, so a small typed number can match only a row position and a number such
  // as 105 only a channel number.
  std::vector<Channel> numbered(int count) {
    std::vector<Channel> channels;
    for (int i = 1; i <= count; ++i)
      channels.push_back(make_channel(1, "k" + std::to_string(i), "Channel " + std::to_string(i),
                                      "http://x/" + std::to_string(i), std::nullopt, 100 + i));
    return channels;
  }
  ModuleStates modules_;
};

TEST_F(WindowHandlers, ARefreshAskedAfterItsWindowHasGoneTouchesNothing) {
  // On the heap, so the window can be destroyed in mid-test while the fixture's own window_,
  // state_ and modules_ live on. The hooks installed for it stay callable after reset().
  auto gone = std::make_unique<MainWindow>(nullptr);
  install_window_flows(*gone, modules_);
  gone.reset();
  const SharedChannels before = state_->read()->channels_shown;
  flow_hooks().refresh_after_change(state_);
  EXPECT_EQ(state_->read()->channels_shown, before);
  // The hooks are reached through free functions and not through the fixture, so the test ends by
  // installing them again with empty module states in place of this fixture's modules_.
  install_module_hooks(ModuleStates{});
}

TEST_F(WindowHandlers, AProfileSwitchAfterItsWindowHasGoneTouchesNothing) {
  auto gone = std::make_unique<MainWindow>(nullptr);
  install_window_flows(*gone, modules_);
  gone.reset();
  {
    // Both fields get values that a reset to false and to empty text would visibly change. The
    // inner block drops the write handle before the hooks are handed the same state_.
    auto s = state_->write();
    s->vod.other_playing = true;
    s->find_text = "news";
  }
  flow_hooks().before_profile_switch(state_);
  flow_hooks().apply_profile_switch(state_);
  EXPECT_TRUE(state_->read()->vod.other_playing);
  EXPECT_EQ(state_->read()->find_text, "news");
  install_module_hooks(ModuleStates{});
}

TEST_F(WindowHandlers, HooksToTheHandlersOfAWindowThatHasGoneRaiseNothing) {
  auto gone = std::make_unique<MainWindow>(nullptr);
  install_window_flows(*gone, modules_);
  gone.reset();
  // There is nothing to compare here: the test passes when each call returns without a crash or an
  // exception. The last four calls go through modules_, which outlives the window.
  live_hooks().open_guide_matching(0);
  live_hooks().toggle_group_lock();
  vod_worker_hooks().details_arrived("1:f");
  vod_worker_hooks().episodes_arrived("1:s", "");
  modules_.multiview->stop_on_demand();
  modules_.recordings->stop_on_demand();
  modules_.ads->film.stop_on_demand();
  modules_.ads->film.toggle_pause();
  install_module_hooks(ModuleStates{});
}

TEST_F(WindowHandlers, MenuCommands) {
  std::vector<std::string> raised;
  // Each row action is recorded as its name and row, so "favourite 3" checks both arguments at
  // once.
  window_.on_channel_menu_action(
      [&](int row, QString action) { raised.push_back(action.toStdString() + " " + std::to_string(row)); });
  window_.on_toggle_recording_current([&] { raised.push_back("toggle_recording_current"); });
  // Page requests are answered by the real show_page, so the checks below can read the page from
  // the window.
  window_.on_show_page([&](QString page) { show_page(window_, state_, modules_, page); });

  // No channel tuned since start: the channel commands only say so; recording still asks.
  for (const char* id : {"favourite", "lock", "hide", "match", "custom"}) {
    // Cleared before each command; otherwise the notice of the one before would satisfy the check.
    window_.set_toast_text("");
    menu_command(window_, state_, modules_.profiles, id);
    EXPECT_EQ(toast(), "Pick a channel first") << id;
  }
  menu_command(window_, state_, modules_.profiles, "record");
  // Exactly one entry also proves that the five channel commands above raised no row action.
  EXPECT_EQ(raised, std::vector<std::string>{"toggle_recording_current"});

  state_->write()->current_index = 3;
  raised.clear();
  for (const char* id : {"favourite", "lock", "hide", "match", "custom"})
    menu_command(window_, state_, modules_.profiles, id);
  EXPECT_EQ(raised, (std::vector<std::string>{"favourite 3", "lock 3", "hide 3", "match 3", "custom 3"}));

  for (const char* page : {"guide", "films", "series", "search", "recordings", "live", "settings"}) {
    menu_command(window_, state_, modules_.profiles, page);
    EXPECT_EQ(window_.get_current_page().toStdString(), page);
  }
  // "settings" came last in the loop, so it is the page that must stay when an unknown command is
  // ignored.
  menu_command(window_, state_, modules_.profiles, "nowhere");
  EXPECT_EQ(window_.get_current_page().toStdString(), "settings");

  // The page is already "settings" here. Moving to "live" first makes sure that "about" itself has
  // to change it.
  window_.set_current_page("live");
  menu_command(window_, state_, modules_.profiles, "about");
  EXPECT_EQ(window_.get_current_page().toStdString(), "settings");
  EXPECT_EQ(window_.get_settings_section_index(), kAboutSection);
}

TEST_F(WindowHandlers, AboutBehindTheSettingsPinOpensAboutOnlyAfterThePin) {
  register_profiles_ui(window_, state_, modules_.profiles);
  {
    auto s = state_->write();
    // The prompt is expected only with both in place: a stored PIN and the setting that protects
    // the settings page.
    set_parental_pin(s->db, "2468");
    ASSERT_TRUE(set_setting(s->db, "protect_settings", "1"));
  }
  const int32_t before = 3;
  window_.set_settings_section_index(before);
  window_.set_current_page("live");

  // A cancelled PIN leaves the page and the section as they were.
  menu_command(window_, state_, modules_.profiles, "about");
  ASSERT_TRUE(window_.get_pin_prompt_open());
  EXPECT_EQ(window_.get_current_page().toStdString(), "live");
  window_.invoke_cancel_pin_prompt();
  EXPECT_EQ(window_.get_current_page().toStdString(), "live");
  EXPECT_EQ(window_.get_settings_section_index(), before);

  // The right PIN opens About, not the section shown before.
  menu_command(window_, state_, modules_.profiles, "about");
  ASSERT_TRUE(window_.get_pin_prompt_open());
  // The PIN goes in one key at a time, then "ok" submits it.
  for (char c : std::string("2468")) window_.invoke_press_pin_key(QString(QChar(c)));
  window_.invoke_press_pin_key("ok");
  EXPECT_FALSE(window_.get_pin_prompt_open());
  EXPECT_EQ(window_.get_current_page().toStdString(), "settings");
  EXPECT_EQ(window_.get_settings_section_index(), kAboutSection);
}

TEST_F(WindowHandlers, TypedChannelNumbers) {
  struct Case {
    int rows;
    const char* typed;
    std::optional<std::string> tuned;  // the source key, or none with the notice
  };
  // "0105" is read as 105, the number of row 5. In a list of eleven rows "12" is neither a number,
  // as those are 101 to 111, nor a row, so nothing is tuned.
  const std::vector<Case> cases = {
      {20, "0105", "k5"},  // leading zeros go
      {20, "12", "k12"},   // no channel numbered 12: the twelfth row
      {11, "12", std::nullopt},
      {20, "0", std::nullopt},
      {20, "+3", "k3"},  // a whole number with its sign: the third row
      {20, "999999", std::nullopt},
  };
  for (const auto& c : cases) {
    show(numbered(c.rows));
    // Untuned before each case, or a channel left by the previous one would pass for the result of
    // this one.
    state_->write()->current_channel.reset();
    window_.set_toast_text("");
    type_channel_number(window_, state_, *player_, c.typed);
    EXPECT_EQ(tuned_key(), c.tuned) << c.typed;
    // The notice repeats the text as typed, and a successful tune leaves the toast empty.
    EXPECT_EQ(toast(), c.tuned ? "" : std::string("No channel ") + c.typed) << c.typed;
  }
}

TEST_F(WindowHandlers, ATypedNumberOutsideTheListPlaysFromAllChannels) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  const Channel news = make_channel(pid, "n", "News 24", "http://x/n", "News", 24);
  const Channel sport = make_channel(pid, "s", "Sport 1", "http://x/s", "Sport", 7);
  ASSERT_TRUE(replace_channels(state_->write()->db, pid, std::vector<Channel>{news, sport}));
  refresh_groups(window_, state_, true);
  // Both channels are in the database but only News, number 24, is shown. "007" is read as 7,
  // which is neither a shown number nor a row of a one-row list, so Sport has to come from the
  // library and the shown list grows to two.
  show({news});
  type_channel_number(window_, state_, *player_, "007");
  EXPECT_EQ(tuned_key(), "s");
  EXPECT_EQ(state_->read()->channels_shown->size(), 2u);
}

TEST_F(WindowHandlers, FavouriteTogglesAndSays) {
  toggle_current_favourite(window_, state_);  // nothing current: nothing happens
  EXPECT_EQ(toast(), "");
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  // Made current directly: only its playlist is added to the library, and the channel is never
  // listed or played.
  state_->write()->current_channel = make_channel(pid, "n", "News", "http://x/n");
  toggle_current_favourite(window_, state_);
  EXPECT_EQ(toast(), "Added to favourites");
  EXPECT_TRUE(window_.get_current_channel_favourite());
  toggle_current_favourite(window_, state_);
  EXPECT_EQ(toast(), "Removed from favourites");
  EXPECT_FALSE(window_.get_current_channel_favourite());
}

TEST_F(WindowHandlers, AFavouriteTheLibraryRefusesSaysSoAndKeepsTheMark) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  state_->write()->current_channel = make_channel(pid, "n", "News", "http://x/n");
  window_.set_current_channel_favourite(true);
  // Without its table the change must fail. The mark was set to true beforehand, so a handler that
  // cleared it despite the failure would be noticed.
  ASSERT_TRUE(state_->write()->db.exec("DROP TABLE favorites"));
  toggle_current_favourite(window_, state_);
  EXPECT_TRUE(toast().starts_with("The favourite was not changed: ")) << toast();
  // The notice itself spells "favourite", so finding "favorites" shows that the database's own
  // reason, with the table name, was passed on.
  EXPECT_NE(toast().find("favorites"), std::string::npos) << toast();
  EXPECT_TRUE(window_.get_current_channel_favourite()) << "a failure is not a removal";
}

TEST_F(WindowHandlers, MuteShowsWhatThePlayerReports) {
  toggle_mute(window_, *player_);
  EXPECT_TRUE(player_->muted);
  EXPECT_TRUE(window_.get_muted());
  toggle_mute(window_, *player_);
  EXPECT_FALSE(window_.get_muted());
}

TEST_F(WindowHandlers, FullScreenOnOffAndLeavingWhenNotIn) {
  toggle_fullscreen(window_, state_);
  EXPECT_TRUE(window_.get_fullscreen_mode());
  EXPECT_TRUE(state_->read()->fullscreen);
  toggle_fullscreen(window_, state_);
  EXPECT_FALSE(window_.get_fullscreen_mode());
  int focused = 0;
  // Connected only after the two toggles, so the count covers exit_fullscreen alone. Leaving when
  // not in full screen keeps the mode off but still hands the focus back to the key handler once.
  QObject::connect(&window_, &MainWindow::focus_key_handler_called, [&] { ++focused; });
  exit_fullscreen(window_, state_);
  EXPECT_FALSE(window_.get_fullscreen_mode());
  EXPECT_EQ(focused, 1);
}

}  // namespace
}  // namespace kr
