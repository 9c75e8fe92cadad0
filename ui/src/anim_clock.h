#pragma once
// The animation clock that QML bindings read: `UiClock.ms` is UiClock::now_ms() (whole milliseconds),
// refreshed once per frame, but only while some binding depends on it. An idle window reads no clock
// and redraws nothing. Every instance shares the same time base, so all looping animations share a phase.

#include <QtQml/qqmlregistration.h>

#include <QAbstractAnimation>
#include <QObject>

namespace kr {

class AnimationClock : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(UiClock)
  QML_SINGLETON
  Q_PROPERTY(double ms READ ms NOTIFY ms_changed)
  Q_PROPERTY(bool ticking READ ticking NOTIFY ticking_changed)

 public:
  explicit AnimationClock(QObject* parent = nullptr);
  ~AnimationClock() override;

  // While no frame tick runs the stored value may be old, so a first read takes the clock itself.
  double ms() const;
  // True while a binding listens and the per-frame refresh runs.
  bool ticking() const;

  // The clock read now, for handlers that note a start time (the per-frame value may be stale while
  // nothing listens).
  Q_INVOKABLE double now() {
    refresh();
    return ms_;
  }
  // Reads the clock now (tests call this after pinning UiClock). Emits only on a change.
  void refresh();
  // Refreshes every instance of the process (one per QML engine).
  static void refresh_all();

 signals:
  void ms_changed();
  void ticking_changed();

 protected:
  void connectNotify(const QMetaMethod& signal) override;
  void disconnectNotify(const QMetaMethod& signal) override;

 private:
  class FrameTick;
  void update_ticking();

  mutable double ms_ = 0;
  FrameTick* frames_ = nullptr;
};

}  // namespace kr
