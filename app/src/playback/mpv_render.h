#pragma once
// The bridge between libmpv and the window: libmpv draws each frame into one of two OpenGL textures of the
// program, and the window's video items show the texture published in `video_frame`. The renderer hooks
// the window's scene-graph moments (set-up, before and after each frame, teardown), which the basic
// render loop runs on the UI thread with the window's OpenGL context current.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "playback/mpv_player.h"
#include "playback/render_slot.h"
#include "screen_set.h"

class QQuickWindow;

namespace kr {

class PlayerScreen;

// The render target size in physical pixels for a video area of `width` x `height` logical pixels, or
// none when the area is not larger than one pixel both ways (nothing is drawn then).
std::optional<std::pair<uint32_t, uint32_t>> video_target_size(float scale, float width, float height);

class VideoRenderer final : public QObject {
 public:
  // Installs the renderer on `window` (it becomes the window's child and goes with it). Fails when there
  // is no window or the window has a video renderer already.
  static std::expected<VideoRenderer*, std::string> install(QQuickWindow* window, PlayerScreen* iface, MpvHandle handle,
                                                            std::shared_ptr<MpvSlots> shared);
  ~VideoRenderer() override;

  bool has_render_context() const { return slot_.has_context(); }
  std::vector<TexturePair> pairs() const { return slot_.pairs(); }
  uint64_t frames_drawn() const { return slot_.frames_drawn(); }
  // The window shows no picture until libmpv draws the next one.
  void drop_picture();
  // Called after each libmpv draw with the context current and the drawn pair's framebuffer bound.
  void set_draw_observer(std::function<void(const TexturePair&)> observer) { observer_ = std::move(observer); }

 private:
  VideoRenderer(QQuickWindow* window, PlayerScreen* iface, MpvHandle handle, std::shared_ptr<MpvSlots> shared);
  void set_up();
  void before_rendering();
  void after_rendering();
  void tear_down();

  QPointer<QQuickWindow> window_;
  WeakScreens<PlayerScreen> iface_;
  MpvHandle handle_;
  std::shared_ptr<MpvSlots> slots_;
  RenderSlot slot_;
  std::optional<GlTable> gl_;
  bool set_up_tried_ = false;
  std::function<void(const TexturePair&)> observer_;
};

}  // namespace kr
