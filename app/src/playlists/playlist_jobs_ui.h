#pragma once
// The UI side of the playlist update job: starting a job on a worker, delivering its messages to the
// window in order, and the queue of playlists waiting for an update.
//
// Several jobs may run at once (an added playlist while a queued update runs), so every job keeps its own
// record in the playlists state: its playlist id and the secret to save when its row is created. Messages
// carry the job's number and only ever touch that job's record.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/playlists.h"
#include "jobs/playlist_job.h"
#include "playlists/playlist_job_events.h"
#include "playlists/playlists_state.h"
#include "spine/app_state.h"

namespace kr {

class HandBack;
class PlaylistsScreen;
class WindowScreen;

// Starts `body` on a worker of main's registry (worker_slots.h) with main's hand-back; false when none
// is set or no thread could start.
bool start_playlist_worker(std::string name, std::function<void(const std::shared_ptr<HandBack>&)> body);

// UI thread. Shows "Starting…" and runs the job on a worker. `secret` is a new playlist's password, saved
// once its row exists; a refresh marks its playlist in `playlists.updating`. Gives the job's number.
uint64_t start_playlist_job(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                            const PlaylistsStatePtr& playlists, std::optional<int64_t> existing_id, std::string name,
                            jobs::JobSource source, std::optional<std::string> secret = std::nullopt);

// UI thread: one message of job `job`, handed to `playlists.hooks.job_event`. Messages of a job that is no
// longer known are dropped.
void deliver_job_message(WindowScreen& window_screen, const AppStateBox& state, PlaylistsState& playlists, uint64_t job,
                         const jobs::JobMessage& message);

// Starts the update of the next queued playlist that still exists; ids of removed playlists are skipped.
void start_next_queued_update(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                              const PlaylistsStatePtr& playlists);
// Queues every playlist, enabled or not, refreshes the lists and starts the first.
void queue_all_playlist_updates(WindowScreen& window_screen, PlaylistsScreen& playlists_screen,
                                const AppStateBox& state, const PlaylistsStatePtr& playlists);
// Queues the enabled playlists whose last update did not finish, when nothing is queued.
void queue_unfinished_playlist_updates(WindowScreen& window_screen, PlaylistsScreen& playlists_screen,
                                       const AppStateBox& state, const PlaylistsStatePtr& playlists);

// Jobs started and not yet finished.
size_t playlist_jobs_running(const PlaylistsState& playlists);
// Forgets every job record: their later messages are dropped. For the tests.
void forget_playlist_jobs(PlaylistsState& playlists);

}  // namespace kr
