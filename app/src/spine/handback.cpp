/*
 * Carries closures from worker threads to the context's thread and keeps track of the workers
 * themselves. A posted action passes two checks, one when it is queued and one just before it
 * runs, so switching off in between still stops it. Each worker shares the registry's state and
 * marks its own list entry done as its last step; start, join_all and the destructor use that mark
 * to choose between joining and leaving a thread alone.
 */
#include "spine/handback.h"

#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <exception>
#include <system_error>

namespace kr {

std::shared_ptr<HandBack> HandBack::create(QObject* context) {
  return std::shared_ptr<HandBack>(new HandBack(context));
}

bool HandBack::post(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  // The context cannot go while the lock is held: the owner switches the hand-back off (same lock)
  // before it deletes the context.
  if (!alive_ || !context_) return false;
  QObject* context = context_.data();
  // Queued even when called from the context's own thread, so the closure never runs inside this
  // call, where alive() would lock the mutex already held here.
  return QMetaObject::invokeMethod(
      context,
      [self = weak_from_this(), guard = QPointer<QObject>(context), action = std::move(action)] {
        if (!guard || QThread::currentThread() != guard->thread()) return;
        auto handback = self.lock();
        if (!handback || !handback->alive()) return;
        action();
      },
      Qt::QueuedConnection);
}

void HandBack::switch_off() {
  std::lock_guard lock(mutex_);
  alive_ = false;
}

bool HandBack::alive() const {
  std::lock_guard lock(mutex_);
  return alive_ && context_;
}

WorkerRegistry::~WorkerRegistry() {
  // Each thread must be joined or detached before its entry goes, because destroying a joinable
  // std::thread ends the program.
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  for (auto& w : state_->workers) {
    if (!w.thread.joinable()) continue;
    if (w.done) {
      w.thread.join();
    } else {
      w.thread.detach();
    }
  }
}

void WorkerRegistry::reap_locked(State& s) {
  for (auto it = s.workers.begin(); it != s.workers.end();) {
    if (it->done) {
      // Joining under the mutex cannot deadlock: done is set under the same mutex, so a worker
      // seen as done has already released it and has only to return.
      if (it->thread.joinable()) it->thread.join();
      it = s.workers.erase(it);
    } else {
      ++it;
    }
  }
}

bool WorkerRegistry::start(std::string name, std::function<void()> body) {
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return false;
  reap_locked(*state_);
  auto& worker = state_->workers.emplace_back();
  worker.name = std::move(name);
  // List entries keep their address while others are added or erased, so the worker can hold this
  // pointer.
  Worker* entry = &worker;
  try {
    worker.thread = std::thread([state = state_, entry, body = std::move(body)] {
      try {
        body();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "worker %s: %s\n", entry->name.c_str(), e.what());
      } catch (...) {
        std::fprintf(stderr, "worker %s: failed\n", entry->name.c_str());
      }
      // The new thread waits here until start has released the mutex, so even a body that ends at
      // once is marked done only after worker.thread is assigned.
      std::lock_guard done_lock(state->mutex);
      entry->done = true;
      state->finished.notify_all();
    });
  } catch (const std::system_error&) {
    // Without this the entry would count as running for good, and join_all would wait its full
    // limit for it.
    state_->workers.pop_back();
    return false;
  }
  return true;
}

size_t WorkerRegistry::running() const {
  std::lock_guard lock(state_->mutex);
  size_t n = 0;
  for (const auto& w : state_->workers) n += w.done ? 0 : 1;
  return n;
}

std::vector<std::string> WorkerRegistry::join_all(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  state_->closed = true;
  // The wait releases the mutex, which the workers need to mark themselves done.
  state_->finished.wait_for(lock, limit, [this] {
    for (const auto& w : state_->workers)
      if (!w.done) return false;
    return true;
  });
  std::vector<std::string> left;
  for (auto& w : state_->workers) {
    if (w.done) {
      if (w.thread.joinable()) w.thread.join();
    } else {
      left.push_back(w.name);
      if (w.thread.joinable()) w.thread.detach();
    }
  }
  // A detached worker marks its own entry when it ends: only finished entries may go.
  std::erase_if(state_->workers, [](const Worker& w) { return w.done; });
  return left;
}

}  // namespace kr
