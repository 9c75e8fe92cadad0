#pragma once
// The video in the window: `VideoFrame` names the OpenGL texture the player drew last (the window's
// `video_frame`), and `VideoItem` shows it. Any number of items may show the same frame; the player's
// renderer owns the textures.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQuickItem>
#include <array>
#include <cstdint>
#include <memory>

namespace kr {

struct VideoFrame {
  Q_GADGET
  QML_VALUE_TYPE(videoFrame)
  Q_PROPERTY(quint32 texture MEMBER texture)
  Q_PROPERTY(int width MEMBER width)
  Q_PROPERTY(int height MEMBER height)

 public:
  quint32 texture = 0;  // 0: nothing drawn yet
  int width = 0;        // physical pixels, origin top-left
  int height = 0;

  bool operator==(const VideoFrame& o) const { return texture == o.texture && width == o.width && height == o.height; }
};

class VideoItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(kr::VideoFrame frame READ frame WRITE set_frame NOTIFY frame_changed)
  // The picture's corners are cut to this radius, smoothed over one pixel.
  Q_PROPERTY(qreal radius READ radius WRITE set_radius NOTIFY radius_changed)

 public:
  explicit VideoItem(QQuickItem* parent = nullptr);
  ~VideoItem() override;

  VideoFrame frame() const;
  void set_frame(const VideoFrame& frame);
  qreal radius() const { return radius_; }
  void set_radius(qreal radius);

 Q_SIGNALS:
  void frame_changed();
  void radius_changed();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  struct Shared;
  class Node;
  std::shared_ptr<Shared> shared_;
  qreal radius_ = 0;
  // The window is between the start of a frame and the end of its sync step (the basic render loop runs
  // both on this thread).
  bool building_ = false;
  std::array<QMetaObject::Connection, 3> window_links_;
};

}  // namespace kr
