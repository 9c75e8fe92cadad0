#pragma once
// The UI side of the playlist update job: starting a job on a worker, delivering its messages to the
// window in order, and the queue of playlists waiting for an update.
//
// Several jobs may run at once (an added playlist while a queued update runs), so every job keeps its own
// record on the UI thread: its playlist id and the secret to save when its row is created. Messages carry
// the job's number and only ever touch that job's record.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/playlists.h"
#include "jobs/playlist_job.h"
#include "spine/app_state.h"

namespace kr {

class MainWindow;
class HandBack;

// Starts `body` on a worker of main's registry (worker_slots.h) with main's hand-back; false when none
// is set or no thread could start.
bool start_playlist_worker(std::string name, std::function<void(const std::shared_ptr<HandBack>&)> body);

// UI thread. Shows "Starting…" and runs the job on a worker. A new playlist's job takes the state's
// `pending_playlist_password` as its own secret; a refresh marks its playlist in `playlists_updating`.
void start_playlist_job(MainWindow& window, const AppStateBox& state, std::optional<int64_t> existing_id,
                        std::string name, jobs::JobSource source);

// UI thread: one message of job `job`, raised as the window's `playlist_job_progress`. Right before
// "created" the job's own secret is put into `pending_playlist_password`. Messages of a job that is no
// longer known are dropped.
void deliver_job_message(MainWindow& window, const AppStateBox& state, uint64_t job, const jobs::JobMessage& message);

// Starts the update of the next queued playlist that still exists; ids of removed playlists are skipped.
void start_next_queued_update(MainWindow& window, const AppStateBox& state);
// Queues every playlist, enabled or not, refreshes the lists and starts the first.
void queue_all_playlist_updates(MainWindow& window, const AppStateBox& state);
// Queues the enabled playlists whose last update did not finish, when nothing is queued.
void queue_unfinished_playlist_updates(MainWindow& window, const AppStateBox& state);

// Jobs started and not yet finished.
size_t playlist_jobs_running();
// Forgets every job record: their later messages are dropped. For shutdown and the tests.
void forget_playlist_jobs();

}  // namespace kr
