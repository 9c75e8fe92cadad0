/*
 * Carries a recording from its scheduled row to a finished file. A timer and the record buttons
 * lead to run_recording, which picks the due rows; each gets its address from the link worker and
 * then a recorder thread of its own, whose outcome is posted back to be settled. The database row
 * holds the state a restart can build on, while RecordingsState holds the running jobs by
 * recording id. Stopping only raises a flag on the job, and the row is settled when the recorder
 * has ended. recover_recordings has to come first: it sorts out the rows left running, connects
 * the buttons and starts the timer.
 */
#include "recordings/recordings_ui.h"

#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>
#include <algorithm>
#include <ctime>

#include "base/clock.h"
#include "db/library_trouble.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "guide/programme_times.h"
#include "guide_screen.h"
#include "http/http.h"
#include "live/stream_resolution.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "playback/mpv_names.h"
#include "playback/status_text.h"
#include "player_screen.h"
#include "record/record_files.h"
#include "record/recorder.h"
#include "record/retries.h"
#include "recordings/folder_access.h"
#include "recordings/quit_guard.h"
#include "recordings/recording_rows.h"
#include "recordings_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/console.h"
#include "spine/event_actions.h"
#include "spine/password_store.h"
#include "spine/qt_text.h"
#include "spine/secrets_ui.h"
#include "spine/setting_saved.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "vod/vod_handoff.h"
#include "vod/vod_playback.h"
#include "window_screen.h"

namespace kr {

namespace {

constexpr int64_t kMinuteMs = 60'000;
constexpr const char* kChannelGone = "The channel is no longer in your playlists";
constexpr const char* kRecordingPasswordMissing = "The playlist's password is missing";
constexpr const char* kNothingPlayable = "Nothing playable was received";

void toast(DialogsScreen& window, const std::string& text) { show_toast(window, to_qstring(text)); }

void refresh_list(const RecordingScreens& screens, const AppStateBox& state, RecordingsState& recordings) {
  refresh_recordings(screens.recordings, screens.settings, state, recordings);
}

void set_state(Db& db, int64_t id, RecordingState st, const std::optional<std::string>& error) {
  (void)set_recording_state(db, id, st, error);
}

// The stored start and end stay those of the programme, and the padding is added wherever the time
// is compared. A programme from 20:00 to 21:00 with 5 minutes before and 10 after runs from 19:55
// to 21:10.
int64_t padded_start(const Recording& r) { return r.start_ms - r.padding_before_min * kMinuteMs; }
int64_t padded_end(const Recording& r) { return r.end_ms + r.padding_after_min * kMinuteMs; }

// When the file was last written: where an interrupted recording stopped.
std::optional<int64_t> file_written_at(const std::string& path) {
  // A missing or unreadable file gives none instead of an exception. The file clock may count from
  // another epoch than the system clock, so the time is converted before it can stand beside
  // now_ms.
  std::error_code ec;
  const auto at = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::file_clock::to_sys(at).time_since_epoch())
      .count();
}

// What a recording that goes on after a restart lacks: the minutes between its file's last write and now.
std::string gap_note(std::optional<int64_t> stopped, int64_t now) {
  // A stop at 09:11 and a start at 09:14 give "Missing 09:11–09:14"; when both fall in the same
  // minute the note says "a moment at 09:11" instead of a range from a time to itself.
  if (!stopped) return "Missing a part while KORVANTE was closed";
  const std::string from = format_clock_time(*stopped);
  const std::string to = format_clock_time(now);
  return (from == to ? "Missing a moment at " + from : "Missing " + from + "–" + to) + " while KORVANTE was closed";
}

// There is no colon between hour and minute because the text goes into a file name, where Windows
// refuses one.
std::string local_date_text(int64_t ms) { return local_time_text(ms, "%Y-%m-%d %H%M"); }

// Hands back the rows with the state's write access already released, so callers can walk them and
// call functions that take that access themselves.
std::optional<std::vector<Recording>> all_rows(const AppStateBox& state) {
  auto s = state->write();
  auto rows = list_recordings(s->db);
  if (!rows) return std::nullopt;
  return std::move(*rows);
}

// Starts the recorder thread of a due row whose address is known.
void begin_job(const RecordingScreens& screens, const AppStateBox& state, const RecordingsStatePtr& recordings,
               const Recording& rec, const std::string& url) {
  // The file is chosen, the row marked as recording and the job registered before the thread
  // starts, so that a recorder ending at once still finds everything its outcome needs.
  std::filesystem::path path;
  auto job = std::make_shared<RecorderJobState>();
  std::optional<Channel> tuned;
  {
    auto s = state->write();
    const std::string name = recording_file_name(rec.channel_name, rec.title, local_date_text(now_ms()));
    // The last three characters, the dot and extension, come off because first_free_path is given
    // "ts" separately.
    const std::string stem = name.substr(0, name.size() - 3);
    // A row that recorded before the program closed goes on in its own file (the stream's pieces join end to
    // end); a new job never appends to another recording's file.
    std::error_code ec;
    // A stored path alone is not enough: without playable media in that file the recording begins
    // in a new one.
    const bool goes_on = rec.output_path && file_has_playable_media(*rec.output_path);
    path = goes_on ? std::filesystem::path(*rec.output_path)
                   : first_free_path(recordings_folder(s->db), stem, "ts", [](const std::filesystem::path& p) {
                       std::error_code exists_ec;
                       return std::filesystem::exists(p, exists_ec);
                     });
    // Counting starts at the bytes already in the file, so the size of a row that goes on does not
    // fall back to nothing. If the size cannot be read, it starts at 0.
    const uint64_t kept = goes_on ? std::filesystem::file_size(path, ec) : 0;
    job->bytes_written = ec ? 0 : kept;
    // The gap of a row that goes on stays noted.
    set_state(s->db, rec.id, RecordingState::Recording, goes_on ? rec.error : std::nullopt);
    (void)set_recording_output(s->db, rec.id, path.string(), static_cast<int64_t>(job->bytes_written.load()));
    // Copied while the state is held, for the comparison with the playing channel further down.
    tuned = s->current_channel;
  }
  // Entered before the start, since the posted outcome looks the job up by id; taken out again
  // below if no thread could be started.
  recordings->jobs[rec.id] = job;
  const int64_t stop_at = padded_end(rec);
  const int64_t id = rec.id;
  // The worker outlives this call and perhaps the screens, so it gets a weak hold on them and a
  // way to post back to the main thread.
  auto handback = main_handback();
  const WeakScreens weak(screens);
  WorkerRegistry* workers = main_workers();
  const bool started =
      handback && workers &&
      workers->start("recorder " + std::to_string(id), [url, path, stop_at, job, id, handback, weak, recordings] {
        // This runs on the recorder's thread and touches its copied values and its own job. The
        // shared map is only passed along to the posted callback, which alone uses it.
        auto outcome = record_with_retries(url, path, stop_at, *job, RecordTiming::system());
        handback->post(guarded(weak, [recordings, id, outcome](const RecordingScreens& s) {
          finish_recording_job(s, *recordings, id, outcome);
        }));
      });
  // Reached when there is no way to post back, no worker registry, or the registry refused the
  // thread. No outcome will ever arrive then, so the row is settled here.
  if (!started) {
    recordings->jobs.erase(id);
    auto s = state->write();
    set_state(s->db, id, RecordingState::Failed, std::string("The recording could not be started"));
    return;
  }
  // The warning is for watching one channel while recording another of the same playlist.
  // Recording the channel being watched, or one from a different playlist, gives none.
  const std::string ref = channel_ref(rec.playlist_id, rec.channel_key);
  if (tuned && tuned->playlist_id == rec.playlist_id && channel_ref(*tuned) != ref)
    toast(screens.dialogs, "Recording " + rec.channel_name + " — your account may allow one stream at a time");
}

void fail_row(const AppStateBox& state, int64_t id, const char* error) {
  set_state(state->write()->db, id, RecordingState::Failed, std::string(error));
}

// A due row: its channel, its address (portal links on the link worker), then its job.
void start_due_row(const RecordingScreens& screens, const AppStateBox& state, const RecordingsStatePtr& recordings,
                   const Recording& rec) {
  std::optional<Channel> channel;
  {
    auto s = state->write();
    auto found = find_channel_by_ref(s->db, channel_ref(rec.playlist_id, rec.channel_key));
    if (found) channel = *found;
  }
  if (!channel) return fail_row(state, rec.id, kChannelGone);
  // Marked before the link is asked for, because the answer may come within the call and clear the
  // mark. Marked afterwards, the id would stay in the set and run_recording would pass the row
  // over from then on.
  recordings->awaiting_link.insert(rec.id);
  const int64_t id = rec.id;
  // Whether the link came back within the call: then the row needs no refresh of its own.
  const auto in_call = std::make_shared<bool>(true);
  // A password the keyring has not given yet is late, not missing: the row stays due and is started once
  // the keyring has answered.
  const bool asked = start_stream_link(
      state, channel->stream_url, channel->playlist_id,
      guarded(screens,
              [id, in_call, recordings](const RecordingScreens& rs, const AppStateBox& st, const LinkResult& r) {
                recordings->awaiting_link.erase(id);
                // The row is read again by its id, since it may have changed between the question
                // and the answer; the copy passed in is not used for starting the job.
                std::optional<Recording> now;
                {
                  auto s = st->write();
                  auto got = get_recording(s->db, id);
                  if (got && *got && (*got)->state == RecordingState::Scheduled) now = **got;
                }
                // Cancelled or deleted while the link was asked for.
                if (!now) return;
                if (r.ok && now_ms() < padded_end(*now)) {
                  begin_job(rs, st, recordings, *now, r.text);
                } else {
                  fail_row(st, id, kRecordingPasswordMissing);
                }
                if (!*in_call) refresh_list(rs, st, *recordings);
              }),
      guarded(screens, [state, recordings](const RecordingScreens& s) { run_recording(s, state, recordings); }));
  *in_call = false;
  // With nothing asked, no answer will clear the mark. Taking it away leaves the row due, for the
  // next pass to try again.
  if (!asked) recordings->awaiting_link.erase(id);
}

// The recordings that run now: a job told to stop is ending already.
std::vector<Recording> running_recordings(const AppStateBox& state, const RecordingsState& recordings) {
  // A row counts only while it is marked as recording and has a job that was not told to stop, so
  // a recording already ending does not hold up the closing of the window.
  std::vector<Recording> out;
  const auto rows = all_rows(state);
  if (!rows) return out;
  for (const Recording& r : *rows)
    if (auto it = recordings.jobs.find(r.id);
        r.state == RecordingState::Recording && it != recordings.jobs.end() && !it->second->stop)
      out.push_back(r);
  return out;
}

void install_quit_guard(const RecordingScreens& screens, WindowScreen& window_screen, const AppStateBox& state,
                        const RecordingsStatePtr& recordings) {
  const WeakScreens weak(screens);
  // Without a platform window (an interface alone, in tests) nothing closes, so nothing asks.
  QQuickWindow* native = native_window_of(window_screen);
  // A QPointer turns null when the guard is destroyed, which is why the button's handler tests it
  // before use.
  QPointer<QuitGuard> guard;
  if (native)
    guard = new QuitGuard(
        native, [state, recordings] { return quit_while_recording_text(running_recordings(state, *recordings)); },
        guarded(weak, [](const RecordingScreens& s, std::string text) {
          s.recordings.set_quit_recording_text(to_qstring(text));
        }));
  // Both answers clear the dialog's text, but only this one lets the window close. Keeping the
  // recording leaves the guard as it was, so the next attempt to close asks again.
  screens.recordings.on_quit_while_recording(guarded(weak, [guard](const RecordingScreens& s) {
    s.recordings.set_quit_recording_text(QString());
    if (guard) guard->allow_and_close();
  }));
  screens.recordings.on_keep_recording(
      guarded(weak, [](const RecordingScreens& s) { s.recordings.set_quit_recording_text(QString()); }));
}

// The list's buttons send a row number, not an id. Each handler looks the id up at the moment of
// the press and does nothing when the row is no longer there.
void install_handlers(const RecordingScreens& screens, WindowScreen& window_screen, PlayerScreen& player_screen,
                      const AppStateBox& state, const RecordingsStatePtr& recordings,
                      const std::shared_ptr<Player>& player) {
  const WeakScreens weak(screens);
  screens.recordings.on_cancel_recording(guarded(weak, [state, recordings](const RecordingScreens& s, int32_t row) {
    if (auto id = recording_id_at_row(*recordings, row))
      stop_recording(s.dialogs, s.recordings, s.settings, state, *recordings, *id);
  }));
  screens.recordings.on_delete_recording(
      guarded(weak, [state, recordings, player](const RecordingScreens& rs, int32_t row) {
        const auto id = recording_id_at_row(*recordings, row);
        if (!id) return;
        // The order matters: the job is told to stop, the player lets go, the file is removed, and
        // the row goes last. When the recorder's outcome arrives later, settle_recording_job finds
        // no row and stays silent.
        std::optional<std::string> file;
        {
          // A running job is stopped first, so nothing writes into the deleted file.
          if (auto it = recordings->jobs.find(*id); it != recordings->jobs.end()) it->second->stop = true;
          auto s = state->write();
          auto rec = get_recording(s->db, *id);
          if (rec && *rec) file = (*rec)->output_path;
        }
        if (file) {
          // The player lets go of the file first (the films player's own Stop): a file still
          // open cannot be removed everywhere.
          if (player && recordings->stop_on_demand && state->read()->vod.other_playing &&
              player->get_text_property(mpv::kPath) == *file)
            recordings->stop_on_demand();
          std::error_code ec;
          // A file that is already gone is not an error for remove, so its row can still be
          // deleted.
          std::filesystem::remove(*file, ec);
          // The row stays when the file could not be removed; otherwise the file would be left on
          // the disk with nothing in the list leading to it.
          if (ec) {
            toast(rs.dialogs, "The recording could not be deleted: " + ec.message() + ".");
            return refresh_list(rs, state, *recordings);
          }
        }
        (void)remove_recording(state->write()->db, *id);
        toast(rs.dialogs, "Recording deleted");
        refresh_list(rs, state, *recordings);
      }));
  screens.recordings.on_play_recording(
      guarded(OnDemandScreens(window_screen, screens.dialogs, screens.live, player_screen),
              [state, recordings, player](const OnDemandScreens& play, int32_t row) {
                const auto id = recording_id_at_row(*recordings, row);
                if (!id) return;
                // The recording is copied out so that the write access has ended before
                // play_on_demand_file gets the state.
                std::optional<Recording> rec;
                {
                  auto s = state->write();
                  auto got = get_recording(s->db, *id);
                  if (got && *got) rec = **got;
                }
                if (!rec || !rec->output_path) return;
                play_on_demand_file(play, state, *player, *rec->output_path,
                                    rec->title + " · " + rec->channel_name + " · " + recording_when_text(*rec));
              }));
  screens.recordings.on_open_recordings_folder(guarded(weak, [state](const RecordingScreens& s) {
    make_and_open_folder(s.dialogs, recordings_folder(state->write()->db));
  }));
  screens.recordings.on_pick_recordings_folder(guarded(weak, [weak, state, recordings](const RecordingScreens&) {
    const std::filesystem::path start = recordings_folder(state->write()->db);
    desktop_folder_access()->pick(
        "Where recordings go", start,
        guarded(weak, [state, recordings](const RecordingScreens& s, std::optional<std::filesystem::path> chosen) {
          // No folder chosen leaves the setting as it is.
          if (!chosen) return;
          const Status written = setting::write(state->write()->db, setting::kRecFolder, chosen->string());
          setting_saved(s.dialogs, written);
          refresh_list(s, state, *recordings);
        }));
  }));
  screens.recordings.on_choose_recording_padding(
      guarded(weak, [state, recordings](const RecordingScreens& s, bool after, int32_t index) {
        // The index of the choice is stored, not the minutes. It becomes minutes when a recording
        // is added, so those already scheduled keep the padding they were given.
        const Status written =
            setting::write(state->write()->db, after ? setting::kRecPadAfter : setting::kRecPadBefore, index);
        setting_saved(s.dialogs, written);
        refresh_list(s, state, *recordings);
      }));
  screens.live.on_toggle_recording_current(guarded(
      weak, [state, recordings](const RecordingScreens& s) { toggle_recording_current(s, state, recordings); }));
  screens.guide.on_record_guide_programme(
      guarded(weak, [state, recordings](const RecordingScreens& s) { record_guide_programme(s, state, recordings); }));
  install_quit_guard(screens, window_screen, state, recordings);
}

}  // namespace

// An error text from the recorder can carry the stream's address with the login in it, so it
// passes through here before it reaches a stored row or a message on screen.
std::string masked_for_playlist(int64_t playlist_id, const std::string& text) {
  std::vector<std::string> secrets;
  // A password the keyring is still reading is in no address of this run yet: there is nothing to mask.
  if (auto pass = ask_playlist_secret(playlist_id, {}); pass && *pass && !(*pass)->empty()) secrets.push_back(**pass);
  return http::mask_credentials(text, secrets);
}

// The platform's folder for films, or "Videos" under the home folder when the platform names none.
// A relative result is made absolute, as recordings_folder accepts only absolute paths from the
// setting too.
std::filesystem::path default_recordings_folder() {
  QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (videos.isEmpty()) videos = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/Videos";
  std::filesystem::path base = videos.toStdString();
  if (base.is_relative()) base = std::filesystem::absolute(base);
  return base / "KORVANTE";
}

// Only names the folder: whether it exists is not checked, and nothing is created.
std::filesystem::path recordings_folder(Db& db) {
  auto stored = setting::read(db, setting::kRecFolder);
  if (stored && !stored->empty()) {
    std::filesystem::path p = *stored;
    std::error_code ec;
    // A relative folder would depend on where the program was started.
    if (p.is_absolute()) return p;
  }
  return default_recordings_folder();
}

// Meant for the start of the program, before any job runs: every row still marked as recording is
// taken for one an earlier run left behind. The caller has to keep the returned timer, because
// destroying it ends the regular passes.
std::unique_ptr<QTimer> recover_recordings(const RecordingScreens& screens, WindowScreen& window_screen,
                                           PlayerScreen& player_screen, const AppStateBox& state,
                                           RecordingsStatePtr recordings, std::shared_ptr<Player> player) {
  {
    // Held only for this block; the handlers and the first pass below take the state themselves.
    auto s = state->write();
    if (auto rows = list_recordings(s->db)) {
      for (const Recording& r : *rows) {
        if (r.state != RecordingState::Recording) continue;
        const bool playable = r.output_path && file_has_playable_media(*r.output_path);
        // Read before anything records into the file again, as the next write would move this
        // time.
        const std::optional<int64_t> ended = playable ? file_written_at(*r.output_path) : std::nullopt;
        // A programme with time left records on in the same row and file, its gap noted: one programme stays one
        // recording however often the program was closed during it.
        if (playable && now_ms() < padded_end(r)) {
          // Its padded start has passed, so the pass at the end of this function finds the row due
          // and begin_job continues the file. A programme from 20:00 to 21:00, cut off at 20:20
          // and taken up at 20:25, stays one row with the note "Missing 20:20–20:25".
          set_state(s->db, r.id, RecordingState::Scheduled, gap_note(ended, now_ms()));
          continue;
        }
        // What was recorded stays, marked with when it stopped; a recording that has no file yet and whose
        // time has not passed goes on in a row of its own, from now to its end.
        if (playable) {
          set_state(s->db, r.id, RecordingState::Completed,
                    "Interrupted" + (ended ? " at " + format_clock_time(*ended) : std::string()));
        } else {
          set_state(s->db, r.id, RecordingState::Failed, std::string("Interrupted when the app closed"));
        }
        // Rows with playable media and time left were dealt with above, so this adds a row only
        // for those without. The start is held at the programme's end when only the padding is
        // left: with an end at 21:00, 10 minutes after and a restart at 21:05, the new row runs
        // from 21:00 to 21:00 and records until 21:10.
        if (now_ms() < padded_end(r))
          (void)add_recording(s->db, r.playlist_id, r.channel_key, r.channel_name, r.title,
                              std::min(now_ms(), r.end_ms), r.end_ms, RecordingState::Scheduled, std::nullopt, 0,
                              r.padding_after_min);
      }
    }
  }
  install_handlers(screens, window_screen, player_screen, state, recordings, player);
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, guarded(screens, [state, recordings](const RecordingScreens& s) {
                     run_recording(s, state, recordings);
                   }));
  // Every five seconds, which is also how late a due recording may start and how old a stored size
  // may be.
  timer->start(5000);
  // Due rows need not wait for the first tick.
  run_recording(screens, state, recordings);
  return timer;
}

// One pass over all rows, run by the timer and after each change that may make a row due. Extra
// passes do no harm: a row that has started is no longer scheduled, and one still waiting for its
// link is passed over.
void run_recording(const RecordingScreens& screens, const AppStateBox& state, const RecordingsStatePtr& recordings) {
  const int64_t now = now_ms();
  const auto rows = all_rows(state);
  if (!rows) return refresh_list(screens, state, *recordings);
  // The loop walks a copy read beforehand. Rows added during the pass are first looked at in the
  // next one.
  for (const Recording& r : *rows) {
    const bool waiting = recordings->awaiting_link.contains(r.id);
    // A row stays due for its whole padded time, so a programme already under way is still
    // recorded from now on.
    if (r.state == RecordingState::Scheduled && !waiting && now >= padded_start(r)) {
      if (now < padded_end(r)) {
        start_due_row(screens, state, recordings, r);
      } else {
        auto s = state->write();
        set_state(s->db, r.id, RecordingState::Failed, std::string("The programme already ended"));
        // The next date may have passed as well; then the next pass fails that row and adds
        // another. A daily recording missed for three days catches up one day per pass, leaving a
        // failed row for each.
        rearm_repeating_recording(s->db, r);
      }
    }
    // The count of a running job is stored on each pass, so a row left behind by a closed program
    // still has a recent size. The path is written along with it, hence the test that there is
    // one.
    if (auto it = recordings->jobs.find(r.id); it != recordings->jobs.end() && r.output_path)
      (void)set_recording_output(state->write()->db, r.id, *r.output_path,
                                 static_cast<int64_t>(it->second->bytes_written.load()));
  }
  refresh_list(screens, state, *recordings);
}

// The file decides more than the outcome does: an error after something playable was written still
// ends as completed, and an end without error but with nothing playable ends as failed. Gives the
// text to show, or none when the row is gone.
std::optional<std::string> settle_recording_job(const AppStateBox& state, RecordingsState& recordings, int64_t id,
                                                const std::expected<void, std::string>& outcome) {
  std::optional<Recording> rec;
  uint64_t bytes = 0;
  // The last count is taken before the job is dropped, as it lives nowhere else. From here on the
  // channel no longer counts as recording.
  if (auto it = recordings.jobs.find(id); it != recordings.jobs.end()) {
    bytes = it->second->bytes_written.load();
    recordings.jobs.erase(it);
  }
  {
    auto s = state->write();
    auto got = get_recording(s->db, id);
    if (got && *got) rec = **got;
  }
  // Deleted while it recorded.
  if (!rec) return std::nullopt;
  // The recorder reporting no error does not rule out failure; the fixed text is the reason for
  // that case.
  const std::string why =
      masked_for_playlist(rec->playlist_id, outcome ? std::string(kNothingPlayable) : outcome.error());
  std::string notice;
  {
    auto s = state->write();
    if (rec->output_path) {
      const std::filesystem::path path = *rec->output_path;
      (void)set_recording_output(s->db, id, *rec->output_path, static_cast<int64_t>(bytes));
      // Compared with the raw error, since the masked text is meant for display only.
      const bool disk_full = !outcome && outcome.error() == kRecordingDiskFull;
      if (file_has_playable_media(path) && disk_full) {
        // Kept and playable, but cut short: the row says why beside its size, as an interrupted one does.
        set_state(s->db, id, RecordingState::Completed, std::string(kRecordingDiskFull));
        notice = "The disk is full, so the recording of " + rec->title + " stopped; what it recorded is kept";
      } else if (file_has_playable_media(path)) {
        // A gap left while the program was closed stays beside the size.
        set_state(s->db, id, RecordingState::Completed, rec->error);
        notice = "Recorded: " + rec->title;
      } else {
        // Only a file of zero bytes is removed. One that has bytes but nothing playable stays on
        // the disk.
        std::error_code ec;
        if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
          std::filesystem::remove(path, ec);
        set_state(s->db, id, RecordingState::Failed, why);
        notice = "Recording failed: " + why;
      }
    } else {
      set_state(s->db, id, RecordingState::Failed, why);
      notice = "Recording failed: " + why;
    }
    // The next date is added whether this recording succeeded or failed.
    rearm_repeating_recording(s->db, *rec);
  }
  return notice;
}

void finish_recording_job(const RecordingScreens& screens, RecordingsState& recordings, int64_t id,
                          const std::expected<void, std::string>& outcome) {
  // The outcome may arrive when the application's state is already gone; then there is nothing
  // left to settle it in.
  AppStateBox state = main_app();
  if (!state) return;
  const std::optional<std::string> notice = settle_recording_job(state, recordings, id, outcome);
  if (!notice) return;
  toast(screens.dialogs, *notice);
  refresh_list(screens, state, recordings);
  // The channel stopped recording without a press of the button, so the buttons have to be told.
  show_current_channel_recording(screens.live, screens.guide, state, recordings);
}

std::string recording_not_added_text(const CoreError& error) {
  return write_refused_text(error, "the recording could not be added", "your recordings are as they were");
}

// Recording at once is scheduling a row that starts now: run_recording finds it due and starts it
// the same way as any other. The row gets no padding, so a caller wanting extra minutes has to
// include them in the end.
void start_recording_now(const RecordingScreens& screens, const AppStateBox& state,
                         const RecordingsStatePtr& recordings, const Channel& channel, const std::string& title,
                         int64_t end_ms) {
  const int64_t now = now_ms();
  // The lambda ends the write access before the message and before run_recording, which takes it
  // again.
  Result<int64_t> added = [&] {
    auto s = state->write();
    return add_recording(s->db, channel.playlist_id, channel.source_key, channel.name, title, now, end_ms,
                         RecordingState::Scheduled, std::nullopt, 0, 0);
  }();
  if (!added) {
    toast(screens.dialogs, recording_not_added_text(added.error()));
  } else {
    toast(screens.dialogs, "Recording " + channel.name + " until " + format_clock_time(end_ms));
  }
  run_recording(screens, state, recordings);
}

// Works as a switch: a programme that already has a scheduled or running recording is cancelled or
// stopped instead. True means that a row was added.
bool schedule_programme_recording(const RecordingScreens& screens, const AppStateBox& state,
                                  const RecordingsStatePtr& recordings, const Channel& channel,
                                  const Programme& programme) {
  if (auto existing = find_programme_recording(state, channel, programme.start)) {
    stop_recording(screens.dialogs, screens.recordings, screens.settings, state, *recordings, *existing);
    return false;
  }
  bool overlaps = false;
  Result<int64_t> added = 0;
  {
    auto s = state->write();
    // The minutes are stored with the row, so a later change of the settings does not move it.
    const int64_t before = padding_before_minutes(read_setting_index(s->db, setting::kRecPadBefore));
    const int64_t after = padding_after_minutes(read_setting_index(s->db, setting::kRecPadAfter));
    // Searched before the new row is added, which would otherwise be found as its own overlap. The
    // range includes the padding: 20:00 to 21:00 with 5 before and 10 after is looked up as 19:55
    // to 21:10.
    auto found =
        find_overlapping_recordings(s->db, programme.start - before * kMinuteMs, programme.stop + after * kMinuteMs);
    // An overlap changes only the message, never whether the row is added. A failed search counts
    // as no overlap.
    overlaps = found && !found->empty();
    added = add_recording(s->db, channel.playlist_id, channel.source_key, channel.name, programme.title,
                          programme.start, programme.stop, RecordingState::Scheduled, std::nullopt, before, after);
  }
  if (!added) {
    toast(screens.dialogs, recording_not_added_text(added.error()));
    return false;
  }
  toast(screens.dialogs, overlaps
                             ? "Scheduled. It overlaps another recording: your account may allow one stream at a time"
                             : programme.title + " will be recorded at " + format_clock_time(programme.start));
  // The programme may be due already, for instance when its padding before the start has begun.
  run_recording(screens, state, recordings);
  return true;
}

void stop_recording(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, SettingsScreen& settings_screen,
                    const AppStateBox& state, RecordingsState& recordings, int64_t id) {
  std::optional<Recording> rec;
  {
    auto s = state->write();
    auto got = get_recording(s->db, id);
    if (!got || !*got) return;
    rec = **got;
  }
  // A scheduled row is finished by changing its state. A running one keeps its state until the
  // recorder has ended and settle_recording_job has looked at the file; here only its end is set
  // and its job told to stop. Rows in other states are left as they are.
  if (rec->state == RecordingState::Scheduled) {
    set_state(state->write()->db, id, RecordingState::Cancelled, std::nullopt);
    toast(dialogs_screen, "Recording cancelled");
  } else if (rec->state == RecordingState::Recording) {
    (void)set_recording_end(state->write()->db, id, now_ms());
    if (auto it = recordings.jobs.find(id); it != recordings.jobs.end()) it->second->stop = true;
    toast(dialogs_screen, "Stopping the recording…");
  }
  refresh_recordings(recordings_screen, settings_screen, state, recordings);
}

// The steps are 24 hours in milliseconds, and seven times that for a week: 7 × 86'400'000 =
// 604'800'000. The repeat value is passed on to the new row, so the series continues from there. A
// row with neither value adds nothing.
void rearm_repeating_recording(Db& db, const Recording& r) {
  int64_t step = 0;
  if (r.repeat == "WEEKLY") step = 604'800'000;
  if (r.repeat == "DAILY") step = 86'400'000;
  if (step == 0) return;
  (void)add_recording(db, r.playlist_id, r.channel_key, r.channel_name, r.title, r.start_ms + step, r.end_ms + step,
                      RecordingState::Scheduled, r.repeat, r.padding_before_min, r.padding_after_min);
}

// A row marked as recording but without a job does not count either.
std::optional<int64_t> active_recording_for_channel(const AppStateBox& state, const RecordingsState& recordings,
                                                    const Channel& channel) {
  auto s = state->write();
  auto rows = list_recordings(s->db);
  if (!rows) return std::nullopt;
  const std::string ref = channel_ref(channel);
  // A job told to stop is no longer the channel's recording, though its recorder may take seconds to end:
  // the Record button turns back at the press, not when the last segment is in.
  for (const Recording& r : *rows) {
    if (r.state != RecordingState::Recording || channel_ref(r.playlist_id, r.channel_key) != ref) continue;
    if (auto it = recordings.jobs.find(r.id); it != recordings.jobs.end() && !it->second->stop) return r.id;
  }
  return std::nullopt;
}

// A programme is recognised by its channel and its exact start without padding. A recording
// started by hand has the moment of the press as its start and is normally not found here, so
// callers ask active_recording_for_channel as well.
std::optional<int64_t> find_programme_recording(const AppStateBox& state, const Channel& channel, int64_t start_ms) {
  auto s = state->write();
  auto rows = list_recordings(s->db);
  if (!rows) return std::nullopt;
  const std::string ref = channel_ref(channel);
  for (const Recording& r : *rows)
    if ((r.state == RecordingState::Scheduled || r.state == RecordingState::Recording) &&
        channel_ref(r.playlist_id, r.channel_key) == ref && r.start_ms == start_ms)
      return r.id;
  return std::nullopt;
}

void toggle_recording_current(const RecordingScreens& screens, const AppStateBox& state,
                              const RecordingsStatePtr& recordings) {
  const std::optional<Channel> channel = state->read()->current_channel;
  if (!channel) return toast(screens.dialogs, "Pick a channel first");
  if (auto running = active_recording_for_channel(state, *recordings, *channel)) {
    stop_recording(screens.dialogs, screens.recordings, screens.settings, state, *recordings, *running);
  } else {
    const int64_t now = now_ms();
    std::optional<Programme> on_now;
    int64_t after = 0;
    {
      auto s = state->write();
      // Without a guide database, or with no programme on now, the recording falls back to a fixed
      // length below.
      if (s->rows_db) {
        auto nn = now_next_programmes(*s->rows_db, *channel, now);
        if (nn) on_now = nn->first;
      }
      after = padding_after_minutes(read_setting_index(s->db, setting::kRecPadAfter));
    }
    if (on_now) {
      // The padding goes into the end itself, as start_recording_now stores none: a programme
      // ending at 21:00 with a choice of 5 minutes records until 21:05.
      start_recording_now(screens, state, recordings, *channel, on_now->title, on_now->stop + after * kMinuteMs);
    } else {
      // One hour from now, under the channel's own name.
      start_recording_now(screens, state, recordings, *channel, channel->name, now + 3'600'000);
    }
  }
  show_current_channel_recording(screens.live, screens.guide, state, *recordings);
}

// True for a programme with a recording of its own, and also for the one on now while its channel
// records for any reason, since that recording covers it too.
bool guide_programme_recording_state(const AppStateBox& state, const RecordingsState& recordings,
                                     const Channel& channel, const Programme& programme) {
  const int64_t now = now_ms();
  if (find_programme_recording(state, channel, programme.start)) return true;
  return programme.start <= now && now < programme.stop && active_recording_for_channel(state, recordings, channel);
}

void show_current_channel_recording(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state,
                                    const RecordingsState& recordings) {
  const std::optional<Channel> channel = state->read()->current_channel;
  const bool recording = channel && active_recording_for_channel(state, recordings, *channel).has_value();
  live_screen.set_current_channel_recording(recording);
  // While a programme is picked in the guide, the guide's button speaks for that programme and
  // must not be overwritten with the state of the channel playing.
  if (!selected_guide_programme(state)) guide_screen.set_guide_programme_recording(recording);
}

// The button acts in three ways. A programme on now with its own recording has it stopped; one on
// now without it switches the channel's recording on or off; one not on now is scheduled or
// cancelled.
void record_guide_programme(const RecordingScreens& screens, const AppStateBox& state,
                            const RecordingsStatePtr& recordings) {
  const auto selected = selected_guide_programme(state);
  // Nothing picked: the button records the channel playing, and reads as that recording does.
  if (!selected) return screens.live.invoke_toggle_recording_current();
  const auto& [channel, programme] = *selected;
  const int64_t now = now_ms();
  bool recording = false;
  if (programme.start <= now && now < programme.stop) {
    if (find_programme_recording(state, channel, programme.start)) {
      recording = schedule_programme_recording(screens, state, recordings, channel, programme);
    } else {
      if (auto running = active_recording_for_channel(state, *recordings, channel)) {
        stop_recording(screens.dialogs, screens.recordings, screens.settings, state, *recordings, *running);
      } else {
        // Ends at the programme's own stop, with no padding added.
        start_recording_now(screens, state, recordings, channel, programme.title, programme.stop);
      }
      // Asked again instead of assumed: the start may have failed or may still be waiting for its
      // link.
      recording = active_recording_for_channel(state, *recordings, channel).has_value();
    }
  } else {
    recording = schedule_programme_recording(screens, state, recordings, channel, programme);
  }
  screens.guide.set_guide_programme_recording(recording);
}

// Raises the flags and returns without waiting for the threads. A row whose outcome is not settled
// before the program ends stays marked as recording, and recover_recordings takes it up at the
// next start. A running download is told to stop in the same way.
void stop_all_recorders(const AppStateBox& state, RecordingsState& recordings) {
  for (auto& [id, job] : recordings.jobs) job->stop = true;
  auto s = state->write();
  if (s->active_download) *s->active_download->stop = true;
}

}  // namespace kr
