/*
 * Fetches details and episodes on worker threads and hands the outcome back to the UI thread. A
 * worker first writes its result, into the mutex-guarded details cache or the library database,
 * and only then posts a call that runs the matching hook, so the handler finds the data in place.
 * That call is dropped when the window has gone, while the stored result stays.
 */
#include "vod/vod_workers.h"

#include <map>
#include <mutex>

#include "base/field_caps.h"
#include "db/database.h"
#include "jobs/playlist_job.h"
#include "providers/provider.h"
#include "spine/event_actions.h"
#include "spine/handback.h"
#include "spine/worker_slots.h"
#include "vod_screen.h"

namespace kr {

namespace {

struct DetailsCache {
  std::mutex mutex;
  std::map<std::string, VodInfoEntry> entries;
};

// Stays a slot: details workers fill it from their threads, and the page, posters and player read it through
// calls that carry no module state.
DetailsCache& details_cache() {
  // Never deleted, so a worker still running while the program's statics are destroyed can use the
  // cache.
  static DetailsCache* cache = new DetailsCache();
  return *cache;
}

bool start_worker(const char* name, std::function<void(std::shared_ptr<HandBack>)> body) {
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  // With either one missing, `body` is never run and no hook will be called for it.
  if (!handback || !workers) return false;
  return workers->start(name, [body = std::move(body), handback] { body(handback); });
}

void post_episodes(const std::shared_ptr<HandBack>& handback, WeakScreens<VodScreen> weak, int64_t playlist_id,
                   const std::string& series_key, std::string message) {
  // The hook is looked up inside the posted call, so it is read on the UI thread. The reference
  // has the form `title_reference` gives: playlist 7 and series "abc" make "7:abc".
  handback->post(guarded(
      std::move(weak), [reference = std::to_string(playlist_id) + ":" + series_key, message = std::move(message)](
                           const ScreenSet<VodScreen>&) { vod_worker_hooks().episodes_arrived(reference, message); }));
}

}  // namespace

// Stays a slot: the workers start from the page's functions, which carry no module state.
VodWorkerHooks& vod_worker_hooks() {
  // The hooks start empty, and calling an empty `std::function` throws, so they must be filled
  // before a worker's answer arrives.
  static VodWorkerHooks hooks;
  return hooks;
}

std::optional<VodInfoEntry> cached_vod_info(const std::string& reference) {
  DetailsCache& cache = details_cache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.entries.find(reference);
  if (it == cache.entries.end()) return std::nullopt;
  // A stored "none given" comes back as a filled outer optional around an empty one, which tells
  // it from a title not in the cache. The copy is made while the lock is still held.
  return it->second;
}

void store_vod_info(const std::string& reference, VodInfoEntry entry) {
  DetailsCache& cache = details_cache();
  std::lock_guard lock(cache.mutex);
  cache.entries[reference] = std::move(entry);
}

void clear_vod_info_cache_for_tests() {
  DetailsCache& cache = details_cache();
  std::lock_guard lock(cache.mutex);
  cache.entries.clear();
}

bool start_details_worker(VodScreen& window, DetailsRequest request, std::string reference) {
  const WeakScreens weak(window);
  return start_worker("vod details", [request = std::move(request), reference = std::move(reference),
                                      weak](std::shared_ptr<HandBack> handback) {
    store_vod_info(reference, account_details(request));
    handback->post(
        guarded(weak, [reference](const ScreenSet<VodScreen>&) { vod_worker_hooks().details_arrived(reference); }));
  });
}

std::string store_fetched_episodes(const Result<std::vector<Episode>>& fetched, const std::filesystem::path& db_path,
                                   int64_t playlist_id, const std::string& series_key) {
  const auto failed = [](const CoreError& e) { return "Could not load the episodes (" + display_core_error(e) + ")"; };
  // A failed fetch returns before the database is opened, so the stored episodes stay. A
  // successful but empty fetch does go through `replace_episodes`, and then gives a sentence
  // although nothing failed.
  if (!fetched) return failed(fetched.error());
  auto db = open_database(db_path);
  if (!db) return failed(db.error());
  if (auto stored = replace_episodes(*db, playlist_id, series_key, *fetched); !stored) return failed(stored.error());
  return fetched->empty() ? "This series has no episodes yet." : "";
}

bool start_episodes_worker(VodScreen& window, ProviderReach reach, std::string series_key,
                           std::filesystem::path db_path) {
  const WeakScreens weak(window);
  return start_worker("episodes", [reach = std::move(reach), series_key = std::move(series_key),
                                   db_path = std::move(db_path), weak](std::shared_ptr<HandBack> handback) mutable {
    const int64_t playlist_id = reach.playlist_id;
    const Provider& kind = provider(reach.kind);
    // A session made here is kept for the run.
    Result<ProviderSessionPtr> reached = reach.session;
    if (kind.session) reached = reach_portal(reach, handback);
    TextCuts cuts;
    // Only the success of `reached` is read here; the fetch gets `reach` itself. A portal that
    // cannot be reached puts its error in place of the fetch's, so `store_fetched_episodes` words
    // both.
    const Result<std::vector<Episode>> fetched =
        reached ? kind.series_episodes(reach, series_key, &cuts) : std::unexpected(std::move(reached.error()));
    std::string message = store_fetched_episodes(fetched, db_path, playlist_id, series_key);
    // An error or an empty series keeps its own sentence. The note about cut texts comes with
    // episodes that were stored, so a message alone does not mean failure.
    if (message.empty()) message = jobs::text_cuts_note(cuts).value_or("");
    post_episodes(handback, weak, playlist_id, series_key, std::move(message));
  });
}

}  // namespace kr
