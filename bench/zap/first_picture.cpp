/*
 * Measures how long a load takes to put a picture on screen, and sets up the page benchmarks'
 * program. Both players work alike: a measurement stops the player, waits for idle, arms a flag
 * and starts the load, and the drawing code stamps the time and disarms at the first bright middle
 * row. All waiting goes through wait_until, which keeps the Qt event loop turning so that queued
 * draws and window frames can run meanwhile. Drawing and measuring thus share the armed flag and
 * the time stamp.
 */
#include "first_picture.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <algorithm>

#include "db/database.h"
#include "playback/mpv_render.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"

namespace kr::bench {

using namespace std::chrono_literals;

// The limit is checked before each round and `pred` once more at the end, so a condition met
// during the last round of events still counts. A `pred` that stays false turns this into a pause
// that keeps handling events.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (pred()) return true;
    // Without a wait flag this returns once nothing is pending, so the loop spins and notices a
    // change quickly, at the cost of a busy core.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return pred();
}

// The caller must have the framebuffer bound and its context current. Alpha is ignored, and a
// pixel of 40, 40, 40 still counts as dark: one colour channel has to reach 41.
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
  // With an even count the two middle values are averaged: 1, 2, 3, 10 gives 2.5.
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// An unreadable property (nullopt) compares unequal to "yes" and so counts as not idle. Running
// out of the five seconds is not reported; the caller goes on either way.
void wait_idle(const std::function<std::optional<std::string>()>& idle_text) {
  wait_until([&] { return idle_text() == "yes"; }, 5s);
  wait_until([] { return false; }, 150ms);
}

LiveChannels::LiveChannels(const std::filesystem::path& clip) {
  test::Reply live = test::Reply::from_file(clip, "video/mp2t");
  const auto bytes = std::filesystem::file_size(clip);
  // Ten seconds at 20 drips a second make 200 drips: a clip of 4,000,000 bytes goes out as 20,000
  // bytes every 50 ms. The floor of 1316 takes over below 263,200 bytes, and such a clip is sent
  // in less than ten seconds.
  live.drip_bytes = std::max<size_t>(1316, bytes / 10 / 20);
  live.drip_interval = 50ms;
  live.ranges = false;
  // The reply is captured by value because the handler outlives this constructor's local.
  server_.fallback([live](const test::HttpRequest& request) {
    if (request.path.starts_with("/live/")) return live;
    return test::Reply::status_only(404);
  });
}

std::string LiveChannels::url(std::string_view name) const { return server_.url("/live/" + std::string(name) + ".ts"); }

std::expected<std::unique_ptr<PlayerWindow>, std::string> PlayerWindow::open() {
  std::unique_ptr<PlayerWindow> pw(new PlayerWindow());
  auto built = new_main_window();
  if (!built) return std::unexpected(built.error().toStdString());
  pw->handle_ = std::move(*built);
  auto created = create_mpv_player(pw->handle_->window, pw->handle_->iface.get(), {{"ao", "null"}, {"hwdec", "no"}});
  if (!created) return std::unexpected(created.error());
  pw->player_ = *created;
  pw->handle_->window->show();
  // The window has to be shown first, and the wait keeps its events running, so that the render
  // context can come up.
  if (!wait_until([&] { return pw->player_->shared_slots()->render_ready; }, 10s))
    return std::unexpected("no OpenGL render context (run under Xvfb)");
  // The observer keeps a plain pointer. It stays valid when the unique_ptr is moved to the caller,
  // since the object itself stays where it is on the heap.
  PlayerWindow* self = pw.get();
  pw->player_->renderer()->set_draw_observer([self](const TexturePair& pair) {
    // Leaving early while unarmed keeps the pixel readback out of frames that nobody is timing.
    if (!self->armed_) return;
    if (middle_row_has_picture(*QOpenGLContext::currentContext()->extraFunctions(), static_cast<int>(pair.width),
                               static_cast<int>(pair.height))) {
      self->picture_at_ = Clock::now();
      self->armed_ = false;
    }
  });
  return pw;
}

std::pair<int, int> PlayerWindow::target_size() const {
  const auto size = video_target_size(static_cast<float>(handle_->window->effectiveDevicePixelRatio()),
                                      handle_->iface->get_video_area_width(), handle_->iface->get_video_area_height());
  return {static_cast<int>(size ? size->first : 640), static_cast<int>(size ? size->second : 360)};
}

// The time runs to the stamp set by the draw observer, not to the moment the wait loop notices it,
// so the loop's own delay is not counted.
std::optional<double> PlayerWindow::time_to_picture(const std::function<void()>& start,
                                                    std::chrono::milliseconds limit) {
  player_->stop();
  wait_idle([&] { return player_->get_text_property("idle-active"); });
  // Armed only after idle, so that a last frame of the previous stream does not end the new
  // measurement.
  armed_ = true;
  const auto t0 = Clock::now();
  start();
  std::optional<double> ms;
  if (wait_until([&] { return !armed_; }, limit))
    ms = std::chrono::duration<double, std::milli>(picture_at_ - t0).count();
  // After a timeout the flag is still set; clearing it stops a late frame from being stamped.
  armed_ = false;
  player_->stop();
  return ms;
}

// The context must be current before the first GL call and still be current when mpv creates its
// render context, which looks up its GL functions through it.
BarePlayer::BarePlayer(int w, int h) : w_(w), h_(h) {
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
  // Set before mpv_initialize, so that mpv draws through the render API below instead of opening a
  // window of its own.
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
  // mpv may call this from a thread of its own, where rendering is not allowed. The queued call
  // moves the drawing to the thread of context_obj_, and Qt drops calls still queued when that
  // object is destroyed.
  mpv_render_context_set_update_callback(
      render_,
      [](void* self) {
        auto* bare = static_cast<BarePlayer*>(self);
        QMetaObject::invokeMethod(
            &bare->context_obj_, [bare] { bare->draw(); }, Qt::QueuedConnection);
      },
      this);
}

// The render context goes first, with its GL context current, because mpv requires it to be freed
// before the handle it belongs to.
BarePlayer::~BarePlayer() {
  context_.makeCurrent(&surface_);
  mpv_render_context_free(render_);
  mpv_terminate_destroy(handle_);
}

std::optional<double> BarePlayer::time_to_picture(const std::string& url, std::chrono::milliseconds limit) {
  const char* stop[] = {"stop", nullptr};
  mpv_command(handle_, stop);
  wait_idle([&]() -> std::optional<std::string> {
    char* v = mpv_get_property_string(handle_, "idle-active");
    if (!v) return std::nullopt;
    std::string s(v);
    mpv_free(v);
    return s;
  });
  armed_ = true;
  const auto t0 = Clock::now();
  const char* load[] = {"loadfile", url.c_str(), "replace", nullptr};
  mpv_command(handle_, load);
  std::optional<double> ms;
  if (wait_until([&] { return !armed_; }, limit))
    ms = std::chrono::duration<double, std::milli>(picture_at_ - t0).count();
  armed_ = false;
  mpv_command(handle_, stop);
  return ms;
}

void BarePlayer::draw() {
  context_.makeCurrent(&surface_);
  // An update does not always mean a new frame; without the frame flag there is nothing to draw or
  // test.
  if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) return;
  mpv_opengl_fbo fbo{static_cast<int>(fbo_), w_, h_, 0};
  int flip = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &fbo}, {MPV_RENDER_PARAM_FLIP_Y, &flip}, {MPV_RENDER_PARAM_INVALID, nullptr}};
  mpv_render_context_render(render_, params);
  // Bound again because the readback uses the bound framebuffer and mpv may have left another one
  // bound.
  f_->glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (armed_ && middle_row_has_picture(*f_, w_, h_)) {
    // Stamped after glReadPixels, which waits for the drawing to finish, so the GPU's work on the
    // frame is part of the time.
    picture_at_ = Clock::now();
    armed_ = false;
  }
}

// Registers the parts as the main ones, and the state only once both connections are in it. The
// registry is handed over as a plain pointer, so the returned PageBench must outlive its use;
// moving the struct leaves the registry at its address.
std::expected<PageBench, std::string> open_page_bench(const std::filesystem::path& db_path) {
  PageBench bench;
  auto opened = PlayerWindow::open();
  if (!opened) return std::unexpected(opened.error());
  bench.window = std::move(*opened);
  set_main_player(bench.window->player());
  bench.handback = HandBack::create(&bench.window->iface());
  bench.workers = std::make_unique<WorkerRegistry>();
  auto db = open_database(db_path);
  if (!db) return std::unexpected(display_core_error(db.error()));
  auto rows_db = open_database(db_path);
  if (!rows_db) return std::unexpected(display_core_error(rows_db.error()));
  bench.state = std::make_shared<BorrowCell<AppState>>();
  {
    auto s = bench.state->write();
    s->db = std::move(*db);
    s->rows_db = std::make_shared<Db>(std::move(*rows_db));
    s->db_path = db_path;
  }
  set_main_handback(bench.handback);
  set_main_workers(bench.workers.get());
  set_main_app(bench.state);
  return bench;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Adding 0.5 rounds to the nearest index: 21 values at 0.95 give 19.5, cut to index 19, the
  // second largest. A `p` of 1.0 gives the maximum.
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[at];
}

// Tests `from` itself first, then goes depth first, so a match deep in an earlier child wins over
// a later sibling. `from` must not be null.
QQuickItem* find_item(QQuickItem* from, const char* name) {
  if (from->objectName() == QLatin1String(name)) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = find_item(child, name)) return found;
  return nullptr;
}

}  // namespace kr::bench
