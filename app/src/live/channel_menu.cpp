/*
 * Carries out what the user picks for a channel or group, along with the favourite and display
 * switches and the hand-over to an external player. The menu handlers turn a row number into a
 * copied channel or group name while they hold the state, then work from that copy. State guards
 * are confined to short blocks or single statements, so none is held when the lists are rebuilt. A
 * change to what the index contains goes through reload_channel_lists, while one of order,
 * favourites or locks uses the lighter refresh calls.
 */
#include "live/channel_menu.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <memory>
#include <system_error>
#include <variant>
#include <vector>

#include "base/error.h"
#include "db/library_trouble.h"
#include "db/marks.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live/live_hooks.h"
#include "live/stream_resolution.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "names/names.h"
#include "player_screen.h"
#include "playlists_screen.h"
#include "profiles_screen.h"
#include "recordings_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/setting_saved.h"
#include "window_screen.h"

namespace kr {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Reads a short unsigned decimal with one optional leading plus: "+2" gives 2, while "", "-1" and
// "1a" give nothing. The limit of nine digits, counted after the plus, keeps the result at
// 999999999 or below, so the sum can't overflow.
std::optional<uint64_t> small_number(std::string_view t) {
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || t.size() > 9) return std::nullopt;
  uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

std::optional<ExternalPlayer> external_player_choice(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  // Unreadable text counts as 0 and falls to the default, the same as a number without a player
  // here.
  switch (small_number(*stored).value_or(0)) {
    case 1:
#ifdef Q_OS_WIN
      return ExternalPlayer{"C:\\Program Files\\VideoLAN\\VLC\\vlc.exe", "VLC"};
#else
      // Linux: whichever VLC is on PATH.
      return ExternalPlayer{"vlc", "VLC"};
#endif
    default:  // a stored 2 is a player of another system: none here
      return std::nullopt;
  }
}

// Writes a one-channel playlist for another program to open. Returns nothing when the file can't
// be created or takes fewer bytes than the body has.
std::optional<std::filesystem::path> write_external_playlist(LiveState& live, const std::string& name,
                                                             const std::string& address) {
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/korvante-channel-XXXXXX.m3u"));
  // The player opens the file after this function has returned; with auto-removal on, it would be
  // deleted as `file` goes out of scope.
  file.setAutoRemove(false);
  if (!file.open()) return std::nullopt;
  // The stream address goes into a shared temporary directory, so access is narrowed to the owner
  // before anything is written.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // One entry; line breaks in the name would start lines of their own.
  std::string title = name;
  // A channel named "News\nLive" is written as "News Live", which keeps the address on the third
  // line.
  for (char& c : title)
    if (c == '\n' || c == '\r') c = ' ';
  const std::string body = "#EXTM3U\n#EXTINF:-1," + title + "\n" + address + "\n";
  const bool written = file.write(body.data(), static_cast<qint64>(body.size())) == static_cast<qint64>(body.size());
  const std::filesystem::path path = file.fileName().toStdString();
  file.close();
  // Recorded before the write is checked, so that a partly written file is on the list too.
  live.external_playlists.push_back(path);
  if (!written) return std::nullopt;
  return path;
}

namespace {

void hand_to_external_player(DialogsScreen& window, const AppStateBox& state, LiveState& live, const Channel& channel,
                             const std::string& address) {
  std::optional<std::string> stored;
  // Read when the link has arrived, so a choice changed during the wait counts. The guard ends
  // with this statement.
  stored = setting::stored_text(state->write()->db, setting::kExternalPlayer.name);
  const auto choice = external_player_choice(stored);
  // Must come before the general test below: a stored 2 also yields no choice and would otherwise
  // get the choose-a-player text.
  if (!choice && stored && small_number(*stored) == 2)
    return show_toast(window, QString::fromUtf8(kOtherSystemPlayerText));
  if (!choice) return show_toast(window, QString::fromUtf8(kChoosePlayerText));
  const auto playlist = write_external_playlist(live, channel.name, address);
  const bool started =
      playlist && QProcess::startDetached(text(choice->program), {QString::fromStdString(playlist->string())});
  show_toast(window,
             started ? text("Opened in " + choice->shown) : text(choice->shown + " is not installed on this computer"));
}

}  // namespace

// Asks for the stream link first and starts the player from the answer, which may come during the
// call or later. If the request has to wait for the keyring, the second callback runs this whole
// function again.
void open_in_external_player(DialogsScreen& window, const AppStateBox& state, const LiveStatePtr& live,
                             const Channel& channel) {
  // Shared because the callback can outlive this call. It tells whether the answer already came;
  // without it, the asking-the-portal notice would overwrite the result's toast.
  const auto answered = std::make_shared<bool>(false);
  const bool asked = start_stream_link(
      state, channel.stream_url, channel.playlist_id,
      [live, channel, answered, weak = WeakScreens(window)](const AppStateBox& st, const LinkResult& r) {
        *answered = true;
        weak.run([&](const ScreenSet<DialogsScreen>& s) {
          // The one failure that is the password's keeps its short notice; any other says its own cause.
          if (!r.ok)
            return show_toast(s.dialogs,
                              r.text == kPasswordMissing ? QString::fromUtf8(kMissingPasswordText) : text(r.text));
          hand_to_external_player(s.dialogs, st, *live, channel, r.text);
        });
      },
      guarded(window, [state, live, channel](const ScreenSet<DialogsScreen>& s) {
        clear_toast_if_unchanged(s.dialogs, QString::fromUtf8(kWaitingForKeyring));
        open_in_external_player(s.dialogs, state, live, channel);
      }));
  if (!asked) return show_toast(window, QString::fromUtf8(kWaitingForKeyring));
  // A portal's answer comes from a worker: the notice stands without its time limit until then.
  if (!*answered) window.set_toast_text(QString::fromUtf8(kAskingPortalText));
}

void open_channel_in_multiview(const ChannelPlayScreens& w, const AppStateBox& state, const Channel& channel) {
  live_hooks().open_multiview(w, state, channel);
}

QString favourite_not_changed_text(const CoreError& error) {
  return text(is_disk_full(error) ? disk_full_text("the favourite was not changed", "your favourites are as they were")
                                  : "The favourite was not changed: " + display_core_error(error));
}

void toggle_channel_favourite(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                              const AppStateBox& state, const std::string& ref) {
  Result<bool> added = false;
  bool playing = false;
  {
    // The toggle and the comparison with the playing channel share one guard, which must end
    // before the refresh calls below, as those take the state themselves.
    auto s = state->write();
    added = toggle_favorite(s->db, s->active_profile_id, kMarkChannel, ref);
    playing = s->current_channel && channel_ref(*s->current_channel) == ref;
  }
  if (!added) return show_toast(dialogs_screen, favourite_not_changed_text(added.error()));
  if (playing) live_screen.set_current_channel_favourite(*added);
  show_toast(dialogs_screen,
             *added ? QStringLiteral("Added to favourites") : QStringLiteral("Removed from favourites"));
  // No reload is needed: favourites are kept by reference outside the index, so the cached one
  // still holds.
  refresh_groups(live_screen, state, false);
  refresh_channel_list(live_screen, guide_screen, state);
}

void channel_menu_action(const ChannelMenuScreens& screens, const AppStateBox& state, const LiveStatePtr& live,
                         Player& player, int32_t row, const QString& action) {
  // A copy, because the actions below can replace channels_shown, and with it the meaning of
  // `row`.
  Channel channel;
  int64_t profile = 0;
  {
    auto s = state->read();
    // With 40 channels shown, rows 0 to 39 pass; -1 and 40 are ignored, as when the list shrank
    // while the menu was open.
    if (row < 0 || static_cast<size_t>(row) >= s->channels_shown->size()) return;
    channel = (*s->channels_shown)[static_cast<size_t>(row)];
    profile = s->active_profile_id;
  }
  const std::string ref = channel_ref(channel);
  const auto position = static_cast<uint32_t>(row);
  if (action == u"play") {
    tune_channel(screens.live, screens.player, screens.guide, state, player, position);
  } else if (action == u"full") {
    tune_channel(screens.live, screens.player, screens.guide, state, player, position);
    set_fullscreen(screens.window, screens.player, state, true);
  } else if (action == u"up" || action == u"down") {
    (void)move_favorite(state->write()->db, profile, kMarkChannel, ref, action == u"up" ? -1 : 1);
    // Runs whether or not the move succeeded, so the list shows the stored order.
    refresh_channel_list(screens.live, screens.guide, state);
  } else if (action == u"hide") {
    const Status hidden = set_flag(state->write()->db, profile, kMarkChannel, ref, true, std::nullopt);
    if (!hidden)
      return show_toast(screens.dialogs, text("The channel was not hidden: " + display_core_error(hidden.error())));
    show_toast(screens.dialogs, text(channel.name + kHiddenNoticeSuffix));
    // The index holds what the profile may see, so hiding a channel means reading it again; a
    // plain refresh would still show it.
    reload_channel_lists(screens.live, screens.guide, state);
  } else if (action == u"lock") {
    // Stays false when the flagged references can't be read.
    bool was_locked = false;
    if (auto flagged = list_flagged_refs(state->write()->db, profile, kMarkChannel, true))
      was_locked = flagged->contains(ref);
    live_hooks().toggle_channel_lock(screens, state, ref, was_locked);
  } else if (action == u"match") {
    live_hooks().open_guide_matching(row);
  } else if (action == u"custom") {
    live_hooks().open_custom_recording(screens.recordings, state, channel);
  } else if (action == u"external") {
    open_in_external_player(screens.dialogs, state, live, channel);
  } else if (action == u"favourite") {
    toggle_channel_favourite(screens.dialogs, screens.live, screens.guide, state, ref);
  } else if (action == u"multiview") {
    open_channel_in_multiview(screens, state, channel);
  }
}

void group_menu_action(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                       const AppStateBox& state, int32_t row, const QString& action) {
  std::string group;
  {
    auto s = state->read();
    if (row < 0 || static_cast<size_t>(row) >= s->group_views.size()) return;
    // Rows of another kind than a named group have nothing to hide or lock here, so they are
    // ignored.
    const auto* view = std::get_if<GroupView>(&s->group_views[static_cast<size_t>(row)]);
    if (!view) return;
    group = view->name;
  }
  if (action == u"hide") {
    Status hidden;
    {
      auto s = state->write();
      hidden = set_flag(s->db, s->active_profile_id, kMarkGroup, group, true, std::nullopt);
      // Hiding the selected group, say row 5, moves the selection to row 0; otherwise row 5 would
      // come to mean whatever takes its place.
      if (hidden && s->selected_group_row == static_cast<uint32_t>(row)) s->selected_group_row = 0;
    }
    if (!hidden)
      return show_toast(dialogs_screen, text("The group was not hidden: " + display_core_error(hidden.error())));
    show_toast(dialogs_screen, text(group + kHiddenNoticeSuffix));
    reload_channel_lists(live_screen, guide_screen, state);
  } else if (action == u"lock") {
    // A lock changes no list's content: the index stays.
    state->write()->selected_group_row = static_cast<uint32_t>(row);
    // The lock hook takes no arguments, so the row is selected and both lists brought in line with
    // it before the hook runs.
    refresh_groups(live_screen, state, false);
    refresh_channel_list(live_screen, guide_screen, state);
    live_hooks().toggle_group_lock();
  }
}

void toggle_channel_setting(const ChannelListScreens& w, const AppStateBox& state, const QString& key) {
  const setting::Switch* flag = setting::find_switch(key.toStdString());
  if (!flag) return report_unknown_setting("toggle_channel_setting", key.toStdString());
  Status written;
  {
    auto s = state->write();
    // Reading and writing under one guard makes the new value the opposite of the stored one.
    written = setting::write(s->db, *flag, !setting::read(s->db, *flag));
  }
  // A failed write doesn't stop the steps below: they read the settings back, so the screens
  // follow what is stored.
  setting_saved(w.dialogs, written);
  apply_channel_display_settings(w.live, w.settings, state);
  refresh_channel_list(w.live, w.guide, state);
  std::optional<Channel> playing;
  bool prefixes = false;
  bool suffixes = false;
  {
    auto s = state->write();
    // Copied so that the guard is gone before the window is touched. The playing channel's name is
    // set apart from the list and needs tidying again by the new switches.
    playing = s->current_channel;
    std::tie(prefixes, suffixes) = load_tidy_flags(s->db);
  }
  if (playing) w.live.set_current_channel_name(text(tidy_channel_name(playing->name, prefixes, suffixes)));
}

}  // namespace kr
