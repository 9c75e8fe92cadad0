/*
 * Draws each tile's video into its own texture ahead of the window's frame and hands that texture
 * to the window. The frame hooks drive it: the step before rendering loads the OpenGL table, gives
 * players their render contexts and draws, the step after serves a snapshot request and reports
 * the swap, and tear-down frees it all so that a later frame can set up again. The multiview state
 * is held weakly and locked anew in each step.
 */
#include "multiview/tile_renderer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QTimer>
#include <utility>

#include "multiview/multiview.h"
#include "multiview_window.h"
#include "playback/mpv_player.h"
#include "playback/mpv_render.h"

namespace kr {

void set_tile_texture(MultiviewWindow& window, size_t tile, const VideoFrame& frame) {
  switch (tile) {
    case 0:
      return window.set_tile_texture_0(frame);
    case 1:
      return window.set_tile_texture_1(frame);
    case 2:
      return window.set_tile_texture_2(frame);
    default:
      return window.set_tile_texture_3(frame);
  }
}

// The window becomes the renderer's QObject parent and deletes it, so callers must not; a null
// window gives null.
TileRenderer* TileRenderer::install(QQuickWindow* window, std::weak_ptr<MultiviewState> state) {
  if (!window) return nullptr;
  return new TileRenderer(window, std::move(state));
}

TileRenderer::TileRenderer(QQuickWindow* window, std::weak_ptr<MultiviewState> state)
    : QObject(window), window_(window), state_(std::move(state)) {
  for (auto& slot : slots_)
    slot = std::make_unique<RenderSlot>(
        RenderSlotTexts{"multiview render context", "multiview surface", "multiview render"});
  follow_frames(window, this, {[this] { before_rendering(); }, [this] { after_rendering(); }, [this] { tear_down(); }});
}

void TileRenderer::before_rendering() {
  QQuickWindow* window = window_.data();
  if (!window) return;
  // One try per scene graph, even a failed one; tear_down clears the flag.
  if (!set_up_tried_) {
    set_up_tried_ = true;
    // Without OpenGL the tiles simply stay without pictures.
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) gl_ = load_gl_table();
  }
  const auto mv = state_.lock();
  if (!gl_ || !mv || !mv->handle) return;
  MultiviewWindow& iface = mv->window();
  const auto size = video_target_size(static_cast<float>(window->effectiveDevicePixelRatio()), iface.get_tile_width(),
                                      iface.get_tile_height());
  if (!size) return;
  const int count = iface.get_tile_count();
  for (size_t i = 0; i < slots_.size(); ++i) {
    // With a count of 2, slots 2 and 3 are skipped but keep any context they already have.
    if (static_cast<int>(i) >= count) continue;
    auto* player = dynamic_cast<MpvPlayer*>(mv->tiles[i].player.get());
    if (!player) continue;
    RenderSlot& slot = *slots_[i];
    // The render context lives while this notifier does, so the posted redraw finds it.
    if (!slot.has_context() && !slot.create_context(player->handle(), [this] {
          if (!QCoreApplication::instance()) return;
          QMetaObject::invokeMethod(
              this,
              [this] {
                if (window_) window_->update();
              },
              Qt::QueuedConnection);
        })) {
      continue;
    }
    // An address that waited for the render context is loaded now; the exchange empties it, so
    // later frames don't load it again.
    if (const auto& shared = player->shared_slots(); !shared->render_ready) {
      shared->render_ready = true;
      if (auto pending = std::exchange(shared->pending_url, std::nullopt)) player->load_url(*pending);
    }
    const auto drawn = slot.render(window, *gl_, size->first, size->second, observers_[i]);
    // When nothing was drawn, the tile keeps its previous texture.
    if (drawn)
      set_tile_texture(iface, i,
                       VideoFrame{drawn->texture, static_cast<int>(drawn->width), static_cast<int>(drawn->height)});
  }
}

void TileRenderer::after_rendering() {
  if (const auto mv = state_.lock(); mv && mv->snapshot_request && *mv->snapshot_request) {
    const std::string path = **mv->snapshot_request;
    // Cleared before the save is queued, so one request gives one file.
    mv->snapshot_request->reset();
    // Read once the frame is complete, outside the scene graph's own rendering.
    QTimer::singleShot(0, this, [window = window_, path] {
      if (window) save_window_frame(window.data(), path);
    });
  }
  for (auto& slot : slots_) slot->report_swap();
}

void TileRenderer::tear_down() {
  set_up_tried_ = false;
  const bool current = QOpenGLContext::currentContext() != nullptr;
  // The slots get a null table when no context is current or none was loaded. The table must
  // outlive this loop, hence the reset after it.
  for (auto& slot : slots_) slot->release(current && gl_ ? &*gl_ : nullptr);
  gl_.reset();
  if (const auto mv = state_.lock(); mv && mv->handle) {
    // Empty frames replace the released textures, hidden tiles included.
    for (size_t i = 0; i < slots_.size(); ++i) set_tile_texture(mv->window(), i, VideoFrame{});
  }
}

}  // namespace kr
