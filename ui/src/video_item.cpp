#include "video_item.h"

#include <QtQuick/qsgtexture_platform.h>

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <map>
#include <memory>

namespace kr {
namespace {

// The node owns the wrappers, so they go when the scene graph drops the node, never while it still draws.
class VideoNode final : public QSGSimpleTextureNode {
 public:
  std::map<quint32, std::unique_ptr<QSGTexture>> wrappers;
  QSize size;
};

}  // namespace

VideoItem::VideoItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

VideoItem::~VideoItem() = default;

void VideoItem::set_frame(const VideoFrame& frame) {
  if (frame == frame_) return;
  frame_ = frame;
  update();
  Q_EMIT frame_changed();
}

void VideoItem::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  update();
}

QSGNode* VideoItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QQuickWindow* w = window();
  const bool opengl = w && w->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
  if (!opengl || frame_.texture == 0 || frame_.width <= 0 || frame_.height <= 0 || width() <= 0 || height() <= 0) {
    delete old;
    return nullptr;
  }
  auto* node = static_cast<VideoNode*>(old);
  if (!node) node = new VideoNode;
  const QSize size(frame_.width, frame_.height);
  std::map<quint32, std::unique_ptr<QSGTexture>> stale;
  if (node->size != size) {
    // New render targets: the old ids are gone (and may come back as new textures).
    stale = std::move(node->wrappers);
    node->wrappers.clear();
    node->size = size;
  }
  auto& wrapper = node->wrappers[frame_.texture];
  if (!wrapper) {
    wrapper.reset(
        QNativeInterface::QSGOpenGLTexture::fromNative(frame_.texture, w, size, QQuickWindow::TextureIsOpaque));
  }
  node->setTexture(wrapper.get());
  node->setFiltering(QSGTexture::Linear);
  node->setRect(boundingRect());
  return node;
}

}  // namespace kr
