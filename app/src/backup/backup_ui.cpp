#include "backup/backup_ui.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>
#include <utility>

#include "backup/export.h"
#include "backup/format.h"
#include "backup/import.h"
#include "base/clock.h"
#include "base/joined.h"
#include "base/text.h"
#include "db/library_trouble.h"
#include "dialogs_screen.h"
#include "general/file_dialog.h"
#include "jobs/playlist_job.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "playback/status_text.h"
#include "player_screen.h"
#include "playlists/playlist_jobs_ui.h"
#include "playlists_screen.h"
#include "profiles/guards.h"
#include "profiles/profile_rows.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "settings_sections.h"
#include "spine/console.h"
#include "spine/event_actions.h"
#include "spine/folders.h"
#include "spine/password_store.h"
#include "spine/secrets_ui.h"
#include "spine/worker_slots.h"
#include "window_screen.h"

namespace kr {
namespace {

void set_status(SettingsScreen& window, const QString& text, bool error) {
  window.set_backup_status_text(text);
  window.set_backup_status_is_error(error);
}
QString q(const std::string& s) { return QString::fromStdString(s); }

size_t char_count(const std::string& s) {
  size_t n = 0;
  for (size_t pos = 0; pos < s.size(); ++n) next_code_point(s, pos);
  return n;
}

// Why a chosen file will not be restored: the status line's sentence, and whether the file could not be
// read at all (which a pick leaves for the restore to say).
struct BackupRefusal {
  std::string text;
  bool unreadable = false;
};

BackupRefusal unreadable(int err) { return {"Could not read the file: " + std::string(std::strerror(err)), true}; }

// The file's bytes. A file larger than any backup is refused unread.
std::expected<std::string, BackupRefusal> read_backup_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::unexpected(unreadable(errno));
  std::string bytes;
  // A regular file's size is known before a byte is read; the read is capped all the same, as the file may
  // grow meanwhile or be a pipe.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    std::rewind(f);
    if (size > 0 && static_cast<unsigned long>(size) > kMaxBackupBytes) {
      std::fclose(f);
      return std::unexpected(BackupRefusal{kDamagedBackupText});
    }
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
  }
  char buf[1 << 16];
  size_t n = 0;
  while (bytes.size() <= kMaxBackupBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) return std::unexpected(unreadable(err));
  if (bytes.size() > kMaxBackupBytes) return std::unexpected(BackupRefusal{kDamagedBackupText});
  return bytes;
}

// Tells apart the check or restore whose answer is still wanted: a later pick, cancel or restore makes
// the earlier answers stale. Namespace slots: the window's callbacks that pick and restore carry no module state.
uint64_t g_backup_task = 0;
bool g_restore_running = false;
std::function<void()> g_check_hook;

// Reads and checks the file on a worker, then hands the outcome to `done` on the UI thread while the
// window exists and no later task has begun. False when no worker could start.
template <class Screen>
bool check_backup_file_off_the_ui_thread(
    WeakScreens<Screen> weak, std::string path, std::optional<std::string> passphrase,
    std::function<void(Screen&, std::expected<CheckedBackup, BackupRefusal>)> done) {
  auto handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return false;
  const uint64_t task = ++g_backup_task;
  return workers->start("backup check", [path = std::move(path), passphrase = std::move(passphrase), handback, weak,
                                         task, done = std::move(done), hook = g_check_hook] {
    if (hook) hook();
    std::expected<CheckedBackup, BackupRefusal> checked = [&]() -> std::expected<CheckedBackup, BackupRefusal> {
      auto bytes = read_backup_file(path);
      if (!bytes) return std::unexpected(bytes.error());
      auto result = check_backup(*bytes, passphrase ? std::optional<std::string_view>(*passphrase) : std::nullopt);
      if (!result) return std::unexpected(BackupRefusal{display_core_error(result.error())});
      return std::move(*result);
    }();
    handback->post([weak, task, done, checked = std::move(checked)]() mutable {
      weak.run([&](const ScreenSet<Screen>& s) {
        if (task == g_backup_task) done(s.get(), std::move(checked));
      });
    });
  });
}

void write_backup(SettingsScreen& window, const AppStateBox& state, const std::string& path,
                  const std::optional<std::string>& passphrase) {
  // A sealed backup carries every password: one the keyring is still reading is waited for, not left out.
  std::map<int64_t, std::string> secrets;
  if (passphrase) {
    std::vector<int64_t> ids;
    {
      auto s = state->write();
      if (auto playlists = list_playlists(s->db))
        for (const Playlist& p : *playlists) ids.push_back(p.id);
    }
    auto asked =
        ask_playlist_secrets(ids, guarded(window, [state, path, passphrase](const ScreenSet<SettingsScreen>& s) {
                               write_backup(s.settings, state, path, passphrase);
                             }));
    if (!asked) return set_status(window, QString::fromUtf8(kWaitingForKeyring), false);
    secrets = {asked->begin(), asked->end()};
  }
  const auto secret_of = [&secrets](int64_t id) -> std::optional<std::string> {
    auto it = secrets.find(id);
    if (it == secrets.end()) return std::nullopt;
    return it->second;
  };
  Result<BackupDocument> document = [&] {
    auto s = state->write();
    return export_backup(s->db, secret_of, passphrase, kBackupAppVersion);
  }();
  if (!document) {
    return set_status(window, q("Could not save the backup: " + display_core_error(document.error())), true);
  }
  if (auto written = write_file_replacing(path, document->text); !written) {
    return set_status(window,
                      q(written.error().disk_full
                            ? disk_full_text("the backup could not be saved", "any file already there is as it was")
                            : "Could not save the backup: " + written.error().text),
                      true);
  }
  // The passphrase has done its work; it does not stay in the field for anyone to reuse.
  window.set_backup_passphrase(QString());
  set_status(window,
             q("Saved to " + path +
               (document->secrets_sealed ? ", with the passwords (encrypted)" : ", without the passwords")),
             false);
}

}  // namespace

void set_backup_check_hook_for_tests(std::function<void()> hook) { g_check_hook = std::move(hook); }

namespace {

// "Home, News and Sport", at most five names of at most 40 characters, then "and 3 more".
std::string named_list(const std::vector<std::string>& names, std::string_view quote_open,
                       std::string_view quote_close) {
  constexpr size_t kNamed = 5;
  constexpr size_t kNameChars = 40;
  std::vector<std::string> shown;
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) {
    const std::string& name = names[i];
    const std::string cut = take_chars(name, kNameChars);
    shown.push_back(std::string(quote_open) + (cut.size() < name.size() ? cut + "…" : cut) + std::string(quote_close));
  }
  if (names.size() > kNamed) shown.push_back(std::to_string(names.size() - kNamed) + " more");
  return joined_with_and(shown);
}

}  // namespace

std::string restore_warning_text(const std::vector<std::string>& playlist_names) {
  const std::string_view head = "This replaces the playlists, profiles, favourites and history on this computer";
  const std::string_view tail = ". Recordings stay.";
  if (playlist_names.empty()) return std::string(head) + " with a backup that holds no playlists" + std::string(tail);
  return std::string(head) + " with the backup's " + jobs::count_text(playlist_names.size(), "playlist", "playlists") +
         ": " + named_list(playlist_names, "", "") + std::string(tail);
}

SecretsToType secrets_to_type(const CheckedBackup& checked, bool passwords_restored) {
  if (passwords_restored) return {};
  return {checked.account_names, checked.portal_names, checked.link_names};
}

namespace {

// "the username and password of “Home” and the MAC address of “Box”": what is to be typed, kind by kind.
std::string what_to_type(const SecretsToType& to_type) {
  std::vector<std::string> parts;
  if (!to_type.accounts.empty())
    parts.push_back("the username and password of " + named_list(to_type.accounts, "“", "”"));
  if (!to_type.portals.empty()) parts.push_back("the MAC address of " + named_list(to_type.portals, "“", "”"));
  if (!to_type.links.empty()) parts.push_back("the playlist link of " + named_list(to_type.links, "“", "”"));
  return joined_with_and(parts);
}

}  // namespace

std::string restore_password_note(const SecretsToType& to_type) {
  if (to_type.size() == 0) return {};
  return "This backup was saved without a passphrase, so it carries no passwords: after the restore, type " +
         what_to_type(to_type) +
         (to_type.size() == 1 ? " again in its playlist editor" : " again, each in its playlist editor") +
         " (Settings › Playlists).";
}

std::string restored_text(size_t playlists, const SecretsToType& to_type) {
  // Nothing to download and no password to type.
  if (playlists == 0) return "Restored the backup, which holds no playlists: the library now has none.";
  const bool one = playlists == 1;
  const size_t missing = to_type.size();
  // Not "remove and add": that would lose the favourites, locks and hidden items just restored.
  std::string hint;
  if (missing > 0) {
    std::vector<std::string> words;
    const auto word = [&](size_t n, const char* single, const char* plural) {
      if (n > 0) words.emplace_back(n == 1 ? single : plural);
    };
    // An account's editor asks for both: the username went with the password.
    word(to_type.accounts.size(), "Xtream username and password", "Xtream usernames and passwords");
    word(to_type.portals.size(), "MAC address", "MAC addresses");
    word(to_type.links.size(), "playlist link", "playlist links");
    const std::string owner = missing == playlists ? (one ? "its" : "their") : "the";
    const bool single = missing == 1 && to_type.accounts.empty();
    hint = " (" + owner + " " + joined_with_and(words) + (single ? " was" : " were") + " not in the backup: type " +
           (missing == 1 ? (single ? "it" : "them") + std::string(" in the playlist's editor")
                         : "each one in its playlist's editor") +
           ")";
  }
  return "Restored " + jobs::count_text(playlists, "playlist", "playlists") + hint + ". Downloading " +
         (one ? "its" : "their") + " channels…";
}

std::string default_backup_file_name(int64_t unix_ms) {
  return "korvante-backup-" + local_time_text(unix_ms, "%Y%m%d-%H%M%S") + ".json";
}

std::expected<void, FileWriteError> write_file_replacing(const std::filesystem::path& path, const std::string& text) {
  const auto failed = [](std::string said, int err) {
    return std::unexpected(FileWriteError{std::move(said), err == ENOSPC || err == EDQUOT});
  };
  std::filesystem::path temp = path;
  temp += ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    const int err = errno;
    return failed(missing_folder_text(path).value_or(std::strerror(err)), err);
  }
  const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!closed && wrote) err = errno;
  if (!wrote || !closed) {
    std::remove(temp.c_str());
    return failed(std::strerror(err), err);
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    return failed(ec.message(), ec.value());
  }
  return {};
}

void ask_for_backup_file(WindowScreen& window_screen, SettingsScreen& settings_screen, bool save,
                         const QString& default_name, std::function<void(const QString&)> chosen) {
  if (auto test_path = process_env("KR_TEST_BACKUP_PATH")) return chosen(q(*test_path));
  FileDialogAsk ask;
  ask.save = save;
  ask.title = save ? "Save a backup" : "Restore a backup";
  if (save) ask.proposed_name = default_name.toStdString();
  ask.name_filters = {std::string(kBackupFilterName) + " (*.json)"};
  ask_file(
      window_screen, ask,
      guarded(settings_screen, [chosen = std::move(chosen)](const ScreenSet<SettingsScreen>& s, FileAnswer answer) {
        if (!answer) return set_status(s.settings, q(answer.error()), true);
        if (*answer) chosen(QString::fromStdString((*answer)->string()));
      }));
}

void save_backup(WindowScreen& window_screen, SettingsScreen& settings_screen, const AppStateBox& state) {
  const std::string passphrase = settings_screen.get_backup_passphrase().toStdString();
  const size_t count = char_count(passphrase);
  if (count >= 1 && count <= 7)
    return set_status(settings_screen, QStringLiteral("The passphrase needs 8 characters or more (or leave it empty)."),
                      true);
  const std::optional<std::string> sealing = count == 0 ? std::nullopt : std::optional(passphrase);
  ask_for_backup_file(
      window_screen, settings_screen, true, q(default_backup_file_name(now_ms())),
      guarded(settings_screen, [state, sealing](const ScreenSet<SettingsScreen>& s, const QString& path) {
        write_backup(s.settings, state, path.toStdString(), sealing);
      }));
}

void choose_backup_file(WindowScreen& window_screen, SettingsScreen& settings_screen) {
  const WeakScreens weak(settings_screen);
  ask_for_backup_file(window_screen, settings_screen, false, QString(),
                      guarded(weak, [weak](const auto& s, const QString& path) {
                        s.settings.set_restore_file_path(path);
                        s.settings.set_restore_warning_text(QString::fromUtf8(kRestoreWarningText));
                        s.settings.set_restore_password_note(QString());
                        set_status(s.settings, QString(), false);
                        // What the file holds is read off the UI thread; the panel names it once it is known.
                        s.settings.set_backup_busy(true);
                        const bool started = check_backup_file_off_the_ui_thread<SettingsScreen>(
                            weak, path.toStdString(), std::nullopt,
                            [path](SettingsScreen& w, std::expected<CheckedBackup, BackupRefusal> checked) {
                              if (w.get_restore_file_path() != path) return;
                              w.set_backup_busy(g_restore_running);
                              if (!checked) {
                                if (!checked.error().unreadable) set_status(w, q(checked.error().text), true);
                                return;
                              }
                              std::string warning = restore_warning_text(checked->playlist_names);
                              const std::string note =
                                  restore_password_note(secrets_to_type(*checked, checked->carries_sealed_passwords));
                              if (!note.empty()) warning += " " + note;
                              w.set_restore_warning_text(q(warning));
                              w.set_restore_password_note(q(note));
                            });
                        if (!started) s.settings.set_backup_busy(false);
                      }));
}

void forget_restore_choice(SettingsScreen& window) {
  ++g_backup_task;
  g_restore_running = false;
  window.set_backup_busy(false);
  window.set_restore_file_path(QString());
  window.set_restore_warning_text(QString::fromUtf8(kRestoreWarningText));
  window.set_restore_password_note(QString());
}

void finish_restore(const RestoreScreens& screens, const AppStateBox& state, ProfilesState& profiles,
                    const PlaylistsStatePtr& playlists, const CheckedBackup& checked) {
  Result<ImportOutcome> outcome = [&] {
    auto s = state->write();
    return import_backup(s->db, checked);
  }();
  if (!outcome) return set_status(screens.settings, q(display_core_error(outcome.error())), true);

  forget_restore_choice(screens.settings);
  // A later "Save a backup…" must not seal with this passphrase unasked.
  screens.settings.set_backup_passphrase(QString());
  // New ids start again at 1: the entries of the playlists that were replaced must not serve the new ones.
  for (int64_t old_id : outcome->replaced_playlist_ids) delete_playlist_password(old_id);
  for (const auto& [id, secret] : outcome->playlist_secrets)
    if (secret) save_secret_from_ui(screens.dialogs, id, *secret);
  {
    auto s = state->write();
    s->provider_sessions.clear();
    s->active_profile_id = 1;
  }
  refresh_parental_settings(screens.profiles, state);
  const size_t n = outcome->playlist_secrets.size();
  const SecretsToType to_type = secrets_to_type(checked, outcome->has_saved_passwords);
  const QString restored = q(restored_text(n, to_type));
  set_status(screens.settings, restored, false);
  screens.playlists.set_playlists_restore_text(QString());
  queue_all_playlist_updates(screens.window, screens.playlists, state, playlists);
  if (n > 0 && screens.window.get_sign_in_needed()) {
    screens.window.set_sign_in_needed(false);
    // The playlists' page only when something is to be typed there.
    if (to_type.size() == 0) {
      screens.window.set_current_page(QStringLiteral("live"));
    } else {
      screens.window.set_current_page(QStringLiteral("settings"));
      // The sign-in screen that said it is gone: the section it lands on says it instead.
      screens.playlists.set_playlists_restore_text(restored);
      open_playlist_settings_guarded(screens, state, profiles, settings_section("playlists"));
    }
  }
}

void restore_backup(const RestoreScreens& screens, const AppStateBox& state, const ProfilesStatePtr& profiles,
                    const PlaylistsStatePtr& playlists) {
  // One restore at a time: a second click while the first is read and checked waits for its answer.
  if (g_restore_running) return;
  SettingsScreen& panel = screens.settings;
  const std::string path = panel.get_restore_file_path().toStdString();
  const std::string passphrase = panel.get_backup_passphrase().toStdString();
  // Reading, parsing and opening the passwords (a slow key derivation) run on a worker; only the
  // replacement itself, bounded by the file's cap, runs here on the library's connection.
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  const bool started = check_backup_file_off_the_ui_thread<SettingsScreen>(
      WeakScreens(panel), path, passphrase.empty() ? std::nullopt : std::optional(passphrase),
      [weak = WeakScreens(screens), weak_state, profiles, playlists](
          SettingsScreen& w, std::expected<CheckedBackup, BackupRefusal> checked) {
        g_restore_running = false;
        w.set_backup_busy(false);
        auto st = weak_state.lock();
        if (!st) return;
        if (!checked) return set_status(w, q(checked.error().text), true);
        weak.run([&](const RestoreScreens& s) { finish_restore(s, st, *profiles, playlists, *checked); });
      });
  if (!started) return set_status(panel, QStringLiteral("The backup could not be read: no worker could start."), true);
  g_restore_running = true;
  panel.set_backup_busy(true);
  set_status(panel, QStringLiteral("Reading the backup…"), false);
}

void register_backup_ui(const RestoreScreens& screens, const AppStateBox& state, ProfilesStatePtr profiles,
                        PlaylistsStatePtr playlists) {
  const WeakScreens weak(screens);
  screens.settings.on_save_backup_clicked(
      guarded(weak, [state](const RestoreScreens& s) { save_backup(s.window, s.settings, state); }));
  screens.settings.on_pick_backup_file(
      guarded(weak, [](const RestoreScreens& s) { choose_backup_file(s.window, s.settings); }));
  screens.settings.on_restore_backup_clicked(guarded(
      weak, [state, profiles, playlists](const RestoreScreens& s) { restore_backup(s, state, profiles, playlists); }));
  screens.settings.on_clear_restore_choice(guarded(weak, [](const RestoreScreens& s) {
    forget_restore_choice(s.settings);
    s.settings.set_backup_passphrase(QString());
  }));
}

}  // namespace kr
