#pragma once
// Around the guide and the Recordings page: Watch later (kept guide programmes played live or from the
// archive), programme reminders, the check for new episodes of followed series (on a worker, with the
// notice that opens the series), and the custom recording dialog.

#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/channels.h"
#include "db/guide.h"
#include "db/lists.h"
#include "extras/extras_state.h"
#include "playback/player.h"
#include "providers/reach.h"
#include "recording_records.h"
#include "recordings/recordings_state.h"
#include "recordings/recordings_ui.h"
#include "screen_set.h"
#include "spine/app_state.h"
#include "spine/secrets_ui.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class RecordingsScreen;
class SettingsScreen;
class VodScreen;
class WindowScreen;

// Called right after the downloads registration: installs the Watch later, reminder, notice and custom
// recording callbacks, arms the first follow check at 40 s and returns the six-hourly one. A kept programme or
// a reminded one plays in the window, live and player screens; the notice opens its series on the films page.
using ExtrasScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, VodScreen,
                                RecordingsScreen, SettingsScreen>;
std::unique_ptr<QTimer> register_extras(const ExtrasScreens& screens, const AppStateBox& state,
                                        std::shared_ptr<Player> player, ExtrasStatePtr extras,
                                        RecordingsStatePtr recordings);

void refresh_watch_later(RecordingsScreen& window, const AppStateBox& state, ExtrasState& extras);
std::vector<WatchLaterRowData> build_watch_later_rows(
    std::span<const WatchLaterItem> items, int64_t now,
    const std::function<std::optional<Channel>(const std::string&)>& find);
std::optional<Channel> find_cached_channel(const AppStateBox& state, const std::string& ref);
Programme watch_later_programme(const WatchLaterItem& entry);

// The custom recording dialog.
void open_custom_recording(RecordingsScreen& window, ExtrasState& extras, const Channel& channel);
// "20:30", "20.30", "20h30", "20h", "20", "now" or empty: the next such local time (up to a minute past
// counts as now), or none; a local time that a clock change skips or repeats gives none.
std::optional<int64_t> parse_custom_start_time(std::string_view text, int64_t now);
// Why `text` gave no start: numbers past a clock's ("25:70") are no time of day; anything else is not
// written as one.
std::string custom_start_refused_text(std::string_view text);
// Reads the dialog on the recordings page, says what came of it, and runs the schedule on `screens`.
void schedule_custom_recording(const RecordingScreens& screens, const AppStateBox& state, const ExtrasState& extras,
                               const RecordingsStatePtr& recordings);

// Followed series.
struct FollowAccount {
  int64_t playlist_id = 0;
  // Its provider, when it can be asked for the series' episodes: a portal's session kept before, or what the
  // worker needs to connect one itself.
  std::optional<ProviderReach> reach;
};
struct FollowNotice {
  std::string name;
  std::string reference;  // playlist id ":" series key
  uint64_t count = 0;
};
// None while the keyring reads an account's secret: `again` then runs once it has answered.
std::expected<std::vector<FollowAccount>, KeyringWaiting> collect_follow_accounts(const AppStateBox& state,
                                                                                  std::function<void()> again);
// The worker's body: updates the follow settings in the library at `db_path` and gives the first series
// with new episodes.
std::optional<FollowNotice> run_follow_check(const std::filesystem::path& db_path,
                                             const std::vector<std::pair<std::string, std::string>>& settings,
                                             const std::vector<FollowAccount>& accounts);
void check_followed_series(WindowScreen& window_screen, DialogsScreen& dialogs_screen, const AppStateBox& state);
// "3 new episodes of Name", "1 new episode of Name".
std::string follow_notice_text(const FollowNotice& notice);
void show_follow_notice(WindowScreen& window_screen, DialogsScreen& dialogs_screen, const FollowNotice& notice);

}  // namespace kr
