#include "playlists/playlist_jobs_ui.h"

#include <QMetaObject>
#include <QPointer>
#include <map>

#include "base/text.h"
#include "http/http.h"
#include "live/channel_list.h"
#include "main_window.h"
#include "playlists/playlist_form.h"
#include "playlists/playlist_handlers.h"
#include "spine/flow_hooks.h"
#include "spine/handback.h"
#include "spine/worker_slots.h"

namespace kr {
namespace {

struct JobRecord {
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

struct JobsSlot {
  uint64_t counter = 0;
  std::map<uint64_t, JobRecord> jobs;
};

JobsSlot& jobs_slot() {
  thread_local JobsSlot s;
  return s;
}

// What is masked in every text besides the credentials of links: the portal's MAC address, which cannot
// be mistaken for a word of a sentence. A password could be ("pass"), so it is kept out at the source.
std::vector<std::string> source_secrets(const jobs::JobSource& source) {
  std::vector<std::string> out;
  if (const auto* s = std::get_if<jobs::StalkerSource>(&source)) {
    if (!s->mac.empty()) {
      out.push_back(s->mac);
      out.push_back(ascii_lower(s->mac));
    }
  }
  return out;
}

QString shown_text(const JobRecord& record, const std::string& text) {
  return QString::fromStdString(http::mask_credentials(text, record.secrets));
}

// The job has sent its last message: its playlist may be updated again.
void finish_job(const AppStateBox& state, uint64_t job, const JobRecord& record) {
  if (record.playlist_id) {
    auto s = state->write();
    s->playlists_updating.erase(*record.playlist_id);
  }
  jobs_slot().jobs.erase(job);
}

void raise(MainWindow& window, const AppStateBox& state, const PlaylistJobEvent& event) {
  if (const auto& hook = playlist_hooks().job_event) hook(window, state, event);
}

}  // namespace

PlaylistHooks& playlist_hooks() {
  static PlaylistHooks hooks;
  return hooks;
}

bool start_playlist_worker(std::string name, std::function<void(const std::shared_ptr<HandBack>&)> body) {
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return false;
  return workers->start(std::move(name), [handback = std::move(handback), body = std::move(body)] { body(handback); });
}

size_t playlist_jobs_running() { return jobs_slot().jobs.size(); }

void forget_playlist_jobs() { jobs_slot().jobs.clear(); }

uint64_t start_playlist_job(MainWindow& window, const AppStateBox& state, std::optional<int64_t> existing_id,
                            std::string name, jobs::JobSource source, std::optional<std::string> secret) {
  window.set_update_status_text(QStringLiteral("Starting…"));
  window.set_update_running(true);
  window.set_update_failed(false);

  JobRecord record;
  record.playlist_id = existing_id;
  record.is_new = !existing_id;
  record.secrets = source_secrets(source);
  std::filesystem::path db_path;
  {
    auto s = state->write();
    db_path = s->db_path;
    if (existing_id) s->playlists_updating.insert(*existing_id);
  }
  if (!existing_id) record.secret = std::move(secret);
  JobsSlot& slot = jobs_slot();
  const uint64_t job = ++slot.counter;
  slot.jobs[job] = std::move(record);

  QPointer<MainWindow> weak(&window);
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  const bool started = start_playlist_worker(
      "playlist job", [=, name = std::move(name), source = std::move(source)](const std::shared_ptr<HandBack>& back) {
        jobs::run_playlist_job(db_path, existing_id, name, source, [back, weak, weak_state, job](jobs::JobMessage m) {
          back->post([weak, weak_state, job, m = std::move(m)] {
            auto st = weak_state.lock();
            if (weak && st) deliver_job_message(*weak, st, job, m);
          });
        });
      });
  if (started) return job;
  // No worker could start (none set up, or shutdown has begun): the job ends as a failure, delivered
  // from the event loop like any other message.
  QMetaObject::invokeMethod(
      &window,
      [weak, weak_state, job] {
        auto st = weak_state.lock();
        if (weak && st) deliver_job_message(*weak, st, job, jobs::FailedMessage{"The update could not start."});
      },
      Qt::QueuedConnection);
  return job;
}

void deliver_job_message(MainWindow& window, const AppStateBox& state, uint64_t job, const jobs::JobMessage& message) {
  auto& records = jobs_slot().jobs;
  auto found = records.find(job);
  if (found == records.end()) return;
  // A copy: the handlers raised below may start other jobs.
  JobRecord record = found->second;

  if (const auto* step = std::get_if<jobs::StepMessage>(&message)) {
    raise(window, state, job_events::Step{shown_text(record, step->text)});
  } else if (const auto* created = std::get_if<jobs::CreatedMessage>(&message)) {
    record.playlist_id = created->playlist_id;
    {
      auto s = state->write();
      s->playlists_updating.insert(created->playlist_id);
    }
    if (window.get_sign_in_needed()) record.sign_in_id = created->playlist_id;
    // The secret goes to the handler alone and is kept no longer than this.
    job_events::Created event{created->playlist_id, created->plain, std::exchange(record.secret, std::nullopt)};
    if (auto again = records.find(job); again != records.end()) again->second = record;
    raise(window, state, event);
  } else if (const auto* failed = std::get_if<jobs::FailedMessage>(&message)) {
    finish_job(state, job, record);
    raise(window, state, job_events::Failed{shown_text(record, failed->text), record.sign_in_id});
  } else if (const auto* done = std::get_if<jobs::DoneMessage>(&message)) {
    finish_job(state, job, record);
    raise(window, state,
          job_events::Done{shown_text(record, jobs::job_ready_text(done->summary)), done->summary.playlist_id});
  }
}

void start_next_queued_update(MainWindow& window, const AppStateBox& state) {
  while (true) {
    std::optional<int32_t> row;
    {
      auto s = state->write();
      if (s->update_queue.empty()) return;
      const int64_t id = s->update_queue.front();
      s->update_queue.pop_front();
      auto playlists = list_playlists(s->db);
      if (!playlists) continue;
      for (size_t i = 0; i < playlists->size(); ++i) {
        if ((*playlists)[i].id == id) row = static_cast<int32_t>(i);
      }
    }
    if (!row) continue;
    // The handler itself, not the window's callback: this may run inside that callback's own handler,
    // where raising it again would do nothing.
    refresh_playlist_clicked(window, state, *row);
    return;
  }
}

void queue_unfinished_playlist_updates(MainWindow& window, const AppStateBox& state) {
  {
    auto s = state->write();
    auto ids = list_unfinished_playlists(s->db);
    if (!ids || ids->empty() || !s->update_queue.empty()) return;
    s->update_queue.assign(ids->begin(), ids->end());
  }
  start_next_queued_update(window, state);
}

void queue_all_playlist_updates(MainWindow& window, const AppStateBox& state) {
  {
    auto s = state->write();
    auto playlists = list_playlists(s->db);
    s->update_queue.clear();
    if (playlists) {
      for (const Playlist& p : *playlists) s->update_queue.push_back(p.id);
    }
  }
  refresh_playlist_rows(window, state);
  flow_hooks().refresh_after_change(window, state);
  start_next_queued_update(window, state);
}

}  // namespace kr
