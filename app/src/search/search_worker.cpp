/*
 * Answers searches on one background thread, fed through a one-place queue guarded by a mutex. A
 * push fills the place and wakes the worker, whose loop takes the request, searches its own
 * connection and posts the answer for delivery. While nothing waits, the same loop renews the name
 * lists. Closing the queue or a false `keep_going` ends the loop, and with it the thread's work.
 */
#include "search/search_worker.h"

#include <chrono>

#include "base/clock.h"
#include "db/search_lists.h"
#include "spine/handback.h"

namespace kr {

bool SearchQueue::push(SearchRequest request) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    waiting_ = std::move(request);
  }
  ready_.notify_one();
  return true;
}

std::optional<SearchRequest> SearchQueue::take(const std::function<bool()>& keep_going,
                                               const std::function<void()>& idle) {
  std::unique_lock lock(mutex_);
  auto idle_at = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!closed_ && !waiting_) {
    // Called with the mutex held, so `keep_going` must not call back into this queue.
    if (!keep_going()) return std::nullopt;
    ready_.wait_for(lock, std::chrono::milliseconds(100));
    if (idle && !closed_ && !waiting_ && std::chrono::steady_clock::now() >= idle_at) {
      // Unlocked so that a push or close need not wait for `idle`; the loop tests both again once
      // the lock is back.
      lock.unlock();
      idle();
      lock.lock();
      idle_at = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
  }
  if (closed_) return std::nullopt;
  std::optional<SearchRequest> out = std::move(waiting_);
  // A moved-from optional still holds a value, so without this the next take would return an
  // emptied request.
  waiting_.reset();
  return out;
}

void SearchQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    waiting_.reset();
  }
  ready_.notify_all();
}

bool SearchQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void run_search_worker(SearchQueue& queue, const std::filesystem::path& db_path, int64_t profile_id,
                       const std::function<bool()>& keep_going, const std::function<void(SearchResults)>& post) {
  auto db = open_database(db_path);
  if (!db) {
    // Waits for a request because the failure needs its id to be matched with a search.
    if (auto request = queue.take(keep_going)) {
      SearchResults failed;
      failed.request_id = request->request_id;
      failed.failure = "The library could not be searched (" + display_core_error(db.error()) + ").";
      post(std::move(failed));
    }
    queue.close();
    return;
  }
  // The name lists are read before the first request is taken, and again while none waits whenever a list changed,
  // so that a search does not wait for them.
  NameIndex names;
  (void)names.renew(*db);
  // The profile's filters are read once ahead too, so that the first search does not prepare their statements and
  // read their pages while the user waits.
  (void)read_search_filters(*db, profile_id);
  const auto renew = [&] { (void)names.renew_lists(*db); };
  while (auto request = queue.take(keep_going, renew)) post(search_library(*db, names, *request, now_ms()));
}

std::shared_ptr<SearchQueue> start_search_worker(const std::filesystem::path& db_path, int64_t profile_id,
                                                 std::shared_ptr<HandBack> handback, WorkerRegistry& workers,
                                                 SearchDelivery deliver) {
  auto queue = std::make_shared<SearchQueue>();
  const bool started = workers.start("search", [queue, db_path, profile_id, handback, deliver = std::move(deliver)] {
    run_search_worker(
        *queue, db_path, profile_id, [&handback] { return handback->alive(); },
        [&handback, &deliver](SearchResults results) {
          // Each posted call carries its own copy of `deliver`, as it may run after the worker has
          // ended.
          handback->post([deliver, results = std::move(results)]() mutable { deliver(std::move(results)); });
        });
  });
  if (!started) return nullptr;
  return queue;
}

}  // namespace kr
