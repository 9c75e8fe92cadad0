/*
 * Runs a separate window of up to four tiles, each playing a channel with a player of its own
 * while the main player is stopped. open_multiview builds the state on first use and keeps it in
 * the module; leaving stops the tiles and hides the window, so the next opening reuses both window
 * and players. tune_tile and stop_tile change what a tile plays, and a stream address that arrives
 * later is taken only if the tile still waits for that very request. The rows on screen are worked
 * out afresh from the tiles, after a change and on a timer. The state owns the window, so the
 * window's handlers hold the state weakly.
 */
#include "multiview/multiview.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <cstdio>

#include "base/clock.h"
#include "base/text.h"
#include "db/marks.h"
#include "dialogs_screen.h"
#include "engine_binding.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live/row_builders.h"
#include "live/stream_resolution.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "multiview/tile_renderer.h"
#include "names/names.h"
#include "playback/mpv_names.h"
#include "playback/mpv_player.h"
#include "player_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/qt_text.h"
#include "spine/secrets_ui.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "theme.h"
#include "vod/vod_texts.h"
#include "window_screen.h"

namespace kr {

namespace {

// A clock handed in by the module replaces the system's, and with it the start times and the time
// limits in compute_row.
SteadyTime steady_now(const MultiviewState& mv) { return mv.clock ? mv.clock() : std::chrono::steady_clock::now(); }

// Flushed line by line, so a program reading the output through a pipe gets the line at once.
void print_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Takes a wide signed number so that -1, which stands for no tile in the picker, is turned away
// before a cast to unsigned.
bool valid_tile(int64_t tile) { return tile >= 0 && tile < 4; }

// The heard tile is unmuted, every other tile muted. What the sound switch said no longer holds.
void apply_muting(MultiviewState& mv) {
  // Tiles without a player are passed over; tune_tile sets the mute state when it starts one.
  for (size_t i = 0; i < mv.tiles.size(); ++i)
    if (mv.tiles[i].player) mv.tiles[i].player->set_mute(i != mv.audio_tile);
  // Just the two sentences of the sound switch are cleared; another message, such as the one for a
  // full window, stays.
  const QString line = mv.window().get_status_text();
  if (line == kSoundOff || line == kSoundOn) mv.window().set_status_text(QString());
}

// Without the application state both flags are off. Callers must come in without holding the state
// themselves, since it is opened for writing here.
std::pair<bool, bool> tidy_flags() {
  const AppStateBox state = main_app();
  if (!state) return {false, false};
  auto s = state->write();
  return load_tidy_flags(s->db);
}

// The order of the cases is the rule: a message beats a picture, a picture beats a time limit, and
// "tuning" is what remains.
TileRow compute_row(const MultiviewState& mv, size_t i, SteadyTime now, std::pair<bool, bool> tidy) {
  const TileState& tile = mv.tiles[i];
  if (!tile.channel) return TileRow{};
  TileRow row;
  row.title = to_qstring(tidy_channel_name(tile.channel->name, tidy.first, tidy.second));
  row.empty = false;
  // The mark says whose sound is on: none while the sound switch has the heard tile muted.
  // Every read here is the engine's last report: a tick must not wait on a tile whose first picture waits
  // for this thread to draw it.
  row.heard = i == mv.audio_tile && !(tile.player && tile.player->reported_muted());
  // Time runs from tune_tile, not from the moment the address was loaded, and a tile that was
  // never started is past no limit.
  const auto since = [&](std::chrono::milliseconds d) { return tile.started_at && now - *tile.started_at > d; };
  // Example without a picture: a loaded player that reports idle still says "tuning" at 1.5 s and
  // "did not play" at 2.1 s. One that is not idle says "tuning" until 20 s have passed, then "no
  // picture". The `loaded` test matters because a player that has no address yet is idle too.
  if (tile.message) {
    row.status = to_qstring(*tile.message);
  } else if (tile.player && tile.player->reported_int_property(mpv::kVideoWidth)) {
    row.status = QString();
  } else if (tile.loaded && tile.player && tile.player->reported_flag_property(mpv::kIdleActive).value_or(false) &&
             since(std::chrono::seconds(2))) {
    row.status = kTileDidNotPlay;
  } else if (since(std::chrono::seconds(20))) {
    row.status = kTileNoPicture;
  } else {
    row.status = kTileTuning;
  }
  return row;
}

// A copy of what was asked for, held by the callbacks in place of a pointer to the tile. The
// number tells apart two requests for the same channel on the same tile.
struct TileLinkRequest {
  uint32_t tile;
  std::string channel_ref;
  uint64_t number;
};

// The end of a tile's stream request, at once or from the portal worker.
void tile_link_result(const std::weak_ptr<MultiviewState>& weak, const TileLinkRequest& request,
                      const LinkResult& result) {
  // The answer can come after the multiview state has gone; it is then dropped.
  const auto mv = weak.lock();
  if (!mv || request.tile >= mv->tiles.size()) return;
  TileState& tile = mv->tiles[request.tile];
  // The user put another channel on the tile, emptied it, or asked again since.
  if (!tile.channel || channel_ref(*tile.channel) != request.channel_ref || tile.link_request != request.number) return;
  // `text` has two meanings: the sentence to show when the request failed, the stream's address
  // when it worked.
  if (!result.ok) {
    tile.message = result.text;
  } else if (tile.player) {
    // Before the tile's render context exists the address waits for it.
    tile.player->load_url(result.text);
    // From here on an idle player means failure to compute_row, no longer waiting.
    tile.loaded = true;
  }
  // A fresh frame gives the renderer its turn, which a waiting address depends on.
  request_multiview_redraw(*mv);
}

QQuickWindow* platform_window(MultiviewState& mv) { return mv.handle ? mv.handle->window : nullptr; }

// The main window's Theme object, so the multiview window follows its colours and text scale.
Theme* main_theme(WindowScreen& main_window) {
  // Null when the main window has no native window or no QML engine; create_multiview then makes a
  // theme of its own.
  QQuickWindow* native = native_window_of(main_window);
  QQmlEngine* engine = native ? qmlEngine(native) : nullptr;
  return engine ? bound_to_engine<Theme>(engine, "Theme") : nullptr;
}

// A handler that needs one screen of the main window and the application state: nothing when either has
// gone. The window's handlers hold its state weakly: the state owns the window.
template <class Screen, class... A>
std::function<void(A...)> main_handler(Screen& main_window, const std::weak_ptr<MultiviewState>& own,
                                       void (*handler)(Screen&, const AppStateBox&, MultiviewState&, A...)) {
  // The locked pointer is kept for the whole call, so the state cannot be destroyed under a
  // running handler.
  return guarded(main_window, [own, handler](const ScreenSet<Screen>& s, A... args) {
    const auto mv = own.lock();
    const AppStateBox state = main_app();
    if (mv && state) handler(s.get(), state, *mv, args...);
  });
}
// The same for handlers that need nothing of the main window.
template <class... A>
std::function<void(A...)> with_multiview(const std::weak_ptr<MultiviewState>& own,
                                         void (*handler)(MultiviewState&, A...)) {
  return [own, handler](A... args) {
    if (const auto mv = own.lock()) handler(*mv, args...);
  };
}

void install_window_handlers(const ChannelPlayScreens& screens, const std::weak_ptr<MultiviewState>& own,
                             MultiviewWindow& w) {
  w.on_layout_chosen(with_multiview<int>(own, &choose_layout));
  w.on_change_tile(main_handler<LiveScreen, int32_t>(screens.live, own, &open_tile_picker));
  // Written out instead of using main_handler, because the window sends a QString and the search
  // takes a std::string.
  w.on_search_edited(guarded<LiveScreen>(screens, [own](const ScreenSet<LiveScreen>& s, const QString& text) {
    const auto mv = own.lock();
    const AppStateBox state = main_app();
    if (mv && state) search_multiview_channels(s.live, state, *mv, text.toStdString());
  }));
  w.on_channel_picked(main_handler<WindowScreen, int32_t>(screens.window, own, &pick_channel));
  w.on_hear_tile(with_multiview<int32_t>(own, &hear_tile));
  w.on_remove_tile([own](int tile) {
    const auto mv = own.lock();
    if (!mv || !valid_tile(tile)) return;
    // Stopped first: this clears the tile's channel, so the loop below cannot choose the same tile
    // again.
    stop_tile(*mv, static_cast<uint32_t>(tile));
    // The heard tile gone, the sound goes to the first tile that still plays.
    if (mv->audio_tile != static_cast<uint32_t>(tile)) return;
    // Example: tile 2 was heard and is removed, tile 0 is empty and tile 1 has a channel, so tile
    // 1 is heard. With no channel left anywhere, audio_tile keeps its value.
    for (uint32_t i = 0; i < mv->tiles.size(); ++i)
      if (mv->tiles[i].channel) return set_audio_tile(*mv, i);
  });
  w.on_full_screen_tile(guarded(screens, [own](const ChannelPlayScreens& s, int32_t tile) {
    const auto mv = own.lock();
    const AppStateBox state = main_app();
    if (mv && state) full_screen_tile(s, state, *mv, tile);
  }));
  // No channel is passed on, so leave_multiview returns to the one the main window had.
  w.on_close_clicked(guarded(screens, [own](const ChannelPlayScreens& s) {
    const auto mv = own.lock();
    const AppStateBox state = main_app();
    if (mv && state) leave_multiview(s, state, *mv, std::nullopt);
  }));
  w.on_toggle_sound(with_multiview<>(own, &toggle_tile_sound));
}

// Creates the state, its window and its notifier; a failure is shown in the main window.
std::shared_ptr<MultiviewState> create_multiview(const ChannelPlayScreens& screens,
                                                 const MultiviewModuleState& module) {
  auto mv = std::make_shared<MultiviewState>();
  mv->tile_players = module.tile_players;
  mv->clock = module.clock;
  const std::weak_ptr<MultiviewState> own = mv;
  Theme* theme = main_theme(screens.window);
  if (!theme) {
    // The window gets a bare pointer, so the state keeps the theme alive; the destructor drops the
    // window before the members go.
    mv->own_theme = std::make_unique<Theme>(nullptr);
    theme = mv->own_theme.get();
  }
  auto built = new_multiview_window(theme);
  if (!built) {
    show_toast(screens.dialogs, QStringLiteral("Multiview could not start: ") + built.error());
    // Null leaves module.open empty, so the next attempt builds everything anew.
    return nullptr;
  }
  mv->handle = std::move(*built);
  // Four rows from the start, one per tile, so that refresh_tile_status can replace them by index.
  mv->tile_rows = std::make_shared<RecordListModel<TileRow>>(std::vector<TileRow>(4));
  mv->picker_rows = std::make_shared<RecordListModel<PickerRowData>>();
  MultiviewWindow& w = mv->window();
  w.set_tiles(mv->tile_rows);
  w.set_picker_rows(mv->picker_rows);
  w.set_hint_text(kMultiviewHint);
  mv->refresh_timer = std::make_unique<QTimer>();
  // Held weakly: the state owns the timer, and a strong pointer in its callback would keep the
  // state alive for good.
  QObject::connect(mv->refresh_timer.get(), &QTimer::timeout, [own] {
    if (const auto state = own.lock()) run_multiview_status_tick(*state);
  });
  mv->refresh_timer->start(kMultiviewRefreshMs);
  // Needs the finished window, so it comes after the handle is set.
  mv->renderer = TileRenderer::install(mv->handle->window, mv);
  if (!mv->renderer) {
    show_toast(screens.dialogs, QStringLiteral("Multiview could not start: rendering notifier: the window is missing"));
    return nullptr;
  }
  install_window_handlers(screens, own, w);
  // Closing the main window ends the program: the multiview window must not hold it open.
  if (QQuickWindow* native = native_window_of(screens.window)) {
    // The multiview window is the connection's context, so Qt drops the connection when that
    // window is destroyed.
    QObject::connect(native, &QWindow::visibleChanged, mv->handle->window, [native, own] {
      const auto state = own.lock();
      if (!native->isVisible() && state && state->handle) state->handle->window->hide();
    });
  }
  return mv;
}

// Three outcomes: a channel already on a tile is just heard there, otherwise it goes to the first
// free tile, and with no free tile a message says so.
void place_channel(WindowScreen& main_window, const AppStateBox& state, MultiviewState& mv, const Channel& channel) {
  const std::string ref = channel_ref(channel);
  std::optional<uint32_t> heard;
  for (uint32_t i = 0; i < mv.tiles.size(); ++i) {
    if (mv.tiles[i].channel && channel_ref(*mv.tiles[i].channel) == ref) {
      heard = i;
      break;
    }
  }
  if (!heard) {
    // Only tiles of the current layout are tried. With two tiles shown and both taken, tiles 2 and
    // 3 stay unused and the message appears.
    const int count = std::clamp(mv.window().get_tile_count(), 0, 4);
    for (int i = 0; i < count; ++i) {
      if (mv.tiles[static_cast<size_t>(i)].channel) continue;
      // The tile becomes the heard one first, so it starts with its sound on.
      mv.audio_tile = static_cast<uint32_t>(i);
      tune_tile(main_window, state, mv, static_cast<uint32_t>(i), channel);
      heard = static_cast<uint32_t>(i);
      break;
    }
  }
  if (!heard) {
    mv.window().set_status_text(kEveryTileBusy);
    return;
  }
  mv.audio_tile = *heard;
  // tune_tile sets the mute state of its own tile alone, so the tile heard before is silenced
  // here.
  apply_muting(mv);
  refresh_tile_status(mv);
}

}  // namespace

MultiviewState::~MultiviewState() {
  // No tick may fall into the teardown that follows.
  if (refresh_timer) refresh_timer->stop();
  // The window first (its scene graph frees the render contexts), then the tile players.
  handle.reset();
  for (TileState& tile : tiles) tile.player.reset();
}

std::expected<std::shared_ptr<Player>, std::string> create_tile_player() {
  // With the libmpv output the picture is drawn by the program and mpv opens no window. "idle"
  // keeps a player without a stream alive, so a tile can reuse it. The demuxer limit is per
  // player: four tiles may hold 4 x 24 = 96 MiB of read-ahead. Players start muted, and tune_tile
  // unmutes the heard one.
  std::vector<MpvOption> options = {
      {mpv::kVo, "libmpv"},
      {mpv::kHwdec, "auto-safe"},
      {"idle", "yes"},
      {mpv::kCache, "yes"},
      {mpv::kDemuxerMaxBytes, "24MiB"},
      {mpv::kNetworkTimeout, "", 15},
      {mpv::kUserAgent, "KORVANTE Desktop"},
      {mpv::kTerminal, "no"},
      {mpv::kMute, "yes"},
  };
  options.insert(options.end(), safe_mpv_options().begin(), safe_mpv_options().end());
  auto handle = create_mpv_handle(options);
  if (!handle) return std::unexpected(handle.error());
  // The tile renderer marks it ready with the tile's render context; a video output without one would
  // give up on the stream.
  return std::make_shared<MpvPlayer>(*handle, std::make_shared<MpvSlots>());
}

void open_multiview(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewModuleState& module,
                    std::optional<Channel> channel) {
  // Built before anything else is touched: if this fails, the main window goes on playing as
  // before.
  if (!module.open) {
    auto created = create_multiview(w, module);
    if (!created) return;
    module.open = std::move(created);
  }
  const std::shared_ptr<MultiviewState> mv = module.open;
  // On-demand playback has its own way to stop, which has to run before the player is stopped
  // below.
  if (w.player.get_vod_mode() && module.stop_on_demand) module.stop_on_demand();
  set_fullscreen(w.window, w.player, state, false);
  if (const auto player = main_player()) player->stop();
  w.player.set_stream_loading(false);
  std::optional<Channel> current;
  {
    // The hold on the state ends with this block, because place_channel opens the state again
    // through tune_tile.
    auto s = state->write();
    s->status_text = kOnInMultiview;
    current = s->current_channel;
  }
  w.player.set_current_stream_info(kOnInMultiview);
  // A channel asked for goes first; without one, the main window's current channel moves over.
  if (!channel) channel = std::move(current);
  if (channel) place_channel(w.window, state, *mv, *channel);
  QQuickWindow* window = platform_window(*mv);
  // A window already on screen is left where the user put it.
  if (window && !window->isVisible()) {
    // Where the main window is, at the window's own size (the tile layout is made for it).
    if (QQuickWindow* main = native_window_of(w.window)) window->setPosition(main->position());
    window->show();
  }
  refresh_tile_status(*mv);
}

void open_multiview_at(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewModuleState& module,
                       uint32_t position) {
  std::optional<Channel> channel;
  {
    // The channel is copied out and the state let go before open_multiview opens it for writing.
    auto s = state->read();
    if (position < s->channels_shown->size()) channel = (*s->channels_shown)[position];
  }
  // A position past the list opens the window with the channel that plays, as the menu's other ways do.
  open_multiview(w, state, module, std::move(channel));
}

// Puts a channel on a tile, replacing what it played. The steps are ordered so that the old stream
// is silent before the tile describes the new one, and the new one has its mute state before it
// can load.
void tune_tile(WindowScreen& main_window, const AppStateBox& state, MultiviewState& mv, uint32_t tile,
               const Channel& channel) {
  if (tile >= mv.tiles.size()) return;
  bool locked = false;
  int64_t unlocked_until = 0;
  {
    auto s = state->write();
    locked = is_channel_locked(s->db, s->active_profile_id, channel).value_or(false);
    unlocked_until = s->unlocked_until_ms;
  }
  TileState& t = mv.tiles[tile];
  // Made on first use and kept: stop_tile stops the player but does not destroy it.
  if (!t.player) {
    auto made = mv.tile_players ? mv.tile_players() : create_tile_player();
    if (!made) {
      // The tile keeps what it had.
      mv.window().set_status_text(to_qstring(made.error()));
      return;
    }
    t.player = *made;
  }
  t.player->stop();
  t.channel = channel;
  t.started_at = steady_now(mv);
  t.loaded = false;
  t.message.reset();
  // Makes earlier requests stale. If request 5 is still open and the same channel is tuned again
  // as 6, the answer to 5 finds 6 on the tile and is dropped.
  t.link_request = ++mv.link_requests;
  // A locked channel stays on the tile with its message, and no stream is asked for. The time is
  // checked when tuning, so a later unlocking takes effect with the next tune_tile.
  if (locked && now_ms() >= unlocked_until) {
    t.message = kTileLocked;
    refresh_tile_status(mv);
    return;
  }
  // Set before the address can load, so a tile that is not heard makes no sound as it starts.
  t.player->set_mute(tile != mv.audio_tile);
  resolve_tile_stream(main_window, state, mv, tile);
  request_multiview_redraw(mv);
  refresh_tile_status(mv);
}

void resolve_tile_stream(WindowScreen& main_window, const AppStateBox& state, MultiviewState& mv, uint32_t tile) {
  const TileState& t = mv.tiles[tile];
  if (!t.channel) return;
  // Copied before the request goes out: the answer may come at once or much later, and by then the
  // tile may hold something else.
  const TileLinkRequest request{tile, channel_ref(*t.channel), t.link_request};
  const std::string ref = t.channel->stream_url;
  const int64_t playlist_id = t.channel->playlist_id;
  const bool asked = start_stream_link(
      state, ref, playlist_id,
      guarded(main_window, [own = mv.weak_from_this(), request](
                               const ScreenSet<WindowScreen>&, const AppStateBox&,
                               const LinkResult& result) { tile_link_result(own, request, result); }),
      // Asked again once the keyring has answered, while the tile still waits for this channel.
      guarded(main_window, [request, state, own = mv.weak_from_this()](const ScreenSet<WindowScreen>& s) {
        // The same test as in tile_link_result: the tile must still hold this channel and this
        // request number.
        const auto mv = own.lock();
        if (!mv || request.tile >= mv->tiles.size()) return;
        TileState& again = mv->tiles[request.tile];
        if (!again.channel || channel_ref(*again.channel) != request.channel_ref ||
            again.link_request != request.number)
          return;
        // With the message gone the row can say "tuning" again, since a message hides all other
        // states.
        again.message.reset();
        // Keeps the old request number, so tuning the tile meanwhile still cancels this second
        // attempt.
        resolve_tile_stream(s.window, state, *mv, request.tile);
        refresh_tile_status(*mv);
      }));
  // False means that the keyring has not answered yet; the second callback above then carries on.
  if (!asked) {
    mv.tiles[tile].message = kWaitingForKeyring;
    refresh_tile_status(mv);
  }
}

void stop_tile(MultiviewState& mv, uint32_t tile) {
  if (tile >= mv.tiles.size()) return;
  TileState& t = mv.tiles[tile];
  if (t.player) t.player->stop();
  // Also cancels an open stream request, since its answer finds no channel on the tile.
  t.channel.reset();
  t.started_at.reset();
  t.loaded = false;
  t.message.reset();
  // An empty frame takes the last picture off the tile.
  set_tile_texture(mv.window(), tile, VideoFrame{});
  refresh_tile_status(mv);
}

// The tile may be empty: the others are then muted, and a channel put there later starts with its
// sound on.
void set_audio_tile(MultiviewState& mv, uint32_t tile) {
  if (tile >= mv.tiles.size()) return;
  mv.audio_tile = tile;
  apply_muting(mv);
  refresh_tile_status(mv);
}

// Ends multiview without destroying it. A given channel goes on in the main window in full screen;
// without one, the main window returns to its current channel, or failing that to the last one.
void leave_multiview(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewState& mv,
                     std::optional<Channel> channel) {
  // All four, including tiles that the layout does not show.
  for (uint32_t i = 0; i < mv.tiles.size(); ++i) stop_tile(mv, i);
  mv.window().set_picker_tile(-1);
  mv.window().set_status_text(QString());
  if (QQuickWindow* window = platform_window(mv)) window->hide();
  const std::shared_ptr<Player> player = main_player();
  if (!player) return;
  if (channel) {
    play_channel_record(w, state, *player, *channel);
    set_fullscreen(w.window, w.player, state, true);
    return;
  }
  std::optional<uint32_t> index;
  {
    // Read in a block of its own, so the state is free again when tune_channel gets it.
    auto s = state->read();
    index = s->current_index;
  }
  if (index) {
    tune_channel(w.live, w.player, w.guide, state, *player, *index);
  } else {
    resume_last_channel(w.live, w.player, w.guide, state, *player);
  }
}

void refresh_tile_status(MultiviewState& mv, SteadyTime now) {
  if (!mv.tile_rows) return;
  // Read once per pass and shared by the four rows, as it goes to the database.
  const auto tidy = tidy_flags();
  for (size_t i = 0; i < mv.tiles.size(); ++i) {
    TileRow row = compute_row(mv, i, now, tidy);
    const auto& rows = mv.tile_rows->rows();
    // An unchanged row is not set again, so a tick on which nothing happened sends no change to
    // the view.
    if (i < rows.size() && rows[i] == row) continue;
    mv.tile_rows->set_row(i, std::move(row));
  }
}

void refresh_tile_status(MultiviewState& mv) { refresh_tile_status(mv, steady_now(mv)); }

// Fills the picker. An empty search lists the channels the main window shows, up to a limit;
// otherwise the whole index is searched for a part of the name.
void search_multiview_channels(LiveScreen& main_window, const AppStateBox& state, MultiviewState& mv,
                               const std::string& text) {
  const std::string query = to_lower(trim(text));
  std::vector<Channel> results;
  std::string note;
  if (query.empty()) {
    SharedChannels shown;
    {
      auto s = state->read();
      shown = s->channels_shown;
    }
    const size_t n = std::min(shown->size(), kPickerListLimit);
    results.assign(shown->begin(), shown->begin() + static_cast<std::ptrdiff_t>(n));
    note = main_window.get_current_group_name().toStdString() + " · type to search every channel";
  } else {
    const SharedChannelIndex index = load_channel_index(state);
    if (index) {
      // Keys and channels are matched by index, so the loop stops at the shorter of the two.
      for (size_t i = 0; i < index->search_keys.size() && i < index->channels->size(); ++i) {
        // The query was trimmed and made lower case above, so it relies on keys in the same form.
        if (index->search_keys[i].find(query) == std::string::npos) continue;
        results.push_back((*index->channels)[i]);
        if (results.size() == kPickerFindLimit) break;
      }
    }
    // Reaching the limit exactly reads as "the first", even if nothing more would match. The
    // number is part of the sentence, so a change of kPickerFindLimit needs a change here.
    note = results.size() == kPickerFindLimit ? std::string("The first 300 found")
                                              : std::to_string(results.size()) + " found";
  }
  const auto [prefixes, suffixes] = tidy_flags();
  mv.picker_rows = std::make_shared<RecordListModel<PickerRowData>>(build_picker_rows(results, prefixes, suffixes));
  mv.window().set_picker_rows(mv.picker_rows);
  mv.window().set_picker_note(to_qstring(note));
  // Kept in the order of the rows, because pick_channel uses the row number as an index into it.
  // Moved last, since the rows and the note are made from it.
  mv.picker_results = std::move(results);
}

void request_multiview_redraw(MultiviewState& mv) {
  if (QQuickWindow* window = platform_window(mv); window_here(window)) window->update();
}

void run_multiview_status_tick(MultiviewState& mv) {
  if (!mv.handle) return;
  // A hidden window costs no work; open_multiview refreshes the rows once it is shown.
  if (QQuickWindow* window = platform_window(mv); window && window->isVisible()) refresh_tile_status(mv);
}

void choose_layout(MultiviewState& mv, int32_t count) {
  mv.window().set_tile_count(count);
  // Example: a count of 2 stops tiles 2 and 3, a count of 4 stops none. Tiles that leave the
  // layout lose their channel, so they do not play on unseen.
  if (count >= 0 && count <= 3) {
    for (int32_t i = count; i < 4; ++i) stop_tile(mv, static_cast<uint32_t>(i));
  }
  // The heard tile may just have left the layout: with tile 3 heard and two tiles shown, the sound
  // moves to tile 0.
  if (static_cast<int64_t>(mv.audio_tile) >= count) {
    mv.audio_tile = 0;
    apply_muting(mv);
    refresh_tile_status(mv);
  }
  request_multiview_redraw(mv);
}

void open_tile_picker(LiveScreen& main_window, const AppStateBox& state, MultiviewState& mv, int32_t tile) {
  // Filled before the picker opens, so it does not appear with the results of an earlier search.
  search_multiview_channels(main_window, state, mv, std::string());
  mv.window().set_picker_tile(tile);
}

void pick_channel(WindowScreen& main_window, const AppStateBox& state, MultiviewState& mv, int32_t row) {
  // Read first, because closing the picker below resets it to -1.
  const int32_t target = mv.window().get_picker_tile();
  std::optional<Channel> channel;
  if (row >= 0 && static_cast<size_t>(row) < mv.picker_results.size())
    channel = mv.picker_results[static_cast<size_t>(row)];
  // The picker closes even when the row or the tile turns out to be no good.
  mv.window().set_picker_tile(-1);
  if (!valid_tile(target) || !channel) return;
  tune_tile(main_window, state, mv, static_cast<uint32_t>(target), *channel);
  // The tile may have started muted in tune_tile; this makes it the heard one.
  set_audio_tile(mv, static_cast<uint32_t>(target));
}

void hear_tile(MultiviewState& mv, int32_t tile) {
  mv.window().set_status_text(QString());
  if (valid_tile(tile)) set_audio_tile(mv, static_cast<uint32_t>(tile));
}

void full_screen_tile(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewState& mv, int32_t tile) {
  if (!valid_tile(tile) || !mv.tiles[static_cast<size_t>(tile)].channel) return;
  // A copy, since leave_multiview stops the tiles and clears their channels before it plays this
  // one.
  const Channel channel = *mv.tiles[static_cast<size_t>(tile)].channel;
  leave_multiview(w, state, mv, channel);
}

void toggle_tile_sound(MultiviewState& mv) {
  if (mv.audio_tile >= mv.tiles.size()) return;
  const std::shared_ptr<Player>& player = mv.tiles[mv.audio_tile].player;
  if (!player) return;
  // Flips what the player last reported. audio_tile stays as it is, so the next apply_muting turns
  // the sound on again and clears the sentence.
  const bool muted = !player->reported_muted();
  player->set_mute(muted);
  mv.window().set_status_text(muted ? kSoundOff : kSoundOn);
  refresh_tile_status(mv);
}

void multiview_add_channel(WindowScreen& main_window, const AppStateBox& state, const MultiviewModuleState& module,
                           uint32_t tile, uint32_t row) {
  const auto mv = module.open;
  if (!mv || !state) return;
  std::optional<Channel> channel;
  {
    auto s = state->read();
    if (row < s->channels_shown->size()) channel = (*s->channels_shown)[row];
  }
  // Unlike pick_channel, this leaves the heard tile as it was.
  if (channel) tune_tile(main_window, state, *mv, tile, *channel);
}

void multiview_print_state(const MultiviewModuleState& module) {
  const auto mv = module.open;
  if (!mv) return print_line("multiview: closed");
  // The tick skips a hidden window, so the rows are brought up to date before their status is
  // printed.
  refresh_tile_status(*mv);
  const auto& rows = mv->tile_rows->rows();
  for (size_t i = 0; i < mv->tiles.size(); ++i) {
    const TileState& t = mv->tiles[i];
    if (!t.channel) continue;
    std::string picture = "none";
    if (t.player) {
      const auto w = t.player->reported_int_property(mpv::kVideoWidth);
      const auto h = t.player->reported_int_property(mpv::kVideoHeight);
      if (w && h) picture = std::to_string(*w) + "x" + std::to_string(*h);
    }
    // Tells whether the tile's player is unmuted, whichever tile audio_tile names.
    const bool heard = t.player && !t.player->reported_muted();
    // Tiles are printed counting from 1, while the step functions count from 0.
    print_line("multiview tile " + std::to_string(i + 1) + ": " + t.channel->name + " picture=" + picture +
               " heard=" + (heard ? "true" : "false") + " status=" + rows[i].status.toStdString());
  }
}

bool multiview_tiles_pictured(const MultiviewModuleState& module) {
  const auto mv = module.open;
  if (!mv || !mv->renderer) return false;
  bool any = false;
  for (size_t i = 0; i < mv->tiles.size(); ++i) {
    const TileState& t = mv->tiles[i];
    if (!t.channel) continue;
    // Two separate proofs: a reported width means the stream was decoded, a drawn frame means it
    // reached the window.
    if (!t.player || !t.player->reported_int_property(mpv::kVideoWidth) || mv->renderer->slot(i).frames_drawn() == 0)
      return false;
    any = true;
  }
  // False when no tile has a channel, so a wait on this does not end on an empty window.
  return any;
}

void multiview_snapshot(const MultiviewModuleState& module, const std::string& path) {
  const auto mv = module.open;
  if (!mv) return;
  *mv->snapshot_request = path;
  // A window with nothing new to draw makes no frame by itself, so one is asked for.
  request_multiview_redraw(*mv);
}

// Raises the window's own signal, so a scripted step takes the same path as a click. The other
// steps do likewise, apart from multiview_step_select.
void multiview_step_layout(const MultiviewModuleState& module, int32_t count) {
  if (const auto mv = module.open) mv->window().invoke_layout_chosen(count);
}
void multiview_step_close(const MultiviewModuleState& module) {
  if (const auto mv = module.open) mv->window().invoke_close_clicked();
}
// Goes straight to set_audio_tile, so unlike hear_tile it does not clear every status text.
// Negative numbers stop here, those past the last tile in set_audio_tile.
void multiview_step_select(const MultiviewModuleState& module, int32_t tile) {
  if (const auto mv = module.open; mv && tile >= 0) set_audio_tile(*mv, static_cast<uint32_t>(tile));
}
void multiview_step_full(const MultiviewModuleState& module, int32_t tile) {
  if (const auto mv = module.open) mv->window().invoke_full_screen_tile(tile);
}
// Opens the picker for a tile. It has to come before multiview_step_choose, which puts the channel
// on the tile the picker is open for.
void multiview_step_pick(const MultiviewModuleState& module, int32_t tile) {
  if (const auto mv = module.open) mv->window().invoke_change_tile(tile);
}
void multiview_step_find(const MultiviewModuleState& module, const std::string& text) {
  if (const auto mv = module.open) mv->window().invoke_search_edited(to_qstring(text));
}
void multiview_step_choose(const MultiviewModuleState& module, int32_t row) {
  if (const auto mv = module.open) mv->window().invoke_channel_picked(row);
}

void install_show_multiview(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewModulePtr module) {
  // The handler keeps its own share of the module, so the module lives at least as long as the
  // handler.
  w.live.on_show_multiview(guarded(w, [state, module = std::move(module)](const ChannelPlayScreens& s) {
    open_multiview(s, state, *module, std::nullopt);
  }));
}

void shut_down_multiview(MultiviewModuleState& module) {
  // Moved out first, so anything that looks at the module during the teardown finds multiview
  // closed.
  std::shared_ptr<MultiviewState> mv = std::move(module.open);
  if (!mv) return;
  if (QQuickWindow* window = platform_window(*mv)) window->hide();
  // The state's destructor frees the window (and with its scene graph every render context) before it
  // destroys the tile players.
  mv.reset();
}

}  // namespace kr
