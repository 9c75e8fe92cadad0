#pragma once
// The download queue on the UI thread: films and episodes stored as rows, run one at a time on a worker,
// paused, resumed with a Range request, retried and deleted; the Downloads tab with live progress; and the
// queue resumed at start.

#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "db/downloads.h"
#include "downloads/download_worker.h"
#include "downloads/downloads_state.h"
#include "playback/player.h"
#include "recording_records.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class LiveScreen;
class PlayerScreen;
class RecordingsScreen;
class WindowScreen;

// The downloads list on the recordings page, its notices, and what playing a finished download reaches.
using DownloadScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, RecordingsScreen>;

// The module's registration: puts interrupted rows back in the queue, installs the four download
// callbacks, starts the queue and returns the 1-second progress timer.
std::unique_ptr<QTimer> resume_downloads(const DownloadScreens& w, const AppStateBox& state,
                                         std::shared_ptr<Player> player, DownloadsStatePtr downloads);
// None when the download was queued; otherwise the notice that said why not.
std::optional<std::string> queue_download(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen,
                                          const AppStateBox& state, const DownloadsStatePtr& downloads,
                                          const std::string& ref, const std::string& kind, const std::string& title,
                                          int64_t playlist_id, const std::string& stored_ref);
void start_download(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, const AppStateBox& state,
                    const DownloadsStatePtr& downloads);
// The worker's report, on the UI thread.
void finish_download(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen,
                     const DownloadsStatePtr& downloads, const DownloadOutcome& outcome);
void refresh_downloads(RecordingsScreen& window, const AppStateBox& state, DownloadsState& downloads);
std::optional<Download> download_at_row(const AppStateBox& state, const DownloadsState& downloads, int32_t row);
std::filesystem::path downloads_folder(Db& db);
// "312 MB" below 1024 MB, else "1.5 GB".
std::string format_download_size(uint64_t bytes);

struct LiveProgress {
  int64_t id = 0;
  uint64_t bytes = 0;
  uint64_t total = 0;
};
std::vector<DownloadRowData> build_download_rows(std::span<const Download> downloads,
                                                 const std::optional<LiveProgress>& live);
// What a film's page says of its download in the state it is in now.
std::string film_download_line(const Download& download, const std::optional<LiveProgress>& live);
// The film page's Download button for that download: "Waiting", "Downloading", "Paused", "Downloaded" or
// "Download again".
std::string film_download_label(const Download& download);
// Brings the line of the film's page that asked for a download up to date, and tells the page when it changed.
void follow_film_download(const AppStateBox& state, const DownloadsState& downloads);

}  // namespace kr
