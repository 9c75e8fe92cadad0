#pragma once
// The one long-lived search thread: its own library connection, a queue that keeps only the newest request,
// and each answer posted to the UI thread through the hand-back. It ends when its queue is closed or the
// hand-back is switched off at shutdown.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "search/search_library.h"

namespace kr {

class HandBack;
class WorkerRegistry;

class SearchQueue {
 public:
  // Replaces a request still waiting: only the newest is worth answering. False once closed.
  bool push(SearchRequest request);
  // Waits for a request; none once closed or when `keep_going` turns false (checked every 100 ms). `idle` runs,
  // outside the queue's lock, after each second without one.
  std::optional<SearchRequest> take(const std::function<bool()>& keep_going,
                                    const std::function<void()>& idle = nullptr);
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<SearchRequest> waiting_;
  bool closed_ = false;
};

// Runs on the UI thread with each answer, stale ones included.
using SearchDelivery = std::function<void(SearchResults)>;

// The worker's body, for the profile active when it starts (a profile switch starts another). A connection that
// cannot be opened is answered once, to the first request, with a failure; the queue is then closed, so the next
// search starts a fresh worker.
void run_search_worker(SearchQueue& queue, const std::filesystem::path& db_path, int64_t profile_id,
                       const std::function<bool()>& keep_going, const std::function<void(SearchResults)>& post);

// Starts the worker in the registry; none when it could not be started (at shutdown).
std::shared_ptr<SearchQueue> start_search_worker(const std::filesystem::path& db_path, int64_t profile_id,
                                                 std::shared_ptr<HandBack> handback, WorkerRegistry& workers,
                                                 SearchDelivery deliver);

}  // namespace kr
