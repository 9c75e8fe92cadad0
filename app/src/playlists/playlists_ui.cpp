/*
 * Connects the playlist editor and the update settings to the database, the update queue and the
 * account checks. `register_playlists_ui` fills the settings screen, installs the callbacks and
 * arms the timers; from then on the code runs in answer to user actions, timer ticks and finished
 * checks. Editor actions find their playlist through the screen's row index, looked up in the
 * database again each time, so that index has to be set before a check begins. Updates pass
 * through `update_queue` in the shared playlists state, while account checks run on a worker and
 * post back one line of text, shown only if the editor is still on the same playlist.
 */
#include "playlists/playlists_ui.h"

#include "backup/export.h"
#include "base/clock.h"
#include "base/text.h"
#include "db/guide.h"
#include "db/guide_match.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "http/http.h"
#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"
#include "live/stream_resolution.h"
#include "live_screen.h"
#include "playlists/guide_matching.h"
#include "playlists/playlist_editor.h"
#include "playlists/playlist_jobs_ui.h"
#include "playlists_screen.h"
#include "providers/account_lines.h"
#include "providers/provider.h"
#include "record_model.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/event_actions.h"
#include "spine/handback.h"
#include "spine/password_store.h"
#include "spine/qt_text.h"
#include "spine/secrets_ui.h"
#include "spine/setting_saved.h"
#include "spine/worker_slots.h"
#include "window_screen.h"

namespace kr {
namespace {

// The shortest automatic interval is 6 hours, so with a tick every 5 minutes a playlist is picked
// up soon after it falls due, unless an update is running or waiting then.
constexpr int kCheckIntervalMs = 300'000;
constexpr int kStartUpUpdateMs = 5'000;
constexpr uint32_t kMatchingRowLimit = 300;

// True while the editor is open on the playlist `id`.
bool editing_this_playlist(PlaylistsScreen& window, const AppStateBox& state, int64_t id) {
  // A closed editor has index -1, which `editing_playlist` would read as row 0. Without this test
  // a late check of the first playlist would count as still being edited.
  if (window.get_editing_playlist_index() < 0) return false;
  const std::optional<Playlist> playlist = editing_playlist(window, state);
  // Ids are compared rather than rows, because a playlist can be moved to another row while its
  // check runs.
  return playlist && playlist->id == id;
}

// A check can end after the editor has moved to another playlist or closed: its line is then dropped.
void start_account_worker(PlaylistsScreen& window, const AppStateBox& state, int64_t playlist_id, std::string name,
                          std::function<std::string()> check) {
  // The worker may outlive the window and the state, so it holds both weakly and a slow check
  // keeps neither alive.
  const WeakScreens weak(window);
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  const bool started = start_playlist_worker(std::move(name), [weak, weak_state, playlist_id, check = std::move(check)](
                                                                  const std::shared_ptr<HandBack>& back) {
    // `check()` sits in the capture list, so it runs on the worker while the inner callback is
    // being built; only the finished line travels to the UI thread. Moved into the callback's
    // body, it would block the window for as long as the check takes.
    back->post(guarded(weak, [weak_state, playlist_id, line = check()](const ScreenSet<PlaylistsScreen>& s) {
      auto st = weak_state.lock();
      // The order matters: `st` is tested first because `editing_this_playlist` uses the state.
      if (!st || !editing_this_playlist(s.playlists, st, playlist_id)) return;
      s.playlists.set_playlist_account_text(QString::fromStdString(line));
    }));
  });
  // Callers write their progress line before calling this function, so the failure text has to
  // replace it here; otherwise the editor would go on saying that a check is running.
  if (!started) window.set_playlist_account_text(QStringLiteral("The check could not start."));
}

void install_playlists_callbacks(const PlaylistsUiScreens& w, const AppStateBox& state,
                                 const PlaylistsStatePtr& playlists) {
  w.playlists.on_edit_playlist(
      guarded<PlaylistsScreen>(w, [state](const auto& s, int row) { open_playlist_editor(s.playlists, state, row); }));
  w.playlists.on_close_playlist_editor(guarded<PlaylistsScreen>(w, [](const auto& s) {
    // Index -1 also makes `editing_this_playlist` false, so the line of a check still running is
    // dropped when it arrives.
    s.playlists.set_editing_playlist_index(-1);
    // A secret typed and not taken does not wait in the window for the next editor.
    forget_typed_secrets(s.playlists);
  }));
  w.playlists.on_rename_playlist(guarded<DialogsScreen, PlaylistsScreen>(
      w, [state](const auto& s, QString name) { rename_playlist(s.dialogs, s.playlists, state, name); }));
  w.playlists.on_toggle_playlist_enabled(guarded<DialogsScreen, PlaylistsScreen>(
      w, [state](const auto& s) { toggle_playlist_enabled(s.dialogs, s.playlists, state); }));
  w.playlists.on_save_playlist_guide_link(guarded<DialogsScreen, PlaylistsScreen>(
      w, [state](const auto& s, QString link) { save_playlist_guide_link(s.dialogs, s.playlists, state, link); }));
  w.playlists.on_set_playlist_time_offset(guarded<DialogsScreen, PlaylistsScreen>(
      w, [state](const auto& s, int change) { set_playlist_time_offset(s.dialogs, s.playlists, state, change); }));
  w.playlists.on_move_playlist(guarded<DialogsScreen, PlaylistsScreen>(
      w, [state](const auto& s, int direction) { move_playlist(s.dialogs, s.playlists, state, direction); }));
  w.playlists.on_sign_in_playlist(guarded<WindowScreen, DialogsScreen, PlaylistsScreen>(
      w, [state, playlists](const auto& s, QString first, QString second, QString third) {
        sign_in_playlist(s.window, s.dialogs, s.playlists, state, playlists, first, second, third);
      }));
  w.playlists.on_check_playlist_account(guarded<PlaylistsScreen>(w, [state](const auto& s) {
    // Nothing happens when the editor's row no longer exists or the list could not be read.
    if (auto playlist = editing_playlist(s.playlists, state)) check_playlist_account(s.playlists, state, *playlist);
  }));
  w.settings.on_toggle_update_setting(guarded<DialogsScreen, SettingsScreen>(w, [state](const auto& s, QString key) {
    toggle_update_setting(s.dialogs, s.settings, state, key.toStdString());
  }));
  w.settings.on_choose_update_every(guarded<DialogsScreen, SettingsScreen>(w, [state](const auto& s, int index) {
    // The access from `state->write()` is a temporary that ends with this statement, so it is
    // released before `apply_update_settings` asks for its own.
    const Status written = setting::write(state->write()->db, setting::kUpdateEvery, index);
    setting_saved(s.dialogs, written);
    // Reads the settings back from the database, so after a failed write the screen returns to the
    // stored choice instead of keeping the one just picked.
    apply_update_settings(s.settings, state);
  }));
  w.settings.on_update_now(guarded<WindowScreen, DialogsScreen, PlaylistsScreen>(w, [state, playlists](const auto& s) {
    // A second press while an update runs only shows the toast and leaves the queue alone.
    if (s.playlists.get_update_running()) return show_toast(s.dialogs, QStringLiteral("An update is already running"));
    queue_all_playlist_updates(s.window, s.playlists, state, playlists);
    show_toast(s.dialogs, QStringLiteral("Updating playlists and guides…"));
  }));
  w.settings.on_clear_guide_data(guarded<DialogsScreen, LiveScreen, GuideScreen>(
      w, [state](const auto& s) { clear_guide_data(s.dialogs, s.live, s.guide, state); }));
  install_guide_matching(w, state, playlists);
}

}  // namespace

std::unique_ptr<QTimer> register_playlists_ui(const PlaylistsUiScreens& w, const AppStateBox& state,
                                              const PlaylistsStatePtr& playlists) {
  apply_update_settings(w.settings, state);
  install_playlists_callbacks(w, state, playlists);
  // The flag is read once, at registration. Turning the switch over during the 5-second wait does
  // not change which of the two timers was armed.
  if (load_update_flag(state, setting::kUpdateOnStart)) {
    // The window object is the timer's context: if it is destroyed within the 5 seconds, the
    // callback does not run.
    QTimer::singleShot(kStartUpUpdateMs, w.window.window_object(),
                       guarded<WindowScreen, PlaylistsScreen>(w, [state, playlists](const auto& s) {
                         queue_all_playlist_updates(s.window, s.playlists, state, playlists);
                       }));
  } else {
    // An update that did not finish (the program was closed or stopped during it) runs again.
    QTimer::singleShot(kStartUpUpdateMs, w.window.window_object(),
                       guarded<WindowScreen, PlaylistsScreen>(w, [state, playlists](const auto& s) {
                         // Tested when the timer fires and not when it is armed, since the user
                         // can start an update during the wait.
                         if (!s.playlists.get_update_running())
                           queue_unfinished_playlist_updates(s.window, s.playlists, state, playlists);
                       }));
  }
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(kCheckIntervalMs);
  QObject::connect(timer.get(), &QTimer::timeout,
                   guarded<WindowScreen, PlaylistsScreen>(w, [state, playlists](const auto& s) {
                     check_playlist_updates(s.window, s.playlists, state, playlists);
                   }));
  // The first tick comes one full interval after this call, so the first periodic check is 5
  // minutes after registration, not at once.
  timer->start();
  return timer;
}

void toggle_update_setting(DialogsScreen& dialogs_screen, SettingsScreen& settings_screen, const AppStateBox& state,
                           const std::string& key) {
  const setting::Switch* flag = setting::find_switch(key);
  // An unknown key is reported and nothing is written.
  if (!flag) return report_unknown_setting("toggle_update_setting", key);
  // The new value is the opposite of what the database holds, not of what the screen shows, so a
  // stale screen cannot turn the switch the wrong way.
  const bool current = load_update_flag(state, *flag);
  const Status written = setting::write(state->write()->db, *flag, !current);
  setting_saved(dialogs_screen, written);
  apply_update_settings(settings_screen, state);
}

void apply_update_settings(SettingsScreen& window, const AppStateBox& state) {
  show_switch_settings(window, state);
  window.set_update_every_index(load_update_every(state));
  window.set_guide_dim_past(load_update_flag(state, setting::kDimPast));
}

bool load_update_flag(const AppStateBox& state, const setting::Switch& key) {
  // Reading goes through `write()` as well; the access is released on return, which lets callers
  // take it again straight afterwards.
  auto s = state->write();
  return setting::read(s->db, key);
}

int32_t load_update_every(const AppStateBox& state) {
  auto s = state->write();
  return static_cast<int32_t>(setting::read(s->db, setting::kUpdateEvery));
}

int64_t update_interval_hours(int32_t index) {
  static constexpr int64_t kHours[] = {0, 6, 12, 24};
  // Index 2 gives 12 hours, while -1 or 4 gives 0, which `check_playlist_updates` takes as "no
  // automatic updates".
  return index >= 0 && index < 4 ? kHours[index] : 0;
}

// `hours` has to be above 0: with 0, every enabled playlist stamped before `now_ms` would be due.
// The comparison is strict. For 6 hours the limit is 21,600,000 ms, so a playlist updated exactly
// that long ago is not due yet, and one millisecond later it is. The test for a future stamp comes
// before the subtraction, which therefore never gives a negative age.
std::vector<int64_t> playlists_due_for_update(std::span<const Playlist> playlists, int64_t hours, int64_t now_ms) {
  std::vector<int64_t> due;
  for (const Playlist& p : playlists) {
    if (!p.enabled) continue;
    // A stamp later than now was made while the clock ran ahead; waiting would never reach it.
    if (!p.last_updated || *p.last_updated > now_ms || now_ms - *p.last_updated > hours * 3'600'000)
      due.push_back(p.id);
  }
  return due;
}

void check_playlist_updates(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                            const PlaylistsStatePtr& playlists) {
  const int64_t hours = update_interval_hours(load_update_every(state));
  // Both tests come before the database is read, so a tick with automatic updates off or a job
  // running costs only the settings lookup.
  if (hours == 0 || playlists_screen.get_update_running()) return;
  {
    auto s = state->write();
    // `assign` below replaces the whole queue, so playlists already waiting would be lost without
    // this return.
    if (!playlists->update_queue.empty()) return;
    auto rows = list_playlists(s->db);
    // A failed read is passed over silently; the next tick tries again.
    if (!rows) return;
    const std::vector<int64_t> due = playlists_due_for_update(*rows, hours, now_ms());
    if (due.empty()) return;
    playlists->update_queue.assign(due.begin(), due.end());
  }
  // The block above has ended the access to the state before the state is handed on here.
  start_next_queued_update(window_screen, playlists_screen, state, playlists);
}

std::optional<Playlist> editing_playlist(PlaylistsScreen& window, const AppStateBox& state) {
  // The clamp turns a closed editor's -1 into the first row. Callers for whom a closed editor
  // matters have to test the index themselves, as `editing_this_playlist` does.
  const int32_t row = std::max(window.get_editing_playlist_index(), 0);
  auto s = state->write();
  auto playlists = list_playlists(s->db);
  // A failed read and a row past the end give the same empty result, so callers cannot tell them
  // apart.
  if (!playlists || static_cast<size_t>(row) >= playlists->size()) return std::nullopt;
  return (*playlists)[static_cast<size_t>(row)];
}

void open_playlist_editor(PlaylistsScreen& window, const AppStateBox& state, int32_t index) {
  if (index < 0) return;
  std::optional<Playlist> playlist;
  std::string guide_link;
  {
    // The state is held only while the playlist and its guide link are copied out; the screen is
    // filled from the copies after the block.
    auto s = state->write();
    auto playlists = list_playlists(s->db);
    if (!playlists || static_cast<size_t>(index) >= playlists->size()) return;
    playlist = (*playlists)[static_cast<size_t>(index)];
    // Two levels are tested: the read can fail, or it can succeed with no link stored. Either way
    // the field is shown empty.
    if (auto link = get_epg_url(s->db, playlist->id); link && *link) guide_link = **link;
  }
  // Set before the check at the end, because results are accepted only for the playlist at this
  // index.
  window.set_editing_playlist_index(index);
  window.set_editing_playlist_name(QString::fromStdString(playlist->name));
  window.set_editing_playlist_enabled(playlist->enabled);
  window.set_editing_playlist_guide_link(QString::fromStdString(guide_link));
  window.set_editing_playlist_time_offset(QString::fromStdString(time_shift_label(playlist->time_offset_minutes)));
  window.set_editing_playlist_is_xtream(provider(playlist->kind).secret == SecretKind::AccountPassword);
  window.set_editing_playlist_kind(QString::fromStdString(playlist_form_kind(playlist->kind)));
  window.set_editing_playlist_username(QString::fromStdString(playlist->username.value_or("")));
  // Whatever was typed for the playlist edited before must not stand in this one's fields.
  forget_typed_secrets(window);
  check_playlist_account(window, state, *playlist);
}

std::string time_shift_label(int32_t minutes) {
  if (minutes == 0) return "No shift";
  const std::string sign = minutes > 0 ? "+" : "-";
  // Widened to 64 bits before the sign changes, since the lowest 32-bit value has no positive
  // counterpart in 32 bits.
  const int64_t magnitude = minutes > 0 ? int64_t{minutes} : -int64_t{minutes};
  // Only whole hours are written as hours: 120 gives "+2 h", while 90 leaves a remainder of 30 and
  // gives "+90 min".
  if (magnitude % 60 == 0) return sign + std::to_string(magnitude / 60) + " h";
  return sign + std::to_string(magnitude) + " min";
}

std::string missing_secret_subject(const Playlist& playlist) {
  // Only the closing quotation mark is added here; the opening one has to be the end of the
  // provider's `secret_subject`.
  return std::string(provider(playlist.kind).secret_subject) + playlist.name + "”";
}

std::string secret_not_saved_text(const Playlist& playlist) {
  const bool account = provider(playlist.kind).secret_with_user_name;
  return missing_secret_subject(playlist) + " is not saved on this computer: open Options on the playlist and type " +
         (account ? "its username and password" : "it") + " there. Its favourites, locks and hidden items stay.";
}

std::string playlist_form_kind(PlaylistKind kind) { return std::string(provider(kind).form_kind); }

// Runs both when the editor opens and when it closes. A new editor field that takes a secret has
// to be cleared here too, or its text would carry over to the next playlist.
void forget_typed_secrets(PlaylistsScreen& window) {
  window.set_editing_playlist_password(QString());
  window.set_editing_playlist_serial(QString());
  window.set_editing_playlist_device_id(QString());
  window.set_editing_playlist_link(QString());
}

namespace {

// The editor shows the fields that take the missing secret again.
void ask_for_secret(PlaylistsScreen& window, const Playlist& playlist) {
  // Stays set until the next `check_playlist_account`, which clears it before looking for the
  // secret again.
  window.set_editing_playlist_needs_password(true);
  const bool account = provider(playlist.kind).secret_with_user_name;
  window.set_playlist_account_text(
      QString::fromStdString(missing_secret_subject(playlist) + " is not saved on this computer: type " +
                             (account ? "the username and password" : "it") + " below and press Sign in."));
}

}  // namespace

// May run twice for one request. If the keyring has not answered yet, the first run shows the
// waiting text and returns, and `again` starts the function afresh once the answer is there. The
// callback keeps its own copy of `playlist`, because the caller's may be gone by then; the second
// run therefore works with the row as it was first read.
void check_playlist_account(PlaylistsScreen& window, const AppStateBox& state, const Playlist& playlist) {
  // Checked again once the keyring has answered, while the editor still shows this playlist.
  auto again = guarded(window, [state, playlist](const ScreenSet<PlaylistsScreen>& s) {
    if (editing_this_playlist(s.playlists, state, playlist.id)) check_playlist_account(s.playlists, state, playlist);
  });
  // "Check again" is offered only where a check can tell something.
  window.set_playlist_account_checkable(true);
  // Cleared first, so the fields asked for by an earlier check do not stay while this one waits or
  // succeeds.
  window.set_editing_playlist_needs_password(false);
  const Provider& kind = provider(playlist.kind);
  if (kind.road == StreamRoad::Portal) {
    // The answer has two levels: an empty outer value means the keyring has not replied yet, an
    // empty inner one that the secret is missing. Testing only one would ask the user for a secret
    // that may still arrive.
    auto reach = portal_reach_for(state, playlist.id, std::move(again));
    if (!reach) return window.set_playlist_account_text(QString::fromUtf8(kWaitingForKeyring));
    if (!*reach) {
      window.set_playlist_account_checkable(false);
      return ask_for_secret(window, playlist);
    }
    window.set_playlist_account_text(to_qstring(kind.checking));
    // The captures are evaluated here, before the worker starts, so `main_handback()` is called on
    // this thread and the worker owns its `reach`.
    start_account_worker(window, state, playlist.id, "portal device check",
                         [reach = std::move(**reach), handback = main_handback()]() mutable {
                           const Result<ProviderSessionPtr> session = reach_portal(reach, handback);
                           // The session result is passed on whole, failure included, so
                           // `account_line` words the line in both cases.
                           return provider(reach.kind).session->account_line(session, reach);
                         });
    return;
  }
  std::optional<std::string> password;
  // A link a backup masked lacks its secret whatever the keyring holds; one that only keeps the place of its
  // password takes the keyring's.
  const bool masked =
      kind.secret == SecretKind::LinkPassword && is_masked_address(jobs::add_link_password(playlist.url, "-"));
  // A masked link skips the keyring, so `password` stays empty for it.
  if (!masked && kind.check_asks_secret(playlist)) {
    // `again` can still be moved here, because the portal branch, the only other place that moves
    // it, returns on every path.
    SecretAnswer asked = ask_playlist_secret(playlist.id, std::move(again));
    // The fields show only once the keyring has said it holds none for this playlist.
    if (!asked) return window.set_playlist_account_text(QString::fromUtf8(kWaitingForKeyring));
    // This may still be empty when the keyring holds nothing; `lacks_secret` below decides whether
    // that matters for this kind of playlist.
    password = std::move(*asked);
  }
  if (lacks_secret(playlist, password)) {
    // A password saved later makes an Xtream account checkable; a link is checked once it is typed.
    window.set_playlist_account_checkable(kind.road == StreamRoad::Account);
    return ask_for_secret(window, playlist);
  }
  // No result here means the playlist has no account behind it, not that a check failed, so the
  // button to check again is withdrawn.
  std::optional<AccountCheck> account = kind.account_to_check(playlist, password);
  if (!account) {
    window.set_playlist_account_checkable(false);
    return window.set_playlist_account_text(QStringLiteral("A plain M3U link: there is no account to check."));
  }
  window.set_playlist_account_text(QStringLiteral("Checking the account…"));
  start_account_worker(window, state, playlist.id, "account check",
                       [account = std::move(*account)] { return account_check_line(account); });
}

void fill_guide_matching_rows(PlaylistsScreen& window, const AppStateBox& state, const PlaylistsState& playlists,
                              std::string_view filter) {
  std::vector<QString> rows;
  // With no dialog target the rows already in the window are left as they are, not emptied.
  if (!playlists.guide_match_target) return;
  {
    auto s = state->write();
    auto ids = search_guide_channels(s->db, playlists.guide_match_target->first, filter, kMatchingRowLimit);
    // A failed search leaves `rows` empty, and the empty list is still shown, so results of an
    // earlier filter do not remain under the new one.
    if (ids) {
      rows.reserve(ids->size());
      for (const std::string& id : *ids) rows.push_back(QString::fromStdString(id));
    }
  }
  window.set_matching_rows(std::make_shared<RecordListModel<QString>>(std::move(rows)));
}

}  // namespace kr
