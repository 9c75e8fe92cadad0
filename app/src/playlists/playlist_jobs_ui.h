#pragma once
// The UI side of the playlist update job: starting a job on a worker, delivering its messages to the
// window in order, and the queue of playlists waiting for an update.
//
// Several jobs may run at once (an added playlist while a queued update runs), so every job keeps its own
// record on the UI thread: its playlist id and the secret to save when its row is created. Messages carry
// the job's number and only ever touch that job's record.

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
#include "spine/app_state.h"

namespace kr {

class MainWindow;
class HandBack;

// Starts `body` on a worker of main's registry (worker_slots.h) with main's hand-back; false when none
// is set or no thread could start.
bool start_playlist_worker(std::string name, std::function<void(const std::shared_ptr<HandBack>&)> body);

// What the window hears of a playlist job, its texts masked.
namespace job_events {
struct Step {
  QString text;
};
// The new playlist's row exists. `secret` is what the form gave for it, to be saved under its id unless
// the job found the link to be a plain one (`plain`).
struct Created {
  int64_t playlist_id = 0;
  bool plain = false;
  std::optional<std::string> secret;
};
// `added_on_sign_in`: the playlist this job created while the sign-in screen showed, which a failure takes
// back.
struct Failed {
  QString text;
  std::optional<int64_t> added_on_sign_in;
};
struct Done {
  QString text;
  int64_t playlist_id = 0;
};
}  // namespace job_events
using PlaylistJobEvent = std::variant<job_events::Step, job_events::Created, job_events::Failed, job_events::Done>;

// What the modules above do with each event; the wiring fills it.
struct PlaylistHooks {
  std::function<void(MainWindow&, const AppStateBox&, const PlaylistJobEvent&)> job_event;
};
PlaylistHooks& playlist_hooks();

// UI thread. Shows "Starting…" and runs the job on a worker. `secret` is a new playlist's password, saved
// once its row exists; a refresh marks its playlist in `playlists_updating`. Gives the job's number.
uint64_t start_playlist_job(MainWindow& window, const AppStateBox& state, std::optional<int64_t> existing_id,
                            std::string name, jobs::JobSource source, std::optional<std::string> secret = std::nullopt);

// UI thread: one message of job `job`, handed to `playlist_hooks().job_event`. Messages of a job that is no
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
