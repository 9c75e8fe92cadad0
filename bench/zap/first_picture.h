#pragma once
// What the first-picture benchmarks share: the main window with our player and a draw observer that
// notices the first picture, a bare libmpv handle (default options) drawing into a framebuffer of its
// own, and a loopback server that plays a clip as live channels, paced at the clip's own bit rate.

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QQuickItem>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_window_handle.h"
#include "playback/mpv_player.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "support/http_server.h"

namespace kr::bench {

using Clock = std::chrono::steady_clock;

// Runs the event loop until `pred` holds or `limit` passes; the last answer of `pred`.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit);
// True when the middle row of the bound framebuffer holds anything brighter than black.
bool middle_row_has_picture(QOpenGLExtraFunctions& f, int w, int h);
double median(std::vector<double> v);
// The value at fraction `p` of the sorted values (nearest rank); 0 for none.
double percentile(std::vector<double> v, double p);
// The first item below `from` in the visual tree (where the items that Loaders make sit) with that name.
QQuickItem* find_item(QQuickItem* from, const char* name);
// Waits until `idle_text` reads "yes" (at most 5 s), then lets the handle settle for 150 ms.
void wait_idle(const std::function<std::optional<std::string>()>& idle_text);

// Every /live/<name> path answers with the same clip, sent no faster than its own rate (the file's
// bytes spread over about ten seconds): a live channel, not a download.
class LiveChannels {
 public:
  explicit LiveChannels(const std::filesystem::path& clip);
  // The address of /live/<name>.ts.
  std::string url(std::string_view name) const;
  test::HttpServer& server() { return server_; }

 private:
  test::HttpServer server_;
};

// The main window shown with our player in it (no audio output, no hardware decoding), once its render
// context exists.
class PlayerWindow {
 public:
  static std::expected<std::unique_ptr<PlayerWindow>, std::string> open();

  MainWindowHandle& handle() { return *handle_; }
  MainWindow& iface() { return *handle_->iface; }
  const std::shared_ptr<MpvPlayer>& player() const { return player_; }
  // The video area's render target size in physical pixels (640 x 360 when it has none).
  std::pair<int, int> target_size() const;

  // Stops the player and waits for it to idle, runs `start`, and gives the milliseconds from `start` to
  // the first drawn picture (none within `limit`); the player is stopped again afterwards.
  std::optional<double> time_to_picture(const std::function<void()>& start, std::chrono::milliseconds limit);

 private:
  PlayerWindow() = default;
  std::unique_ptr<MainWindowHandle> handle_;
  std::shared_ptr<MpvPlayer> player_;
  bool armed_ = false;
  Clock::time_point picture_at_{};
};

// A bare handle with default options drawing into one framebuffer of its own context.
class BarePlayer {
 public:
  BarePlayer(int w, int h);
  ~BarePlayer();
  BarePlayer(const BarePlayer&) = delete;
  BarePlayer& operator=(const BarePlayer&) = delete;

  mpv_handle* handle() const { return handle_; }
  // Stops and waits for idle, loads `url`, and gives the milliseconds to the first drawn picture (none
  // within `limit`); the handle is stopped again afterwards.
  std::optional<double> time_to_picture(const std::string& url, std::chrono::milliseconds limit);

 private:
  void draw();

  int w_, h_;
  QOffscreenSurface surface_;
  QOpenGLContext context_;
  QOpenGLExtraFunctions* f_ = nullptr;
  GLuint texture_ = 0, fbo_ = 0;
  mpv_handle* handle_ = nullptr;
  mpv_render_context* render_ = nullptr;
  QObject context_obj_;
  bool armed_ = false;
  Clock::time_point picture_at_{};
};

// A page benchmark's program: the player window, its hand-back and workers, and the application state on
// the library file at `db_path` (with the row models' connection of its own), registered as the main ones.
struct PageBench {
  std::unique_ptr<PlayerWindow> window;
  std::shared_ptr<HandBack> handback;
  std::unique_ptr<WorkerRegistry> workers;
  AppStateBox state;
};
std::expected<PageBench, std::string> open_page_bench(const std::filesystem::path& db_path);

}  // namespace kr::bench
