// Worker results reach the UI thread only while the hand-back is alive; shutdown joins running workers
// within a bounded wait.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "spine/handback.h"

namespace kr {
namespace {

using namespace std::chrono_literals;

void drain_events() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(HandBack, ResultsFromAWorkerRunOnTheUiThread) {
  QObject context;
  auto handback = HandBack::create(&context);
  WorkerRegistry workers;
  std::vector<int> seen;
  QThread* ui = QThread::currentThread();
  bool on_ui = true;
  ASSERT_TRUE(workers.start("test", [handback, &seen, &on_ui, ui] {
    for (int i = 0; i < 3; ++i)
      handback->post([&seen, &on_ui, ui, i] {
        on_ui = on_ui && QThread::currentThread() == ui;
        seen.push_back(i);
      });
  }));
  EXPECT_TRUE(workers.join_all(5s).empty());
  EXPECT_TRUE(seen.empty());  // nothing runs before the event loop turns
  drain_events();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(on_ui);
}

TEST(HandBack, SwitchedOffDropsQueuedAndLaterResults) {
  QObject context;
  auto handback = HandBack::create(&context);
  int runs = 0;
  EXPECT_TRUE(handback->post([&] { ++runs; }));
  handback->switch_off();
  EXPECT_FALSE(handback->post([&] { ++runs; }));
  drain_events();
  EXPECT_EQ(runs, 0);
}

TEST(HandBack, ContextGoneDropsResults) {
  auto context = std::make_unique<QObject>();
  auto handback = HandBack::create(context.get());
  int runs = 0;
  handback->post([&] { ++runs; });
  context.reset();
  EXPECT_FALSE(handback->alive());
  EXPECT_FALSE(handback->post([&] { ++runs; }));
  drain_events();
  EXPECT_EQ(runs, 0);
}

TEST(HandBack, HandBackDroppedBeforeItsQueuedResultRuns) {
  QObject context;
  int runs = 0;
  {
    auto handback = HandBack::create(&context);
    handback->post([&] { ++runs; });
  }
  drain_events();
  EXPECT_EQ(runs, 0);
}

TEST(WorkerRegistry, JoinWaitsForRunningWorkers) {
  WorkerRegistry workers;
  std::atomic<int> done{0};
  for (int i = 0; i < 4; ++i) {
    workers.start("sleeper", [&done] {
      std::this_thread::sleep_for(50ms);
      ++done;
    });
  }
  EXPECT_TRUE(workers.join_all(5s).empty());
  EXPECT_EQ(done.load(), 4);
  EXPECT_EQ(workers.running(), 0u);
  // Closed: no new worker starts after shutdown began.
  EXPECT_FALSE(workers.start("late", [] {}));
}

TEST(WorkerRegistry, BoundedWaitLeavesAStuckWorkerBehindSafely) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  QObject context;
  auto handback = HandBack::create(&context);
  {
    WorkerRegistry workers;
    workers.start("stuck", [release, finished, handback] {
      while (!release->load()) std::this_thread::sleep_for(5ms);
      handback->post([] {});  // after shutdown: must be a no-op
      finished->store(true);
    });
    handback->switch_off();
    const auto left = workers.join_all(50ms);
    EXPECT_EQ(left, std::vector<std::string>{"stuck"});
  }  // the registry is gone while its worker still runs
  release->store(true);
  for (int i = 0; i < 400 && !finished->load(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(finished->load());
  drain_events();
}

TEST(WorkerRegistry, FinishedWorkersAreReapedAsNewOnesStart) {
  WorkerRegistry workers;
  for (int i = 0; i < 20; ++i) workers.start("quick", [] {});
  // Waits for the quick ones to end rather than sleeping a fixed time, which a loaded machine outlasts.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (workers.running() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  workers.start("one more", [] {});
  EXPECT_LE(workers.running(), 1u);
  EXPECT_TRUE(workers.join_all(5s).empty());
}

}  // namespace
}  // namespace kr
