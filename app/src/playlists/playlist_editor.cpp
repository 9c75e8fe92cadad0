#include "playlists/playlist_editor.h"

#include <QPointer>
#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/text.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/playlists.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "http/http.h"
#include "jobs/playlist_job.h"
#include "live/channel_list.h"
#include "live_screen.h"
#include "playback/status_text.h"
#include "playlists/playlist_form.h"
#include "playlists/playlist_handlers.h"
#include "playlists/playlist_jobs_ui.h"
#include "playlists/playlists_ui.h"
#include "playlists_screen.h"
#include "spine/event_actions.h"
#include "spine/flow_hooks.h"
#include "spine/handback.h"
#include "spine/secrets_ui.h"
#include "window_screen.h"
#include "xtream/client.h"

namespace kr {
namespace {

bool is_web_link(std::string_view link) { return link.starts_with("http://") || link.starts_with("https://"); }

// The edited playlist's row in the list, or none when it has gone.
std::optional<int32_t> row_of(const AppStateBox& state, int64_t id) {
  auto s = state->write();
  auto playlists = list_playlists(s->db);
  if (!playlists) return std::nullopt;
  for (size_t i = 0; i < playlists->size(); ++i)
    if ((*playlists)[i].id == id) return static_cast<int32_t>(i);
  return std::nullopt;
}

}  // namespace

QString store_failure_text(const CoreError& error) {
  return QStringLiteral("The change could not be saved (") + QString::fromStdString(display_core_error(error)) +
         QStringLiteral(").");
}

void rename_playlist(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                     const QString& name) {
  const std::optional<Playlist> playlist = editing_playlist(playlists_screen, state);
  if (!playlist) return;
  const std::string wanted = trimmed(name.toStdString());
  if (wanted.empty()) return show_toast(dialogs_screen, QStringLiteral("Give the playlist a name"));
  Status stored;
  {
    auto s = state->write();
    stored = set_playlist_name(s->db, playlist->id, wanted);
  }
  if (!stored) return show_toast(dialogs_screen, store_failure_text(stored.error()));
  refresh_playlist_rows(playlists_screen, state);
  show_toast(dialogs_screen, QStringLiteral("Name saved"));
}

void toggle_playlist_enabled(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                             const AppStateBox& state) {
  const std::optional<Playlist> playlist = editing_playlist(playlists_screen, state);
  if (!playlist) return;
  const bool on = !playlist->enabled;
  Status stored;
  {
    auto s = state->write();
    stored = set_playlist_enabled(s->db, playlist->id, on);
  }
  if (!stored) return show_toast(dialogs_screen, store_failure_text(stored.error()));
  playlists_screen.set_editing_playlist_enabled(on);
  refresh_playlist_rows(playlists_screen, state);
  flow_hooks().refresh_after_change(state);
  show_toast(dialogs_screen, on ? QStringLiteral("Playlist turned on")
                                : QStringLiteral("Playlist turned off: its channels, films and series are hidden"));
}

void save_playlist_guide_link(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                              const AppStateBox& state, const QString& link) {
  const std::optional<Playlist> playlist = editing_playlist(playlists_screen, state);
  if (!playlist) return;
  const std::string cleaned = clean_form_text(link.toStdString());
  if (!cleaned.empty() && !is_web_link(cleaned))
    return show_toast(dialogs_screen, QStringLiteral("Enter a full http(s) link"));
  Status stored;
  {
    auto s = state->write();
    stored = set_epg_url(s->db, playlist->id, cleaned.empty() ? std::nullopt : std::optional<std::string>(cleaned));
  }
  if (!stored) return show_toast(dialogs_screen, store_failure_text(stored.error()));
  show_toast(dialogs_screen, QStringLiteral("Guide link saved: it is read at the next update"));
}

void set_playlist_time_offset(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                              const AppStateBox& state, int32_t change) {
  const std::optional<Playlist> playlist = editing_playlist(playlists_screen, state);
  if (!playlist) return;
  const int64_t wanted = int64_t{playlist->time_offset_minutes} + change;
  const auto minutes = static_cast<int32_t>(std::clamp<int64_t>(wanted, -kMaxTimeOffsetMinutes, kMaxTimeOffsetMinutes));
  Status stored;
  {
    auto s = state->write();
    stored = set_playlist_offset_minutes(s->db, playlist->id, minutes);
  }
  // The label shows what is stored, so a refused write leaves it as it was.
  if (!stored) return show_toast(dialogs_screen, store_failure_text(stored.error()));
  playlists_screen.set_editing_playlist_time_offset(QString::fromStdString(time_shift_label(minutes)));
}

void move_playlist(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                   int32_t direction) {
  const std::optional<Playlist> playlist = editing_playlist(playlists_screen, state);
  if (!playlist) return;
  Status moved;
  {
    auto s = state->write();
    moved = reorder_playlist(s->db, playlist->id, direction);
  }
  if (!moved) show_toast(dialogs_screen, store_failure_text(moved.error()));
  playlists_screen.set_editing_playlist_index(row_of(state, playlist->id).value_or(0));
  refresh_playlist_rows(playlists_screen, state);
  flow_hooks().refresh_after_change(state);
}

void sign_in_playlist(WindowScreen& window_screen, DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                      const AppStateBox& state, const PlaylistsStatePtr& playlists, const QString& username,
                      const QString& password) {
  const std::optional<Playlist> playlist = editing_playlist(playlists_screen, state);
  if (!playlist || playlist->kind != PlaylistKind::Xtream || !playlists_screen.get_editing_playlist_needs_password())
    return;
  // A second click while the provider is asked asks nothing more.
  if (!playlists->signing_in.insert(playlist->id).second) return;
  auto request =
      read_playlist_form("xtream", playlist->name, playlist->url, username.toStdString(), password.toStdString(), "");
  if (!request) {
    playlists->signing_in.erase(playlist->id);
    return playlists_screen.set_playlist_account_text(QString::fromStdString(request.error()));
  }
  jobs::XtreamSource account = std::get<jobs::XtreamSource>(std::move(request->source));
  playlists_screen.set_playlist_account_text(QStringLiteral("Checking the account…"));
  const int64_t id = playlist->id;
  ScreenGuard<WindowScreen> weak_window(window_screen);
  ScreenGuard<DialogsScreen> weak_dialogs(dialogs_screen);
  ScreenGuard<PlaylistsScreen> weak_playlists(playlists_screen);
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  const bool started =
      start_playlist_worker("account sign-in", [weak_window, weak_dialogs, weak_playlists, weak_state, playlists, id,
                                                account = std::move(account)](const std::shared_ptr<HandBack>& back) {
        const auto client = xtream::new_xtream_client(account.server, account.username, account.password);
        const Result<xtream::XtreamAccount> login = xtream::xtream_login(client);
        const std::string line = login ? http::mask_credentials(xtream_account_line(login))
                                       : jobs::account_login_refusal(login.error(), {account.password});
        back->post([weak_window, weak_dialogs, weak_playlists, weak_state, playlists, id, account,
                    taken = login.has_value(), line] {
          playlists->signing_in.erase(id);
          auto st = weak_state.lock();
          if (!window_here(weak_window.window_object()) || !weak_dialogs || !weak_playlists || !st) return;
          const std::optional<Playlist> shown = editing_playlist(*weak_playlists, st);
          const bool editing = weak_playlists->get_editing_playlist_index() >= 0 && shown && shown->id == id;
          if (editing) weak_playlists->set_playlist_account_text(QString::fromStdString(line));
          if (!taken) return;
          // The playlist may have been removed meanwhile: its password then has no place to go.
          const std::optional<int32_t> row = row_of(st, id);
          if (!row) return;
          Status stored;
          {
            auto s = st->write();
            stored = set_playlist_username(s->db, id, account.username);
          }
          if (!stored) {
            if (editing) weak_playlists->set_playlist_account_text(store_failure_text(stored.error()));
            return;
          }
          save_secret_from_ui(*weak_dialogs, id, account.password);
          if (editing) {
            weak_playlists->set_editing_playlist_needs_password(false);
            weak_playlists->set_editing_playlist_password(QString());
          }
          show_toast(*weak_dialogs, QStringLiteral("Password saved: updating the playlist…"));
          refresh_playlist_clicked(*weak_window, *weak_playlists, st, playlists, *row);
        });
      });
  if (!started) {
    playlists->signing_in.erase(id);
    playlists_screen.set_playlist_account_text(QStringLiteral("The check could not start."));
  }
}

void clear_guide_data(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                      const AppStateBox& state) {
  std::filesystem::path db_path;
  {
    auto s = state->read();
    db_path = s->db_path;
  }
  ScreenGuard<DialogsScreen> weak_dialogs(dialogs_screen);
  ScreenGuard<LiveScreen> weak_live(live_screen);
  ScreenGuard<GuideScreen> weak_guide(guide_screen);
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  show_toast(dialogs_screen, QStringLiteral("Clearing the guide data…"));
  const bool started = start_playlist_worker("clear guide data", [db_path, weak_dialogs, weak_live, weak_guide,
                                                                  weak_state](const std::shared_ptr<HandBack>& back) {
    auto db = open_database(db_path);
    Status cleared = db ? clear_programmes(*db) : Status(std::unexpected(db.error()));
    back->post([weak_dialogs, weak_live, weak_guide, weak_state, cleared = std::move(cleared)] {
      auto st = weak_state.lock();
      if (!window_here(weak_dialogs.window_object()) || !st) return;
      if (!cleared) {
        show_toast(*weak_dialogs, QStringLiteral("The guide data could not be cleared (") +
                                      QString::fromStdString(display_core_error(cleared.error())) +
                                      QStringLiteral(")."));
        return;
      }
      refresh_channel_list(*weak_live, *weak_guide, st);
      show_toast(*weak_dialogs, QStringLiteral("Guide data cleared: it comes back at the next update"));
    });
  });
  if (!started)
    show_toast(dialogs_screen, QStringLiteral("The guide data could not be cleared: no worker could start."));
}

}  // namespace kr
