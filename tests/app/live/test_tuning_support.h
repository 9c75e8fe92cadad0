/*
 * Gives each test its own database, state, window and player, and puts the state, player,
 * hand-back and worker registry in process-wide slots where the code under test finds them. A test
 * fills the state with a playlist and channels, starts an action, calls settle() so that workers
 * and their posted results are done, then reads the player's commands or the window's text.
 * Teardown joins the workers before it empties the slots.
 */
#pragma once
// A tuning test: a real library in a temp folder behind the application state, a window interface, a
// recording player in the player slot, and the hand-back and worker registry the portal links use.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "db/playlists.h"
#include "fake_player.h"
#include "main_window.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/password_store.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "support/temp_dir.h"

namespace kr::test {

class TuningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KR_SECRETS", "memory", 1);
    clear_password_cache_for_tests();
    auto db = open_database(dir_.file("library.db"));
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(db) << display_core_error(db.error());
    {
      // The scope ends the write borrow before the state is handed to the slots.
      auto s = state_->write();
      s->db = std::move(*db);
      s->db_path = dir_.file("library.db");
    }
    set_main_app(state_);
    set_main_player(player_);
    set_main_handback(handback_);
    set_main_workers(&workers_);
  }

  void TearDown() override {
    // Workers go first, while the slots and the state they may use are still in place.
    workers_.join_all(std::chrono::seconds(10));
    handback_->switch_off();
    clear_worker_slots();
    clear_ui_slots();
    set_now_ms_for_tests(std::nullopt);
    clear_password_cache_for_tests();
  }

  // Returns 0 after recording a failure, because ASSERT cannot be used in a function that returns
  // a value.
  int64_t add_list(PlaylistKind kind, const std::string& url, std::optional<std::string> user = std::nullopt,
                   std::optional<std::string> secret = std::nullopt) {
    auto id = add_playlist(state_->write()->db, "Test", kind, url, user);
    EXPECT_TRUE(id) << display_core_error(id.error());
    if (!id) return 0;
    if (secret) (void)save_playlist_password(*id, *secret, false);
    return *id;
  }

  static Channel make_channel(int64_t playlist_id, std::string key, std::string name, std::string stream,
                              std::optional<std::string> group = std::nullopt,
                              std::optional<uint32_t> number = std::nullopt) {
    Channel c;
    c.playlist_id = playlist_id;
    c.source_key = std::move(key);
    c.name = std::move(name);
    c.stream_url = std::move(stream);
    c.group_name = std::move(group);
    c.number = number;
    return c;
  }

  void show(std::vector<Channel> channels) {
    state_->write()->channels_shown = std::make_shared<const ChannelList>(std::move(channels));
  }

  // The addresses given to the player, in order.
  std::vector<std::string> loaded() const {
    std::vector<std::string> out;
    for (const auto& c : player_->commands)
      if (c.size() >= 2 && c[0] == "loadfile") out.push_back(c[1]);
    return out;
  }
  size_t stops() const {
    size_t n = 0;
    // Compares the whole command, so a "stop" with arguments is not counted.
    for (const auto& c : player_->commands) n += c == std::vector<std::string>{"stop"} ? 1 : 0;
    return n;
  }

  // Lets every worker finish and runs what they posted.
  void settle() {
    // Several rounds of events follow the wait, since a posted call may post another.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (workers_.running() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(workers_.running(), 0u) << "a worker did not finish";
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::string info() const { return window_.get_current_stream_info().toStdString(); }
  std::optional<std::string> status() { return state_->read()->status_text; }

  // Members are destroyed in reverse order: the hand-back before its window, and the folder last,
  // after the state with the open database.
  TempDir dir_;
  AppStateBox state_ = std::make_shared<BorrowCell<AppState>>();
  MainWindow window_{nullptr};
  std::shared_ptr<FakePlayer> player_ = std::make_shared<FakePlayer>();
  std::shared_ptr<HandBack> handback_ = HandBack::create(&window_);
  WorkerRegistry workers_;
};

}  // namespace kr::test
