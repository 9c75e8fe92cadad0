#pragma once
// Saving and restoring a backup from the window: the passphrase rule, the file dialogs (KR_TEST_BACKUP_PATH
// replaces them), the export and import, the restored passwords, and one status line.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup/import.h"
#include "playlists/playlists_state.h"
#include "profiles/profiles_state.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class LiveScreen;
class PlayerScreen;
class PlaylistsScreen;
class ProfilesScreen;
class SettingsScreen;
class WindowScreen;

inline constexpr const char* kBackupFilterName = "KORVANTE backup";
inline constexpr const char* kDamagedBackupText = "This file is not a KORVANTE backup, or it is damaged.";
// The confirmation's warning until the chosen file has been read.
inline constexpr const char* kRestoreWarningText =
    "This replaces the playlists, profiles, favourites and history on this computer. Recordings stay.";

// Where a restore shows itself: the backup panel in Settings, the notices of the restored passwords, the
// parental settings, the playlists' update, and the page it lands on (live, or the playlist settings behind
// the PIN). The wiring hands one window for all seven.
using RestoreScreens =
    ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, SettingsScreen, ProfilesScreen, PlaylistsScreen>;

// Installs save_backup_clicked, pick_backup_file, restore_backup_clicked and clear_restore_choice.
void register_backup_ui(const RestoreScreens& screens, const AppStateBox& state, ProfilesStatePtr profiles,
                        PlaylistsStatePtr playlists);
void save_backup(WindowScreen& window_screen, SettingsScreen& settings_screen, const AppStateBox& state);
void choose_backup_file(WindowScreen& window_screen, SettingsScreen& settings_screen);
// Reads and checks the file on a worker (the status line says so meanwhile, and `backup_busy` is true),
// then replaces the library on the UI thread.
void restore_backup(const RestoreScreens& screens, const AppStateBox& state, const ProfilesStatePtr& profiles,
                    const PlaylistsStatePtr& playlists);

// Runs where a chosen file is read and checked, before it is read: a test holds the check there to see that
// the window goes on meanwhile. Set on the UI thread; none by default.
void set_backup_check_hook_for_tests(std::function<void()> hook);

// The confirmation's warning once the file is known, naming what replaces the library: "This replaces …
// on this computer with the backup's 2 playlists: Home and Sport. Recordings stay."
std::string restore_warning_text(const std::vector<std::string>& playlist_names);

// The playlists of a backup whose secrets a restore without its saved passwords leaves to be typed again.
struct SecretsToType {
  std::vector<std::string> accounts;  // Xtream Codes: the user name and password
  std::vector<std::string> portals;   // the MAC address
  std::vector<std::string> links;     // an M3U link the backup holds masked
  size_t size() const { return accounts.size() + portals.size() + links.size(); }
};
// None when the restore brings the saved passwords back.
SecretsToType secrets_to_type(const CheckedBackup& checked, bool passwords_restored);

// What the person will have to type after the restore, each in its playlist editor; empty when nothing.
std::string restore_password_note(const SecretsToType& to_type);

// The status line after a restore of `playlists` playlists, with a word on what was not in the backup:
// "Restored 1 playlist. Downloading its channels…".
std::string restored_text(size_t playlists, const SecretsToType& to_type);

// "korvante-backup-20260305-210501.json" in local time.
std::string default_backup_file_name(int64_t unix_ms);
// Writes beside the target, then renames over it: a failed save leaves an older file whole. The error is
// the system's sentence, and says whether the disk had no room.
struct FileWriteError {
  std::string text;
  bool disk_full = false;
};
std::expected<void, FileWriteError> write_file_replacing(const std::filesystem::path& path, const std::string& text);

// The file dialog of the window, or KR_TEST_BACKUP_PATH; `chosen` runs only when a file was chosen. A dialog
// that cannot open says so in the status line.
void ask_for_backup_file(WindowScreen& window_screen, SettingsScreen& settings_screen, bool save,
                         const QString& default_name, std::function<void(const QString&)> chosen);

}  // namespace kr
