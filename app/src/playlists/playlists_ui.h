#pragma once
// The playlists module: the playlist editor's and the update settings' callbacks, the automatic updates
// (5 s after start when asked, then a check every 300 s), the account check of the edited playlist on a
// worker, the guide-matching rows, and the native menu bar that full screen hides.

#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "live/row_builders.h"
#include "playlists/playlists_state.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlaylistsScreen;
class SettingsScreen;
class WindowScreen;

using PlaylistsUiScreens =
    ScreenSet<WindowScreen, DialogsScreen, LiveScreen, GuideScreen, SettingsScreen, PlaylistsScreen>;

// Called once by main. Installs the callbacks this module handles, arms the start-up update when
// `update_on_start` is on and returns the 300-second check timer (dropping it stops the checks).
std::unique_ptr<QTimer> register_playlists_ui(const PlaylistsUiScreens& w, const AppStateBox& state,
                                              const PlaylistsStatePtr& playlists);

// Writes update_on_start_setting, update_every_index, dim_past_setting and guide_dim_past from the settings.
void apply_update_settings(SettingsScreen& window, const AppStateBox& state);
bool load_update_flag(const AppStateBox& state, const setting::Switch& key);
// `toggle_update_setting`: turns over the named switch of the update and guide section.
void toggle_update_setting(DialogsScreen& dialogs_screen, SettingsScreen& settings_screen, const AppStateBox& state,
                           const std::string& key);
// The `update_every` index 0 to 3; anything else reads as 0.
int32_t load_update_every(const AppStateBox& state);
// Hours between automatic updates for an `update_every` index: 0 (none), 6, 12, 24.
int64_t update_interval_hours(int32_t index);
// Ids of the enabled playlists never updated or last updated more than `hours` ago, in list order.
std::vector<int64_t> playlists_due_for_update(std::span<const Playlist> playlists, int64_t hours, int64_t now_ms);
// The body of the 300-second timer: queues the playlists due, unless a job runs or updates wait.
void check_playlist_updates(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                            const PlaylistsStatePtr& playlists);

// The playlist at the editor's row (a negative row counts as 0); none when there is no such row.
std::optional<Playlist> editing_playlist(PlaylistsScreen& window, const AppStateBox& state);
// Fills the editor with the playlist at `index` and checks its account; an index past the end changes
// nothing.
void open_playlist_editor(PlaylistsScreen& window, const AppStateBox& state, int32_t index);
// "No shift", "+1 h", "-2 h", "+30 min", "-90 min".
std::string time_shift_label(int32_t minutes);

// Writes the progress line into playlist_account_text and checks the account or the portal device on a
// worker, whose result line replaces it. A playlist that lacks its secret on this computer (`lacks_secret`)
// sets `editing_playlist_needs_password`, which shows the fields that take it again.
void check_playlist_account(PlaylistsScreen& window, const AppStateBox& state, const Playlist& playlist);
// "The password for “Home”", "The MAC address of “Box”", "The playlist link of “Sport”".
std::string missing_secret_subject(const Playlist& playlist);
// What an update of such a playlist says: where to type it, and that what the playlist holds stays.
std::string secret_not_saved_text(const Playlist& playlist);
// The kind as the add form names it: "xtream", "m3u" or "stalker".
std::string playlist_form_kind(PlaylistKind kind);
// The secrets typed in the editor leave the window.
void forget_typed_secrets(PlaylistsScreen& window);

// Guide ids offered by the open guide-matching dialog (at most 300); nothing when no dialog is open.
void fill_guide_matching_rows(PlaylistsScreen& window, const AppStateBox& state, const PlaylistsState& playlists,
                              std::string_view filter);

}  // namespace kr
