#include "anim_clock.h"

#include <QMetaMethod>
#include <QTimer>
#include <vector>

#include "ui_clock.h"

namespace kr {
namespace {

std::vector<AnimationClock*>& instances() {
  static std::vector<AnimationClock*> all;
  return all;
}

}  // namespace

// An endless animation: the toolkit's animation driver calls it once per frame, in step with drawing.
class AnimationClock::FrameTick : public QAbstractAnimation {
 public:
  explicit FrameTick(AnimationClock* clock) : QAbstractAnimation(clock), clock_(clock) {}
  int duration() const override { return -1; }

 protected:
  void updateCurrentTime(int current) override {
    // start() calls this at once, possibly from inside the binding that began listening; a refresh
    // there would re-trigger that binding. Frames come later.
    if (current == 0) return;
    clock_->refresh();
    clock_->update_ticking();
  }

 private:
  AnimationClock* clock_;
};

AnimationClock::AnimationClock(QObject* parent) : QObject(parent), frames_(new FrameTick(this)) {
  ms_ = static_cast<double>(UiClock::now_ms());
  instances().push_back(this);
}

AnimationClock::~AnimationClock() { std::erase(instances(), this); }

double AnimationClock::ms() const {
  if (!ticking()) ms_ = static_cast<double>(UiClock::now_ms());
  return ms_;
}

bool AnimationClock::ticking() const { return frames_->state() == QAbstractAnimation::Running; }

void AnimationClock::refresh() {
  const double now = static_cast<double>(UiClock::now_ms());
  if (now == ms_) return;
  ms_ = now;
  emit ms_changed();
}

void AnimationClock::refresh_all() {
  for (AnimationClock* c : instances()) c->refresh();
}

void AnimationClock::connectNotify(const QMetaMethod& signal) {
  if (signal != QMetaMethod::fromSignal(&AnimationClock::ms_changed)) return;
  update_ticking();
}

void AnimationClock::disconnectNotify(const QMetaMethod& signal) {
  // An invalid method means "all signals" (the receiver went away).
  if (signal.isValid() && signal != QMetaMethod::fromSignal(&AnimationClock::ms_changed)) return;
  // The notification may arrive while a binding re-evaluates; settle the state after it.
  QTimer::singleShot(0, this, [this] { update_ticking(); });
  update_ticking();
}

void AnimationClock::update_ticking() {
  // receivers() counts QML binding endpoints too (isSignalConnected() stays true once a binding ever listened).
  const bool listened = receivers(SIGNAL(ms_changed())) > 0;
  const bool running = ticking();
  if (listened == running) return;
  if (listened)
    frames_->start();
  else
    frames_->stop();
  emit ticking_changed();
}

}  // namespace kr
