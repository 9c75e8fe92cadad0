/*
 * Runs a queue that downloads one title at a time and shows its progress on the recordings and
 * films pages. The database rows are the queue: a queued row is picked, its stream link is asked
 * for, a worker transfers it, and the outcome is stored before the next row is picked.
 * `active_download` and `awaiting_link` together mark the queue as busy, so both must be cleared
 * on every path that ends a download or a link request. The state is opened in short blocks, which
 * end before another method that opens it is called.
 */
#include "downloads/downloads_ui.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/clock.h"
#include "db/library_trouble.h"
#include "dialogs_screen.h"
#include "live/stream_resolution.h"
#include "live_screen.h"
#include "player_screen.h"
#include "record/record_files.h"
#include "record_model.h"
#include "recordings/folder_access.h"
#include "recordings/recordings_ui.h"
#include "recordings_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/password_store.h"
#include "spine/qt_text.h"
#include "spine/secrets_ui.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "vod/vod_handoff.h"
#include "vod/vod_playback.h"
#include "window_screen.h"

namespace kr {

namespace {

constexpr const char* kDownloadPasswordMissing = "The password for this playlist is missing";

void toast(DialogsScreen& window, const std::string& text) { show_toast(window, to_qstring(text)); }

// The state, the counts and the error are written together, so a caller that changes the state
// alone has to pass the row's old counts along. An empty `error` is passed when a row leaves the
// failed state.
void set_row(Db& db, int64_t id, std::string_view st, int64_t bytes, int64_t total,
             const std::optional<std::string>& error) {
  (void)update_download(db, id, st, bytes, total, error);
}

// Searches the whole list and returns a copy, which does not follow later changes. Nothing comes
// back both when the id is gone and when the list cannot be read.
std::optional<Download> find_download(Db& db, int64_t id) {
  auto all = list_downloads(db);
  if (!all) return std::nullopt;
  for (Download& d : *all)
    if (d.id == id) return std::move(d);
  return std::nullopt;
}

// Takes the queue's one slot, then starts the transfer. `cells` and `active` point at the same
// counters and flags: the worker writes the counts through one, and the UI thread reads them and
// sets the flags through the other.
void start_worker(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, const AppStateBox& state,
                  const DownloadsStatePtr& downloads, const Download& row, const std::string& url) {
  ActiveDownload active;
  active.id = row.id;
  // The stored counts show until the transfer sets its own. A negative count is raised to 0 first,
  // because -1 cast to an unsigned type would be a huge size.
  active.bytes->store(static_cast<uint64_t>(std::max<int64_t>(row.bytes, 0)));
  active.total->store(static_cast<uint64_t>(std::max<int64_t>(row.total, 0)));
  const DownloadCells cells{active.bytes, active.total, active.stop, active.deleted};
  {
    // The slot is taken before the worker starts, so `finish_download` finds it filled however
    // soon the transfer ends.
    auto s = state->write();
    s->active_download = active;
    set_row(s->db, row.id, DownloadState::kDownloading, row.bytes, row.total, std::nullopt);
  }
  auto handback = main_handback();
  WorkerRegistry* workers = main_workers();
  const WeakScreens weak(ScreenSet<DialogsScreen, RecordingsScreen>(dialogs_screen, recordings_screen));
  const std::filesystem::path path = row.path.value_or("");
  const int64_t id = row.id;
  const bool started =
      handback && workers &&
      workers->start("download " + std::to_string(id), [id, url, path, cells, handback, weak, downloads] {
        // The transfer works with copies of the url and path and with the shared cells alone. Its
        // outcome is posted back because `finish_download` touches the screens and the database.
        DownloadOutcome outcome = run_download_transfer(id, url, path, cells);
        handback->post(guarded(weak, [downloads, outcome](const auto& s) {
          finish_download(s.dialogs, s.recordings, downloads, outcome);
        }));
      });
  // No worker will report back, so the slot is freed here; left filled, it would hold up the rows
  // behind it. The caller then goes on to the next queued row.
  if (!started) {
    auto s = state->write();
    s->active_download.reset();
    set_row(s->db, id, DownloadState::kFailed, row.bytes, row.total, std::string("The download could not be started"));
  }
}

void install_handlers(const DownloadScreens& w, const AppStateBox& state, const DownloadsStatePtr& downloads,
                      const std::shared_ptr<Player>& player) {
  w.recordings.on_play_download(
      guarded(OnDemandScreens(w), [state, downloads, player](const OnDemandScreens& play, int32_t row) {
        auto d = download_at_row(state, *downloads, row);
        if (!d) return;
        std::error_code ec;
        if (d->path && std::filesystem::is_regular_file(*d->path, ec))
          return play_downloaded_title(play, state, *player, *d);
        toast(play.dialogs, "The file is no longer there");
      }));
  // One button with two meanings: it pauses the running download, and puts a paused or failed one
  // back in the queue. A queued or completed row is left as it is.
  w.recordings.on_retry_download(
      guarded<DialogsScreen, RecordingsScreen>(w, [state, downloads](const auto& screens, int32_t row) {
        auto d = download_at_row(state, *downloads, row);
        if (!d) return;
        bool start = false;
        {
          auto s = state->write();
          // A pause only raises the flag. The row turns to paused later, when the worker has ended
          // and `finish_download` stores its outcome.
          if (s->active_download && s->active_download->id == d->id) {
            *s->active_download->stop = true;
          } else if (d->state == DownloadState::kPaused || d->state == DownloadState::kFailed) {
            // The row keeps its path, so the transfer finds the part already on disk and asks for
            // the rest.
            set_row(s->db, d->id, DownloadState::kQueued, d->bytes, d->total, std::nullopt);
            start = true;
          }
        }
        if (start) start_download(screens.dialogs, screens.recordings, state, downloads);
        refresh_downloads(screens.recordings, state, *downloads);
      }));
  w.recordings.on_delete_download(
      guarded<DialogsScreen, RecordingsScreen>(w, [state, downloads](const auto& screens, int32_t row) {
        auto d = download_at_row(state, *downloads, row);
        if (!d) return;
        {
          auto s = state->write();
          const bool running = s->active_download && s->active_download->id == d->id;
          // `deleted` is set before `stop`, so a worker that ends because of `stop` finds
          // `deleted` set as well. The slot stays taken until that worker reports;
          // `finish_download` then finds no row and just frees it.
          if (running) {
            // The worker removes the file once it has stopped writing to it.
            *s->active_download->deleted = true;
            *s->active_download->stop = true;
          }
          (void)remove_download(s->db, d->id);
          // With no worker writing to the file, it can go at once.
          if (d->path && !running) {
            std::error_code ec;
            std::filesystem::remove(*d->path, ec);
          }
        }
        toast(screens.dialogs, "Download deleted");
        refresh_downloads(screens.recordings, state, *downloads);
      }));
  w.recordings.on_open_downloads_folder(guarded<DialogsScreen>(
      w, [state](const auto& s) { make_and_open_folder(s.dialogs, downloads_folder(state->write()->db)); }));
}

}  // namespace

std::filesystem::path downloads_folder(Db& db) { return recordings_folder(db) / "Downloads"; }

std::string format_download_size(uint64_t bytes) {
  // A megabyte is 1,048,576 bytes here. Exactly half of one, 524,288 bytes, counts as less than 1
  // MB, since "%.0f" rounds 0.5 to 0. 1500 MB becomes "1.5 GB".
  const double mb = static_cast<double>(bytes) / 1'048'576.0;
  char buf[32];
  // A file that rounds to no megabytes is not empty.
  if (bytes > 0 && mb <= 0.5) return "less than 1 MB";
  if (mb < 1024.0) {
    std::snprintf(buf, sizeof buf, "%.0f MB", mb);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f GB", mb / 1024.0);
  }
  return buf;
}

namespace {

// A download's counters: the worker's live ones while it runs, else the stored ones.
struct DownloadCount {
  uint64_t bytes = 0;
  uint64_t total = 0;
  // A share from 0 to 1; it stays 0 while the total is unknown.
  float progress = 0.0f;
};
DownloadCount count_of(const Download& d, const std::optional<LiveProgress>& live) {
  DownloadCount c{static_cast<uint64_t>(std::max<int64_t>(d.bytes, 0)),
                  static_cast<uint64_t>(std::max<int64_t>(d.total, 0))};
  // The live counts belong to one download, so the other rows keep their stored ones.
  if (live && live->id == d.id) {
    c.bytes = live->bytes;
    c.total = live->total;
  }
  // A body longer than the provider stated stays at 1: 300 bytes of 200 would otherwise give 1.5.
  c.progress = c.total >= 1 ? std::clamp(static_cast<float>(c.bytes) / static_cast<float>(c.total), 0.0f, 1.0f) : 0.0f;
  return c;
}

// "12 MB of 700 MB · 2 %", or "12 MB so far" while the size is not known.
// With a tenth where the whole sizes would read alike: "2 MB of 2 MB · 71 %" says less than it knows.
std::string precise_download_size(uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1'048'576.0;
  char buf[32];
  if (mb < 1024.0) {
    std::snprintf(buf, sizeof buf, "%.1f MB", mb);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f GB", mb / 1024.0);
  }
  return buf;
}

std::string running_text(const DownloadCount& c) {
  if (c.total < 1) return format_download_size(c.bytes) + " so far";
  char pct[16];
  // Whole per cents done: never 100 % before the end.
  std::snprintf(pct, sizeof pct, "%.0f", std::floor(static_cast<double>(c.progress) * 100.0));
  std::string done = format_download_size(c.bytes);
  std::string total = format_download_size(c.total);
  // 1,600,000 of 2,250,000 bytes would read "2 MB of 2 MB", so it becomes "1.5 MB of 2.1 MB · 71
  // %". Equal counts may read alike.
  if (done == total && c.bytes < c.total) {
    done = precise_download_size(c.bytes);
    total = precise_download_size(c.total);
  }
  return done + " of " + total + " · " + pct + " %";
}

}  // namespace

std::vector<DownloadRowData> build_download_rows(std::span<const Download> downloads,
                                                 const std::optional<LiveProgress>& live) {
  // Rows keep the order of `downloads`; `refresh_downloads` relies on it when it fills `row_ids`
  // from the same list.
  std::vector<DownloadRowData> rows;
  for (const Download& d : downloads) {
    const DownloadCount count = count_of(d, live);
    DownloadRowData row;
    row.progress = count.progress;
    std::string detail;
    if (d.state == DownloadState::kQueued) {
      detail = "Waiting";
    } else if (d.state == DownloadState::kPaused) {
      detail = "Paused · " + format_download_size(count.bytes);
    } else if (d.state == DownloadState::kCompleted) {
      detail = format_download_size(count.bytes);
    } else if (d.state == DownloadState::kDownloading) {
      detail = running_text(count);
    } else {
      // A state not named above lands here with the failed one. An empty stored error counts as
      // none, so the row is not left without a text.
      detail = d.error && !d.error->empty() ? *d.error : "Failed";
    }
    row.detail = to_qstring(detail);
    row.state = to_qstring(d.state);
    row.title = to_qstring(d.title);
    row.completed = d.state == DownloadState::kCompleted;
    row.download_id = d.id;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string film_download_line(const Download& d, const std::optional<LiveProgress>& live) {
  if (d.state == DownloadState::kQueued) return kDownloadingOnItsPage;
  if (d.state == DownloadState::kDownloading) return "Downloading: " + running_text(count_of(d, live));
  if (d.state == DownloadState::kPaused)
    return "Download paused at " + format_download_size(count_of(d, live).bytes) + ": resume it on the Recordings page";
  if (d.state == DownloadState::kCompleted) return "Downloaded: play it on the Recordings page";
  // With a stored error this reads "The download failed (The provider answered 404): try it again
  // on the Recordings page"; without one the brackets are left out.
  const std::string why = d.error && !d.error->empty() ? " (" + *d.error + ")" : "";
  return "The download failed" + why + ": try it again on the Recordings page";
}

std::string film_download_label(const Download& d) {
  if (d.state == DownloadState::kQueued) return "Waiting";
  if (d.state == DownloadState::kDownloading) return "Downloading";
  if (d.state == DownloadState::kPaused) return "Paused";
  if (d.state == DownloadState::kCompleted) return "Downloaded";
  return "Download again";
}

// Brings the film page's line and button label up to date with the download it asked for. `said`
// refers into the state, so it must not be used past the block.
void follow_film_download(const AppStateBox& state, const DownloadsState& downloads) {
  {
    auto s = state->write();
    auto& said = s->vod.download_said;
    if (!said || !said->download) return;
    const std::optional<Download> row = find_download(s->db, *said->download);
    std::optional<LiveProgress> live;
    if (s->active_download)
      live = LiveProgress{s->active_download->id, s->active_download->bytes->load(), s->active_download->total->load()};
    // Deleted from the list: there is nothing left to say.
    std::string text = row ? film_download_line(*row, live) : std::string();
    std::string label = row ? film_download_label(*row) : std::string();
    // This runs every second during a download; stopping here keeps the page from being told when
    // neither text has changed.
    if (text == said->text && label == said->label) return;
    said->text = std::move(text);
    said->label = std::move(label);
  }
  // Called after the block has ended, because the callback is handed the state and may open it
  // itself.
  if (downloads.film_line_changed) downloads.film_line_changed(state);
}

// Adds a row and gives the queue a push. Returns nothing when the row was added, else the sentence
// that was also shown as a toast, so the caller can show it too.
std::optional<std::string> queue_download(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen,
                                          const AppStateBox& state, const DownloadsStatePtr& downloads,
                                          const std::string& ref, const std::string& kind, const std::string& title,
                                          int64_t playlist_id, const std::string& stored_ref) {
  Result<int64_t> added = std::unexpected(CoreError::message(""));
  {
    auto s = state->write();
    std::vector<Download> rows;
    if (auto all = list_downloads(s->db)) rows = std::move(*all);
    for (const Download& d : rows) {
      // A failed row does not count as a duplicate: asking again for such a title adds a second
      // row with a path of its own.
      if (d.ref == ref && d.state != DownloadState::kFailed) {
        const std::string said = "Already in Downloads (on the Recordings page)";
        toast(dialogs_screen, said);
        return said;
      }
    }
    const std::filesystem::path folder = downloads_folder(s->db);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Rows not finished yet have no file so far: their paths are taken too.
    const auto taken = [&rows](const std::filesystem::path& p) {
      std::error_code e;
      if (std::filesystem::exists(p, e)) return true;
      return std::ranges::any_of(rows,
                                 [&p](const Download& d) { return d.path && std::filesystem::path(*d.path) == p; });
    };
    // The path is settled now and stored in the row. Later attempts write to that same file, which
    // is what lets them continue a part.
    const std::filesystem::path path =
        first_free_path(folder, download_file_stem(title), download_extension(stored_ref), taken);
    added = add_download(s->db, ref, kind, title, playlist_id, stored_ref, path.string());
  }
  std::optional<std::string> refused;
  if (added)
    toast(dialogs_screen, "Downloading “" + title + "”: follow it on the Recordings page");
  else
    toast(dialogs_screen, *(refused = write_refused_text(added.error(), "the download could not be added",
                                                         "your downloads are as they were")));
  start_download(dialogs_screen, recordings_screen, state, downloads);
  return refused;
}

// Picks the next queued row if the queue is idle and asks for its link. It may be called at any
// time on the UI thread: while a download runs or a link is awaited, it just refreshes the list.
void start_download(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, const AppStateBox& state,
                    const DownloadsStatePtr& downloads) {
  std::optional<Download> next;
  {
    auto s = state->write();
    if (!s->active_download && !downloads->awaiting_link) {
      if (auto all = list_downloads(s->db)) {
        // The list is walked from its end, so with queued rows 9, 8 and 7 in that order, 7 goes
        // first.
        for (auto it = all->rbegin(); it != all->rend(); ++it)
          if (it->state == DownloadState::kQueued) {
            next = *it;
            break;
          }
      }
    }
  }
  if (!next) return refresh_downloads(recordings_screen, state, *downloads);
  // Set before the link is asked for, so that an answer arriving during the call still finds it
  // set and clears it.
  downloads->awaiting_link = true;
  const int64_t id = next->id;
  const WeakScreens weak(ScreenSet<DialogsScreen, RecordingsScreen>(dialogs_screen, recordings_screen));
  // A password the keyring has not given yet (at start, or while it asks for its own) is late, not missing:
  // the queue goes on once it has answered.
  const bool asked = start_stream_link(
      state, next->stored_url, next->playlist_id,
      guarded(weak,
              [id, downloads](const auto& screens, const AppStateBox& st, const LinkResult& r) {
                // Must be cleared before the `start_download` below, which would otherwise see a
                // busy queue and start nothing.
                downloads->awaiting_link = false;
                // The row is read again because it may have been deleted while the link was
                // awaited. In that case the queue simply moves on.
                const std::optional<Download> row = find_download(st->write()->db, id);
                if (row && row->state == DownloadState::kQueued) {
                  if (r.ok) {
                    start_worker(screens.dialogs, screens.recordings, st, downloads, *row, r.text);
                  } else {
                    // The row has to leave the queued state here, or the `start_download` below
                    // would pick the same one again.
                    set_row(st->write()->db, id, DownloadState::kFailed, row->bytes, row->total,
                            std::string(kDownloadPasswordMissing));
                  }
                }
                // After a started transfer this finds the slot taken and only refreshes the list;
                // after a failure it takes the next queued row.
                start_download(screens.dialogs, screens.recordings, st, downloads);
              }),
      guarded(weak, [state, downloads](const auto& s) { start_download(s.dialogs, s.recordings, state, downloads); }));
  // The row stays queued and shows "Waiting"; the second callback starts the queue again.
  if (!asked) downloads->awaiting_link = false;
  refresh_downloads(recordings_screen, state, *downloads);
}

void finish_download(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen,
                     const DownloadsStatePtr& downloads, const DownloadOutcome& outcome) {
  AppStateBox state = main_app();
  if (!state) return;
  bool finished = false;
  {
    auto s = state->write();
    // Freed even when the row was deleted meanwhile, since the next download waits for this slot.
    s->active_download.reset();
    if (auto row = find_download(s->db, outcome.id)) {
      const auto bytes = static_cast<int64_t>(outcome.bytes);
      const auto total = static_cast<int64_t>(outcome.total);
      // A stop is looked at before an error, so a download the person paused is stored as paused
      // even if an error came with it.
      if (outcome.paused) {
        set_row(s->db, outcome.id, DownloadState::kPaused, bytes, total, std::nullopt);
      } else if (outcome.error) {
        // The stored text is shown in the list and on the film's page, so it passes through the
        // masking for its playlist first.
        set_row(s->db, outcome.id, DownloadState::kFailed, bytes, total,
                masked_for_playlist(row->playlist_id, *outcome.error));
      } else {
        // The bytes received are stored as the total too, which gives a finished row a size even
        // when the provider stated none.
        set_row(s->db, outcome.id, DownloadState::kCompleted, bytes, bytes, std::nullopt);
        finished = true;
      }
    }
  }
  if (finished) toast(dialogs_screen, "Download finished");
  start_download(dialogs_screen, recordings_screen, state, downloads);
}

void refresh_downloads(RecordingsScreen& window, const AppStateBox& state, DownloadsState& downloads) {
  std::vector<DownloadRowData> rows;
  {
    auto s = state->write();
    std::vector<Download> all;
    if (auto listed = list_downloads(s->db)) all = std::move(*listed);
    std::optional<LiveProgress> live;
    if (s->active_download)
      live = LiveProgress{s->active_download->id, s->active_download->bytes->load(), s->active_download->total->load()};
    rows = build_download_rows(all, live);
    // `row_ids` is refilled from the very list the rows were built from, so row 2 on the screen
    // and entry 2 here are the same download.
    downloads.row_ids.clear();
    for (const Download& d : all) downloads.row_ids.push_back(d.id);
  }
  window.set_download_rows(std::make_shared<RecordListModel<DownloadRowData>>(std::move(rows)));
  follow_film_download(state, downloads);
}

// The row number comes from the screen and may be out of range, so it is checked first. The
// download is then read anew, as its state may have changed since the list was drawn.
std::optional<Download> download_at_row(const AppStateBox& state, const DownloadsState& downloads, int32_t row) {
  if (row < 0 || static_cast<size_t>(row) >= downloads.row_ids.size()) return std::nullopt;
  return find_download(state->write()->db, downloads.row_ids[static_cast<size_t>(row)]);
}

std::unique_ptr<QTimer> resume_downloads(const DownloadScreens& w, const AppStateBox& state,
                                         std::shared_ptr<Player> player, DownloadsStatePtr downloads) {
  {
    // No worker runs yet, so a row still marked as downloading was cut off by the end of an
    // earlier run. It is queued again with its counts; paused rows stay paused.
    auto s = state->write();
    if (auto all = list_downloads(s->db))
      for (const Download& d : *all)
        if (d.state == DownloadState::kDownloading)
          set_row(s->db, d.id, DownloadState::kQueued, d.bytes, d.total, std::nullopt);
  }
  install_handlers(w, state, downloads, player);
  start_download(w.dialogs, w.recordings, state, downloads);
  auto timer = std::make_unique<QTimer>();
  // While a download runs, the visible page alone is brought up to date. The recordings branch
  // updates the film's line as well, through `refresh_downloads`.
  QObject::connect(timer.get(), &QTimer::timeout,
                   guarded<WindowScreen, RecordingsScreen>(w, [state, downloads](const auto& screens) {
                     if (!state->read()->active_download) return;
                     const QString page = screens.window.get_current_page();
                     if (page == QStringLiteral("recordings"))
                       refresh_downloads(screens.recordings, state, *downloads);
                     else if (page == QStringLiteral("films"))
                       follow_film_download(state, *downloads);
                   }));
  // Once a second. The timer has no parent, so the caller must keep it: the updates end when it is
  // destroyed.
  timer->start(1000);
  return timer;
}

}  // namespace kr
