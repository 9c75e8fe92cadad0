// Every road that asks a set-top-box portal for a link asks it on a worker: the call comes back at once
// with "Tuning…" (or nothing) shown, the event loop goes on while the portal takes its time, and the link
// plays once it is back, unless a later play has overtaken it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "db/channels.h"
#include "db/lists.h"
#include "extras/extras_ui.h"
#include "live/channel_menu.h"
#include "live/live_controls.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
#include "playlists/playlists_ui.h"
#include "support/fake_stalker.h"

namespace kr::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNow = 1'750'000'000'000;     // ms
constexpr int64_t kStart = kNow / 1000 - 7200;  // s

class PortalOnWorkers : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    set_now_ms_for_tests(kNow);
    playlist_ = add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/", "00:1A:79:12:34:56");
    channel_ = make_channel(playlist_, "55", "Portal One", "stalker-itv:ffmpeg http://localhost/ch/1");
    channel_.catchup = Catchup{CatchupMode::Stalker, 3, std::nullopt};
    ASSERT_TRUE(replace_channels(state_->write()->db, playlist_, std::vector<Channel>{channel_}));
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    state_->write()->rows_db = std::make_shared<Db>(std::move(*rows));
    timer_ = register_extras(window_, state_, player_, extras_, recordings_);
    portal_.set_simple_table(
        "55", "2025-06-15", "0",
        nlohmann::json{
            {"data", nlohmann::json::array({{{"id", "901"}, {"start_timestamp", kStart}, {"mark_archive", 1}}})}});
    portal_.set_delay(400ms);
  }
  void TearDown() override {
    timer_.reset();
    TuningTest::TearDown();
  }

  // Runs the event loop until `done` holds; counts the turns of a 10-ms timer meanwhile.
  bool soon(const std::function<bool()>& done, int& ticks) {
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (done()) return true;
    }
    return false;
  }
  bool loaded_from_portal() const {
    for (const std::string& url : loaded())
      if (url.starts_with(portal_.base_url() + "/stream/")) return true;
    for (const auto& [url, at] : player_->loads_at)
      if (url.starts_with(portal_.base_url() + "/stream/")) return true;
    return false;
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }
  Programme programme() const {
    Programme p;
    p.start = kStart * 1000;
    p.stop = (kStart + 3600) * 1000;
    p.title = "News";
    return p;
  }

  FakeStalkerPortal portal_;
  int64_t playlist_ = 0;
  Channel channel_;
  ExtrasStatePtr extras_ = std::make_shared<ExtrasState>();
  RecordingsStatePtr recordings_ = std::make_shared<RecordingsState>();
  std::unique_ptr<QTimer> timer_;
};

TEST_F(PortalOnWorkers, EachRoadComesBackAtOnceAndPlaysWhenThePortalAnswers) {
  const struct {
    const char* road;
    std::function<void()> act;
    std::function<bool()> meanwhile;  // what the window shows while the portal is asked
    std::function<bool()> answered;
  } cases[] = {
      {"tuning", [&] { show({channel_}), tune_channel(window_, window_, window_, state_, *player_, 0); },
       [&] { return info() == kTuningText; }, [&] { return loaded_from_portal(); }},
      {"an archive programme", [&] { play_programme_guarded(window_, state_, *player_, channel_, programme()); },
       [&] { return info() == kTuningText; }, [&] { return loaded_from_portal() && window_.get_vod_from_archive(); }},
      {"Watch later's archive",
       [&] {
         ASSERT_TRUE(add_watch_later(state_->write()->db, 1,
                                     WatchLaterItem{channel_ref(channel_), kStart * 1000, (kStart + 3600) * 1000,
                                                    "Kept", channel_.name, std::nullopt, std::nullopt}));
         refresh_watch_later(window_, state_, *extras_);
         window_.invoke_play_watch_later_item(0);
       },
       [&] { return info() == kTuningText; }, [&] { return loaded_from_portal(); }},
      {"another player", [&] { open_in_external_player(window_, state_, std::make_shared<LiveState>(), channel_); },
       [&] { return toast() == kAskingPortalText; }, [&] { return toast() == kChoosePlayerText; }},
      {"the device check",
       [&] {
         window_.set_editing_playlist_index(0);
         auto playlists = list_playlists(state_->write()->db);
         ASSERT_TRUE(playlists && !playlists->empty());
         check_playlist_account(window_, state_, playlists->front());
       },
       [&] { return window_.get_playlist_account_text() == "Checking the device on the portal…"; },
       [&] { return window_.get_playlist_account_text().startsWith("Active"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    // A portal not met before: the handshake is on the worker too.
    state_->write()->provider_sessions.clear();
    player_->commands.clear();
    player_->loads_at.clear();
    window_.set_toast_text(QString());
    window_.set_current_stream_info(QString());
    const size_t handshakes = portal_.handshakes();

    c.act();
    EXPECT_TRUE(c.meanwhile()) << info() << " / " << toast();
    EXPECT_FALSE(c.answered()) << "the portal was asked on the UI thread";
    EXPECT_EQ(portal_.handshakes(), handshakes) << "the portal was met on the UI thread";
    int ticks = 0;
    EXPECT_TRUE(soon(c.answered, ticks));
    EXPECT_GT(ticks, 0) << "the event loop stood still while the portal answered";
    settle();
  }
  // Each road met the portal once, on its worker, and the session it made is kept for the next.
  EXPECT_EQ(state_->read()->provider_sessions.count(playlist_), 1u);
}

TEST_F(PortalOnWorkers, AnArchiveLinkOvertakenByAnotherPlayIsDropped) {
  const int64_t plain = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  const Channel other = make_channel(plain, "2", "Plain", "http://127.0.0.1:9/plain.ts");
  show({other});
  play_programme_guarded(window_, state_, *player_, channel_, programme());
  // The person tunes another channel before the portal has answered.
  tune_channel(window_, window_, window_, state_, *player_, 0);
  int ticks = 0;
  EXPECT_TRUE(soon([&] { return portal_.calls("create_link").size() == 1; }, ticks));
  settle();
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:9/plain.ts"});
  EXPECT_TRUE(player_->loads_at.empty());
  EXPECT_FALSE(window_.get_vod_mode());
}

TEST_F(PortalOnWorkers, ALinkAnsweredAfterItsWindowHasGoneTouchesNothing) {
  const struct {
    const char* road;
    std::function<void(MainWindow&)> act;
  } cases[] = {
      {"tuning", [&](MainWindow& w) { show({channel_}), tune_channel(w, w, w, state_, *player_, 0); }},
      {"an archive programme",
       [&](MainWindow& w) { play_programme_guarded(w, state_, *player_, channel_, programme()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    player_->commands.clear();
    player_->loads_at.clear();
    const size_t asked = portal_.calls("create_link").size();
    auto gone = std::make_unique<MainWindow>(nullptr);
    c.act(*gone);
    // The window closes while the portal is still making the link.
    gone.reset();
    int ticks = 0;
    EXPECT_TRUE(soon([&] { return portal_.calls("create_link").size() == asked + 1; }, ticks));
    settle();
    EXPECT_FALSE(loaded_from_portal());
  }
}

}  // namespace
}  // namespace kr::test
