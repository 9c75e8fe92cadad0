// The channel and group context menus, the channel display switches and another player.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/channels.h"
#include "db/marks.h"
#include "db/settings.h"
#include "live/channel_list.h"
#include "live/channel_menu.h"
#include "live/live_hooks.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
#include "multiview/multiview.h"
#include "names/names.h"
#include "parental/pin_store.h"
#include "support/fake_stalker.h"
#include "wiring/flows.h"

namespace kr {
namespace {

using test::TuningTest;
namespace fs = std::filesystem;

// The tests call the menu entry points with a row number and an action name, then read the outcome
// from the window's properties, the shared state and the settings database. SetUp stores three
// channels and rebuilds the groups and the list from them, so a row means something before the
// first action. Hooks into other modules are replaced by lambdas that record the call in the
// fixture's fields. Work handed to a worker shows only after settle(), so checks before and after
// it see different stages.
class ChannelMenu : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    list_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
    // Shown in this order they are rows 0, 1 and 2. Their groups follow the three fixed group
    // rows, so News is group row 3 and Sport is group row 4.
    const std::vector<Channel> channels = {
        make_channel(list_, "a", "Alpha", "http://127.0.0.1:9/a.ts", "News", 1),
        make_channel(list_, "b", "Beta", "http://127.0.0.1:9/b.ts", "News", 2),
        make_channel(list_, "c", "Gamma", "http://127.0.0.1:9/c.ts", "Sport", 3),
    };
    ASSERT_TRUE(replace_channels(state_->write()->db, list_, channels));
    // Groups and list are read from the stored channels, so both refreshes come after
    // replace_channels.
    refresh_groups(window_, state_, true);
    refresh_channel_list(window_, window_, state_);
    // The playlists' guide matching and the profiles' group lock, which the wiring reaches through the hooks.
    live_hooks().open_guide_matching = [this](int row) { matched_ = row; };
    window_.on_show_multiview([this] { ++multiview_; });
    // Records the selected group at the moment of the call, which lets a test tell whether the row
    // was selected before the lock was requested.
    live_hooks().toggle_group_lock = [this] { group_lock_at_ = state_->read()->selected_group_row; };
    // getenv gives null for an unset variable, and a std::string can't be built from null.
    path_ = getenv("PATH") ? getenv("PATH") : "";
  }
  void TearDown() override {
    install_module_hooks(ModuleStates{});
    setenv("PATH", path_.c_str(), 1);
    TuningTest::TearDown();
  }

  // The row is a position in the list as shown at that moment, so the same number can mean another
  // channel after a reorder or a removal.
  void act(int32_t row, const char* action) {
    // One window fills all eight screen roles, so every property can be read back from window_.
    channel_menu_action(ChannelMenuScreens{window_, window_, window_, window_, window_, window_, window_, window_},
                        state_, live_, *player_, row, action);
  }
  LiveStatePtr live_ = std::make_shared<LiveState>();
  std::vector<std::string> shown_names() {
    std::vector<std::string> out;
    for (const Channel& c : *state_->read()->channels_shown) out.push_back(c.name);
    return out;
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }
  // A failed read and a key that was never stored both come back as nullopt.
  std::optional<std::string> setting(std::string_view key) {
    auto v = get_setting(state_->write()->db, key);
    return v ? *v : std::nullopt;
  }
  // `locked` picks between the locked refs and the hidden ones. A failed read counts as not
  // flagged.
  bool flagged(std::string_view kind, const std::string& ref, bool locked) {
    auto refs = list_flagged_refs(state_->write()->db, 1, kind, locked);
    return refs && refs->contains(ref);
  }
  // Channel marks are keyed by playlist and channel key, so key "b" in playlist 1 is "1:b". Group
  // marks use the bare group name.
  std::string ref_of(const std::string& key) { return std::to_string(list_) + ":" + key; }
  // A program named `name` in a folder of its own, alone on PATH, that writes its arguments to `log`.
  void fake_program(const std::string& name, const fs::path& log) {
    const fs::path bin = dir_.path() / "bin";
    fs::create_directories(bin);
    // The arguments go to a .part file, one per line, which is then renamed. The log therefore
    // appears complete, and a test polling for it can't read half of it.
    std::ofstream(bin / name) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log.string() << ".part'\nmv '"
                              << log.string() << ".part' '" << log.string() << "'\n";
    fs::permissions(bin / name, fs::perms::owner_all);
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }

  int64_t list_ = 0;
  // Empty until the guide matching hook runs, then the row it was given.
  std::optional<int> matched_;
  int multiview_ = 0;
  std::optional<uint32_t> group_lock_at_;
  std::string path_;
};

TEST_F(ChannelMenu, PlayFullMatchCustomAndMultiview) {
  act(1, "play");
  EXPECT_EQ(window_.get_current_channel_name(), "Beta");
  EXPECT_FALSE(window_.get_fullscreen_mode());
  act(2, "full");
  EXPECT_EQ(window_.get_current_channel_name(), "Gamma");
  EXPECT_TRUE(window_.get_fullscreen_mode());
  act(2, "match");
  EXPECT_EQ(matched_, 2);
  act(0, "custom");
  EXPECT_TRUE(window_.get_custom_recording_open());
  EXPECT_EQ(window_.get_custom_recording_channel(), "Alpha");
  // The menu's hook opens the multiview of the module states the wiring filled it with.
  const ModuleStates modules;
  install_module_hooks(modules);
  act(0, "multiview");
  // The handle is copied before the shutdown and checked after it, so a failing ASSERT can't leave
  // the function with the multiview still running.
  const auto mv = modules.multiview->open;
  shut_down_multiview(*modules.multiview);
  install_module_hooks(ModuleStates{});
  ASSERT_TRUE(mv);
  ASSERT_FALSE(mv->tiles.empty());
  ASSERT_TRUE(mv->tiles[0].channel);
  EXPECT_EQ(mv->tiles[0].channel->name, "Alpha");
}

TEST_F(ChannelMenu, RowsOutsideTheListAndUnknownActionsChangeNothing) {
  // With three channels the valid rows are 0 to 2, so -1 and 3 lie just outside each end. "Play"
  // shows that action names are matched by exact case.
  for (const auto& [row, action] :
       std::vector<std::pair<int32_t, const char*>>{{-1, "play"}, {3, "play"}, {0, "Play"}, {0, ""}, {1, "delete"}}) {
    act(row, action);
    EXPECT_EQ(window_.get_current_channel_name(), "") << row << " " << action;
    EXPECT_EQ(toast(), "") << row << " " << action;
  }
  EXPECT_FALSE(matched_);
  EXPECT_EQ(multiview_, 0);
}

TEST_F(ChannelMenu, FavouriteMarksThePlayingChannelAndTheListReordersInFavourites) {
  act(0, "play");
  act(0, "favourite");
  EXPECT_EQ(toast(), "Added to favourites");
  EXPECT_TRUE(window_.get_current_channel_favourite());
  act(2, "favourite");
  EXPECT_TRUE(window_.get_current_channel_favourite()) << "only the playing channel's mark follows";
  // Group row 1 is Favourites, where the order is the user's own and can be changed by "up" and
  // "down".
  select_group(window_, window_, state_, 1);
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"Alpha", "Gamma"}));
  act(0, "down");
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"Gamma", "Alpha"}));
  // Alpha moved to row 1 with the step before, so moving that row up restores the first order.
  act(1, "up");
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"Alpha", "Gamma"}));
  // The removed channel leaves the open Favourites list at once, without settle().
  act(0, "favourite");
  EXPECT_EQ(toast(), "Removed from favourites");
  EXPECT_FALSE(window_.get_current_channel_favourite());
  EXPECT_EQ(shown_names(), std::vector<std::string>{"Gamma"});
}

TEST_F(ChannelMenu, HideTakesTheChannelOutAndSaysWhereItComesBack) {
  act(1, "hide");
  EXPECT_EQ(toast(), "Beta is hidden. Settings › Channels shows it again.");
  // The mark is already stored when the action returns; only the list on screen waits for the
  // worker.
  EXPECT_TRUE(flagged(kMarkChannel, ref_of("b"), false));
  // The lists are read again on a worker.
  settle();
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"Alpha", "Gamma"}));
}

TEST_F(ChannelMenu, LockNeedsAParentalPinFirst) {
  act(0, "lock");
  EXPECT_EQ(toast(), "Make a parental PIN first: Settings › Parental control");
  EXPECT_FALSE(flagged(kMarkChannel, ref_of("a"), true));
  EXPECT_FALSE(window_.get_pin_prompt_open());

  // Having a PIN is not enough: until one is accepted, the action opens the prompt instead of
  // changing the lock.
  set_parental_pin(state_->write()->db, "1234");
  act(0, "lock");
  EXPECT_TRUE(window_.get_pin_prompt_open());
  EXPECT_EQ(window_.get_pin_prompt_title(), "PIN to lock the channel");
  // While an accepted PIN holds the lock turns over at once, both ways.
  window_.set_pin_prompt_open(false);
  // The unlock is a deadline in milliseconds. One minute ahead is long enough for both toggles
  // below to fall inside it.
  state_->write()->unlocked_until_ms = now_ms() + 60'000;
  act(0, "lock");
  EXPECT_TRUE(flagged(kMarkChannel, ref_of("a"), true));
  act(0, "lock");
  EXPECT_FALSE(flagged(kMarkChannel, ref_of("a"), true));
}

TEST_F(ChannelMenu, AnotherPlayerGetsAPlaylistFileNeverTheAddress) {
  const fs::path log = dir_.path() / "vlc-args.txt";
  fake_program("vlc", log);
  act(0, "external");
  EXPECT_EQ(toast(), "Choose a player first: Settings › Playback › Open in another player");
  // The numbers 0, 3 and -1 name no player, and "x" and "1.0" are not whole numbers. Each is
  // treated as if nothing had been chosen.
  for (const char* junk : {"0", "3", "x", "-1", "1.0"}) {
    ASSERT_TRUE(set_setting(state_->write()->db, "external_player", std::string(junk)));
    // Each round expects the same notice, so the old one is cleared or it would pass for the new
    // one.
    window_.set_toast_text({});
    act(0, "external");
    EXPECT_EQ(toast(), "Choose a player first: Settings › Playback › Open in another player") << junk;
  }
  // A leading plus sign is accepted, so "+1" reads as 1 and selects VLC.
  ASSERT_TRUE(set_setting(state_->write()->db, "external_player", std::string("+1")));
  act(0, "external");
  EXPECT_EQ(toast(), "Opened in VLC");
  // The player runs as a separate process, so its log is polled for up to ten seconds. If it never
  // appears, args stays empty and the size check fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(log) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(log);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_FALSE(args[0].starts_with("http")) << args[0];
  const fs::path file = args[0];
  ASSERT_TRUE(fs::exists(file));
  // The file holds the stream's address, so only its owner may read or write it (mode 0600).
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::stringstream body;
  body << std::ifstream(file).rdbuf();
  EXPECT_EQ(body.str(), "#EXTM3U\n#EXTINF:-1,Alpha\nhttp://127.0.0.1:9/a.ts\n");
}

TEST_F(ChannelMenu, AnotherPlayerThatIsMissingOrAPlaylistWithoutItsPassword) {
  // This folder is never created, so no program can be found on PATH.
  setenv("PATH", (dir_.path() / "empty").c_str(), 1);
  ASSERT_TRUE(set_setting(state_->write()->db, "external_player", std::string("1")));
  act(0, "external");
  EXPECT_EQ(toast(), "VLC is not installed on this computer");
  // 2 names a player this system does not have: the notice says so rather than that none was chosen.
  ASSERT_TRUE(set_setting(state_->write()->db, "external_player", std::string("2")));
  act(0, "external");
  EXPECT_EQ(toast(),
            "The player chosen is not available on this system: choose VLC in Settings › Playback › Open in another "
            "player");

  const int64_t xt = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9", "user");
  show({make_channel(xt, "7", "Locked away", "xtream:live:7:ts")});
  // The setting is still "2", yet the notice is about the password: a link that can't be made is
  // reported ahead of an unavailable player.
  act(0, "external");
  EXPECT_EQ(toast(), "The password for this playlist is missing");
}

// A portal's link comes from a worker: a notice says the portal is asked until its answer, and a link it did
// not give says why, never that a password is missing.
TEST_F(ChannelMenu, AnotherPlayerWaitsForThePortalAndSaysWhyThereIsNoLink) {
  fake_program("vlc", dir_.path() / "vlc-args.txt");
  ASSERT_TRUE(set_setting(state_->write()->db, "external_player", std::string("1")));
  constexpr const char* kMac = "00:1A:79:12:34:56";
  test::FakeStalkerPortal slow;
  // The delay keeps the answer pending long enough for the asking notice to be checked first.
  slow.set_link_delay(std::chrono::milliseconds(300));
  test::FakeStalkerPortal refusing;
  // The refusal repeats the MAC address, and the expected notice below has *** in its place, so
  // the portal's text is masked before it is shown.
  refusing.set_profile(test::FakeStalkerPortal::Profile::Unregistered,
                       "Box " + std::string(kMac) + " is not registered");
  const auto portal_channel = [&](const std::string& address, const char* key) {
    return make_channel(add_list(PlaylistKind::Stalker, address, kMac), key, "Portal " + std::string(key),
                        "stalker-itv:ffmpeg http://localhost/ch/" + std::string(key));
  };
  // Row 0 answers late, row 1 has a portal that can't be connected to, and row 2 is refused. Each
  // channel gets a playlist of its own because the portal address belongs to the playlist.
  show({portal_channel(slow.base_url() + "/c/", "1"), portal_channel("http://127.0.0.1:9/c/", "2"),
        portal_channel(refusing.base_url() + "/c/", "3")});
  const struct {
    int32_t row;
    std::string answer;
  } cases[] = {
      {0, "Opened in VLC"},
      {1, "The portal could not be reached: could not connect to the server"},
      {2, "The portal did not give a link: Box *** is not registered"},
  };
  for (const auto& c : cases) {
    window_.set_toast_text({});
    act(c.row, "external");
    EXPECT_EQ(toast(), "Asking the portal for this channel's link…") << c.row;
    settle();
    EXPECT_EQ(toast(), c.answer) << c.row;
  }
}

TEST_F(ChannelMenu, GroupMenuHidesOrLocksOnlyRealGroups) {
  // Rows 0-2 are All channels, Favourites and Recently watched.
  for (int32_t row : {0, 1, 2, 5, -1}) {
    // Row 5 is one past Sport, the last group, and -1 lies before the first row.
    group_menu_action(window_, window_, window_, state_, row, "hide");
    group_menu_action(window_, window_, window_, state_, row, "lock");
  }
  EXPECT_EQ(toast(), "");
  EXPECT_FALSE(group_lock_at_);

  group_menu_action(window_, window_, window_, state_, 4, "lock");
  EXPECT_EQ(group_lock_at_, 4u) << "the group is chosen before the lock is asked for";
  EXPECT_EQ(window_.get_current_group_name(), "Sport");

  group_menu_action(window_, window_, window_, state_, 4, "hide");
  EXPECT_EQ(toast(), "Sport is hidden. Settings › Channels shows it again.");
  // Sport was the selected group, so hiding it moves the selection back to row 0, All channels.
  EXPECT_EQ(state_->read()->selected_group_row, 0u);
  settle();
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(flagged(kMarkGroup, "Sport", false));

  // Row 3 is a real group, so here it is the unknown action that must leave no mark.
  group_menu_action(window_, window_, window_, state_, 3, "rename");
  EXPECT_FALSE(flagged(kMarkGroup, "News", false));
}

TEST_F(ChannelMenu, DisplaySwitchesTurnOverFromTheirDefaults) {
  const struct {
    const char* key;
    const char* stored;
  } cases[] = {{"show_logos", "0"}, {"show_numbers", "0"}, {"tidy_prefixes", "1"}, {"tidy_suffixes", "1"}};
  // Nothing is stored yet, so the first toggle reveals each default: logos and numbers start on
  // and become "0", while both tidy switches start off and become "1".
  for (const auto& c : cases) {
    toggle_channel_setting(window_, state_, c.key);
    EXPECT_EQ(setting(c.key), c.stored) << c.key;
  }
  EXPECT_FALSE(window_.get_channel_logos_visible());
  EXPECT_FALSE(window_.get_channel_numbers_visible());
  // "true" is not "1", so it counts as off and the toggle stores "1".
  ASSERT_TRUE(set_setting(state_->write()->db, "show_logos", std::string("true")));
  toggle_channel_setting(window_, state_, "show_logos");
  EXPECT_EQ(setting("show_logos"), "1") << "anything but \"1\" reads as off";
}

TEST_F(ChannelMenu, ASwitchWhilePlayingRewritesTheName) {
  show({make_channel(list_, "u", "UK: Alpha HD", "http://127.0.0.1:9/u.ts")});
  tune_channel(window_, window_, window_, state_, *player_, 0);
  // Written straight to the database, so the name on screen doesn't change yet. Toggling an
  // unrelated switch next shows that any toggle rereads the tidy settings for the playing channel.
  ASSERT_TRUE(set_setting(state_->write()->db, "tidy_prefixes", std::string("1")));
  toggle_channel_setting(window_, state_, "show_numbers");
  EXPECT_EQ(window_.get_current_channel_name().toStdString(), tidy_channel_name("UK: Alpha HD", true, false));
  // The expected name above comes from tidy_channel_name itself, so this check makes sure that the
  // prefix was really removed.
  EXPECT_NE(window_.get_current_channel_name(), "UK: Alpha HD");
}

}  // namespace
}  // namespace kr
