#pragma once
// The films and series pages' slow work: provider details into the process-wide details cache, and a
// series' episodes into the library. Each runs on a worker thread of its own with copies only and reports
// back on the UI thread through `vod_worker_hooks()`, unless the window it was started for has gone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "live/stream_resolution.h"
#include "providers/films.h"

namespace kr {

class VodScreen;

// What the provider said about a title: details, or none given (the request failed or said nothing).
using VodInfoEntry = std::optional<VodInfo>;

// Absent when the title was never fetched in this run. Any thread.
std::optional<VodInfoEntry> cached_vod_info(const std::string& reference);
void store_vod_info(const std::string& reference, VodInfoEntry entry);
void clear_vod_info_cache_for_tests();

// Where the workers' answers go, filled by the wiring with the films and series pages' handlers. They take no
// window: the wiring acts on the one it was wired to. UI thread only.
struct VodWorkerHooks {
  // The title's details are in the cache.
  std::function<void(const std::string& reference)> details_arrived;
  // The series' episodes were stored, or `message` says why not.
  std::function<void(const std::string& series_reference, const std::string& message)> episodes_arrived;
};
VodWorkerHooks& vod_worker_hooks();

// Each returns false when no worker could be started (only at shutdown).
bool start_details_worker(VodScreen& window, DetailsRequest request, std::string reference);
// A series' episodes from its playlist's provider; a portal is reached (connected when it has not been yet)
// on the worker.
bool start_episodes_worker(VodScreen& window, ProviderReach reach, std::string series_key,
                           std::filesystem::path db_path);

// The episode workers' shared end: stores the fetched episodes and gives the sentence for the detail column
// (empty when episodes were stored).
std::string store_fetched_episodes(const Result<std::vector<Episode>>& fetched, const std::filesystem::path& db_path,
                                   int64_t playlist_id, const std::string& series_key);

}  // namespace kr
