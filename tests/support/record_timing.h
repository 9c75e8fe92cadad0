#pragma once

// A recorder clock that only moves when the recorder sleeps: pauses of seconds take no time in tests.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "record/recorder.h"

namespace kr::test {

class FakeRecordClock {
 public:
  explicit FakeRecordClock(int64_t start_ms = 1'700'000'000'000) : now_(start_ms) {}

  RecordTiming timing() {
    return {[this] { return now_.load(); },
            [this](int64_t ms) {
              {
                std::lock_guard lock(mutex_);
                sleeps_.push_back(ms);
              }
              now_ += ms;
              if (on_sleep_) on_sleep_(ms);
            }};
  }
  int64_t now() const { return now_.load(); }
  void advance(int64_t ms) { now_ += ms; }
  std::vector<int64_t> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  int64_t slept_total() const {
    int64_t t = 0;
    for (int64_t s : sleeps()) t += s;
    return t;
  }
  // Runs after every sleep (on the recorder's thread).
  void on_sleep(std::function<void(int64_t)> hook) { on_sleep_ = std::move(hook); }

 private:
  std::atomic<int64_t> now_;
  mutable std::mutex mutex_;
  std::vector<int64_t> sleeps_;
  std::function<void(int64_t)> on_sleep_;
};

}  // namespace kr::test
