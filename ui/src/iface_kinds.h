#pragma once
// Equality by value kind for the window interfaces: a write equal to the current value is ignored.

#include <QAbstractItemModel>
#include <QColor>
#include <QImage>
#include <QString>
#include <cmath>
#include <memory>

namespace kr::iface {

inline bool same(const QString& a, const QString& b) { return a == b; }
inline bool same(bool a, bool b) { return a == b; }
inline bool same(int a, int b) { return a == b; }
inline bool same(qint64 a, qint64 b) { return a == b; }
// NaN written over NaN counts as the same value, or a binding fed NaN would repaint forever.
inline bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
// Colours compare by their four 8-bit channels, whatever colour model Qt holds them in.
inline bool same(const QColor& a, const QColor& b) { return a.rgba() == b.rgba(); }
// An image is the same when it is the same picture (shared data), not when its pixels happen to match.
inline bool same(const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); }
inline bool same(const std::shared_ptr<QAbstractItemModel>& a, const std::shared_ptr<QAbstractItemModel>& b) {
  return a.get() == b.get();
}
template <class Record>
bool same(const Record& a, const Record& b) {
  return a == b;
}

// A list model with no rows, shared by every model property that has not been given one yet.
std::shared_ptr<QAbstractItemModel> empty_model();

}  // namespace kr::iface

#include <functional>
#include <type_traits>
#include <utility>

namespace kr::iface {

// One callback of a window: at most one handler, replaced by a new install. While the handler runs it is
// taken out of its slot, so raising the same callback from inside it does nothing.
template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
 public:
  void install(std::function<R(A...)> handler) {
    handler_ = std::move(handler);
    ++revision_;
  }
  bool installed() const { return static_cast<bool>(handler_); }
  int revision() const { return revision_; }

  template <class... P>
  R raise(P&&... args) {
    if (running_ || !handler_) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    struct Restore {
      Callback* self;
      std::function<R(A...)> handler;
      ~Restore() {
        self->running_ = false;
        if (!self->handler_) self->handler_ = std::move(handler);
      }
    } restore{this, std::move(handler_)};
    handler_ = nullptr;
    running_ = true;
    return restore.handler(std::forward<P>(args)...);
  }

 private:
  std::function<R(A...)> handler_;
  bool running_ = false;
  int revision_ = 0;
};

}  // namespace kr::iface
