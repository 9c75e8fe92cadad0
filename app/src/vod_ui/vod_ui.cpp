/*
 * Connects the films and series pages, the on-demand player bar and the title actions to the
 * functions that carry them out. `install_vod_ui` is the entry: it builds a wrapper that runs a
 * handler only while its screens exist, passes it to the page and title installers, hooks up the
 * picture caches and returns the timer that drives `tick_on_demand`. The player bar makes its own
 * guards, as its handlers need fewer screens.
 */
#include "vod_ui/vod_ui.h"

#include "dialogs_screen.h"
#include "guide_screen.h"
#include "images/logos.h"
#include "live_screen.h"
#include "playback/ad_hooks.h"
#include "playback/playback.h"
#include "playback/player.h"
#include "player_screen.h"
#include "profiles_screen.h"
#include "recordings_screen.h"
#include "vod/vod_page.h"
#include "vod/vod_playback.h"
#include "vod/vod_posters.h"
#include "vod_screen.h"
#include "window_screen.h"

namespace kr {

namespace {

// A handler gets the screens it reaches once it knows they are all still there.
using W = const VodUiScreens&;
using S = const AppStateBox&;

// The grid and the detail column.
void install_page_handlers(VodScreen& window, const auto& on) {
  window.on_vod_category_clicked(on([](W w, S s, int i) { set_vod_category(w.vod, w.profiles, s, i); }));
  window.on_select_poster(on([](W w, S s, int row, int column) {
    // The read borrow is a temporary that ends with this statement, so it is not held during the
    // calls below.
    const PosterPick pick = resolve_poster_index(s->read()->vod, row, column);
    if (pick.sponsored) return ad_hooks().open_ad_link(w.dialogs, "poster");
    select_vod_title(w.vod, s, pick.index);
  }));
  window.on_poster_play_clicked(on([](W w, S s, int row, int column) {
    const PosterPick pick = resolve_poster_index(s->read()->vod, row, column);
    if (pick.sponsored) return;
    select_vod_title(w.vod, s, pick.index);
    // Read after selecting, so this is the title just picked. A series is only selected, since
    // playing it takes an episode.
    auto item = selected_vod_item(s->read()->vod);
    if (item && !item->series) play_film(w, s, false);
  }));
  window.on_filter_vod(
      on([](W w, S s, const QString& text) { set_vod_filter(w.vod, w.profiles, s, text.toStdString()); }));
  window.on_film_play_clicked(on([](W w, S s) { play_film(w, s, false); }));
  window.on_start_over(on([](W w, S s) { play_film(w, s, true); }));
  window.on_my_list_clicked(on([](W w, S s) { toggle_my_list(w.dialogs, w.vod, s); }));
  window.on_choose_season(on([](W w, S s, int i) { set_vod_season(w.vod, s, i); }));
  window.on_episode_play_clicked(on([](W w, S s, int i) { play_episode(w, s, i); }));
  window.on_vod_columns_changed(on([](W w, S s, int n) { set_vod_columns(w.vod, w.profiles, s, n); }));
  window.on_vod_record_action(on([](W w, S s, const QString& series, const QString& message) {
    apply_loaded_episodes(w.vod, s, series.toStdString(), message.toStdString());
  }));
}

// The on-demand player bar.
void install_player_bar(const OnDemandStopScreens& w, const AppStateBox& state, const std::shared_ptr<Player>& player) {
  PlayerScreen& player_screen = w.player;
  const WeakScreens weak_player(player_screen);
  player_screen.on_toggle_vod_pause(guarded(weak_player, [player](const ScreenSet<PlayerScreen>& s) {
    // Under a full-screen ad, or before it has let the film load, there is no film to pause.
    if (ad_hooks().video_ad_active()) return;
    // The state that `toggle_pause` returns sets both the button and the pause ad, so the two
    // agree.
    const bool paused = player->toggle_pause();
    s.player.set_vod_paused(paused);
    ad_hooks().show_pause_ad(paused);
  }));
  player_screen.on_skip_vod([state, player](int direction) {
    ad_hooks().clear_ads_position_mark();
    arm_on_demand_end(state);
    // Negative goes back, anything else forward; the step length is asked for at each press.
    player->seek_relative(direction < 0 ? -seek_back_seconds(state) : seek_forward_seconds(state));
  });
  // Not guarded as a whole: the seek needs only the player and the state, which the handler holds.
  // Just the knob depends on the screen still being there.
  player_screen.on_seek_to_fraction([weak_player, state, player](float fraction) {
    ad_hooks().clear_ads_position_mark();
    arm_on_demand_end(state);
    player->seek_percent(fraction);
    // The knob goes where it was let go at once, not at the next tick after the seek has landed.
    weak_player.run([&](const ScreenSet<PlayerScreen>& s) { show_seek_target(s.player, state, *player, fraction); });
  });
  player_screen.on_stop_vod_playback(
      guarded(w, [state, player](const OnDemandStopScreens& s) { stop_on_demand(s, state, *player); }));
}

// The title's own actions, the poster viewer and the page switch.
void install_title_handlers(WindowScreen& window_screen, VodScreen& vod_screen, const VodStatePtr& vod,
                            const auto& on) {
  vod_screen.on_play_trailer(on([](W w, S s) { play_trailer(w.dialogs, w.vod, s); }));
  vod_screen.on_similar_title_clicked(on([](W w, S s, int i) {
    // The title is copied out so that the read borrow ends with the inner block, before
    // `open_vod_title` runs; a pointer into `similar` could dangle once that list changes.
    std::optional<VodItem> item;
    {
      auto r = s->read();
      if (i >= 0 && static_cast<size_t>(i) < r->vod.similar.size()) item = r->vod.similar[static_cast<size_t>(i)];
    }
    if (item) open_vod_title(w.window, w.vod, w.profiles, s, *item);
  }));
  vod_screen.on_toggle_follow_series(on([](W w, S s) { toggle_follow_series(w.dialogs, w.vod, s); }));
  vod_screen.on_download_film(on([vod](W w, S s) { download_film(w.dialogs, w.recordings, w.vod, s, *vod); }));
  vod_screen.on_save_poster_clicked(on([vod](W w, S s) { save_poster(w.window, w.dialogs, w.vod, s, *vod); }));
  vod_screen.on_poster_view_clicked(on([](W w, S s) { show_full_poster(w.vod, s); }));
  vod_screen.on_download_episode(
      on([vod](W w, S s, int i) { download_episode(w.dialogs, w.recordings, w.vod, s, *vod, i); }));
  vod_screen.on_open_vod_details(on([](W w, S s, const QString& reference) {
    // Acts only when the reference is the selected title's, so one that belongs to an earlier
    // selection changes nothing.
    auto item = selected_vod_item(s->read()->vod);
    if (item && item->reference() == reference.toStdString()) show_vod_details(w.vod, s);
  }));

  // A page handler set earlier stays; this one goes in only when there is none.
  if (!window_screen.has_show_page_handler()) {
    window_screen.on_show_page(on([](W w, S s, const QString& page) {
      w.window.set_current_page(page);
      if (page == QLatin1String("films") || page == QLatin1String("series"))
        switch_vod_kind(w.vod, w.profiles, s, page == QLatin1String("series"));
    }));
  }
}

// Pictures that arrive redraw the posters and the backdrop that wait for them.
void watch_pictures(VodScreen& window, const AppStateBox& state) {
  std::shared_ptr<ImageCache> posters;
  std::shared_ptr<ImageCache> backdrops;
  {
    // Both caches are copied out under one borrow, which ends before the callbacks are installed.
    // Either may be null.
    auto r = state->read();
    posters = r->poster_cache;
    backdrops = r->backdrop_cache;
  }
  const WeakScreens weak(window);
  // Weak, because the state holds the caches and the caches keep these callbacks: a strong pointer
  // would close a cycle and keep them all from being freed.
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  if (posters) {
    posters->on_image_loaded(guarded(weak, [weak_state](const ScreenSet<VodScreen>& w, const std::string& url) {
      auto s = weak_state.lock();
      if (s) on_poster_image_loaded(w.vod, s, url);
    }));
  }
  if (backdrops) {
    backdrops->on_image_loaded(guarded(weak, [weak_state](const ScreenSet<VodScreen>& w, const std::string& url) {
      auto s = weak_state.lock();
      if (s) on_backdrop_image_loaded(w.vod, s, url);
    }));
  }
}

}  // namespace

std::unique_ptr<QTimer> install_vod_ui(const VodUiScreens& screens, const AppStateBox& state,
                                       std::shared_ptr<Player> player, VodStatePtr vod) {
  const WeakScreens weak(screens);
  // Every handler does nothing once the window has gone.
  auto on = [weak, state](auto body) {
    // Turns a body of the form (screens, state, arguments) into a handler that takes just the
    // signal's arguments. The body gets the screens as references, so it needs no check of its
    // own.
    return guarded(weak, [state, body](W w, auto... args) { body(w, state, args...); });
  };
  install_page_handlers(screens.vod, on);
  install_player_bar(screens, state, player);
  install_title_handlers(screens.window, screens.vod, vod, on);
  watch_pictures(screens.vod, state);

  // The caller owns the timer and must keep it, as destroying it ends the ticks. They come once a
  // second whether or not something plays, so `tick_on_demand` has to cope with an idle player.
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout,
                   guarded(weak, [state, player](W w) { tick_on_demand(w, state, *player); }));
  timer->start(1000);
  return timer;
}

}  // namespace kr
