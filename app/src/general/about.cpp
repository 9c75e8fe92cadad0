/*
 * Turns library counts, settings and the player's state into two texts: the short summary shown in
 * Settings and a longer report that is masked before it is saved. Both read the database in a
 * short block that holds the state's write access, and do the file, keyring and player work after
 * that block has ended. The report needs every playlist password for its masking, so building it
 * can stop with a waiting result, and the whole save then runs again from the start once the
 * keyring answers. A shared list of waiting windows keeps repeated clicks from starting a second
 * wait.
 */
#include "general/about.h"

#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "base/clock.h"
#include "base/regex.h"
#include "db/database.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "general/file_dialog.h"
#include "http/http.h"
#include "jobs/playlist_job.h"
#include "playback/mpv_names.h"
#include "playback/playback.h"
#include "playback/status_text.h"
#include "providers/provider.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/event_actions.h"
#include "spine/password_store.h"
#include "spine/slots.h"
#include "window_screen.h"

namespace kr {

namespace {

constexpr const char* kProduct = "KORVANTE Desktop 0.1.0";
// Two minutes, the longest the waiting notice stays up; the keyring's answer normally clears it
// sooner.
constexpr int kKeyringWaitMs = 120'000;

// A file that is missing or cannot be read counts as 0 bytes, so sizes can be added without
// checking first; the error_code form does not throw.
uint64_t file_size_or_zero(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// A negative count becomes 0 before the cast, since -1 as an unsigned 64-bit number would read
// 18446744073709551615.
std::string counted(int64_t n, std::string_view one, std::string_view many) {
  return jobs::count_text(static_cast<uint64_t>(n < 0 ? 0 : n), one, many);
}

std::string report_time_text(int64_t unix_ms) { return local_time_text(unix_ms, "%Y-%m-%d %H:%M"); }

std::string kind_word(PlaylistKind kind) { return std::string(provider(kind).report_word); }

struct ReportSecrets {
  std::vector<std::string> words;  // passwords, user names, servers
};

// Gathers the words the report must not show. It gives either the complete set or the waiting
// result, never a partial list, and `again` is handed on to the keyring request.
std::expected<ReportSecrets, KeyringWaiting> playlist_secrets(const std::vector<Playlist>& playlists,
                                                              std::function<void()> again) {
  std::vector<int64_t> ids;
  for (const Playlist& p : playlists) ids.push_back(p.id);
  // A password the keyring has not given yet could not be masked: the report waits for it.
  auto passwords = ask_playlist_secrets(ids, std::move(again));
  if (!passwords) return std::unexpected(passwords.error());
  ReportSecrets secrets;
  for (const auto& [id, pass] : *passwords)
    if (!pass.empty()) secrets.words.push_back(pass);
  for (const Playlist& p : playlists) {
    if (p.username && !p.username->empty()) secrets.words.push_back(*p.username);
    // The host alone is kept, without scheme, port or path, so it is also masked where a message
    // quotes just the server. A playlist whose address has no host, such as a local file, adds
    // nothing here.
    const QUrl url(QString::fromStdString(p.url));
    if (!url.host().isEmpty()) secrets.words.push_back(url.host().toStdString());
  }
  return secrets;
}

std::optional<std::string> player_text(Player& player, const std::string& name) {
  return player.get_text_property(name);
}

}  // namespace

std::string library_size_text(uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1'048'576.0;
  char text[32];
  // 1,610,612,736 bytes are 1536 MB and read "1.5 GB"; 13,631,488 bytes are 13 MB and stay in
  // whole megabytes.
  if (mb >= 1024.0) {
    std::snprintf(text, sizeof text, "%.1f GB", mb / 1024.0);
  } else if (mb >= 1.0) {
    std::snprintf(text, sizeof text, "%.0f MB", mb);
  } else {
    return "less than 1 MB";
  }
  return text;
}

std::string system_text() {
  QString os = QSysInfo::kernelType();
  // Qt calls the Windows kernel "winnt"; other kernel names, such as "linux", are shown as they
  // come.
  if (os == u"winnt") os = QStringLiteral("windows");
  return os.toStdString() + " · " + QSysInfo::currentCpuArchitecture().toStdString();
}

std::string hardware_decoding_text(bool chosen, const std::optional<std::string>& in_use) {
  // The switch in Settings is the choice; the player may still decode in software (nothing playing, a
  // codec or a machine it cannot do), so both are said.
  if (!chosen) return "hardware decoding off";
  // mpv answers "no" while it decodes in software, so that counts as not in use, just like an
  // absent or empty property.
  if (in_use && !in_use->empty() && *in_use != "no") return "hardware decoding on, in use (" + *in_use + ")";
  return "hardware decoding on, not in use now";
}

std::string build_about_text(const AppStateBox& state, Player& player) {
  size_t playlists = 0;
  LibraryCounts counts;
  std::filesystem::path db_path;
  {
    // A query that fails leaves its zero, so the text is still built with the counts that could be
    // read. The path is copied out because it is used after this block has let go of the state.
    auto s = state->write();
    if (auto list = list_playlists(s->db)) playlists = list->size();
    if (auto c = count_library_rows(s->db)) counts = *c;
    db_path = s->db_path;
  }
  std::string text = std::string(kProduct) + "\n" + system_text() + "\n";
  text += jobs::count_text(playlists, "playlist", "playlists") + " · " +
          counted(counts.channels, "channel", "channels") + " · " + counted(counts.movies, "film", "films") + " · " +
          counted(counts.series, "series", "series") + " (" + counted(counts.episodes, "episode", "episodes") + ") · " +
          counted(counts.programmes, "guide programme", "guide programmes") + "\n";
  // SQLite keeps recent changes in the "-wal" file beside the database until they are merged into
  // it, so both count towards the library's size.
  const uint64_t bytes = file_size_or_zero(db_path) + file_size_or_zero(db_path.string() + "-wal");
  text += "Library: " + library_size_text(bytes) + "\n";
  const std::string version = player_text(player, mpv::kMpvVersion).value_or("mpv");
  text += "Player: " + version + " · " +
          hardware_decoding_text(load_playback_flag(state, setting::kHwdec), player_text(player, mpv::kHwdecCurrent));
  return text;
}

void refresh_about_info(SettingsScreen& window, const AppStateBox& state, Player& player) {
  window.set_about_text(QString::fromStdString(build_about_text(state, player)));
}

std::string mask_report_text(std::string text, const std::vector<std::string>& secrets) {
  text = http::mask_credentials(text, secrets);
  static const std::optional<Regex> address = Regex::compile(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s,;"'<>()]+)");
  // Takes four dotted groups of one to three digits with an optional port, without checking their
  // range. A version such as 0.1.0 has only three groups and stays readable.
  static const std::optional<Regex> ipv4 = Regex::compile(R"(\b\d{1,3}(\.\d{1,3}){3}(:\d+)?\b)");
  if (address) text = address->replace_all(text, "(address)");
  if (ipv4) text = ipv4->replace_all(text, "(address)");
  return text;
}

std::expected<std::string, KeyringWaiting> build_diagnostic_report(const AppStateBox& state, Player& player,
                                                                   std::function<void()> again) {
  std::vector<Playlist> playlists;
  LibraryCounts counts;
  std::vector<std::string> settings_lines;
  {
    auto s = state->write();
    if (auto list = list_playlists(s->db)) playlists = std::move(*list);
    if (auto c = count_library_rows(s->db)) counts = *c;
    namespace k = setting;
    // Every setting that shapes playback and the lists, as the program uses it: a value never changed is
    // its default and says so.
    const auto line = [&](std::string_view key, const std::string& fallback) {
      // A stored 1 gives "= 1"; with nothing stored and a fallback of 10 the line ends "= 10
      // (default)".
      const auto stored = setting::stored_text(s->db, key);
      settings_lines.push_back("Setting " + std::string(key) + " = " + stored.value_or(fallback) +
                               (stored ? "" : " (default)"));
    };
    for (const k::Index& key : {k::kSeekBack, k::kSeekForward, k::kPicture, k::kBuffer, k::kAccent, k::kTextSize})
      line(key.name, std::to_string(key.fallback));
    for (const k::Switch& key : {k::kHwdec, k::kSubsOn, k::kTidyPrefixes, k::kTidySuffixes})
      line(key.name, key.fallback ? "1" : "0");
    for (const k::Choice& key : {k::kChannelSort, k::kUpdateEvery}) line(key.name, "0");
  }
  // Asked once the database block has ended. If the keyring must be waited for, all that was read
  // so far is dropped, and a later call reads it afresh.
  const auto asked = playlist_secrets(playlists, std::move(again));
  if (!asked) return std::unexpected(asked.error());
  const ReportSecrets& secrets = *asked;
  std::vector<std::string> lines;
  lines.push_back(std::string(kProduct) + " diagnostic report, " + report_time_text(now_ms()));
  lines.push_back("System: " + system_text());
  lines.push_back("Library: " + counted(counts.channels, "channel", "channels") + ", " +
                  counted(counts.movies, "film", "films") + ", " + counted(counts.series, "series", "series") + ", " +
                  counted(counts.episodes, "episode", "episodes") + ", " +
                  counted(counts.programmes, "programme", "programmes"));
  // The last error goes in as it was stored; the masking at the end covers whatever it quotes.
  for (const Playlist& p : playlists)
    lines.push_back("Playlist " + std::to_string(p.id) + ": " + kind_word(p.kind) + ", " + (p.enabled ? "on" : "off") +
                    ", updated " + (p.last_updated ? report_time_text(*p.last_updated) : std::string("never")) +
                    ", last error: " + p.last_error.value_or("none"));
  lines.insert(lines.end(), settings_lines.begin(), settings_lines.end());
  const std::string version = player_text(player, mpv::kMpvVersion).value_or("");
  // The player's own word is printed here, so software decoding reads "no", and "none in use"
  // stands only for an absent or empty property.
  const auto hwdec = player_text(player, mpv::kHwdecCurrent);
  lines.push_back("Player: " + (version.empty() ? std::string("version unknown") : version) +
                  " · hardware decoder: " + (hwdec && !hwdec->empty() ? *hwdec : std::string("none in use")) +
                  " · now: " + read_playback_status(player));
  std::string report;
  // Every line passes through the masking here, so a new fact belongs in `lines` and not straight
  // in `report`.
  for (const std::string& line : lines) report += mask_report_text(line, secrets.words) + "\n";
  return report;
}

namespace {

void write_report(DialogsScreen& window, const std::string& report, const std::filesystem::path& path) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves an earlier report as it was.
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly) || file.write(report.data(), static_cast<qint64>(report.size())) < 0 ||
      !file.commit())
    return show_toast(window,
                      QStringLiteral("The report could not be saved: ") +
                          QString::fromStdString(missing_folder_text(path).value_or(file.errorString().toStdString())));
  show_toast(window, QStringLiteral("Report saved"));
}

}  // namespace

namespace {

// The windows whose report waits for the keyring: more clicks meanwhile wait for the same answer, so the
// answer opens one dialog, not one per click.
std::vector<QPointer<QObject>>& reports_waiting() {
  static std::vector<QPointer<QObject>> waiting;
  // A QPointer turns null when its window is destroyed; such entries are dropped on each access,
  // so a closed window leaves nothing behind.
  std::erase_if(waiting, [](const QPointer<QObject>& w) { return w.isNull(); });
  return waiting;
}

bool report_waits(const QObject* window) {
  return std::ranges::any_of(reports_waiting(), [window](const QPointer<QObject>& w) { return w.data() == window; });
}

}  // namespace

// When the keyring must be waited for, this runs twice: the first call notes the window and shows
// the notice, and the answer calls it again to build and save the report.
void save_diagnostic_report(WindowScreen& window_screen, DialogsScreen& dialogs_screen, const AppStateBox& state,
                            Player& player) {
  QObject* window = window_screen.window_object();
  if (report_waits(window)) return show_toast(dialogs_screen, QString::fromUtf8(kWaitingForKeyring));
  // The answer may land after either screen has gone (they may be of two windows): the wait is over for the
  // window either way, and the report goes on only while both are there.
  const auto answered = guarded(ScreenSet<WindowScreen, DialogsScreen>(window_screen, dialogs_screen),
                                [state](const ScreenSet<WindowScreen, DialogsScreen>& s) {
                                  clear_toast_if_unchanged(s.dialogs, QString::fromUtf8(kWaitingForKeyring));
                                  // The player is looked up anew, since the reference given to the
                                  // first call may no longer be valid when the answer comes; the
                                  // shared pointer keeps it alive during the save.
                                  if (std::shared_ptr<Player> player = main_player())
                                    save_diagnostic_report(s.window, s.dialogs, state, *player);
                                });
  const auto built = build_diagnostic_report(state, player, [waiting = QPointer<QObject>(window), answered] {
    // The window leaves the list before the save runs again; otherwise that run would find it
    // still waiting and stop at the notice.
    std::erase_if(reports_waiting(), [&waiting](const QPointer<QObject>& w) { return w == waiting; });
    answered();
  });
  if (!built) {
    reports_waiting().emplace_back(window);
    // Said until the keyring answers (its answer clears it), not for a passing moment: the dialog waits.
    return show_toast(dialogs_screen, QString::fromUtf8(kWaitingForKeyring), kKeyringWaitMs);
  }
  const std::string& report = *built;
  // An empty variable counts as unset. A set one skips only the dialog; the wait for the keyring
  // and the masking have already happened.
  if (const char* path = std::getenv("KR_DIAG_PATH"); path && *path) return write_report(dialogs_screen, report, path);
  FileDialogAsk ask;
  ask.title = "Save a diagnostic report";
  ask.proposed_name = "KORVANTE diagnostic report.txt";
  // The report is captured by copy, because the dialog may answer after this function has returned
  // and `built` is gone.
  ask_file(window_screen, ask, guarded(dialogs_screen, [report](const auto& s, FileAnswer chosen) {
             if (!chosen) return show_toast(s.dialogs, QString::fromStdString(chosen.error()));
             // The answer has two layers: an error was reported above, a cancelled dialog holds no
             // path and ends silently, and a chosen path is written.
             if (*chosen) write_report(s.dialogs, report, **chosen);
           }));
}

}  // namespace kr
