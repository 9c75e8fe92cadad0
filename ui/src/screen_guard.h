#pragma once
// A weak handle to one screen's contract of a window: code that holds only that screen can still tell when
// the window is gone before an async answer lands, like a QPointer to the whole window would.

#include <QObject>
#include <QPointer>

namespace kr {

template <class Screen>
class ScreenGuard {
 public:
  ScreenGuard() = default;
  explicit ScreenGuard(Screen& screen) : screen_(&screen), window_(screen.window_object()) {}
  // From a weak handle to the whole window, which is this screen and its QObject at once.
  template <class Window>
  ScreenGuard(const QPointer<Window>& window)  // NOLINT(google-explicit-constructor)
      : screen_(window.data()), window_(window.data()) {}

  // Null once the window's QObject is destroyed.
  Screen* get() const { return window_ ? screen_ : nullptr; }
  Screen* operator->() const { return get(); }
  Screen& operator*() const { return *get(); }
  explicit operator bool() const { return !window_.isNull(); }
  // The window's QObject (null once gone), for timer contexts and thread checks.
  QObject* window_object() const { return window_.data(); }

 private:
  Screen* screen_ = nullptr;
  QPointer<QObject> window_;
};

}  // namespace kr
