#pragma once
// The multiview window's rendering notifier: one render slot per tile, drawn on the UI thread inside the
// window's scene-graph moments (the basic render loop). Only tiles below `tile_count` that have a player
// are drawn; each tile's picture is published as its `tile_texture_<i>`.

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "playback/render_slot.h"

class QQuickWindow;

namespace kr {

struct MultiviewState;
class MultiviewWindow;
struct VideoFrame;

class TileRenderer final : public QObject {
 public:
  // Becomes the window's child and goes with it.
  static TileRenderer* install(QQuickWindow* window, std::weak_ptr<MultiviewState> state);

  const RenderSlot& slot(size_t tile) const { return *slots_[tile]; }
  // Called with each picture drawn for `tile`, its framebuffer bound (the benchmarks read it).
  void set_draw_observer(size_t tile, std::function<void(const TexturePair&)> observer) {
    observers_[tile] = std::move(observer);
  }

 private:
  TileRenderer(QQuickWindow* window, std::weak_ptr<MultiviewState> state);
  void before_rendering();
  void after_rendering();
  void tear_down();

  QPointer<QQuickWindow> window_;
  std::weak_ptr<MultiviewState> state_;
  std::optional<GlTable> gl_;
  bool set_up_tried_ = false;
  std::array<std::unique_ptr<RenderSlot>, 4> slots_;
  std::array<std::function<void(const TexturePair&)>, 4> observers_;
};

// The texture property of tile `i` (3 and above use the fourth).
void set_tile_texture(MultiviewWindow& window, size_t tile, const VideoFrame& frame);

}  // namespace kr
