/*
 * Draws libmpv's picture into textures of the program's own as part of the window's frame cycle
 * and publishes them to the player screen. The first frame sets up the GL table and the render
 * context, then sends the address that waited for them; later frames go straight to drawing.
 * Teardown releases both and clears the tried mark, so the next frame after it sets up again.
 * MpvSlots carries the requests from the player side: an address to load and a snapshot path, each
 * taken out as it is served.
 */
#include "playback/mpv_render.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "playback/mpv_names.h"
#include "player_screen.h"

namespace kr {

namespace {

void print_err_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

uint32_t physical_extent(float scale, float logical) {
  const float v = std::round(scale * logical);  // halves away from zero
  if (!(v > 0.0f)) return 2;
  if (v >= 4294967295.0f) return 4294967295u;
  return std::max<uint32_t>(2, static_cast<uint32_t>(v));
}

}  // namespace

// Both sides must exceed 1 logical pixel, so 1 x 500 gives none, as does a NaN side. 640 x 360 at
// scale 1.5 gives 960 x 540.
std::optional<std::pair<uint32_t, uint32_t>> video_target_size(float scale, float width, float height) {
  if (!(width > 1.0f && height > 1.0f)) return std::nullopt;
  return std::pair{physical_extent(scale, width), physical_extent(scale, height)};
}

namespace {
const QString kRendererName = QStringLiteral("kr_video_renderer");
}  // namespace

// The constructor names the renderer and makes it a direct child of the window, which is what the
// search here finds on a second call. The window owns the returned pointer.
std::expected<VideoRenderer*, std::string> VideoRenderer::install(QQuickWindow* window, PlayerScreen* iface,
                                                                  MpvHandle handle, std::shared_ptr<MpvSlots> shared) {
  if (!window) return std::unexpected("the window offers no renderer to draw the video with");
  if (window->findChild<QObject*>(kRendererName, Qt::FindDirectChildrenOnly)) {
    return std::unexpected("a video renderer is installed on this window already");
  }
  return new VideoRenderer(window, iface, std::move(handle), std::move(shared));
}

VideoRenderer::VideoRenderer(QQuickWindow* window, PlayerScreen* iface, MpvHandle handle,
                             std::shared_ptr<MpvSlots> shared)
    : QObject(window),
      window_(window),
      iface_(iface ? WeakScreens<PlayerScreen>(*iface) : WeakScreens<PlayerScreen>()),
      handle_(std::move(handle)),
      slots_(std::move(shared)),
      slot_({"mpv render context", "video surface", "mpv render"}) {
  setObjectName(kRendererName);
  follow_frames(window, this, {[this] { before_rendering(); }, [this] { after_rendering(); }, [this] { tear_down(); }});
}

// The slot frees the render context before the handle goes.
VideoRenderer::~VideoRenderer() = default;

// Failures print a line or just return, leaving no render context; before_rendering then skips
// drawing.
void VideoRenderer::set_up() {
  // Marked before the checks, so a failed set-up is not repeated on each frame; tear_down clears
  // it.
  set_up_tried_ = true;
  QQuickWindow* window = window_.data();
  if (!window || window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
    return print_err_line("the window is not drawn with OpenGL: no video");
  }
  gl_ = load_gl_table();
  if (!gl_) return print_err_line("the window is not drawn with OpenGL: no video");
  // The render context lives while this renderer does, so the posted redraw finds it.
  if (!slot_.create_context(handle_.get(), [this] {
        if (!QCoreApplication::instance()) return;
        // Queued, so the window is updated from this object's thread and not inside the callback
        // itself.
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (auto* w = qobject_cast<QQuickWindow*>(parent())) w->update();
            },
            Qt::QueuedConnection);
      })) {
    return;
  }
  // Set before the waiting address is taken, and only once a context exists for the video to be
  // drawn with.
  slots_->render_ready = true;
  // The same refusal as a load on a ready player: the waiting address never skips it.
  if (auto pending = std::exchange(slots_->pending_url, std::nullopt); pending && is_stream_address(*pending)) {
    const char* args[] = {mpv::kLoadfile, pending->c_str(), "replace", nullptr};
    (void)mpv_command(handle_.get(), args);
  }
}

void VideoRenderer::before_rendering() {
  if (!set_up_tried_) set_up();
  QQuickWindow* window = window_.data();
  if (!window || !gl_ || !slot_.has_context()) return;
  iface_.run_off_thread([&](const ScreenSet<PlayerScreen>& s) {
    const auto size = video_target_size(static_cast<float>(window->effectiveDevicePixelRatio()),
                                        s.player.get_video_area_width(), s.player.get_video_area_height());
    if (!size) return;
    // When nothing was drawn, the frame published earlier stays in place.
    const auto drawn = slot_.render(window, *gl_, size->first, size->second, observer_);
    if (!drawn) return;
    s.player.set_video_frame(
        VideoFrame{drawn->texture, static_cast<int>(drawn->width), static_cast<int>(drawn->height)});
  });
}

void VideoRenderer::drop_picture() {
  iface_.run_off_thread([](const ScreenSet<PlayerScreen>& s) { s.player.set_video_frame(VideoFrame{}); });
}

void VideoRenderer::after_rendering() {
  // Exchanging the path for none serves a request once, not on each later frame.
  if (auto path = std::exchange(slots_->snapshot_path, std::nullopt)) {
    // Read once the frame is complete, outside the scene graph's own rendering.
    QPointer<QQuickWindow> window = window_;
    // With the renderer as context object the shot is dropped if the renderer goes first; the
    // window has its own guarded pointer.
    QTimer::singleShot(0, this, [window, path = *path] {
      if (!window) return;
      save_window_frame(window.data(), path);
    });
  }
  slot_.report_swap();
}

void VideoRenderer::tear_down() {
  set_up_tried_ = false;
  // A failed create_context leaves the table without a context, and that case still has to be
  // cleared.
  if (!slot_.has_context() && !gl_) return;
  const bool current = QOpenGLContext::currentContext() != nullptr;
  // Deleting GL objects needs a current context, so without one the slot gets no table to call
  // through.
  slot_.release(current && gl_ ? &*gl_ : nullptr);
  gl_.reset();
  // An empty frame replaces the published texture, which must not be shown after its release.
  iface_.run_off_thread([](const ScreenSet<PlayerScreen>& s) { s.player.set_video_frame(VideoFrame{}); });
}

}  // namespace kr
