#pragma once
// The real main window with libmpv drawing into it (no sound device, software decoding) and a loopback
// server for what it plays, for the video tests under Xvfb.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <chrono>
#include <memory>
#include <thread>

#include "main_window_handle.h"
#include "playback/mpv_player.h"
#include "playback/mpv_render.h"
#include "spine/slots.h"
#include "support/http_server.h"

namespace kr::test {

// Turns the event loop until `pred` holds or `limit` has passed; whether it held in the end.
template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

class PlayerWindowTest : public ::testing::Test {
 protected:
  // Builds the window and its player, hidden; call it under ASSERT_NO_FATAL_FAILURE.
  void open_player_window() {
    auto built = new_main_window();
    ASSERT_TRUE(built) << built.error().toStdString();
    handle_ = std::move(*built);
    auto player = create_mpv_player(handle_->window, handle_->iface.get(), {{"ao", "null"}, {"hwdec", "no"}});
    ASSERT_TRUE(player) << player.error();
    player_ = *player;
    clear_ui_slots();
  }
  // Shows the window and waits for the player's render context.
  void show() {
    // The picture is what these tests look at: no welcome or sign-in screen over it.
    handle_->iface->set_sign_in_needed(false);
    handle_->iface->set_startup_flag(false);
    handle_->window->show();
    ASSERT_TRUE(wait_until([&] { return player_->shared_slots()->render_ready; })) << "no render context";
  }
  void TearDown() override {
    clear_ui_slots();
    if (player_) player_->stop();
    player_.reset();
    handle_.reset();
  }

  HttpServer server_;
  std::unique_ptr<MainWindowHandle> handle_;
  std::shared_ptr<MpvPlayer> player_;
};

}  // namespace kr::test
