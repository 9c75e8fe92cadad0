#include "playlists/playlist_editor.h"

#include <QPointer>
#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backup/export.h"
#include "base/text.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/library_trouble.h"
#include "db/playlists.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "jobs/playlist_job.h"
#include "live/channel_list.h"
#include "live_screen.h"
#include "playback/status_text.h"
#include "playlists/playlist_form.h"
#include "playlists/playlist_handlers.h"
#include "playlists/playlist_jobs_ui.h"
#include "playlists/playlists_ui.h"
#include "playlists_screen.h"
#include "providers/provider.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/flow_hooks.h"
#include "spine/handback.h"
#include "spine/qt_text.h"
#include "spine/secrets_ui.h"
#include "window_screen.h"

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
  if (is_disk_full(error))
    return QString::fromStdString(disk_full_text("the change could not be saved", "what you had is kept"));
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
    // What the old link's last update said is no longer about the link the row has.
    if (stored) (void)set_epg_error(s->db, playlist->id, std::nullopt);
  }
  if (!stored) return show_toast(dialogs_screen, store_failure_text(stored.error()));
  refresh_playlist_rows(playlists_screen, state);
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

namespace {

QString saved_toast(PlaylistKind kind) {
  return to_qstring(provider(kind).secret_name) + QStringLiteral(" saved: updating the playlist…");
}

Status store_typed(Db& db, int64_t id, const KeptSignIn& typed) {
  if (typed.username) KR_TRY_VOID(set_playlist_username(db, id, *typed.username));
  if (typed.url) KR_TRY_VOID(set_playlist_url(db, id, *typed.url));
  return {};
}

}  // namespace

void sign_in_playlist(WindowScreen& window_screen, DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                      const AppStateBox& state, const PlaylistsStatePtr& playlists, const QString& first,
                      const QString& second, const QString& third) {
  const std::optional<Playlist> playlist = editing_playlist(playlists_screen, state);
  if (!playlist || !playlists_screen.get_editing_playlist_needs_password()) return;
  // A second click while the provider is asked asks nothing more.
  if (!playlists->signing_in.insert(playlist->id).second) return;
  const int64_t id = playlist->id;
  const auto refuse = [&](const QString& sentence) {
    playlists->signing_in.erase(id);
    playlists_screen.set_playlist_account_text(sentence);
  };
  // The add form's own check, with the address the library already has; an M3U link is the form's fourth text.
  const bool m3u = provider(playlist->kind).secret == SecretKind::LinkPassword;
  auto request = read_playlist_form(playlist_form_kind(playlist->kind), playlist->name, m3u ? "" : playlist->url,
                                    m3u ? "" : first.toStdString(), second.toStdString(),
                                    m3u ? first.toStdString() : third.toStdString());
  if (!request) return refuse(QString::fromStdString(request.error()));
  KeptSignIn typed =
      provider_of(request->source).kept_sign_in({request->source, request->secret}, provider(playlist->kind));
  if (m3u && is_masked_address(first.toStdString()))
    return refuse(
        QStringLiteral("This link still holds “***” where the backup left out its secrets: type the "
                       "link as your provider gave it."));
  playlists_screen.set_playlist_account_text(to_qstring(provider(playlist->kind).checking));
  const PlaylistKind kind = playlist->kind;
  const WeakScreens weak(
      ScreenSet<WindowScreen, DialogsScreen, PlaylistsScreen>(window_screen, dialogs_screen, playlists_screen));
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  const bool started = start_playlist_worker(
      "account sign-in", [weak, weak_state, playlists, id, kind, typed = std::move(typed),
                          source = std::move(request->source)](const std::shared_ptr<HandBack>& back) {
        const SignInAnswer answer = provider_of(source).check_sign_in(source);
        back->post([weak, weak_state, playlists, id, kind, typed, answer] {
          playlists->signing_in.erase(id);
          auto st = weak_state.lock();
          if (!st) return;
          weak.run([&](const auto& screens) {
            const std::optional<Playlist> shown = editing_playlist(screens.playlists, st);
            const bool editing = screens.playlists.get_editing_playlist_index() >= 0 && shown && shown->id == id;
            if (editing && !answer.line.empty())
              screens.playlists.set_playlist_account_text(QString::fromStdString(answer.line));
            if (!answer.taken) return;
            // The playlist may have been removed meanwhile: its secret then has no place to go.
            const std::optional<int32_t> row = row_of(st, id);
            if (!row) return;
            Status stored;
            {
              auto s = st->write();
              stored = store_typed(s->db, id, typed);
            }
            if (!stored) {
              if (editing) screens.playlists.set_playlist_account_text(store_failure_text(stored.error()));
              return;
            }
            if (typed.secret) save_secret_from_ui(screens.dialogs, id, *typed.secret);
            {
              auto s = st->write();
              s->provider_sessions.erase(id);
            }
            if (editing) {
              screens.playlists.set_editing_playlist_needs_password(false);
              forget_typed_secrets(screens.playlists);
              // Nothing was asked of the provider: the line says what the playlist now is.
              if (answer.line.empty())
                if (auto now = editing_playlist(screens.playlists, st))
                  check_playlist_account(screens.playlists, st, *now);
            }
            show_toast(screens.dialogs, saved_toast(kind));
            refresh_playlist_clicked(screens.window, screens.playlists, st, playlists, *row);
          });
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
  const WeakScreens weak(ScreenSet<DialogsScreen, LiveScreen, GuideScreen>(dialogs_screen, live_screen, guide_screen));
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  show_toast(dialogs_screen, QStringLiteral("Clearing the guide data…"));
  const bool started =
      start_playlist_worker("clear guide data", [db_path, weak, weak_state](const std::shared_ptr<HandBack>& back) {
        auto db = open_database(db_path);
        Status cleared = db ? clear_programmes(*db) : Status(std::unexpected(db.error()));
        back->post([weak, weak_state, cleared = std::move(cleared)] {
          auto st = weak_state.lock();
          if (!st) return;
          weak.run([&](const auto& screens) {
            if (!cleared) {
              show_toast(screens.dialogs, QStringLiteral("The guide data could not be cleared (") +
                                              QString::fromStdString(display_core_error(cleared.error())) +
                                              QStringLiteral(")."));
              return;
            }
            refresh_channel_list(screens.live, screens.guide, st);
            show_toast(screens.dialogs, QStringLiteral("Guide data cleared: it comes back at the next update"));
          });
        });
      });
  if (!started)
    show_toast(dialogs_screen, QStringLiteral("The guide data could not be cleared: no worker could start."));
}

}  // namespace kr
