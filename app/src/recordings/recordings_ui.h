#pragma once
// The recording schedule on the UI thread: rows of the recordings table become recorder jobs (one thread
// each) and back. A 5-second pass starts due rows and writes each job's progress; a job's end settles its
// row; daily and weekly rows are re-armed; rows left running by the last run are settled at start.

#include <QTimer>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "db/channels.h"
#include "db/guide.h"
#include "db/recordings.h"
#include "playback/player.h"
#include "recordings/recordings_state.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class RecordingsScreen;
class SettingsScreen;
class WindowScreen;

// Where the schedule shows itself: its notices, the recordings page with the recording settings, and the
// Record buttons of the live page and the guide. The wiring hands one window for all five.
using RecordingScreens = ScreenSet<DialogsScreen, LiveScreen, GuideScreen, RecordingsScreen, SettingsScreen>;

// The module's registration, last of all: settles interrupted rows, installs the six recording callbacks
// and the two recording toggles, runs one pass and returns the 5-second timer. A recording is played on
// the window's player, which is asked to stop before the file it plays is deleted.
std::unique_ptr<QTimer> recover_recordings(const RecordingScreens& screens, WindowScreen& window_screen,
                                           PlayerScreen& player_screen, const AppStateBox& state,
                                           RecordingsStatePtr recordings, std::shared_ptr<Player> player);
void run_recording(const RecordingScreens& screens, const AppStateBox& state, const RecordingsStatePtr& recordings);
// What a job's end leaves in the library: the row settled (its file kept only when it plays), a repeat re-armed.
// Returns the notice to show, or nothing when the row was deleted while it recorded.
std::optional<std::string> settle_recording_job(const AppStateBox& state, RecordingsState& recordings, int64_t id,
                                                const std::expected<void, std::string>& outcome);
// The end of a job, posted by its thread: settles the row, then shows the notice, the list and the Record buttons.
void finish_recording_job(const RecordingScreens& screens, RecordingsState& recordings, int64_t id,
                          const std::expected<void, std::string>& outcome);
// A recording the library did not take: a full disk in the one sentence, any other cause as it is.
std::string recording_not_added_text(const CoreError& error);
void start_recording_now(const RecordingScreens& screens, const AppStateBox& state,
                         const RecordingsStatePtr& recordings, const Channel& channel, const std::string& title,
                         int64_t end_ms);
// True when it scheduled; false when it removed the programme's existing recording instead, or the library
// did not take the new one.
bool schedule_programme_recording(const RecordingScreens& screens, const AppStateBox& state,
                                  const RecordingsStatePtr& recordings, const Channel& channel,
                                  const Programme& programme);
void stop_recording(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, SettingsScreen& settings_screen,
                    const AppStateBox& state, RecordingsState& recordings, int64_t id);
void rearm_repeating_recording(Db& db, const Recording& recording);
std::optional<int64_t> active_recording_for_channel(const AppStateBox& state, const RecordingsState& recordings,
                                                    const Channel& channel);
std::optional<int64_t> find_programme_recording(const AppStateBox& state, const Channel& channel, int64_t start_ms);
// `rec_folder` when set, else the user's videos folder and "KORVANTE". Never relative.
std::filesystem::path recordings_folder(Db& db);
std::filesystem::path default_recordings_folder();

// The toggles of the live view and the guide.
void toggle_recording_current(const RecordingScreens& screens, const AppStateBox& state,
                              const RecordingsStatePtr& recordings);
void record_guide_programme(const RecordingScreens& screens, const AppStateBox& state,
                            const RecordingsStatePtr& recordings);
// The Record buttons that act on the channel playing (the live page's, and the guide's while nothing is
// picked there) read as its recording does now.
void show_current_channel_recording(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state,
                                    const RecordingsState& recordings);
// What guide_programme_recording shows for a selected programme.
bool guide_programme_recording_state(const AppStateBox& state, const RecordingsState& recordings,
                                     const Channel& channel, const Programme& programme);

// Shutdown: every running recorder (and the download) is asked to stop; the next start settles their rows.
void stop_all_recorders(const AppStateBox& state, RecordingsState& recordings);

// Secrets of the playlist masked out of a text before it is stored or shown.
std::string masked_for_playlist(int64_t playlist_id, const std::string& text);

}  // namespace kr
