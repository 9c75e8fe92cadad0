#include "wiring/flows.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "db/playlists.h"
#include "downloads/downloads_ui.h"
#include "extras/extras_ui.h"
#include "guide/guide_page.h"
#include "live/channel_list.h"
#include "live/live_hooks.h"
#include "live/tuning.h"
#include "main_window.h"
#include "multiview/multiview.h"
#include "playlists/playlist_form.h"
#include "playlists/playlist_jobs_ui.h"
#include "profiles/guards.h"
#include "profiles/pin_prompt.h"
#include "recordings/recordings_ui.h"
#include "screen_set.h"
#include "search/search_ui.h"
#include "spine/event_actions.h"
#include "spine/flow_hooks.h"
#include "spine/password_store.h"
#include "spine/secrets_ui.h"
#include "spine/slots.h"
#include "vod/vod_page.h"
#include "vod/vod_playback.h"
#include "vod/vod_workers.h"

namespace kr {

void refresh_after_change(MainWindow& window, const AppStateBox& state, const ModuleStates& modules,
                          std::function<void()> then) {
  reload_channel_lists(window, window, state, std::move(then));
  // The open films or series page is built again for what the library and profile now allow; the open
  // search page reads its recent searches again without running its query.
  const QString page = window.get_current_page();
  if (page == QLatin1String("films") || page == QLatin1String("series")) {
    switch_vod_kind(window, window, state, page == QLatin1String("series"));
  } else if (page == QLatin1String("search")) {
    search_page_opened(window, state, modules.search);
  }
}

// Resets what belongs to the profile that was active, and shows the new one's lists and last channel.
void apply_profile_switch(MainWindow& window, const AppStateBox& state, const ModuleStates& modules) {
  {
    auto s = state->write();
    s->selected_group_row = 0;
    s->find_text.clear();
  }
  // The films and series page is built again for the new profile, whose kids filter may hide categories.
  clear_vod_page(state);
  window.set_channel_finder_text(QString());
  window.set_vod_filter_text(QString());
  window.set_search_query_text(QString());
  reset_search_for_profile(window, state, modules.search);
  // The lists shown are the last profile's: they go at once, not once the new ones are read.
  clear_channel_lists(window, window, state);
  refresh_after_change(window, state, modules, guarded(window, [state](MainWindow& w) {
                         if (auto player = main_player()) resume_last_channel(w, w, w, state, *player);
                       }));
  show_toast(window, window.get_active_profile_info().name + QStringLiteral(" is watching"));
}

namespace {

// A film, episode or other on-demand item stops while its profile is still the active one, so its watch
// position goes to that profile's history and not to the next one's.
void stop_on_demand_before_profile_switch(MainWindow& window, const AppStateBox& state) {
  bool playing = false;
  {
    auto s = state->read();
    playing = s->vod.now_playing.has_value() || s->vod.other_playing;
  }
  if (!playing) return;
  if (auto player = main_player()) stop_on_demand(window, state, *player);
}

}  // namespace

void on_playlist_job_event(MainWindow& window, const AppStateBox& state, const ModuleStates& modules,
                           const std::shared_ptr<Player>& player, const PlaylistJobEvent& event) {
  if (const auto* step = std::get_if<job_events::Step>(&event)) {
    window.set_update_status_text(step->text);
    window.set_update_running(true);
    window.set_update_failed(false);
  } else if (const auto* created = std::get_if<job_events::Created>(&event)) {
    // The keyring may ask the person for its own password first; the update goes on meanwhile.
    if (created->secret && !created->plain) save_secret_from_ui(window, created->playlist_id, *created->secret);
    refresh_playlist_rows(window, state);
  } else if (const auto* done = std::get_if<job_events::Done>(&event)) {
    window.set_update_status_text(done->text);
    window.set_update_running(false);
    window.set_update_failed(false);
    window.set_add_playlist_open(false);
    if (window.get_sign_in_needed()) {
      window.set_sign_in_needed(false);
      window.set_current_page(QStringLiteral("live"));
    }
    refresh_playlist_rows(window, state);
    // The open page too: a films grid keeps the row ids of the list it showed. Once the lists are in, a
    // window that plays nothing plays the first channel.
    refresh_after_change(window, state, modules, guarded(window, [state, player](MainWindow& w) {
                           if (!player) return;
                           bool idle_with_channels = false;
                           {
                             auto s = state->read();
                             idle_with_channels =
                                 !s->current_channel && s->channels_shown && !s->channels_shown->empty();
                           }
                           if (idle_with_channels) tune_channel(w, w, w, state, *player, 0);
                         }));
    start_next_queued_update(window, window, state, modules.playlists);
  } else if (const auto* failed = std::get_if<job_events::Failed>(&event)) {
    if (const auto added = failed->added_on_sign_in) {
      {
        auto s = state->write();
        (void)remove_playlist(s->db, *added);
      }
      delete_playlist_password(*added);
    }
    window.set_update_status_text(failed->text);
    window.set_update_running(false);
    window.set_update_failed(true);
    refresh_playlist_rows(window, state);
    start_next_queued_update(window, window, state, modules.playlists);
  }
}

void install_playlist_job_events(MainWindow& window, std::shared_ptr<Player> player, ModuleStates modules) {
  // The hook lives in the playlists state, so it holds that state weakly: each would keep the other alive.
  const PlaylistsStatePtr playlists = std::exchange(modules.playlists, nullptr);
  std::weak_ptr<PlaylistsState> own = playlists;
  playlists->hooks.job_event =
      guarded(window, [player = std::move(player), others = std::move(modules), own](
                          MainWindow& w, const AppStateBox& state, const PlaylistJobEvent& event) {
        ModuleStates all = others;
        all.playlists = own.lock();
        if (all.playlists) on_playlist_job_event(w, state, all, player, event);
      });
}

void install_window_flows(MainWindow& window, const ModuleStates& modules) {
  const WeakScreens weak(window);
  FlowHooks& flows = flow_hooks();
  flows.refresh_after_change =
      guarded(weak, [modules](MainWindow& w, const AppStateBox& state) { refresh_after_change(w, state, modules); });
  flows.before_profile_switch =
      guarded(weak, [](MainWindow& w, const AppStateBox& state) { stop_on_demand_before_profile_switch(w, state); });
  flows.apply_profile_switch =
      guarded(weak, [modules](MainWindow& w, const AppStateBox& state) { apply_profile_switch(w, state, modules); });

  // What a module asks of a handler that a module beside or above it installs on this window: it is raised as
  // the window's own control raises it.
  LiveHooks& live = live_hooks();
  live.open_guide_matching = guarded(weak, [](MainWindow& w, int32_t row) { w.invoke_open_guide_matching(row); });
  live.toggle_group_lock = guarded(weak, [](MainWindow& w) { w.invoke_toggle_group_lock(); });
  VodWorkerHooks& vod = vod_worker_hooks();
  vod.details_arrived = guarded(weak, [](MainWindow& w, const std::string& reference) {
    w.invoke_open_vod_details(QString::fromStdString(reference));
  });
  vod.episodes_arrived =
      guarded(weak, [](MainWindow& w, const std::string& series_reference, const std::string& message) {
        w.invoke_vod_record_action(QString::fromStdString(series_reference), QString::fromStdString(message));
      });
  const auto stop_on_demand = guarded(weak, [](MainWindow& w) { w.invoke_stop_vod_playback(); });
  modules.downloads->film_line_changed =
      guarded(weak, [](MainWindow& w, const AppStateBox& state) { show_film_download_line(w, state); });
  modules.multiview->stop_on_demand = stop_on_demand;
  modules.recordings->stop_on_demand = stop_on_demand;
  modules.ads->film.stop_on_demand = stop_on_demand;
  modules.ads->film.toggle_pause = guarded(weak, [](MainWindow& w) { w.invoke_toggle_vod_pause(); });
}

void install_module_hooks(const ModuleStates& modules) {
  FlowHooks& flows = flow_hooks();
  // Until a window is wired there is none to refresh or ask.
  flows.refresh_after_change = [](const AppStateBox&) {};
  flows.before_profile_switch = [](const AppStateBox&) {};
  flows.apply_profile_switch = [](const AppStateBox&) {};
  live_hooks().open_guide_matching = [](int32_t) {};
  live_hooks().toggle_group_lock = [] {};
  vod_worker_hooks().details_arrived = [](const std::string&) {};
  vod_worker_hooks().episodes_arrived = [](const std::string&, const std::string&) {};

  modules.vod->download_queue = [downloads = modules.downloads](DialogsScreen& dialogs_screen,
                                                                RecordingsScreen& recordings_screen,
                                                                const AppStateBox& state, const VodDownload& d) {
    return queue_download(dialogs_screen, recordings_screen, state, downloads, d.reference, d.kind, d.title,
                          d.playlist_id, d.stream_ref);
  };

  modules.live->programme_recording =
      [recordings = modules.recordings](const AppStateBox& state, const Channel& channel, const Programme& programme) {
        return guide_programme_recording_state(state, *recordings, channel, programme);
      };

  LiveHooks& live = live_hooks();
  live.channel_recording = [recordings = modules.recordings](const AppStateBox& state, const Channel& channel) {
    return active_recording_for_channel(state, *recordings, channel).has_value();
  };
  live.open_custom_recording = [extras = modules.extras](RecordingsScreen& window, const AppStateBox&,
                                                         const Channel& channel) {
    open_custom_recording(window, *extras, channel);
  };
  live.open_multiview = [multiview = modules.multiview](const ChannelPlayScreens& screens, const AppStateBox& state,
                                                        const Channel& channel) {
    open_multiview(screens, state, *multiview, channel);
  };
  live.toggle_channel_lock = [profiles = modules.profiles](const ChannelLockScreens& screens, const AppStateBox& state,
                                                           const std::string& channel_ref, bool was_locked) {
    toggle_channel_row_lock(screens, state, *profiles, channel_ref, was_locked);
  };
  live.require_parental_pin = [profiles = modules.profiles](ProfilesScreen& window, const AppStateBox& state,
                                                            const QString& prompt, bool always_ask, PinAction action) {
    require_parental_pin(window, state, *profiles, prompt, always_ask, std::move(action));
  };
  live.play_on_demand = play_on_demand;
}

}  // namespace kr
