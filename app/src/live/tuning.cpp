/*
 * Tunes the live screen to a channel and carries the resulting address to the player. The ways in
 * (a row, a step up or down, a channel record, the last channel watched) work out a position in
 * the shown list and meet in tune_channel. That function makes the channel current in the shared
 * state, updates the screens, and then either shows the lock or asks for a stream link. The answer
 * may come within the call or later, so it is compared with the current channel before it plays.
 * State access is taken in short blocks that end before other functions ask for it again. Full
 * screen switching and the wiring of the live screen's callbacks are here too.
 */
#include "live/tuning.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <array>
#include <chrono>
#include <string_view>
#include <tuple>

#include "base/clock.h"
#include "base/text.h"
#include "db/marks.h"
#include "db/stream_ref.h"
#include "dialogs_screen.h"
#include "engine_binding.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live/channel_model.h"
#include "live/live_overlay.h"
#include "live/menu_bar.h"
#include "live/stream_resolution.h"
#include "live_screen.h"
#include "names/names.h"
#include "playback/mpv_player.h"
#include "playback/playback.h"
#include "playback/status_text.h"
#include "player_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/secrets_ui.h"
#include "spine/worker_slots.h"
#include "window_screen.h"

namespace kr {

// Finds the window by its QML engine: the engine carries the main window's object as a property,
// and that is compared with the object behind `iface`. Top-level windows that are not Qt Quick
// windows or have no engine are passed over; null when none matches.
QQuickWindow* native_window_of(WindowScreen& iface) {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(w);
    if (!quick) continue;
    QQmlEngine* engine = qmlEngine(quick);
    if (engine &&
        engine->property(engine_binding_key("MainWindow").constData()).value<QObject*>() == iface.window_object())
      return quick;
  }
  return nullptr;
}

namespace {

constexpr const char* kLocked = "Locked";

// The array has room for 22 words, which the first category fills, so one more word there needs a
// larger size. Shorter lists are padded with empty views, which channel_tint has to skip.
struct TintCategory {
  std::array<std::string_view, 22> words;
  QColor colour;
};

// In this order; the first category with a word in the text wins.
const TintCategory kTints[] = {
    {{"sport",  "football", "soccer", "calcio", "bein", "espn",  "dazn",   "arena",   "nba",   "nfl",    "nhl",
      "tennis", "golf",     "racing", "ufc",    "wwe",  "fight", "boxing", "cricket", "rugby", "league", "match"},
     QColor(0x34, 0xA8, 0x60, 0x42)},
    {{"news", "info", "cnn", "bbc world", "jazeera", "euronews", "france 24", "bloomberg", "cnbc", "business",
      "weather", "bfm", "sky news", "akhbar", "أخبار"},
     QColor(0x46, 0x64, 0xEB, 0x4D)},
    {{"movie", "film", "cinema", "ciné", "cine", "series", "série", "drama", "kids", "enfant", "jeunesse", "cartoon",
      "music", "musique", "mbc", "osn", "box office", "aflam", "أفلام"},
     QColor(0xE8, 0x7A, 0x5C, 0x47)},
};
// The fourth number is the alpha: 0x40 is 64 of 255, about a quarter opaque. It is the news
// colour, slightly fainter.
const QColor kOtherTint(0x46, 0x64, 0xEB, 0x40);

// Identity is the playlist and its source key, so a channel whose name, number or group changed
// still counts as the same one.
bool same_channel(const Channel& a, const Channel& b) {
  return a.playlist_id == b.playlist_id && a.source_key == b.source_key;
}

std::string number_text(const Channel& channel, uint32_t position) {
  // Without a number of its own a channel shows its place counted from 1: position 0 in group
  // "News" gives "1 · News". The position is widened first, so adding 1 cannot wrap.
  std::string text = std::to_string(channel.number ? *channel.number : uint64_t{position} + 1);
  if (channel.group_name && !channel.group_name->empty()) text += " · " + *channel.group_name;
  return text;
}

void apply_result_with(PlayerScreen& window, const AppStateBox& state, const std::optional<std::string>& expected,
                       const LinkResult& result, Player* player) {
  // An answer can arrive after the user has moved on. It is dropped unless the current channel
  // still has the expected reference; an empty `expected` matches when no channel is current.
  bool current = false;
  {
    // Read access ends with this block, before play_resolved_stream asks for write access.
    auto s = state->read();
    const std::optional<std::string> now_ref =
        s->current_channel ? std::optional(channel_ref(*s->current_channel)) : std::nullopt;
    current = now_ref == expected;
  }
  if (!current || !player) return;
  play_resolved_stream(window, state, *player, result);
}

bool locked_for_resume(const AppStateBox& state, int64_t profile, const Channel& channel) {
  // This asks for the stored lock alone: a running unlock period (`unlocked_until_ms`) does not
  // count, so resuming passes over a locked channel even then.
  auto s = state->write();
  // A failed check counts as unlocked.
  return is_channel_locked(s->db, profile, channel).value_or(false);
}

}  // namespace

QColor channel_tint(const Channel& channel) {
  // Name and group are searched as one lowercase text and words match inside longer ones:
  // "Transport" contains "sport" and takes the first colour. A sports channel in a news group is
  // also tinted as sport, by the order of the table.
  const std::string text = to_lower(channel.name + " " + channel.group_name.value_or(""));
  for (const TintCategory& category : kTints) {
    // An empty word would be found at position 0 of any text, so without this test the padding of
    // a shorter list would win for every channel that reached it.
    for (std::string_view word : category.words)
      if (!word.empty() && text.find(word) != std::string::npos) return category.colour;
  }
  return kOtherTint;
}

TunedChannelView tuned_channel_view(const TunedChannelInputs& in) {
  TunedChannelView view;
  view.name = QString::fromStdString(tidy_channel_name(in.channel.name, in.tidy_prefixes, in.tidy_suffixes));
  view.number = QString::fromStdString(number_text(in.channel, in.position));
  view.favourite = in.favourite;
  view.own_lock = in.own_lock;
  // The lock shows when the channel is locked, this tune did not come with the lock passed, and
  // the unlock period is over. The end itself counts as over: with an unlock until 5000 the lock
  // is hidden at 4999 and back at 5000.
  view.lock_shown = !in.lock_passed && in.locked && in.unlocked_until_ms <= in.now_ms;
  view.tint = channel_tint(in.channel);
  return view;
}

namespace {

// Makes the channel at `position` the current one and reads what its header shows; none beyond the list.
std::optional<TunedChannelInputs> take_channel(const AppStateBox& state, uint32_t position, bool lock_passed,
                                               std::shared_ptr<ChannelModel>& model) {
  // One write access covers the whole change, so other users of the state do not see a new index
  // beside the old channel.
  auto s = state->write();
  // Checked before anything is written: a position beyond the list leaves the current channel, the
  // history and the request number as they were.
  if (position >= s->channels_shown->size()) return std::nullopt;
  TunedChannelInputs in;
  // A copy, because the caller goes on using the channel after this access ends, when the shown
  // list may have been replaced.
  in.channel = (*s->channels_shown)[position];
  in.position = position;
  in.lock_passed = lock_passed;
  const Channel& channel = in.channel;
  s->current_index = position;
  s->vod.live_to_resume = false;
  // Taken before the current channel is overwritten. Tuning the same channel again, as after the
  // keyring's answer, keeps the earlier one instead of making the channel its own predecessor.
  if (s->current_channel && !same_channel(*s->current_channel, channel))
    s->previous_channel_record = s->current_channel;
  s->current_channel = channel;
  const std::string ref = channel_ref(channel);
  const int64_t profile = s->active_profile_id;
  // History is best effort: a failed write shows in the next list refresh.
  (void)save_history(s->db, profile, kMarkChannel, ref, channel.name, 0, 0, 0);
  in.favourite = is_favorite(s->db, profile, kMarkChannel, ref).value_or(false);
  in.locked = is_channel_locked(s->db, profile, channel).value_or(false);
  // `own_lock` comes from the profile's flagged references and `locked` from the full lock check;
  // the view uses the first for the channel's own mark and the second for the lock screen. A
  // failed read leaves the default.
  if (auto flagged = list_flagged_refs(s->db, profile, kMarkChannel, true)) in.own_lock = flagged->contains(ref);
  in.unlocked_until_ms = s->unlocked_until_ms;
  in.now_ms = now_ms();
  std::tie(in.tidy_prefixes, in.tidy_suffixes) = load_tidy_flags(s->db);
  // A portal's link takes a worker's round trip, so its status says so meanwhile; on the other
  // roads the old status is just cleared.
  s->status_text = StreamRef::read(channel.stream_url).road() == StreamRoad::Portal
                       ? std::optional<std::string>(kTuningText)
                       : std::nullopt;
  // Marks this tune as the newest request. A retry that noted an earlier number sees the
  // difference and gives up.
  ++s->main_play_request;
  s->paused_at.reset();
  s->behind_live_seconds = 0.0;
  // Handed out so that the caller can mark the current row after this access has ended.
  model = s->channel_model;
  return in;
}

void show_tuned_channel(LiveScreen& live_screen, PlayerScreen& player_screen, const TunedChannelView& view) {
  live_screen.set_current_channel_locked(view.own_lock);
  live_screen.set_lock_screen_shown(view.lock_shown);
  live_screen.set_current_channel_name(view.name);
  live_screen.set_current_channel_number(view.number);
  // Stands until the lock, the keyring notice or the playback replaces it, so this function must
  // run before tune_channel takes either branch.
  player_screen.set_current_stream_info(QString::fromUtf8(kTuningText));
  // The last channel's picture size is not this one's.
  player_screen.set_quality_badge_text(QString());
  clear_playback_start();
  live_screen.set_current_channel_favourite(view.favourite);
  player_screen.set_paused(false);
  player_screen.set_paused_text(QString());
  if (player_screen.get_fullscreen_mode()) player_screen.show_player_bar();
  live_screen.set_channel_tint(view.tint);
  // Ends a loading sign left by the last channel; play_resolved_stream turns it on again once an
  // address has gone to the player.
  player_screen.set_stream_loading(false);
}

// Asks for the channel's stream link and plays it; without an answer from the keyring yet, says so.
void start_channel_stream(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                          const AppStateBox& state, Player& player, const Channel& channel, uint32_t position,
                          bool lock_passed) {
  const std::string ref = channel_ref(channel);
  // Read after take_channel has raised the number, so it stands for this very tune.
  const uint64_t request = state->read()->main_play_request;
  // Tuned again once the keyring has answered, while the channel is still the one picked and nothing was
  // asked to play since (a film's Play meanwhile waits for the same answer and goes first).
  const WeakScreens weak(ScreenSet<LiveScreen, PlayerScreen, GuideScreen>(live_screen, player_screen, guide_screen));
  auto tune_again = guarded(weak, [state, ref, position, lock_passed, request](const auto& s) {
    // The retry may run much later, so it looks up the player of that time instead of keeping a
    // reference to the one passed in.
    std::shared_ptr<Player> current = main_player();
    if (!current) return;
    {
      auto s = state->read();
      // The position is compared as well as the reference: if the current index has moved,
      // `position` may name another channel by now.
      if (!s->current_channel || channel_ref(*s->current_channel) != ref || s->current_index != position ||
          s->main_play_request != request)
        return;
    }
    tune_channel(s.live, s.player, s.guide, state, *current, position, lock_passed);
  });
  // A portal's link comes from a worker: the old picture goes now, "Tuning…" stands meanwhile.
  if (StreamRef::read(channel.stream_url).road() == StreamRoad::Portal) player.stop();
  // A link made within the call plays on the player given; one from a worker on the player of that time.
  const auto in_call = std::make_shared<bool>(true);
  // The flag is shared because the callback can outlive this function. It is true while
  // start_stream_link runs, which is when a ready plan calls back, and false by the time a
  // worker's result is delivered.
  const bool asked = start_stream_link(
      state, channel.stream_url, channel.playlist_id,
      guarded(WeakScreens<PlayerScreen>(weak),
              [ref, in_call, given = &player](const auto& s, const AppStateBox& st, const LinkResult& r) {
                // `given` points at the caller's player and is good only during the call, which
                // the flag guarantees here.
                if (*in_call) return apply_result_with(s.player, st, ref, r, given);
                apply_stream_result(s.player, st, ref, r);
              }),
      std::move(tune_again));
  *in_call = false;
  // Nothing was started and the callback will not run, so the old picture is stopped and the wait
  // is shown; `tune_again` takes over from here.
  if (!asked) {
    player.stop();
    state->write()->status_text = kWaitingForKeyring;
    player_screen.set_current_stream_info(QString::fromUtf8(kWaitingForKeyring));
  }
}

}  // namespace

void tune_channel(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                  const AppStateBox& state, Player& player, uint32_t position, bool lock_passed) {
  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<ChannelModel> model;
  const std::optional<TunedChannelInputs> tuned = take_channel(state, position, lock_passed, model);
  if (!tuned) return;
  const TunedChannelView view = tuned_channel_view(*tuned);
  show_tuned_channel(live_screen, player_screen, view);
  // A locked channel is already current and in the history by now, but no link is asked for, so
  // neither the keyring nor a portal is troubled for it.
  if (view.lock_shown) {
    player.stop();
    state->write()->status_text = kLocked;
    player_screen.set_current_stream_info(QString::fromUtf8(kLocked));
  } else {
    start_channel_stream(live_screen, player_screen, guide_screen, state, player, tuned->channel, position,
                         lock_passed);
  }
  if (model) set_current_rows(*model, position, position);
  live_screen.scroll_channel_into_view(static_cast<int>(position));
  // Comes after the channel has been made current, since the refresh gets nothing but the screens
  // and the state to work from.
  refresh_now_next(live_screen, guide_screen, state);
  print_timing("play_index", start);
}

void play_resolved_stream(PlayerScreen& window, const AppStateBox& state, Player& player, const LinkResult& result) {
  // An address the player would refuse is said as such, not left to the watchdog's "did not play".
  const std::optional<std::string> refused = result.ok ? refused_address_text(result.text) : std::nullopt;
  if (!result.ok || refused) {
    // Either the refusal or, for a failed result, its sentence. An address in `result.text` does
    // not get here, which matters because it may hold a password and this text is shown.
    const std::string text = refused.value_or(result.text);
    player.stop();
    state->write()->status_text = text;
    window.set_current_stream_info(QString::fromStdString(text));
    return;
  }
  // Clears "Tuning…" or an earlier failure, so that an old sentence does not stand beside a stream
  // that is being loaded.
  state->write()->status_text.reset();
  reset_track_choices(state, player);
  player.load_url(result.text);
  mark_playback_start();
  window.set_stream_loading(true);
}

void apply_stream_result(PlayerScreen& window, const AppStateBox& state, const std::optional<std::string>& expected,
                         const LinkResult& result) {
  // Held for the whole call so the player cannot go away meanwhile; without a player the result is
  // dropped.
  std::shared_ptr<Player> player = main_player();
  apply_result_with(window, state, expected, result, player.get());
}

void resume_last_channel(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                         const AppStateBox& state, Player& player) {
  std::optional<std::string> recent;
  SharedChannels channels;
  int64_t profile = 0;
  {
    auto s = state->write();
    profile = s->active_profile_id;
    // Shares the list, so the searches below run without holding the state, which
    // locked_for_resume and tune_channel ask for themselves.
    channels = s->channels_shown;
    auto refs = recent_channel_refs(s->db, profile, 1);
    if (refs && !refs->empty()) recent = refs->front();
  }
  if (recent) {
    for (uint32_t i = 0; i < channels->size(); ++i) {
      if (channel_ref((*channels)[i]) != *recent) continue;
      // If the last channel is locked the search stops, and the loop below takes the first
      // unlocked channel from the top of the list, not a neighbour.
      if (!locked_for_resume(state, profile, (*channels)[i]))
        return tune_channel(live_screen, player_screen, guide_screen, state, player, i);
      break;
    }
  }
  for (uint32_t i = 0; i < channels->size(); ++i)
    if (!locked_for_resume(state, profile, (*channels)[i]))
      return tune_channel(live_screen, player_screen, guide_screen, state, player, i);

  // Reached when the list is empty or each channel in it is locked: the header is emptied and no
  // channel stays current.
  player.stop();
  state->write()->current_channel.reset();
  live_screen.set_current_channel_name(QString());
  live_screen.set_current_channel_number(QString());
  live_screen.set_lock_screen_shown(false);
}

void play_channel_record(const ChannelPlayScreens& w, const AppStateBox& state, Player& player,
                         const Channel& channel) {
  const std::string ref = channel_ref(channel);
  // Looks in the list shown at the time of the call, so the same lambda serves before and after
  // the list is reloaded below.
  const auto find = [&]() -> std::optional<uint32_t> {
    SharedChannels channels = state->read()->channels_shown;
    for (uint32_t i = 0; i < channels->size(); ++i)
      if (channel_ref((*channels)[i]) == ref) return i;
    return std::nullopt;
  };
  auto position = find();
  // The channel may be hidden by the chosen group or the finder's text, so both are reset and the
  // list is loaded again before it is given up as gone.
  if (!position) {
    {
      auto s = state->write();
      s->selected_group_row = 0;
      s->find_text.clear();
    }
    w.live.set_channel_finder_text(QString());
    // The index follows every change through its reloads: the whole list is read from it, not again.
    refresh_groups(w.live, state, false);
    refresh_channel_list(w.live, w.guide, state);
    position = find();
  }
  if (!position) {
    show_toast(w.dialogs, QString::fromStdString("\"" + channel.name + "\" is not in your playlists any more"));
    return;
  }
  // The page changes only once the channel is found; a missing one leaves the user where they
  // were, with the message.
  w.window.set_current_page(QStringLiteral("live"));
  tune_channel(w.live, w.player, w.guide, state, player, *position);
  w.window.focus_key_handler();
}

void set_fullscreen(WindowScreen& window_screen, PlayerScreen& player_screen, const AppStateBox& state, bool on) {
  state->write()->fullscreen = on;
  player_screen.set_fullscreen_mode(on);
  // Null when no window matches; the state, the player's mode and the menu bar still change, and
  // only the window's own state is left alone.
  QQuickWindow* native = native_window_of(window_screen);
  // The menu bar goes after the window is full screen and comes back before it leaves.
  if (on) {
    // Adds one flag and keeps the others. Leaving removes just that flag, so a window that was
    // maximized before is maximized again.
    if (native) native->setWindowStates(native->windowStates() | Qt::WindowFullScreen);
    set_menu_bar_visible(window_screen, false);
  } else {
    set_menu_bar_visible(window_screen, true);
    if (native) native->setWindowStates(native->windowStates() & ~Qt::WindowFullScreen);
  }
  window_screen.focus_key_handler();
}

void zap_channels(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                  const AppStateBox& state, Player& player, int32_t step) {
  int64_t count = 0;
  // -1 stands for no current channel, so one step forward from it lands on 0, the first row.
  int64_t current = -1;
  {
    auto s = state->read();
    count = static_cast<int64_t>(s->channels_shown->size());
    if (s->current_index) current = *s->current_index;
  }
  // An empty list has nothing to tune, and the remainder below would divide by zero.
  if (count == 0) return;
  // C++ gives a negative remainder for a negative number, hence the second round: with 5 channels,
  // stepping -1 from 0 gives -1, then 4, the last row. Stepping 1 from 4 gives 0.
  const int64_t target = ((current + step) % count + count) % count;
  tune_channel(live_screen, player_screen, guide_screen, state, player, static_cast<uint32_t>(target));
}

void play_channel_row(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                      const AppStateBox& state, Player& player, int32_t row) {
  // Refused before the cast, which would turn -1 into a huge position. A row past the end needs no
  // test, as take_channel turns it down.
  if (row < 0) return;
  tune_channel(live_screen, player_screen, guide_screen, state, player, static_cast<uint32_t>(row));
}

void play_channel_fullscreen(const FullScreenTuneScreens& w, const AppStateBox& state, Player& player, int32_t row) {
  // Both ends are checked here because tune_channel does not report a position it turned down, and
  // the window would go full screen without a new channel.
  if (row < 0 || static_cast<size_t>(row) >= state->read()->channels_shown->size()) return;
  tune_channel(w.live, w.player, w.guide, state, player, static_cast<uint32_t>(row));
  set_fullscreen(w.window, w.player, state, true);
}

void install_tuning_callbacks(const FullScreenTuneScreens& w, const AppStateBox& state,
                              std::shared_ptr<Player> player) {
  // The callbacks hold the screens weakly but own a share of the player, so it lives at least as
  // long as they stay installed.
  const WeakScreens weak(w);
  w.live.on_play_channel_row(guarded(weak, [state, player](const auto& s, int row) {
    play_channel_row(s.live, s.player, s.guide, state, *player, row);
  }));
  w.live.on_play_channel_fullscreen(
      guarded(weak, [state, player](const auto& s, int row) { play_channel_fullscreen(s, state, *player, row); }));
  w.live.on_tune_channel_index(guarded(weak, [state, player](const auto& s, int step) {
    zap_channels(s.live, s.player, s.guide, state, *player, step);
  }));
}

}  // namespace kr
