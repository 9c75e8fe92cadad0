#include "video_item.h"

#include <QtQuick/qsgtexture_platform.h>

#include <QByteArray>
#include <QQuickWindow>
#include <QRectF>
#include <QSGGeometry>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QSize>
#include <QSizeF>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace kr {

// What the item and its node share: the node may outlive the item, and the scene graph may drop the node
// without telling the item.
struct VideoItem::Shared {
  VideoFrame frame;
  bool node_alive = false;
};

namespace {

// The picture cut to the item's rounded rectangle by the item itself: inside a layer's clip, each new
// picture would redraw the layer and ask the window for one more frame.
class PictureMaterial final : public QSGMaterial {
 public:
  // One picture per node: the effects' shaders have no variant for merged batches.
  PictureMaterial() { setFlag(Blending | NoBatching); }
  QSGMaterialType* type() const override {
    static QSGMaterialType type;
    return &type;
  }
  QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
  int compare(const QSGMaterial* other) const override {
    const auto* o = static_cast<const PictureMaterial*>(other);
    if (texture != o->texture) return texture < o->texture ? -1 : 1;
    if (size.width() != o->size.width()) return size.width() < o->size.width() ? -1 : 1;
    if (size.height() != o->size.height()) return size.height() < o->size.height() ? -1 : 1;
    return radius == o->radius ? 0 : (radius < o->radius ? -1 : 1);
  }

  QSGTexture* texture = nullptr;
  QSizeF size;
  float radius = 0;
};

class PictureShader final : public QSGMaterialShader {
 public:
  PictureShader() {
    setShaderFileName(VertexStage, QStringLiteral(":/qt/qml/Korvante/shaders/effect.vert.qsb"));
    setShaderFileName(FragmentStage, QStringLiteral(":/qt/qml/Korvante/shaders/rounded_clip.frag.qsb"));
  }
  // The effects' uniform block: matrix, opacity, colour, shape, size, radius, blur (std140).
  bool updateUniformData(RenderState& state, QSGMaterial* now, QSGMaterial*) override {
    QByteArray* buf = state.uniformData();
    if (buf->size() < 128) return false;
    const auto* m = static_cast<const PictureMaterial*>(now);
    if (state.isMatrixDirty()) std::memcpy(buf->data(), state.combinedMatrix().constData(), 64);
    if (state.isOpacityDirty()) {
      const float opacity = state.opacity();
      std::memcpy(buf->data() + 64, &opacity, 4);
    }
    const float size[2] = {static_cast<float>(m->size.width()), static_cast<float>(m->size.height())};
    std::memcpy(buf->data() + 112, size, 8);
    std::memcpy(buf->data() + 120, &m->radius, 4);
    return true;
  }
  void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* now,
                          QSGMaterial*) override {
    if (binding != 1) return;
    auto* m = static_cast<PictureMaterial*>(now);
    if (!m->texture) return;
    m->texture->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = m->texture;
  }
};

QSGMaterialShader* PictureMaterial::createShader(QSGRendererInterface::RenderMode) const { return new PictureShader; }

}  // namespace

// The node owns the wrappers, so they go when the scene graph drops the node, never while it still draws.
class VideoItem::Node final : public QSGGeometryNode {
 public:
  Node(QQuickWindow* window, std::shared_ptr<Shared> shared)
      : window_(window), shared_(std::move(shared)), geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4) {
    shared_->node_alive = true;
    setGeometry(&geometry_);
    setMaterial(&material_);
    setFlag(UsePreprocess);
  }
  ~Node() override { shared_->node_alive = false; }

  void place(const QRectF& rect, float radius) {
    if (rect != rect_) {
      rect_ = rect;
      QSGGeometry::updateTexturedRectGeometry(&geometry_, rect, QRectF(0, 0, 1, 1));
      markDirty(DirtyGeometry);
    }
    if (material_.size != rect.size() || material_.radius != radius) {
      material_.size = rect.size();
      material_.radius = radius;
      markDirty(DirtyMaterial);
    }
  }

  // Shows `frame`; false when it needs wrappers of another size (`rebuild` makes them) or no node at all.
  bool show(const VideoFrame& frame, bool rebuild) {
    const QSize size(frame.width, frame.height);
    if (frame.texture == 0 || size.isEmpty()) return false;
    std::map<quint32, std::unique_ptr<QSGTexture>> stale;
    if (size_ != size) {
      if (!rebuild) return false;
      // New render targets: the old ids are gone (and may come back as new textures).
      stale = std::move(wrappers_);
      wrappers_.clear();
      size_ = size;
    }
    auto& wrapper = wrappers_[frame.texture];
    if (!wrapper) {
      wrapper.reset(
          QNativeInterface::QSGOpenGLTexture::fromNative(frame.texture, window_, size, QQuickWindow::TextureIsOpaque));
      wrapper->setFiltering(QSGTexture::Linear);
    }
    if (material_.texture != wrapper.get()) {
      material_.texture = wrapper.get();
      markDirty(DirtyMaterial);
    }
    shown_ = frame;
    return true;
  }

  // A frame set while the window was already building this one reaches the node here, before it draws.
  void preprocess() override {
    if (shared_->frame != shown_) show(shared_->frame, false);
  }

 private:
  QQuickWindow* window_;
  std::shared_ptr<Shared> shared_;
  QSGGeometry geometry_;
  PictureMaterial material_;
  std::map<quint32, std::unique_ptr<QSGTexture>> wrappers_;
  QSize size_;
  QRectF rect_;
  VideoFrame shown_;
};

VideoItem::VideoItem(QQuickItem* parent) : QQuickItem(parent), shared_(std::make_shared<Shared>()) {
  setFlag(ItemHasContents, true);
}

VideoItem::~VideoItem() = default;

VideoFrame VideoItem::frame() const { return shared_->frame; }

void VideoItem::set_frame(const VideoFrame& frame) {
  VideoFrame& shown = shared_->frame;
  if (frame == shown) return;
  const bool same_size = frame.width == shown.width && frame.height == shown.height;
  shown = frame;
  // The renderer publishes each new frame while the window builds the frame that shows it: asking for
  // another would draw the whole window twice per video frame. A first picture, a new size or no picture
  // changes the node itself, which only the sync step may do.
  if (!(building_ && shared_->node_alive && same_size && frame.texture != 0)) update();
  Q_EMIT frame_changed();
}

void VideoItem::set_radius(qreal radius) {
  if (radius == radius_) return;
  radius_ = radius;
  update();
  Q_EMIT radius_changed();
}

void VideoItem::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  update();
}

void VideoItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemSceneChange) return;
  for (auto& c : window_links_) QObject::disconnect(c);
  building_ = false;
  QQuickWindow* w = value.window;
  if (!w) return;
  // From the frame's start to the end of its sync step, the frame's own render step still reaches the node.
  const auto begin = [this] { building_ = true; };
  const auto end = [this] { building_ = false; };
  window_links_[0] = connect(w, &QQuickWindow::beforeFrameBegin, this, begin, Qt::DirectConnection);
  window_links_[1] = connect(w, &QQuickWindow::afterSynchronizing, this, end, Qt::DirectConnection);
  window_links_[2] = connect(w, &QQuickWindow::afterFrameEnd, this, end, Qt::DirectConnection);
}

QSGNode* VideoItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QQuickWindow* w = window();
  const bool opengl = w && w->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
  auto* node = static_cast<Node*>(old);
  if (!node && opengl) node = new Node(w, shared_);
  if (!opengl || width() <= 0 || height() <= 0 || !node->show(shared_->frame, true)) {
    delete node;
    return nullptr;
  }
  node->place(boundingRect(), static_cast<float>(std::max<qreal>(0, radius_)));
  return node;
}

}  // namespace kr
