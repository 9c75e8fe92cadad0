// Every reader of a playlist's password while the system keyring is still reading it (locked, asking the
// person for its own password): each says it waits for the keyring, never that the password is missing,
// and goes on by itself once the keyring has answered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "db/channels.h"
#include "engine_binding.h"
#include "general/about.h"
#include "live/channel_menu.h"
#include "live/live_controls.h"
#include "live/tuning.h"
#include "playlists/playlists_ui.h"
#include "spine/event_actions.h"
#include "spine/password_store.h"
#include "spine/secrets_ui.h"
#include "support/fake_stalker.h"
#include "support/fake_xtream.h"
#include "support/locked_keyring.h"
#include "vod/vod_fixture.h"
#include "vod/vod_page.h"
#include "vod/vod_playback.h"
#include "wiring/module_states.h"
#include "wiring/window_handlers.h"

namespace kr::test {
namespace {

constexpr const char* kWaiting = "Waiting for the system keyring to give the password\u2026";
constexpr int64_t kNow = 1'750'000'000'000;
constexpr const char* kPassword = "s3cr3t-pw";

class KeyringReaders : public VodTest {
 protected:
  void SetUp() override {
    VodTest::SetUp();
    set_now_ms_for_tests(kNow);
    account_ = add_list(PlaylistKind::Xtream, panel_.base_url(), "user");
    portal_list_ = add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/", "00:1A:79:12:34:56");
    keyring_ = std::make_unique<LockedKeyringScope>(secrets());
  }
  std::map<std::string, std::string> secrets() const {
    return {{playlist_password_user(account_), kPassword}, {playlist_password_user(portal_list_), "{}"}};
  }
  void TearDown() override {
    keyring_.reset();
    VodTest::TearDown();
  }

  // Runs the event loop until `done` holds (the keyring's answer and the workers' results come that way).
  bool soon(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string toast() const { return window_.get_toast_text().toStdString(); }
  bool loaded_with(const std::string& part) const {
    for (const std::string& url : loaded())
      if (url.find(part) != std::string::npos) return true;
    for (const auto& [url, at] : player_->loads_at)
      if (url.find(part) != std::string::npos) return true;
    return false;
  }

  FakeXtreamPanel panel_{"user", kPassword};
  FakeStalkerPortal portal_;
  int64_t account_ = 0;
  int64_t portal_list_ = 0;
  std::unique_ptr<LockedKeyringScope> keyring_;
};

TEST_F(KeyringReaders, EachSaysItWaitsForTheKeyringAndGoesOnOnceItAnswers) {
  Channel live = make_channel(account_, "7", "Alpha", "xtream:live:7");
  Channel archive = live;
  archive.catchup = Catchup{CatchupMode::Xtream, 3, std::nullopt};
  const Channel portal_channel =
      make_channel(portal_list_, "1", "Portal One", "stalker-itv:ffmpeg http://localhost/ch/1");
  const std::filesystem::path report = dir_.file("report.txt");
  setenv("KR_DIAG_PATH", report.c_str(), 1);
  panel_.set_series_info("31", nlohmann::json::parse(R"({"episodes":{
      "1":[{"id":"311","episode_num":1,"title":"Arrival","container_extension":"mp4","season":1}]}})"));
  SeriesTitle fetched;
  fetched.source_key = "31";
  fetched.name = "Lighthouse";
  SeriesTitle stored;
  stored.source_key = "41";
  stored.name = "Harbour Lights";
  Episode episode;
  episode.playlist_id = account_;
  episode.series_key = "41";
  episode.source_key = "411";
  episode.season = 1;
  episode.number = 1;
  episode.title = "Pilot";
  episode.stream_url = "xtream:series:411.mp4";
  store(account_, {film("9", "Harbour", std::nullopt, "xtream:movie:9.mkv")}, {fetched, stored}, {episode});
  const auto select = [&](const char* page, const std::string& name) {
    window_.invoke_show_page(page);
    window_.invoke_vod_category_clicked(3);
    const std::vector<std::string> names = grid_names();
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    window_.invoke_select_poster(0, static_cast<int>(at - names.begin()));
  };

  const struct {
    const char* reader;
    std::function<void()> act;
    std::function<std::string()> says;  // where the reader speaks
    std::function<bool()> went_on;
  } cases[] = {
      {"live channel", [&] { show({live}), tune_channel(window_, window_, window_, state_, *player_, 0); },
       [&] { return info(); }, [&] { return loaded_with("/live/user/s3cr3t-pw/7.ts"); }},
      {"portal channel's device record",
       [&] { show({portal_channel}), tune_channel(window_, window_, window_, state_, *player_, 0); },
       [&] { return info(); }, [&] { return loaded_with(portal_.base_url() + "/stream/"); }},
      {"film Play", [&] { select("films", "Harbour"), window_.invoke_film_play_clicked(); },
       [&] { return window_.get_vod_detail_status().toStdString(); },
       [&] { return loaded_with("/movie/user/s3cr3t-pw/9.mkv"); }},
      {"episode Play",
       [&] {
         select("series", "Harbour Lights");
         window_.invoke_episode_play_clicked(0);
       },
       [&] { return window_.get_vod_detail_status().toStdString(); },
       [&] { return loaded_with("/series/user/s3cr3t-pw/411.mp4"); }},
      {"a series' episode list", [&] { select("series", "Lighthouse"); },
       [&] { return window_.get_vod_detail_status().toStdString(); },
       [&] { return window_.get_vod_episode_rows()->rowCount() == 1; }},
      {"the playlist editor's account check", [&] { open_playlist_editor(window_, state_, 0); },
       [&] { return window_.get_playlist_account_text().toStdString(); },
       [&] { return window_.get_playlist_account_text().startsWith("Active"); }},
      {"another player", [&] { open_in_external_player(window_, state_, std::make_shared<LiveState>(), live); },
       [&] { return toast(); }, [&] { return toast() == kChoosePlayerText; }},
      {"an archive programme",
       [&] {
         play_archive(window_, window_, state_, archive, kNow - 7'200'000, kNow - 3'600'000,
                      [this](const AppStateBox& st, Player& p, const std::string& address) {
                        play_on_demand(window_, st, p, address, "Archive");
                      });
       },
       [&] { return toast(); }, [&] { return loaded_with("/timeshift/user/s3cr3t-pw/"); }},
      {"the diagnostic report's masks", [&] { save_diagnostic_report(window_, window_, state_, *player_); },
       [&] { return toast(); }, [&] { return std::filesystem::exists(report); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    // The keyring is locked afresh for each reader: nothing of it is known in this process yet.
    keyring_->lock_again(secrets());
    player_->commands.clear();
    player_->loads_at.clear();
    window_.set_toast_text(QString());
    state_->write()->provider_sessions.clear();

    c.act();
    EXPECT_EQ(c.says(), kWaiting);
    EXPECT_FALSE(c.went_on());
    keyring_->unlock();
    EXPECT_TRUE(soon(c.went_on)) << "says: " << c.says();
    EXPECT_NE(c.says(), kWaiting);
    settle();
  }
  // The report was written once the passwords it masks were known: none of them is in it.
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find(kPassword), std::string::npos) << text.str();
  unsetenv("KR_DIAG_PATH");
}

// The report's save dialog waits for the keyring's passwords, which it masks: it says so until they come,
// however long, not for a passing moment.
TEST_F(KeyringReaders, TheReportSaysItWaitsUntilTheKeyringAnswers) {
  const std::filesystem::path report = dir_.file("waited-report.txt");
  setenv("KR_DIAG_PATH", report.c_str(), 1);
  keyring_->lock_again(secrets());
  window_.set_toast_text(QString());
  save_diagnostic_report(window_, window_, state_, *player_);
  EXPECT_EQ(toast(), kWaiting);
  const auto past = std::chrono::steady_clock::now() + std::chrono::milliseconds(kToastMs + 500);
  while (std::chrono::steady_clock::now() < past) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(toast(), kWaiting) << "still waiting, still said";
  EXPECT_FALSE(std::filesystem::exists(report));
  keyring_->unlock();
  EXPECT_TRUE(soon([&] { return std::filesystem::exists(report); }));
  EXPECT_NE(toast(), kWaiting);
  unsetenv("KR_DIAG_PATH");
}

// A film's Play that waits for the keyring says so on the film's page for as long as it waits, through the
// page's own refreshes (a late poster or details answer), not in a notice that goes after two seconds. Once
// the keyring answers, the film plays, not the channel that was waiting for the same answer before it.
TEST_F(KeyringReaders, TheFilmsPageSaysPlayWaitsUntilTheKeyringAnswers) {
  store(account_, {film("9", "Harbour", std::nullopt, "xtream:movie:9.mkv")}, {}, {});
  window_.invoke_show_page("films");
  window_.invoke_vod_category_clicked(3);
  const std::vector<std::string> names = grid_names();
  const auto at = std::find(names.begin(), names.end(), "Harbour");
  ASSERT_NE(at, names.end());
  window_.invoke_select_poster(0, static_cast<int>(at - names.begin()));
  keyring_->unlock();
  ASSERT_TRUE(soon([&] { return window_.get_vod_detail_status().isEmpty(); }));
  settle();
  keyring_->lock_again(secrets());
  window_.set_toast_text(QString());
  show({make_channel(account_, "7", "Alpha", "xtream:live:7")});
  tune_channel(window_, window_, window_, state_, *player_, 0);
  player_->commands.clear();
  player_->loads_at.clear();
  window_.invoke_film_play_clicked();
  EXPECT_EQ(window_.get_vod_detail_status().toStdString(), kWaiting);
  EXPECT_TRUE(toast().empty()) << toast();
  show_vod_details(window_, state_);
  EXPECT_EQ(window_.get_vod_detail_status().toStdString(), kWaiting);
  keyring_->unlock();
  ASSERT_TRUE(soon([&] { return loaded_with("/movie/user/s3cr3t-pw/9.mkv"); }));
  EXPECT_TRUE(window_.get_vod_detail_status().isEmpty());
  show_vod_details(window_, state_);
  EXPECT_TRUE(window_.get_vod_detail_status().isEmpty());
  settle();
  EXPECT_FALSE(loaded_with("/live/user/s3cr3t-pw/7.ts"));
  EXPECT_TRUE(window_.get_vod_mode());
}

// A film's Play that waits for the keyring is given up once the person asks for another page or another
// thing to play: the film never takes the screen over it when the keyring answers.
TEST_F(KeyringReaders, AWaitingFilmIsDroppedForAnotherPageOrPlay) {
  store(account_, {film("9", "Harbour", std::nullopt, "xtream:movie:9.mkv")}, {}, {});
  const struct {
    const char* what;
    std::function<void()> then;
    const char* page;
    bool on_demand;  // what the person went on to plays on demand
  } cases[] = {
      {"another page", [&] { show_page(window_, state_, ModuleStates{}, "guide"); }, "guide", false},
      {"a recording played",
       [&] { play_on_demand(window_, state_, *player_, "http://127.0.0.1:9/recording.ts", "Recording"); }, "films",
       true},
  };
  for (const auto& c : cases) {
    window_.invoke_show_page("films");
    window_.invoke_vod_category_clicked(3);
    const std::vector<std::string> names = grid_names();
    const auto at = std::find(names.begin(), names.end(), "Harbour");
    ASSERT_NE(at, names.end()) << c.what;
    window_.invoke_select_poster(0, static_cast<int>(at - names.begin()));
    keyring_->unlock();
    ASSERT_TRUE(soon([&] { return window_.get_vod_detail_status().isEmpty(); })) << c.what;
    settle();
    keyring_->lock_again(secrets());
    player_->commands.clear();
    player_->loads_at.clear();
    window_.set_vod_mode(false);
    window_.invoke_film_play_clicked();
    ASSERT_EQ(window_.get_vod_detail_status().toStdString(), kWaiting) << c.what;
    c.then();
    keyring_->unlock();
    ASSERT_TRUE(soon([&] { return window_.get_vod_detail_status().isEmpty(); })) << c.what;
    settle();
    EXPECT_FALSE(loaded_with("/movie/user/s3cr3t-pw/9.mkv")) << c.what;
    EXPECT_EQ(window_.get_vod_mode(), c.on_demand) << c.what;
    if (c.on_demand) EXPECT_EQ(window_.get_vod_player_title().toStdString(), "Recording") << c.what;
    EXPECT_EQ(window_.get_current_page().toStdString(), c.page) << c.what;
    stop_on_demand(window_, state_, *player_);
  }
}

// Clicks on "Save a diagnostic report…" while the keyring waits open one save dialog once it answers.
TEST_F(KeyringReaders, ClicksWhileTheKeyringWaitsOpenOneReportDialog) {
  unsetenv("KR_DIAG_PATH");
  MainWindow iface(nullptr);
  QQmlEngine engine;
  bind_to_engine(&engine, "MainWindow", &iface);
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nWindow { width: 800; height: 600 }\n", QUrl());
  std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
  ASSERT_TRUE(window);
  const auto dialogs = [&] {
    int n = 0;
    for (QObject* child : window->children())
      if (child->property("fileMode").isValid() && child->property("visible").toBool()) ++n;
    return n;
  };
  for (int click = 0; click < 3; ++click) save_diagnostic_report(iface, iface, state_, *player_);
  EXPECT_EQ(iface.get_toast_text().toStdString(), kWaiting);
  EXPECT_EQ(dialogs(), 0);
  keyring_->unlock();
  ASSERT_TRUE(soon([&] { return dialogs() > 0; }));
  settle();
  EXPECT_EQ(dialogs(), 1);
  // Once it has answered, a click opens its own dialog at once.
  for (QObject* child : window->children())
    if (child->property("fileMode").isValid()) QMetaObject::invokeMethod(child, "reject");
  QCoreApplication::processEvents();
  save_diagnostic_report(iface, iface, state_, *player_);
  EXPECT_EQ(dialogs(), 1);
}

// The report waits for the keyring; a window closed meanwhile gets none, and the open one still does.
TEST_F(KeyringReaders, AReportWhoseWindowHasGoneIsDroppedWhenTheKeyringAnswers) {
  const std::filesystem::path report = dir_.file("report.txt");
  setenv("KR_DIAG_PATH", report.c_str(), 1);
  auto gone = std::make_unique<MainWindow>(nullptr);
  save_diagnostic_report(*gone, *gone, state_, *player_);
  ASSERT_EQ(gone->get_toast_text().toStdString(), kWaiting);
  gone.reset();
  save_diagnostic_report(window_, window_, state_, *player_);
  keyring_->unlock();
  EXPECT_TRUE(soon([&] { return std::filesystem::exists(report); }));
  settle();
  EXPECT_EQ(toast(), "Report saved");
  unsetenv("KR_DIAG_PATH");
}

// The report's answer reaches two screens, which may be of two windows: the one whose dialogs have gone
// meanwhile gets nothing, and the next click waits for no answer that has already come.
TEST_F(KeyringReaders, AReportWhoseDialogsHaveGoneIsDroppedWhenTheKeyringAnswers) {
  const std::filesystem::path report = dir_.file("report.txt");
  setenv("KR_DIAG_PATH", report.c_str(), 1);
  auto gone = std::make_unique<MainWindow>(nullptr);
  save_diagnostic_report(window_, *gone, state_, *player_);
  ASSERT_EQ(gone->get_toast_text().toStdString(), kWaiting);
  gone.reset();
  keyring_->unlock();
  // Clicks before the answer lands wait for it; the first one after it saves.
  EXPECT_TRUE(soon([&] {
    if (!std::filesystem::exists(report)) save_diagnostic_report(window_, window_, state_, *player_);
    return std::filesystem::exists(report);
  }));
  EXPECT_EQ(toast(), "Report saved");
  unsetenv("KR_DIAG_PATH");
}

}  // namespace
}  // namespace kr::test
