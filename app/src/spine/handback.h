#pragma once
// How slow work reaches the UI thread again. Workers get a shared HandBack (never the window or the state)
// and post closures through it; once the application switches the hand-back off at shutdown, a posted
// closure does nothing, whether it is still being posted or already waits in the event loop. Running
// workers are kept in a registry that shutdown joins with a bounded wait.

#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kr {

class HandBack : public std::enable_shared_from_this<HandBack> {
 public:
  // `context` is the window's interface object; its thread is the UI thread.
  static std::shared_ptr<HandBack> create(QObject* context);

  // Any thread. Queues `action` to run on the UI thread while the hand-back is alive and the context
  // exists; returns false when it was dropped at once.
  bool post(std::function<void()> action);
  // UI thread, before the window and the state go.
  void switch_off();
  bool alive() const;

 private:
  explicit HandBack(QObject* context) : context_(context) {}
  mutable std::mutex mutex_;
  QPointer<QObject> context_;
  bool alive_ = true;
};

class WorkerRegistry {
 public:
  WorkerRegistry() = default;
  WorkerRegistry(const WorkerRegistry&) = delete;
  WorkerRegistry& operator=(const WorkerRegistry&) = delete;
  // Leaves any worker still running detached: joining it here could hang the exit.
  ~WorkerRegistry();

  // Starts `body` on a thread of its own; false when the registry is closed or no thread could be made.
  bool start(std::string name, std::function<void()> body);
  size_t running() const;
  // Closes the registry, waits at most `limit` for the running workers and joins those that ended.
  // Returns the names of the workers still running; they are left detached.
  std::vector<std::string> join_all(std::chrono::milliseconds limit);

 private:
  struct Worker {
    std::string name;
    std::thread thread;
    bool done = false;
  };
  // Shared with every worker thread, so that a worker left running after shutdown still finds it.
  struct State {
    std::mutex mutex;
    std::condition_variable finished;
    std::list<Worker> workers;
    bool closed = false;
  };
  static void reap_locked(State& s);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kr
