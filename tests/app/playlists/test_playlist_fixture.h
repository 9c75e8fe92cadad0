#pragma once
// A main window interface with a real library, main's hand-back and worker registry, and the playlist
// callbacks installed, for the playlist tests. Jobs run for real on workers; the tests spin the event loop
// until what they wait for has happened.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>

#include "db/database.h"
#include "db/playlists.h"
#include "main_window.h"
#include "playlists/playlist_form.h"
#include "playlists/playlist_handlers.h"
#include "playlists/playlist_jobs_ui.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/password_store.h"
#include "spine/worker_slots.h"
#include "support/fake_player.h"
#include "support/temp_dir.h"
#include "wiring/flows.h"

namespace kr::test {

class PlaylistUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_password_cache_for_tests();
    auto db = open_database(dir_.file("library.db"));
    ASSERT_TRUE(db) << display_core_error(db.error());
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    state_ = std::make_shared<BorrowCell<AppState>>();
    {
      auto s = state_->write();
      s->db = std::move(*db);
      s->rows_db = std::make_shared<Db>(std::move(*rows));
      s->db_path = dir_.file("library.db");
    }
    handback_ = HandBack::create(&window_);
    set_main_handback(handback_);
    set_main_workers(&workers_);
    install_playlist_callbacks(window_, state_, player_, modules_.playlists);
    install_playlist_job_events(window_, player_, modules_);
  }

  void TearDown() override {
    // Let running jobs end before the library folder goes.
    wait_until([this] { return workers_.running() == 0; }, std::chrono::seconds(30));
    handback_->switch_off();
    workers_.join_all(std::chrono::seconds(10));
    clear_worker_slots();
    forget_playlist_jobs(*modules_.playlists);
    clear_password_cache_for_tests();
  }

  // Runs the event loop until `done` holds or the time is up; true when it held.
  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  // Every job started so far has sent its last message and the workers have ended.
  bool wait_for_jobs() {
    const bool ended =
        wait_until([this] { return playlist_jobs_running(*modules_.playlists) == 0 && workers_.running() == 0; });
    QCoreApplication::processEvents();
    return ended;
  }

  std::vector<Playlist> playlists() {
    auto s = state_->write();
    auto list = list_playlists(s->db);
    EXPECT_TRUE(list);
    return list ? *list : std::vector<Playlist>{};
  }
  int64_t add_row(const std::string& name, PlaylistKind kind, const std::string& url,
                  std::optional<std::string> user = std::nullopt) {
    auto s = state_->write();
    auto id = add_playlist(s->db, name, kind, url, user);
    EXPECT_TRUE(id);
    return id ? *id : 0;
  }
  std::string status() const { return window_.get_update_status_text().toStdString(); }
  void submit(const char* kind, const std::string& name, const std::string& address, const std::string& second,
              const std::string& third, const std::string& fourth) {
    window_.invoke_add_playlist_submitted(QString::fromUtf8(kind), QString::fromStdString(name),
                                          QString::fromStdString(address), QString::fromStdString(second),
                                          QString::fromStdString(third), QString::fromStdString(fourth));
  }
  void event(const PlaylistJobEvent& e) { modules_.playlists->hooks.job_event(state_, e); }

  TempDir dir_;
  MainWindow window_{nullptr};
  AppStateBox state_;
  ModuleStates modules_;
  std::shared_ptr<FakePlayer> player_ = std::make_shared<FakePlayer>();
  std::shared_ptr<HandBack> handback_;
  WorkerRegistry workers_;
};

}  // namespace kr::test
