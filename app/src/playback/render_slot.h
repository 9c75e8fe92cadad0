#pragma once
// One player's share of a window's rendering: its libmpv render context, two texture and framebuffer pairs
// (the scene graph shows one while the next frame goes into the other), the new-frame flag its update
// callback sets, the OpenGL state saved around each draw, and the swap report. The main window's renderer
// uses one slot; the multiview window one per tile. Everything but the update callback runs on the UI
// thread inside the window's scene-graph moments, with its OpenGL context current.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QQuickWindow;
class QOpenGLExtraFunctions;
struct mpv_handle;
struct mpv_render_context;

namespace kr {

struct TexturePair {
  uint32_t texture = 0;
  uint32_t framebuffer = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The OpenGL entry points of the window's context, loaded at scene-graph set-up.
struct GlTable {
  QOpenGLExtraFunctions* gl = nullptr;
  bool gl3 = false;  // samplers, vertex arrays and pixel buffers exist
};
// None when no OpenGL context is current.
std::optional<GlTable> load_gl_table();

// Resolves an OpenGL entry point through the current context; null without one.
void* gl_proc_address(const char* name);

// Saves the window as the user sees it: physical size, 8-bit RGBA, every pixel opaque. Prints "frame
// saved: {} ({}x{})" or "frame not saved: {}" on standard output.
void save_window_frame(QQuickWindow* window, const std::string& path);

// A renderer's steps in each frame of its window, run for as long as `owner` lives: before the scene graph
// synchronises, after it has rendered, and when it is torn down. The basic render loop runs them on the UI
// thread; direct calls keep them inside the frame.
struct FrameSteps {
  std::function<void()> before;
  std::function<void()> after;
  std::function<void()> lost;
};
void follow_frames(QQuickWindow* window, QObject* owner, FrameSteps steps);

// The first words of a slot's error lines on standard error ("mpv render context", "video surface", ...).
struct RenderSlotTexts {
  const char* context;
  const char* surface;
  const char* render;
};

class RenderSlot {
 public:
  explicit RenderSlot(RenderSlotTexts texts);
  ~RenderSlot();
  RenderSlot(const RenderSlot&) = delete;
  RenderSlot& operator=(const RenderSlot&) = delete;

  // Creates the render context on `handle`. `wake` runs on libmpv's thread after the new-frame flag is set;
  // it must only post work to the UI thread. A failure is printed; the caller may try again next frame.
  bool create_context(mpv_handle* handle, std::function<void()> wake);
  bool has_context() const { return context_ != nullptr; }

  // Draws the player's current frame into the back pair when there is a new frame or the pairs were just
  // (re)made at `width` x `height`; answers the pair drawn, or none. `observer` sees the drawn pair with its
  // framebuffer bound.
  std::optional<TexturePair> render(QQuickWindow* window, const GlTable& gl, uint32_t width, uint32_t height,
                                    const std::function<void(const TexturePair&)>& observer = {});
  void report_swap();
  // Frees the render context, then (with the context current) the pairs. Safe to call twice.
  void release(const GlTable* gl);

  const std::vector<TexturePair>& pairs() const { return pairs_; }
  uint64_t frames_drawn() const { return frames_drawn_; }
  // How often the pairs were made: once at first and once per size change.
  uint64_t surface_builds() const { return surface_builds_; }

  struct UpdateContext;

 private:
  bool ensure_pairs(const GlTable& gl, uint32_t width, uint32_t height, bool& rebuilt);
  void delete_pairs(const GlTable& gl);

  RenderSlotTexts texts_;
  mpv_render_context* context_ = nullptr;
  std::shared_ptr<std::atomic<bool>> new_frame_;
  std::unique_ptr<UpdateContext> update_;
  std::vector<TexturePair> pairs_;
  int front_ = 0;
  uint64_t frames_drawn_ = 0;
  uint64_t surface_builds_ = 0;
};

}  // namespace kr
