#pragma once
// What the playlists module keeps between callbacks: the channel the guide matching dialog was opened on,
// the update jobs' records, the queue of playlists waiting for an update and the hook that hears the jobs.
// The wiring owns it, fills the hook and hands it to `register_playlists_ui` and the playlist callbacks;
// only this module reads it, on the UI thread.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "playlists/playlist_job_events.h"

namespace kr {

// One update job's record on the UI thread.
struct PlaylistJobRecord {
  // The refreshed playlist, or the new one once its row exists.
  std::optional<int64_t> playlist_id;
  bool is_new = false;
  // A new playlist's secret, saved under its id at "created".
  std::optional<std::string> secret;
  // The playlist this job created while the sign-in screen showed.
  std::optional<int64_t> sign_in_id;
  // Masked in every text the job shows.
  std::vector<std::string> secrets;
};

struct PlaylistsState {
  std::optional<std::pair<int64_t, std::string>> guide_match_target;  // playlist id and source key
  // Jobs started and not yet finished, by number.
  uint64_t job_counter = 0;
  std::map<uint64_t, PlaylistJobRecord> jobs;
  std::deque<int64_t> update_queue;
  // Playlists whose update job runs now (a new playlist counts from its "created" message): at most one
  // job per playlist at a time.
  std::set<int64_t> updating;
  // Playlists whose password, typed again in the editor, the provider is being asked about.
  std::set<int64_t> signing_in;
  PlaylistHooks hooks;
};

using PlaylistsStatePtr = std::shared_ptr<PlaylistsState>;

}  // namespace kr
