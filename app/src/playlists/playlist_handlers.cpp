#include "playlists/playlist_handlers.h"

#include "db/playlists.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live_screen.h"
#include "playlists/playlist_form.h"
#include "playlists/playlist_jobs_ui.h"
#include "playlists/playlists_ui.h"
#include "playlists_screen.h"
#include "providers/provider.h"
#include "screen_set.h"
#include "spine/password_store.h"
#include "spine/secrets_ui.h"
#include "window_screen.h"

namespace kr {
namespace {

std::optional<Playlist> playlist_at(const AppStateBox& state, int32_t row) {
  if (row < 0) return std::nullopt;
  auto s = state->write();
  auto playlists = list_playlists(s->db);
  if (!playlists || static_cast<size_t>(row) >= playlists->size()) return std::nullopt;
  return (*playlists)[static_cast<size_t>(row)];
}

QString quoted_name(const Playlist& p) {
  return QStringLiteral("“") + QString::fromStdString(p.name) + QStringLiteral("”");
}

}  // namespace

void refresh_playlist_clicked(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                              const PlaylistsStatePtr& playlists, int32_t row) {
  const std::optional<Playlist> playlist = playlist_at(state, row);
  if (!playlist) return;
  if (playlists->updating.contains(playlist->id)) {
    playlists_screen.set_update_status_text(QStringLiteral("An update of ") + quoted_name(*playlist) +
                                            QStringLiteral(" is already running."));
    playlists_screen.set_update_failed(false);
    start_next_queued_update(window_screen, playlists_screen, state, playlists);
    return;
  }
  SecretAnswer asked = ask_playlist_secret(
      playlist->id, guarded(ScreenSet<WindowScreen, PlaylistsScreen>(window_screen, playlists_screen),
                            [state, playlists, row](const auto& s) {
                              refresh_playlist_clicked(s.window, s.playlists, state, playlists, row);
                            }));
  if (!asked) {
    playlists_screen.set_update_status_text(QString::fromUtf8(kWaitingForKeyring));
    playlists_screen.set_update_failed(false);
    return;
  }
  const std::optional<std::string> password = std::move(*asked);
  if (lacks_secret(*playlist, password)) {
    // The editor takes the secret again and keeps what a restore without its passphrase brought back;
    // removing the playlist and adding it again would lose that.
    playlists_screen.set_update_status_text(QString::fromStdString(secret_not_saved_text(*playlist)));
    playlists_screen.set_update_running(false);
    playlists_screen.set_update_failed(true);
    // Its row says so too, now that the keyring has answered.
    refresh_playlist_rows(playlists_screen, state);
    start_next_queued_update(window_screen, playlists_screen, state, playlists);
    return;
  }

  jobs::JobSource source = provider(playlist->kind).job_source(*playlist, password);
  {
    auto s = state->write();
    s->provider_sessions.erase(playlist->id);
  }
  start_playlist_job(window_screen, playlists_screen, state, playlists, playlist->id, playlist->name,
                     std::move(source));
}

void delete_playlist(const PlaylistListScreens& w, const AppStateBox& state, Player& player, int32_t row) {
  const std::optional<Playlist> playlist = playlist_at(state, row);
  if (!playlist) return;
  bool was_playing = false;
  {
    auto s = state->write();
    (void)remove_playlist(s->db, playlist->id);
  }
  delete_playlist_password(playlist->id);
  {
    auto s = state->write();
    s->provider_sessions.erase(playlist->id);
    if (s->current_channel && s->current_channel->playlist_id == playlist->id) {
      s->current_channel.reset();
      was_playing = true;
    }
  }
  if (was_playing) {
    player.stop();
    w.live.set_current_channel_name(QString());
    w.live.set_current_channel_number(QString());
  }
  w.playlists.set_update_status_text(QStringLiteral("Removed ") + quoted_name(*playlist) + QStringLiteral("."));
  w.playlists.set_update_running(false);
  w.playlists.set_update_failed(false);
  refresh_playlist_rows(w.playlists, state);
  reload_channel_lists(w.live, w.guide, state);

  bool none_left = false;
  {
    auto s = state->write();
    auto playlists = list_playlists(s->db);
    none_left = playlists && playlists->empty();
  }
  if (!none_left) return;
  w.playlists.set_update_status_text(QString());
  w.playlists.set_update_running(false);
  w.playlists.set_update_failed(false);
  w.window.set_current_page(QStringLiteral("live"));
  w.window.set_sign_in_needed(true);
}

void install_playlist_callbacks(const PlaylistListScreens& w, const AppStateBox& state, std::shared_ptr<Player> player,
                                PlaylistsStatePtr playlists) {
  const auto weak_list = WeakScreens<WindowScreen, PlaylistsScreen>(w);
  w.playlists.on_add_playlist_submitted(
      guarded(weak_list, [state, playlists](const auto& s, QString kind, QString name, QString address, QString second,
                                            QString third, QString fourth) {
        submit_playlist_form(s.window, s.playlists, state, playlists, kind, name, address, second, third, fourth);
      }));
  w.playlists.on_refresh_playlist_clicked(guarded(weak_list, [state, playlists](const auto& s, int row) {
    refresh_playlist_clicked(s.window, s.playlists, state, playlists, row);
  }));
  w.playlists.on_delete_playlist(guarded(w, [state, player](const PlaylistListScreens& s, int row) {
    if (player) delete_playlist(s, state, *player, row);
  }));
}

}  // namespace kr
