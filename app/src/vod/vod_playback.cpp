/*
 * Plays films, episodes and other on-demand addresses on the main player, from the press of Play
 * to the return to live TV. A title's way leads through resolve_vod_stream, which waits for its
 * link, and resume_on_demand, which puts it into now_playing; tick_on_demand then follows it until
 * stop_on_demand. A bare address from play_on_demand sets other_playing instead and keeps no
 * history. The number main_play_request tells a late answer whether its play is still the wanted
 * one. State is borrowed in short blocks that end before a call that borrows it again.
 */
#include "vod/vod_playback.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/error.h"
#include "db/downloads.h"
#include "db/marks.h"
#include "db/settings.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "images/logos.h"
#include "live/stream_resolution.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "playback/ad_hooks.h"
#include "playback/mpv_names.h"
#include "playback/mpv_player.h"
#include "playback/playback.h"
#include "playback/playback_timers.h"
#include "playback/player.h"
#include "player_screen.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/opener.h"
#include "spine/qt_text.h"
#include "spine/secrets_ui.h"
#include "spine/setting_saved.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "vod/poster_rows.h"
#include "vod/vod_page.h"
#include "vod/vod_texts.h"
#include "vod/vod_workers.h"
#include "vod_screen.h"
#include "window_screen.h"

namespace kr {

namespace {

constexpr const char* kAskingPortal = "Asking the portal for the film…";
constexpr const char* kAskingPortalEpisode = "Asking the portal for the episode…";

// The text of a failed link is the sentence to show, that of a good one the address to play. The
// player is asked for now, not when the link was requested, and without one nothing starts.
void finish_vod_link(const OnDemandScreens& w, const AppStateBox& state, const VodPlayRequest& request,
                     const LinkResult& result) {
  if (!result.ok) return show_toast(w.dialogs, to_qstring(result.text));
  std::shared_ptr<Player> player = main_player();
  if (player) resume_on_demand(w, state, *player, result.text, request);
}

// The on-demand bar as a stream starts at `start_ms`: its title and start, nothing played yet, not paused.
void start_on_demand_bar(PlayerScreen& player_screen, const std::string& title, int64_t start_ms) {
  player_screen.set_vod_player_title(to_qstring(title));
  player_screen.set_vod_position_text(to_qstring(vod_time_text(static_cast<double>(start_ms) / 1000.0)));
  // The length stays blank until tick_on_demand has both a position and a duration from the
  // engine.
  player_screen.set_vod_duration_text(QString());
  player_screen.set_vod_player_progress(0.0f);
  player_screen.set_vod_paused(false);
  player_screen.set_vod_from_archive(false);
  player_screen.set_vod_mode(true);
}

// A failed read and a title never watched both give none, which the callers turn into a start at
// 0.
std::optional<int64_t> saved_position(const AppStateBox& state, std::string_view kind, const std::string& ref) {
  auto s = state->write();
  auto position = get_watch_position(s->db, s->active_profile_id, kind, ref);
  if (!position || !*position) return std::nullopt;
  return (*position)->position_ms;
}

// The stored episode at `index` among those of the season shown.
std::optional<Episode> episode_of_season(const VodPageState& page, int32_t index) {
  // The index counts rows of the shown season, not places in the whole list. With S1E1, S1E2,
  // S2E1, S2E2 stored and season 2 shown, index 1 skips the first two and gives S2E2. A negative
  // index, one past the season's end or a season choice out of range gives none.
  if (index < 0 || page.season_choice >= page.seasons.size()) return std::nullopt;
  const uint32_t season = page.seasons[page.season_choice];
  int32_t n = 0;
  for (const Episode& e : page.episodes) {
    if (e.season != season) continue;
    if (n++ == index) return e;
  }
  return std::nullopt;
}

// The film page's "waiting" line goes once the keyring has answered, while that page is there.
void clear_waiting_status(const WeakScreens<VodScreen>& page) {
  page.run([](const ScreenSet<VodScreen>& s) {
    // The text is compared first, so that another status written in the meantime stays.
    if (s.vod.get_vod_detail_status() == QString::fromUtf8(kWaitingForKeyring)) s.vod.set_vod_detail_status(QString());
  });
}

}  // namespace

// Asks for the stream's link and plays it when the answer comes. start_stream_link returns false
// when the keyring has to answer first; its last callback then calls this function again with the
// same arguments, and that second pass takes a new number.
void resolve_vod_stream(const OnDemandScreens& w, WeakScreens<VodScreen> page, const AppStateBox& state,
                        const std::string& stream_ref, int64_t playlist_id, VodPlayRequest request) {
  // Each play raises the number, which makes earlier ones stale. If film A took 5 and film B then
  // took 6, the answer for A finds 6 and is dropped without a notice.
  const uint64_t number = ++state->write()->main_play_request;
  const auto current = [number](const AppStateBox& st) { return st->read()->main_play_request == number; };
  // The page of the film, or of the episode's series, says Play waits: a notice would be gone long before a
  // keyring that asks for its own password answers.
  const std::string waiting_title = request.series.value_or(request.reference);
  const bool asked = start_stream_link(
      state, stream_ref, playlist_id,
      guarded(w,
              [request, current](const OnDemandScreens& s, const AppStateBox& st, const LinkResult& r) {
                if (current(st)) finish_vod_link(s, st, request, r);
              }),
      [weak = WeakScreens(w), page, state, stream_ref, playlist_id, request, current, number, waiting_title] {
        WeakScreens<DialogsScreen>(weak).run(
            [](const auto& s) { clear_toast_if_unchanged(s.dialogs, QString::fromUtf8(kWaitingForKeyring)); });
        bool dropped = false;
        {
          auto s = state->write();
          // Another title may have begun to wait since; its entry is left alone.
          if (s->vod.play_waiting_for == waiting_title) s->vod.play_waiting_for.reset();
          // An empty or different number means that this wait was given up, by drop_waiting_play
          // or by a later play that also had to wait.
          dropped = s->vod.play_waiting_request != number;
          if (!dropped) s->vod.play_waiting_request.reset();
        }
        clear_waiting_status(page);
        // Both tests are needed: a newer play changes main_play_request, while drop_waiting_play
        // leaves that number alone and empties just the waiting one.
        if (current(state) && !dropped)
          weak.run(
              [&](const OnDemandScreens& s) { resolve_vod_stream(s, page, state, stream_ref, playlist_id, request); });
      });
  if (asked) return;
  state->write()->vod.play_waiting_request = number;
  // play_vod_reference passes no page, so the notice is the one place left to say it.
  if (!page) return show_toast(w.dialogs, QString::fromUtf8(kWaitingForKeyring));
  bool shown = false;
  {
    auto s = state->write();
    s->vod.play_waiting_for = waiting_title;
    const auto item = selected_vod_item(s->vod);
    // The selection may have moved to another title, as when the next episode starts by itself;
    // the waiting line must not stand under a title it does not belong to.
    shown = item && item->reference() == waiting_title;
  }
  if (!shown) return show_toast(w.dialogs, QString::fromUtf8(kWaitingForKeyring));
  page.run([](const ScreenSet<VodScreen>& s) { s.vod.set_vod_detail_status(QString::fromUtf8(kWaitingForKeyring)); });
}

// Puts a resolved title on the screen. A refused address returns before anything is changed, so
// what was playing goes on.
void resume_on_demand(const OnDemandScreens& w, const AppStateBox& state, Player& player, const std::string& address,
                      VodPlayRequest request) {
  if (auto refused = refused_address_text(address)) return show_toast(w.dialogs, to_qstring(*refused));
  // Read before the request is moved into the state below; after the move its fields must not be
  // used.
  const int64_t start_ms = request.position_ms;
  start_on_demand_bar(w.player, request.title, start_ms);
  {
    auto s = state->write();
    s->vod.now_playing = std::move(request);
    // Watched time is counted from this stamp, so the time spent waiting for the link is not added
    // to the history.
    s->vod.progress_stamp_ms = now_ms();
    // The player may still report the end of the item before; until the end is armed again,
    // tick_on_demand ignores it.
    s->vod.end_armed = false;
    s->pending_catchup.reset();
  }
  w.live.set_current_channel_name(QString());
  w.live.set_current_channel_number(QString());
  reset_track_choices(state, player);
  start_on_demand_loading(w.player, state);
  // The address and the start position go to the hook; there is no load call of its own here.
  ad_hooks().start_preroll_ad(state, player, address, start_ms);
  set_fullscreen(w.window, w.player, state, true);
}

// Resets the two things check_on_demand_start judges by, the started flag and the start time, and
// shows the loading sign.
void start_on_demand_loading(PlayerScreen& player_screen, const AppStateBox& state) {
  state->write()->vod.started = false;
  mark_playback_start();
  player_screen.set_vod_paused(false);
  player_screen.set_stream_loading(true);
}

// Returns true just when it gave the start up and stopped the playback, so the caller must not go
// on with the item. Once the item has started, or when other_playing runs without now_playing, it
// returns false at once.
bool check_on_demand_start(const OnDemandTickScreens& w, const AppStateBox& state, Player& player,
                           std::chrono::steady_clock::time_point now) {
  std::string kind;
  {
    auto s = state->read();
    if (!s->vod.now_playing || s->vod.started) return false;
    kind = s->vod.now_playing->kind;
  }
  // A pre-roll's picture awaited or shown: the film is not loaded yet.
  if (ad_hooks().video_ad_active()) return false;
  const auto start = playback_start();
  if (!start) return false;
  // Either report is enough: a stream with sound alone has a time position but no video width.
  if (player.reported_int_property(mpv::kVideoWidth) || player.reported_double_property(mpv::kTimePos)) {
    state->write()->vod.started = true;
    return false;
  }
  const double elapsed = elapsed_seconds(now, *start);
  const bool idle = player.reported_flag_property(mpv::kIdleActive).value_or(false);
  // An idle engine is given up after kIdleFailSeconds, one that is still trying after
  // kNoPictureFailSeconds. Until the limit that applies has passed, the start stays open and the
  // next tick asks again.
  if (!(idle && elapsed > kIdleFailSeconds) && elapsed <= kNoPictureFailSeconds) return false;
  const std::string text = on_demand_failed_text(kind == "EPISODE", idle);
  std::optional<std::string> page_title;
  {
    auto s = state->read();
    const VodPlayRequest& playing = *s->vod.now_playing;
    // Taken before stop_on_demand, which empties now_playing. An episode is looked up by its
    // series, since that is what the page selects.
    page_title = playing.series.value_or(playing.reference);
  }
  stop_on_demand(w, state, player);
  show_toast(w.dialogs, to_qstring(text), kLongToastMs);
  // The film's page, or its series', keeps the sentence while it shows that title.
  const auto item = selected_vod_item(state->read()->vod);
  // Set after stop_on_demand, because that shows the details again through show_vod_details.
  if (item && item->reference() == *page_title) w.vod.set_vod_detail_status(to_qstring(text));
  return true;
}

void save_vod_progress(const AppStateBox& state, double position_s, double duration_s) {
  auto s = state->write();
  if (!s->vod.now_playing) return;
  const int64_t now = now_ms();
  // Watched time is the clock time since the last stamp, not the distance in the film: a stamp of
  // 100000 and a clock at 110500 add 10500 ms, and a seek of twenty minutes adds nothing by
  // itself. A clock set back would give a negative number and counts as 0.
  const int64_t watched = std::max<int64_t>(0, now - s->vod.progress_stamp_ms);
  s->vod.progress_stamp_ms = now;
  const VodPlayRequest& playing = *s->vod.now_playing;
  (void)save_history(s->db, s->active_profile_id, playing.kind, playing.reference, playing.title,
                     stored_watch_position_ms(position_s, duration_s), whole_ms(duration_s), watched);
}

// Draws the bar and the time for a wanted position; it does not seek. A fraction of 0.25 in a film
// of 7200 s shows the time of 1800 s. Without a known length the bar moves and the time text
// stays.
void show_seek_target(PlayerScreen& window, const AppStateBox& state, Player& player, double fraction) {
  {
    auto s = state->read();
    if (!s->vod.now_playing && !s->vod.other_playing) return;
  }
  // std::clamp hands a NaN back unchanged, so it is turned into 0 first; 1.4 becomes 1.0.
  const double target = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  window.set_vod_player_progress(static_cast<float>(target));
  if (const auto duration = player.reported_double_property(mpv::kDuration); duration && *duration > 0)
    window.set_vod_position_text(to_qstring(vod_time_text(target * *duration)));
}

// Lets the next end count even if no tick has yet seen the item short of its end, as after a seek
// straight to the last second.
void arm_on_demand_end(const AppStateBox& state) {
  auto s = state->write();
  if (s->vod.now_playing || s->vod.other_playing) s->vod.end_armed = true;
}

void tick_on_demand(const OnDemandTickScreens& w, const AppStateBox& state, Player& player) {
  int64_t stamp = 0;
  {
    auto s = state->read();
    if (!s->vod.now_playing && !s->vod.other_playing) return;
    stamp = s->vod.progress_stamp_ms;
  }
  // While a video ad is active nothing below runs: no position is shown or saved, and no end is
  // acted on.
  if (ad_hooks().video_ad_active()) return;
  // The button follows the engine: a pause asked before the film was loaded does not outlive the load.
  w.player.set_vod_paused(player.is_paused());
  // True means that the item was stopped and the pages redrawn, so there is nothing left to
  // follow.
  if (check_on_demand_start(w, state, player, std::chrono::steady_clock::now())) return;
  // The engine's last reports: a tick right after a start or a seek finds the first picture waiting for
  // this thread, and a plain read would wait until the engine gave that picture up.
  const auto position = player.reported_double_property(mpv::kTimePos);
  const auto duration = player.reported_double_property(mpv::kDuration);
  if (position && duration) {
    w.player.set_vod_position_text(to_qstring(vod_time_text(*position)));
    w.player.set_vod_duration_text(to_qstring(vod_time_text(*duration)));
    w.player.set_vod_player_progress(*duration > 0 ? static_cast<float>(*position / *duration) : 0.0f);
    // save_vod_progress moves the stamp on, which spaces these saves at least ten seconds apart.
    // With other_playing alone the call returns without saving.
    if (now_ms() - stamp >= 10'000) save_vod_progress(state, *position, *duration);
    ad_hooks().check_midroll_ad(state, player, *position, *duration);
  }
  // The end is asked of the engine, and only in the last second (or, without a length, once playing): a tick
  // during a first picture after a start or a seek would otherwise wait on it.
  const bool near_end = position && (!duration || *duration <= 0 || *position >= *duration - 1.0);
  // For a film of 5400 s the engine is asked from 5399 s on; at 5000 s, or without a position, the
  // answer is no without asking.
  const bool ended = near_end && player.is_eof_reached();
  std::optional<Episode> next;
  {
    auto s = state->write();
    // The end counts once per item, and only after the item was seen playing or was sought in: while the
    // next episode is resolved, or after its link failed, the old end starts nothing more.
    if (!ended) {
      s->vod.end_armed = true;
      return;
    }
    if (!s->vod.end_armed) return;
    s->vod.end_armed = false;
    const auto& playing = s->vod.now_playing;
    if (playing && playing->kind == "EPISODE" && playing->series) {
      const auto& episodes = s->vod.episodes;
      // The next episode is the one that follows in the page's list, which may be the first of the
      // next season. The last episode has none. If the page holds another series by now, no
      // reference matches and nothing follows.
      for (size_t i = 0; i + 1 < episodes.size(); ++i) {
        if (title_reference(episodes[i].playlist_id, episodes[i].source_key) == playing->reference) {
          next = episodes[i + 1];
          break;
        }
      }
    }
  }
  if (next && load_playback_flag(state, setting::kAutoplayNext)) {
    // Saved while now_playing still names the finished episode: play_episode_at leads to
    // resume_on_demand, which replaces it and restarts the stamp.
    if (auto both = player.reported_position_and_duration()) save_vod_progress(state, both->first, both->second);
    show_toast(w.dialogs, to_qstring("Next: S" + std::to_string(next->season) + " E" + std::to_string(next->number)));
    play_episode_at(w, state, *next, 0);
    return;
  }
  // When the hook starts a post-roll, the item is not stopped here.
  if (!ad_hooks().start_postroll_ad(state)) stop_on_demand(w, state, player);
}

// Empties the number that the keyring callback in resolve_vod_stream compares, so a waiting play
// does not start once the keyring answers. A link already asked for is not affected, as
// main_play_request stays the same.
void drop_waiting_play(const AppStateBox& state) { state->write()->vod.play_waiting_request.reset(); }

// Ends on-demand playback in one of two ways. After a bare address the live channel is tuned again
// at once; after a film or an episode the progress is saved, the page stays and the channel is
// only marked to come back.
void stop_on_demand(const OnDemandStopScreens& w, const AppStateBox& state, Player& player) {
  ad_hooks().cancel_video_ad();
  bool other = false;
  {
    auto s = state->write();
    // The flag is read and cleared in one step, and the borrow ends before the tuning calls below.
    other = std::exchange(s->vod.other_playing, false);
  }
  w.player.set_vod_from_archive(false);
  if (other) {
    player.stop();
    w.player.set_vod_mode(false);
    set_fullscreen(w.window, w.player, state, false);
    std::optional<uint32_t> current;
    current = state->read()->current_index;
    if (current) {
      tune_channel(w.live, w.player, w.guide, state, player, *current);
    } else {
      resume_last_channel(w.live, w.player, w.guide, state, player);
    }
    return;
  }
  // This has to come before now_playing is emptied and the player stopped: save_vod_progress needs
  // the title, and the position comes from the loaded item.
  if (auto both = player.reported_position_and_duration()) save_vod_progress(state, both->first, both->second);
  {
    auto s = state->write();
    s->vod.now_playing.reset();
    // The page of the film stays; the channel comes back when live TV is shown again.
    s->vod.live_to_resume = s->current_channel.has_value();
  }
  player.stop();
  // The live channel's start is long past: the watchdog must not take the stopped film for its failure.
  clear_playback_start();
  w.player.set_stream_loading(false);
  w.player.set_vod_mode(false);
  set_fullscreen(w.window, w.player, state, false);
  // Both are built after the save and after now_playing is empty, so they work from the new
  // progress and no longer find the title playing.
  fill_poster_grid(w.vod, w.profiles, state);
  show_vod_details(w.vod, state);
  // If the live page is already shown, the channel is brought back right here.
  if (w.window.get_current_page() == u"live") resume_live_after_on_demand(w.live, w.player, w.guide, state, player);
}

void resume_live_after_on_demand(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                                 const AppStateBox& state, Player& player) {
  std::optional<uint32_t> current;
  {
    auto s = state->write();
    // The mark is cleared by the call itself, so the channel is brought back once however often
    // the live page is shown. If an on-demand item holds the player, nothing is tuned.
    if (!std::exchange(s->vod.live_to_resume, false) || player_screen.get_vod_mode()) return;
    current = s->current_index;
  }
  if (current) return tune_channel(live_screen, player_screen, guide_screen, state, player, *current);
  resume_last_channel(live_screen, player_screen, guide_screen, state, player);
}

// Plays the selected title. For a series the episode and its position come from
// choose_episode_to_play, and from_start has no effect; for a film it puts 0 in place of the saved
// position.
void play_film(const VodPlayScreens& w, const AppStateBox& state, bool from_start) {
  std::optional<VodItem> item;
  std::vector<Episode> episodes;
  {
    auto s = state->read();
    item = selected_vod_item(s->vod);
    // A copy, because the chosen index below must refer to the same list after the state has been
    // released.
    episodes = s->vod.episodes;
  }
  if (!item) return;
  if (item->series) {
    std::pair<std::optional<size_t>, int64_t> choice;
    {
      auto s = state->write();
      choice = choose_episode_to_play(s->db, s->active_profile_id, episodes);
    }
    if (choice.first) play_episode_at(w, state, episodes[*choice.first], choice.second);
    return;
  }
  const std::string reference = item->reference();
  const int64_t position = from_start ? 0 : saved_position(state, kMarkMovie, reference).value_or(0);
  VodPlayRequest request{item->title.name, "MOVIE", reference, std::nullopt, position};
  if (is_portal_stream_ref(item->title.stream_url)) show_toast(w.dialogs, QString::fromUtf8(kAskingPortal));
  resolve_vod_stream(w, WeakScreens<VodScreen>(w), state, item->title.stream_url, item->title.playlist_id,
                     std::move(request));
}

// Plays one episode from a given position and notes its series in the history too, with zero
// times. The name comes from the selected title or the grid; if neither has the series, it stays
// empty.
void play_episode_at(const VodPlayScreens& w, const AppStateBox& state, const Episode& episode, int64_t position_ms) {
  const std::string series_ref = title_reference(episode.playlist_id, episode.series_key);
  std::string series_name;
  {
    auto s = state->write();
    // The selected series, or one of the grid's titles held now.
    if (auto item = selected_vod_item(s->vod); item && item->reference() == series_ref) {
      series_name = item->title.name;
    } else if (s->vod.rows) {
      for (const auto& [index, held] : s->vod.rows->held_items()) {
        if (held.reference() == series_ref) {
          series_name = held.title.name;
          break;
        }
      }
    }
    (void)save_history(s->db, s->active_profile_id, kMarkSeries, series_ref, series_name, 0, 0, 0);
  }
  // The series reference goes along with the episode's own: tick_on_demand needs it to look for
  // the next episode, and the page's status line goes by it.
  VodPlayRequest request{episode_player_title(series_name, episode), "EPISODE",
                         title_reference(episode.playlist_id, episode.source_key), series_ref, position_ms};
  if (is_portal_stream_ref(episode.stream_url)) show_toast(w.dialogs, QString::fromUtf8(kAskingPortalEpisode));
  resolve_vod_stream(w, WeakScreens<VodScreen>(w), state, episode.stream_url, episode.playlist_id, std::move(request));
}

// The index is a row of the season shown. An episode without a saved position starts at 0.
void play_episode(const VodPlayScreens& w, const AppStateBox& state, int32_t index) {
  std::optional<Episode> episode = episode_of_season(state->read()->vod, index);
  if (!episode) return;
  const int64_t position =
      saved_position(state, kMarkEpisode, title_reference(episode->playlist_id, episode->source_key)).value_or(0);
  play_episode_at(w, state, *episode, position);
}

// Plays a title known by its reference alone, without the films page. A kind other than "EPISODE"
// is treated as "MOVIE". No series is passed, so tick_on_demand starts no next episode after it.
void play_vod_reference(const OnDemandScreens& w, const AppStateBox& state, const std::string& stream_ref,
                        const std::string& kind, const std::string& reference, const std::string& title) {
  const std::string k = kind == "EPISODE" ? "EPISODE" : "MOVIE";
  const int64_t position = saved_position(state, k, reference).value_or(0);
  if (is_portal_stream_ref(stream_ref))
    show_toast(w.dialogs, QString::fromUtf8(k == "EPISODE" ? kAskingPortalEpisode : kAskingPortal));
  resolve_vod_stream(w, WeakScreens<VodScreen>(), state, stream_ref, 0,
                     VodPlayRequest{title, k, reference, std::nullopt, position});
}

// Plays a bare address from its beginning. As now_playing is empty, no progress is saved and
// check_on_demand_start does not watch the start; the state is told by other_playing alone. A
// refused address changes nothing.
void play_on_demand(const OnDemandScreens& w, const AppStateBox& state, Player& player, const std::string& url,
                    const std::string& title) {
  if (auto refused = refused_address_text(url)) return show_toast(w.dialogs, to_qstring(*refused));
  start_on_demand_bar(w.player, title, 0);
  {
    auto s = state->write();
    // Another thing to play: a film waiting for its link no longer takes the screen.
    ++s->main_play_request;
    s->vod.other_playing = true;
    s->vod.now_playing.reset();
    s->vod.end_armed = false;
    s->pending_catchup.reset();
  }
  w.live.set_current_channel_name(QString());
  w.live.set_current_channel_number(QString());
  reset_track_choices(state, player);
  player.load_url_at(url, 0);
  set_fullscreen(w.window, w.player, state, true);
}

// Adds the selected title to the list or takes it off. The result holds the new state, which sets
// the page's mark; after an error the mark and the categories stay as they were.
void toggle_my_list(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const AppStateBox& state) {
  Result<bool> added = false;
  {
    auto s = state->write();
    auto item = selected_vod_item(s->vod);
    if (!item) return;
    added = toggle_favorite(s->db, s->active_profile_id, item->series ? kMarkSeries : kMarkMovie, item->reference());
  }
  if (!added)
    return show_toast(dialogs_screen,
                      QString::fromStdString("My list was not changed: " + display_core_error(added.error())));
  vod_screen.set_vod_detail_in_my_list(*added);
  show_toast(dialogs_screen, *added ? QStringLiteral("Added to My list") : QStringLiteral("Removed from My list"));
  build_vod_categories(vod_screen, state);
}

void toggle_follow_series(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const AppStateBox& state) {
  {
    auto s = state->write();
    auto item = selected_vod_item(s->vod);
    if (!item || !item->series) return;
    // The setting's presence is what says that the series is followed; its value is the number of
    // episodes known at that moment.
    const std::string key = setting::follow_key(item->reference());
    if (setting::stored_text(s->db, key)) {
      if (setting_saved(dialogs_screen, set_setting(s->db, key, std::nullopt)))
        show_toast(dialogs_screen, QStringLiteral("No more alerts for this series"));
    } else {
      auto stored = list_episodes(s->db, item->title.playlist_id, item->title.source_key);
      // The larger count is stored: with 8 episodes in the database and 10 on the page it is 10. A
      // failed read counts as 0.
      const size_t known = std::max(stored ? stored->size() : 0, s->vod.episodes.size());
      if (setting_saved(dialogs_screen, set_setting(s->db, key, std::to_string(known))))
        show_toast(dialogs_screen, QStringLiteral("Following: you will be told when new episodes arrive"));
    }
  }
  show_vod_details(vod_screen, state);
}

// Opens the page of the right kind with this title selected. switch_vod_kind comes first, since it
// may restore or reset the category and find text that are set here; the wanted reference must be
// in the state before fill_poster_grid runs. Without an "All" category the first one is used.
void open_vod_title(WindowScreen& window_screen, VodScreen& vod_screen, ProfilesScreen& profiles_screen,
                    const AppStateBox& state, const VodItem& title) {
  window_screen.set_current_page(title.series ? QStringLiteral("series") : QStringLiteral("films"));
  switch_vod_kind(vod_screen, profiles_screen, state, title.series);
  {
    auto s = state->write();
    VodPageState& page = s->vod;
    page.category_index = 0;
    for (size_t i = 0; i < page.categories.size(); ++i) {
      if (page.categories[i].view.kind == VodView::Kind::All) {
        page.category_index = static_cast<uint32_t>(i);
        break;
      }
    }
    // The title is found in the whole list: a find text left behind would keep the list filtered.
    page.filter.clear();
    page.select_when_loaded = title.reference();
  }
  vod_screen.set_vod_filter_text(QString());
  build_vod_categories(vod_screen, state);
  fill_poster_grid(vod_screen, profiles_screen, state);
}

// Opens the trailer in the browser. A title without a trailer key does nothing, and an empty
// stored watch page leaves the built-in prefix in use.
void play_trailer(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const AppStateBox& state) {
  const std::string key = vod_screen.get_vod_trailer_key().toStdString();
  if (key.empty()) return;
  std::string watch_page(kTrailerWatchPrefix);
  {
    auto s = state->write();
    if (auto stored = setting::read(s->db, setting::kTrailerWatchPage); stored && !stored->empty())
      watch_page = *stored;
  }
  const auto failed = guarded(dialogs_screen, [](const ScreenSet<DialogsScreen>& s) {
    show_toast(s.dialogs, QString::fromUtf8(kBrowserFailedText));
  });
  // The same notice serves both cases: a failure told at once by the return value and one reported
  // later through the callback.
  if (!open_web_url(trailer_url(key, watch_page), failed)) failed();
}

// One picture may be wanted in several places: grid rows, the sponsored card, the similar titles
// and the details. Rows are notified in place, while the window is changed after the state is
// released.
void on_poster_image_loaded(VodScreen& window, const AppStateBox& state, const std::string& url) {
  bool similar = false;
  std::optional<QImage> detail;
  {
    auto s = state->read();
    const VodPageState& page = s->vod;
    if (page.rows) {
      for (const auto& [index, item] : page.rows->held_items())
        if (item.title.poster && *item.title.poster == url) page.rows->notify_row(page.rows->row_of_title(index));
      if (const auto& card = page.rows->sponsored(); card && card->picture_url == url)
        page.rows->notify_row(card->position / page.rows->columns());
    }
    for (const VodItem& item : page.similar) similar = similar || (item.title.poster && *item.title.poster == url);
    if (auto item = selected_vod_item(page);
        item && item->title.poster && *item->title.poster == url && s->poster_cache)
      detail = s->poster_cache->get(url);
  }
  if (similar) show_vod_details(window, state);
  if (detail) {
    window.set_vod_detail_poster(*detail);
    window.set_vod_detail_has_poster(true);
  }
}

void on_backdrop_image_loaded(VodScreen& window, const AppStateBox& state, const std::string& url) {
  std::optional<VodItem> item = selected_vod_item(state->read()->vod);
  if (!item) return;
  auto entry = cached_vod_info(item->reference());
  // A picture that arrives after the selection moved on does not match the selected title's
  // backdrop and is ignored.
  if (!entry || !*entry || (*entry)->backdrop != url) return;
  show_vod_details(window, state);
}

// Queues the selected film and keeps what was said about it in the state, so that show_vod_details
// can show it again. The queue's answer is the reason for a refusal; no answer means that the film
// was queued.
void download_film(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, VodScreen& vod_screen,
                   const AppStateBox& state, const VodState& vod) {
  auto item = selected_vod_item(state->read()->vod);
  if (!item || item->series || !vod.download_queue) return;
  // The notice passes in a moment: the page keeps the word while it shows the film, whose name it has.
  const std::optional<std::string> refused = vod.download_queue(
      dialogs_screen, recordings_screen, state,
      {item->reference(), "MOVIE", item->title.name, item->title.playlist_id, item->title.stream_url});
  {
    auto s = state->write();
    // The highest id among the film's rows is kept: with a failed row 4 and a new row 9 it is 9.
    // After a refusal or a failed read no id is kept.
    VodPageState::DownloadSaid said{item->reference(),
                                    refused.value_or(std::string(kDownloadingOnItsPage)),
                                    {},
                                    refused ? std::string() : std::string("Waiting")};
    // The film's newest row is the one just queued; a failed one before it may still be listed.
    if (!refused)
      if (auto all = list_downloads(s->db))
        for (const Download& d : *all)
          if (d.ref == said.reference && (!said.download || d.id > *said.download)) said.download = d.id;
    s->vod.download_said = std::move(said);
  }
  show_vod_details(vod_screen, state);
}

// Queues one episode by its row in the season shown. The episode and the series name are copied
// out first, as the queue is called with the state released. Unlike a film's, the word is written
// straight to the status line and not kept in the state.
void download_episode(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, VodScreen& vod_screen,
                      const AppStateBox& state, const VodState& vod, int32_t index) {
  std::optional<Episode> episode;
  std::string series_name;
  {
    auto s = state->read();
    episode = episode_of_season(s->vod, index);
    if (auto item = selected_vod_item(s->vod)) series_name = item->title.name;
  }
  if (!episode || !vod.download_queue) return;
  const std::string title = episode_download_title(series_name, *episode);
  const std::optional<std::string> refused =
      vod.download_queue(dialogs_screen, recordings_screen, state,
                         {title_reference(episode->playlist_id, episode->source_key), "EPISODE", title,
                          episode->playlist_id, episode->stream_url});
  // The notice passes in a moment: the page keeps the word while it shows the series.
  vod_screen.set_vod_detail_status(
      to_qstring(refused.value_or("Downloading \u201c" + title + "\u201d: follow it on the Recordings page")));
}

}  // namespace kr
