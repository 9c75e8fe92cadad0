/*
 * Carries out the window frame's requests on the window it is handed, leaving the work itself to
 * the live, film, search, profile and playlist code. Values needed from the shared state are
 * copied out first, so no read handle is held while the called code runs.
 */
#include "wiring/window_handlers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <charconv>

#include "base/clock.h"
#include "db/channels.h"
#include "db/marks.h"
#include "db/settings.h"
#include "general/file_dialog.h"
#include "keys/channel_numbers.h"
#include "live/channel_list.h"
#include "live/channel_menu.h"
#include "live/tuning.h"
#include "main_window.h"
#include "playback/playback.h"
#include "playlists/playlist_form.h"
#include "playlists/playlists_ui.h"
#include "profile/profile.h"
#include "profiles/guards.h"
#include "screen_set.h"
#include "search/search_ui.h"
#include "spine/event_actions.h"
#include "spine/slots.h"
#include "vod/vod_page.h"
#include "vod/vod_playback.h"

namespace kr {

namespace {

bool is_channel_command(const QString& id) {
  return id == u"lock" || id == u"hide" || id == u"match" || id == u"custom" || id == u"favourite";
}

// A whole number: an optional leading "+", then decimal digits only, without overflow.
std::optional<uint64_t> whole_number(std::string_view text) {
  // from_chars takes no plus sign, so it is cut off here; a second one, as in "++5", fails the
  // digit check.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars stops at the first other character and would read "12a" as 12, so the whole text is
  // checked first.
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Twenty digits can pass the check above and still not fit 64 bits: 18446744073709551616 ends
  // here as no number.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void show_page(MainWindow& window, const AppStateBox& state, const ModuleStates& modules, const QString& page) {
  // Compared before the page is set below: asking for the page already shown keeps a waiting play,
  // going to another drops it.
  if (page != window.get_current_page()) drop_waiting_play(state);
  if (page != u"settings") window.set_playlists_restore_text(QString());
  if (page == u"live") {
    window.set_current_page(page);
    if (std::shared_ptr<Player> player = main_player())
      resume_live_after_on_demand(window, window, window, state, *player);
    window.focus_key_handler();
  } else if (page == u"films" || page == u"series") {
    window.set_current_page(page);
    switch_vod_kind(window, window, state, page == u"series");
  } else if (page == u"search") {
    window.set_current_page(page);
    search_page_opened(window, state, modules.search);
  } else if (page == u"guide" || page == u"recordings") {
    window.set_current_page(page);
  } else if (page == u"settings") {
    // The page is not set here as in the other branches, because the guard may ask for a PIN
    // first. The current section index is passed on with the request.
    open_settings_guarded(window, state, modules.profiles, window.get_settings_section_index());
  }
}

void menu_command(MainWindow& window, const AppStateBox& state, const ProfilesStatePtr& profiles,
                  const QString& command) {
  const std::optional<uint32_t> current = state->read()->current_index;
  if (command == u"quit") {
    QCoreApplication::quit();
  } else if (command == u"about") {
    // The section goes with the guard, so the PIN opens About and a cancelled PIN leaves the section as it was.
    open_settings_guarded(window, state, profiles, kAboutSection);
  } else if (command == u"record") {
    window.invoke_toggle_recording_current();
  } else if (is_channel_command(command)) {
    // Row 0 is a channel too, so the test is for a missing index and not for zero.
    if (!current) return show_toast(window, QStringLiteral("Pick a channel first"));
    window.invoke_channel_menu_action(static_cast<int>(*current), command);
  } else {
    window.invoke_show_page(command);
  }
}

// Three searches, and the first hit wins. "007" is looked up as "7". With "12" typed and no
// channel of that number in the list or the index, a list of 40 rows tunes row index 11, while one
// of 10 rows ends at the toast.
void type_channel_number(MainWindow& window, const AppStateBox& state, Player& player, const QString& typed) {
  const std::string text = typed.toStdString();
  const size_t first = text.find_first_not_of('0');
  // All zeros leave an empty text, which whole_number refuses, so "000" cannot pick a row.
  const std::string digits = first == std::string::npos ? std::string() : text.substr(first);
  SharedChannels shown = state->read()->channels_shown;
  for (size_t i = 0; i < shown->size(); ++i) {
    if (channel_number_matches((*shown)[i].number, digits))
      return tune_channel(window, window, window, state, player, static_cast<uint32_t>(i));
  }
  if (SharedChannelIndex index = load_channel_index(state)) {
    for (const Channel& channel : *index->channels) {
      // A channel found here may have no row in the shown list, so it is played from its record
      // and not by index.
      if (channel_number_matches(channel.number, digits)) return play_channel_record(window, state, player, channel);
    }
  }
  // The range is tested on the 64-bit value, before the cast could cut it. The lower bound matters
  // for "+0", which keeps its zero and would otherwise wrap when 1 is taken off.
  if (auto n = whole_number(digits); n && *n >= 1 && *n <= shown->size())
    return tune_channel(window, window, window, state, player, static_cast<uint32_t>(*n - 1));
  show_toast(window, QStringLiteral("No channel ") + typed);
}

void toggle_current_favourite(MainWindow& window, const AppStateBox& state) {
  const std::optional<Channel> channel = state->read()->current_channel;
  if (channel) toggle_channel_favourite(window, window, window, state, channel_ref(*channel));
}

void toggle_fullscreen(MainWindow& window, const AppStateBox& state) {
  const bool on = state->read()->fullscreen;
  set_fullscreen(window, window, state, !on);
}

void exit_fullscreen(MainWindow& window, const AppStateBox& state) { set_fullscreen(window, window, state, false); }

void toggle_mute(PlayerScreen& window, Player& player) {
  // The reported mute: a press while a first picture waits for this thread must not wait on the engine.
  player.set_mute(!player.reported_muted());
  window.set_muted(player.reported_muted());
}

void choose_playlist_file(MainWindow& window, const AppStateBox& state, const PlaylistsStatePtr& playlists,
                          const QString& name) {
  FileDialogAsk ask;
  ask.save = false;
  ask.title = "Open a playlist file";
  ask.name_filters = {"Playlists (*.m3u *.m3u8)", "All files (*)"};
  ask_file(window, ask, guarded(window, [state, playlists, name](MainWindow& w, FileAnswer answer) {
             // Three answers: an error goes to the update status, an empty answer changes nothing,
             // a path is read as a playlist. The captures are copies, so they still hold after
             // this function has returned.
             if (!answer) {
               w.set_update_status_text(QString::fromStdString(answer.error()));
               w.set_update_running(false);
               w.set_update_failed(true);
               return;
             }
             if (*answer) add_playlist_file(w, w, state, playlists, name, **answer);
           }));
}

void playlist_file_dropped(MainWindow& window, const AppStateBox& state, const PlaylistsStatePtr& playlists,
                           const QString& address) {
  const QUrl url(address);
  // True only for the file scheme, so a web link and a bare path such as "/home/list.m3u" are both
  // turned away.
  if (!url.isLocalFile())
    return show_toast(window, QStringLiteral("Only a playlist file on this computer can be dropped here."));
  const std::filesystem::path file = url.toLocalFile().toStdString();
  show_toast(window, QStringLiteral("Reading the playlist file “") + QString::fromStdString(file.filename().string()) +
                         QStringLiteral("”…"));
  add_playlist_file(window, window, state, playlists, {}, file);
}

}  // namespace kr
