// korvante-bench-zap URL|FILE [N]: the time from a load to the first picture, through our player in the
// main window and through a bare libmpv handle (default options) drawing into the same kind of target, as
// medians of N loads each; and the cost of one player poll. A local FILE is served on loopback as a live
// channel paced at its own bit rate. Run under Xvfb.
#include <QtQml/qqmlextensionplugin.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "main_window_handle.h"
#include "mpv_player.h"
#include "mpv_render.h"
#include "playback_timers.h"
#include "slots.h"
#include "support/http_server.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (pred()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return pred();
}

// True when the middle row of the bound framebuffer holds anything brighter than black.
bool middle_row_has_picture(QOpenGLExtraFunctions& f, int w, int h) {
  std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
  f.glReadPixels(0, h / 2, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  for (size_t i = 0; i < row.size(); i += 4) {
    if (row[i] > 40 || row[i + 1] > 40 || row[i + 2] > 40) return true;
  }
  return false;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A bare handle with default options drawing into one framebuffer of its own context.
class BarePlayer {
 public:
  BarePlayer(int w, int h) : w_(w), h_(h) {
    surface_.create();
    context_.create();
    context_.makeCurrent(&surface_);
    f_ = context_.extraFunctions();
    f_->glGenTextures(1, &texture_);
    f_->glBindTexture(GL_TEXTURE_2D, texture_);
    f_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f_->glGenFramebuffers(1, &fbo_);
    f_->glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    f_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    handle_ = mpv_create();
    mpv_set_option_string(handle_, "vo", "libmpv");
    mpv_set_option_string(handle_, "ao", "null");
    mpv_initialize(handle_);
    mpv_opengl_init_params gl{[](void*, const char* name) -> void* {
                                return reinterpret_cast<void*>(QOpenGLContext::currentContext()->getProcAddress(name));
                              },
                              nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_create(&render_, handle_, params);
    mpv_render_context_set_update_callback(
        render_,
        [](void* self) {
          auto* bare = static_cast<BarePlayer*>(self);
          QMetaObject::invokeMethod(
              &bare->context_obj_, [bare] { bare->draw(); }, Qt::QueuedConnection);
        },
        this);
  }
  ~BarePlayer() {
    context_.makeCurrent(&surface_);
    mpv_render_context_free(render_);
    mpv_terminate_destroy(handle_);
  }
  mpv_handle* handle() const { return handle_; }
  std::function<void()> on_picture;
  bool armed = false;

 private:
  void draw() {
    context_.makeCurrent(&surface_);
    if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) return;
    mpv_opengl_fbo fbo{static_cast<int>(fbo_), w_, h_, 0};
    int flip = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo}, {MPV_RENDER_PARAM_FLIP_Y, &flip}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render_, params);
    f_->glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (armed && middle_row_has_picture(*f_, w_, h_) && on_picture) on_picture();
  }

  int w_, h_;
  QOffscreenSurface surface_;
  QOpenGLContext context_;
  QOpenGLExtraFunctions* f_ = nullptr;
  GLuint texture_ = 0, fbo_ = 0;
  mpv_handle* handle_ = nullptr;
  mpv_render_context* render_ = nullptr;
  QObject context_obj_;
};

void wait_idle(const std::function<std::optional<std::string>()>& idle_text) {
  wait_until([&] { return idle_text() == "yes"; }, 5s);
  wait_until([] { return false; }, 150ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvante-bench-zap URL|FILE [N]\n");
    return 2;
  }
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

  std::string url = argv[1];
  std::unique_ptr<kr::test::HttpServer> server;
  if (std::filesystem::is_regular_file(url)) {
    // Served as a live channel: the bytes arrive no faster than the clip's own rate (about 10 s of it).
    server = std::make_unique<kr::test::HttpServer>();
    kr::test::Reply live = kr::test::Reply::from_file(url, "video/mp2t");
    const auto bytes = std::filesystem::file_size(url);
    live.drip_bytes = std::max<size_t>(1316, bytes / 10 / 20);
    live.drip_interval = 50ms;
    live.ranges = false;
    server->route("/live/1.ts", live);
    url = server->url("/live/1.ts");
  }

  auto built = kr::new_main_window();
  if (!built) {
    std::fprintf(stderr, "Error: %s\n", built.error().toStdString().c_str());
    return 1;
  }
  auto handle = std::move(*built);
  auto created = kr::create_mpv_player(handle->window, handle->iface.get(), {{"ao", "null"}, {"hwdec", "no"}});
  if (!created) {
    std::fprintf(stderr, "Error: %s\n", created.error().c_str());
    return 1;
  }
  std::shared_ptr<kr::MpvPlayer> player = *created;
  handle->window->show();
  if (!wait_until([&] { return player->shared_slots()->render_ready; }, 10s)) {
    std::fprintf(stderr, "Error: no OpenGL render context (run under Xvfb)\n");
    return 1;
  }
  bool armed = false;
  Clock::time_point picture_at{};
  player->renderer()->set_draw_observer([&](const kr::TexturePair& pair) {
    if (!armed) return;
    if (middle_row_has_picture(*QOpenGLContext::currentContext()->extraFunctions(), static_cast<int>(pair.width),
                               static_cast<int>(pair.height))) {
      picture_at = Clock::now();
      armed = false;
    }
  });
  const auto size =
      kr::video_target_size(static_cast<float>(handle->window->effectiveDevicePixelRatio()),
                            handle->iface->get_video_area_width(), handle->iface->get_video_area_height());
  BarePlayer bare(static_cast<int>(size ? size->first : 640), static_cast<int>(size ? size->second : 360));
  Clock::time_point bare_at{};
  bare.on_picture = [&] {
    bare_at = Clock::now();
    bare.armed = false;
  };

  std::vector<double> ours, theirs;
  for (int i = 0; i < n; ++i) {
    player->stop();
    wait_idle([&] { return player->get_text_property("idle-active"); });
    armed = true;
    const auto t0 = Clock::now();
    player->load_url(url);
    if (wait_until([&] { return !armed; }, 20s))
      ours.push_back(std::chrono::duration<double, std::milli>(picture_at - t0).count());
    player->stop();

    const char* stop[] = {"stop", nullptr};
    mpv_command(bare.handle(), stop);
    wait_idle([&]() -> std::optional<std::string> {
      char* v = mpv_get_property_string(bare.handle(), "idle-active");
      if (!v) return std::nullopt;
      std::string s(v);
      mpv_free(v);
      return s;
    });
    bare.armed = true;
    const auto t1 = Clock::now();
    const char* load[] = {"loadfile", url.c_str(), "replace", nullptr};
    mpv_command(bare.handle(), load);
    if (wait_until([&] { return !bare.armed; }, 20s))
      theirs.push_back(std::chrono::duration<double, std::milli>(bare_at - t1).count());
    mpv_command(bare.handle(), stop);
  }

  // The 150 ms poll while a stream plays: three property reads.
  player->load_url(url);
  wait_until([&] { return player->get_int_property("video-params/w").has_value(); }, 20s);
  kr::mark_playback_start();
  const auto start = *kr::playback_start();
  const int polls = 2000;
  const auto p0 = Clock::now();
  for (int i = 0; i < polls; ++i) {
    handle->iface->set_stream_loading(true);
    kr::player_poll_tick(*handle->iface, *player, start + 1s);
  }
  const double poll_us = std::chrono::duration<double, std::micro>(Clock::now() - p0).count() / polls;
  player->stop();

  if (ours.empty() || theirs.empty()) {
    std::fprintf(stderr, "Error: no picture from %s\n", ours.empty() ? "our player" : "the bare handle");
    return 1;
  }
  const double a = median(ours), b = median(theirs);
  std::printf("first_frame_ms.player: %.1f\n", a);
  std::printf("first_frame_ms.bare: %.1f\n", b);
  std::printf("ratio: %.3f\n", b > 0 ? a / b : 0.0);
  std::printf("poll_us: %.2f\n", poll_us);
  kr::clear_ui_slots();
  return 0;
}
