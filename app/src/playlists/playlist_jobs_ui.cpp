#include "playlists/playlist_jobs_ui.h"

#include <QMetaObject>
#include <map>

#include "base/text.h"
#include "http/http.h"
#include "live/channel_list.h"
#include "playlists/playlist_form.h"
#include "playlists/playlist_handlers.h"
#include "playlists_screen.h"
#include "providers/provider.h"
#include "providers/update.h"
#include "screen_set.h"
#include "spine/flow_hooks.h"
#include "spine/handback.h"
#include "spine/worker_slots.h"
#include "window_screen.h"

namespace kr {
namespace {

QString shown_text(const PlaylistJobRecord& record, const std::string& text) {
  return QString::fromStdString(http::mask_credentials(text, record.secrets));
}

// The job has sent its last message: its playlist may be updated again.
void finish_job(PlaylistsState& playlists, uint64_t job, const PlaylistJobRecord& record) {
  if (record.playlist_id) playlists.updating.erase(*record.playlist_id);
  playlists.jobs.erase(job);
}

void raise(const AppStateBox& state, const PlaylistsState& playlists, const PlaylistJobEvent& event) {
  if (const auto& hook = playlists.hooks.job_event) hook(state, event);
}

}  // namespace

bool start_playlist_worker(std::string name, std::function<void(const std::shared_ptr<HandBack>&)> body) {
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return false;
  return workers->start(std::move(name), [handback = std::move(handback), body = std::move(body)] { body(handback); });
}

size_t playlist_jobs_running(const PlaylistsState& playlists) { return playlists.jobs.size(); }

void forget_playlist_jobs(PlaylistsState& playlists) { playlists.jobs.clear(); }

uint64_t start_playlist_job(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                            const PlaylistsStatePtr& playlists, std::optional<int64_t> existing_id, std::string name,
                            jobs::JobSource source, std::optional<std::string> secret) {
  playlists_screen.set_update_status_text(QStringLiteral("Starting…"));
  playlists_screen.set_update_running(true);
  playlists_screen.set_update_failed(false);

  PlaylistJobRecord record;
  record.playlist_id = existing_id;
  record.is_new = !existing_id;
  record.secrets = provider_of(source).masked_words(source);
  const std::filesystem::path db_path = state->read()->db_path;
  if (existing_id) playlists->updating.insert(*existing_id);
  if (!existing_id) record.secret = std::move(secret);
  const uint64_t job = ++playlists->job_counter;
  playlists->jobs[job] = std::move(record);

  const WeakScreens weak_window(window_screen);
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  std::weak_ptr<PlaylistsState> weak_playlists = playlists;
  const bool started = start_playlist_worker(
      "playlist job", [=, name = std::move(name), source = std::move(source)](const std::shared_ptr<HandBack>& back) {
        run_playlist_job(db_path, existing_id, name, source,
                         [back, weak_window, weak_state, weak_playlists, job](jobs::JobMessage m) {
                           back->post(guarded(weak_window, [weak_state, weak_playlists, job,
                                                            m = std::move(m)](const ScreenSet<WindowScreen>& s) {
                             auto st = weak_state.lock();
                             auto own = weak_playlists.lock();
                             if (st && own) deliver_job_message(s.window, st, *own, job, m);
                           }));
                         });
      });
  if (started) return job;
  // No worker could start (none set up, or shutdown has begun): the job ends as a failure, delivered
  // from the event loop like any other message.
  QMetaObject::invokeMethod(window_screen.window_object(),
                            guarded(weak_window,
                                    [weak_state, weak_playlists, job](const ScreenSet<WindowScreen>& s) {
                                      auto st = weak_state.lock();
                                      auto own = weak_playlists.lock();
                                      if (st && own)
                                        deliver_job_message(s.window, st, *own, job,
                                                            jobs::FailedMessage{"The update could not start."});
                                    }),
                            Qt::QueuedConnection);
  return job;
}

void deliver_job_message(WindowScreen& window_screen, const AppStateBox& state, PlaylistsState& playlists, uint64_t job,
                         const jobs::JobMessage& message) {
  auto& records = playlists.jobs;
  auto found = records.find(job);
  if (found == records.end()) return;
  // A copy: the handlers raised below may start other jobs.
  PlaylistJobRecord record = found->second;

  if (const auto* step = std::get_if<jobs::StepMessage>(&message)) {
    raise(state, playlists, job_events::Step{shown_text(record, step->text)});
  } else if (const auto* created = std::get_if<jobs::CreatedMessage>(&message)) {
    record.playlist_id = created->playlist_id;
    playlists.updating.insert(created->playlist_id);
    if (window_screen.get_sign_in_needed()) record.sign_in_id = created->playlist_id;
    // The secret goes to the handler alone and is kept no longer than this.
    job_events::Created event{created->playlist_id, created->plain, std::exchange(record.secret, std::nullopt)};
    if (auto again = records.find(job); again != records.end()) again->second = record;
    raise(state, playlists, event);
  } else if (const auto* failed = std::get_if<jobs::FailedMessage>(&message)) {
    finish_job(playlists, job, record);
    raise(state, playlists, job_events::Failed{shown_text(record, failed->text), record.sign_in_id});
  } else if (const auto* done = std::get_if<jobs::DoneMessage>(&message)) {
    finish_job(playlists, job, record);
    raise(state, playlists,
          job_events::Done{shown_text(record, jobs::job_ready_text(done->summary)), done->summary.playlist_id});
  }
}

void start_next_queued_update(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                              const PlaylistsStatePtr& playlists) {
  while (true) {
    std::optional<int32_t> row;
    {
      if (playlists->update_queue.empty()) return;
      const int64_t id = playlists->update_queue.front();
      playlists->update_queue.pop_front();
      auto s = state->write();
      auto rows = list_playlists(s->db);
      if (!rows) continue;
      for (size_t i = 0; i < rows->size(); ++i) {
        if ((*rows)[i].id == id) row = static_cast<int32_t>(i);
      }
    }
    if (!row) continue;
    // The handler itself, not the window's callback: this may run inside that callback's own handler,
    // where raising it again would do nothing.
    refresh_playlist_clicked(window_screen, playlists_screen, state, playlists, *row);
    return;
  }
}

void queue_unfinished_playlist_updates(WindowScreen& window_screen, PlaylistsScreen& playlists_screen,
                                       const AppStateBox& state, const PlaylistsStatePtr& playlists) {
  {
    auto s = state->write();
    auto ids = list_unfinished_playlists(s->db);
    if (!ids || ids->empty() || !playlists->update_queue.empty()) return;
    playlists->update_queue.assign(ids->begin(), ids->end());
  }
  start_next_queued_update(window_screen, playlists_screen, state, playlists);
}

void queue_all_playlist_updates(WindowScreen& window_screen, PlaylistsScreen& playlists_screen,
                                const AppStateBox& state, const PlaylistsStatePtr& playlists) {
  {
    auto s = state->write();
    auto rows = list_playlists(s->db);
    playlists->update_queue.clear();
    if (rows) {
      for (const Playlist& p : *rows) playlists->update_queue.push_back(p.id);
    }
  }
  refresh_playlist_rows(playlists_screen, state);
  flow_hooks().refresh_after_change(state);
  start_next_queued_update(window_screen, playlists_screen, state, playlists);
}

}  // namespace kr
