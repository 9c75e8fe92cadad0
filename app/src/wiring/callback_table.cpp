/*
 * Builds a list of named steps once and runs it against one window, so that the window's
 * callbacks, the modules' hooks and the repeating timers are all in place when wiring ends. Each
 * group function appends steps through the two small adders made in `build_wiring`; nothing
 * touches a window until `wire_main_window` calls a step's `run`. A step reads the window, state,
 * player and module states from the context and leaves any timer in the parts handed back to the
 * caller. Steps run in the order they were appended, after the hooks they may reach have been
 * filled.
 */
#include "wiring/callback_table.h"

#include <QPointer>
#include <chrono>

#include "ads/ads_ui.h"
#include "backup/backup_ui.h"
#include "downloads/downloads_ui.h"
#include "extras/extras_ui.h"
#include "general/general_settings.h"
#include "guide/guide_page.h"
#include "keys/key_bindings.h"
#include "keys/key_handler.h"
#include "keys/key_settings.h"
#include "live/channel_list.h"
#include "live/channel_menu.h"
#include "live/guide_handlers.h"
#include "live/live_controls.h"
#include "live/tuning.h"
#include "main_window.h"
#include "multiview/multiview.h"
#include "playback/playback.h"
#include "playback/playback_timers.h"
#include "playback/player_handlers.h"
#include "playlists/playlist_handlers.h"
#include "playlists/playlists_ui.h"
#include "profiles/profile_actions.h"
#include "recordings/recordings_ui.h"
#include "screen_set.h"
#include "search/search_ui.h"
#include "spine/event_actions.h"
#include "spine/slots.h"
#include "sync/sync_ui.h"
#include "vod_ui/vod_ui.h"
#include "wiring/flows.h"
#include "wiring/keys_section.h"
#include "wiring/main_ticks.h"
#include "wiring/recordings_page.h"
#include "wiring/window_handlers.h"

namespace kr {

namespace {

// The connection has no context object, so it lasts as long as the timer, and the timer lasts as
// long as `parts`. The tick itself must therefore cope with a window that has gone: callers pass a
// guarded function or one holding weak screens. The first tick comes after `ms`, not at once, and
// needs a running event loop.
void repeat(WiredParts& parts, int ms, std::function<void()> tick) {
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, std::move(tick));
  timer->start(ms);
  parts.timers.push_back(std::move(timer));
}

// A handler of the window with the state: nothing once the window is gone.
template <class... A>
std::function<void(A...)> on_window(MainWindow& window, const AppStateBox& state,
                                    void (*handler)(MainWindow&, const AppStateBox&, A...)) {
  // `A...` is deduced from the handler's own signature, what follows the window and the state:
  // `toggle_mute`-like handlers with extra arguments of another kind, such as a player, do not fit
  // and are wrapped by hand. The state is captured by value, so the closure does not depend on the
  // context that was passed to the step.
  return guarded(window, [state, handler](MainWindow& w, A... args) { handler(w, state, args...); });
}

// Installs the three callbacks that answer key presses; the settings' own key callbacks come from
// the other two calls of the "keys" step. The key and shortcut handlers hand their result back to
// the window that raised them.
void install_keys(WiringContext& c) {
  MainWindow& w = c.window;
  // The lookup holds the state only: it answers whatever window asks.
  w.on_action_for_key([state = c.state](const QString& scope, const QString& key) {
    return QString::fromStdString(lookup_key_action(state, scope.toStdString(), key));
  });
  // The closure below holds the handler's shared pointer, so the one object, with whatever it
  // remembers between keys, lives as long as the window keeps that callback. `c.ads` is passed as
  // a plain pointer that may be null and is not owned here.
  auto keys = std::make_shared<KeyHandler>(w, w, w, w, w, w, c.ads, c.note_digit);
  w.on_key_pressed(guarded(w, [keys](MainWindow&, int key, const QString& text, int modifiers) {
    return keys->key_event(key, text, modifiers);
  }));
  w.on_handle_shortcut(guarded(w, [](MainWindow& w, const QString& action, bool vod) {
    return handle_shortcut(w, w, w, action.toStdString(), vod);
  }));
}

// A group's rows go in with `add` (a step of several callbacks, or of none: a timer, a hook) or `one` (a step
// of one callback, named after it).
using StepRun = std::function<void(WiringContext&, WiredParts&)>;
using AddStep = std::function<void(std::string_view what, std::vector<std::string_view> callbacks, StepRun run)>;
using AddOne = std::function<void(std::string_view name, std::function<void(WiringContext&)> install)>;

// The main group: the live screen's own callbacks, full screen, sound and the rail's pages.
void main_group(const AddStep& add, const AddOne& one) {
  one("select_group", [](WiringContext& c) {
    c.window.on_select_group(
        guarded(c.window, [state = c.state](MainWindow& w, int row) { select_group(w, w, state, row); }));
  });
  // One install call covers three callbacks, so the names are listed by hand. Running a step does
  // not read that list: whoever adds or drops a callback in the install function has to change the
  // names here too.
  add("tuning", {"play_channel_row", "play_channel_fullscreen", "tune_channel_index"},
      [](WiringContext& c, WiredParts&) { install_tuning_callbacks(c.window, c.state, c.player); });
  one("find_channel", [](WiringContext& c) { connect_find_channel(c.window, c.window, c.state); });
  one("toggle_current_favourite", [](WiringContext& c) {
    c.window.on_toggle_current_favourite(on_window(c.window, c.state, &toggle_current_favourite));
  });
  one("toggle_fullscreen",
      [](WiringContext& c) { c.window.on_toggle_fullscreen(on_window(c.window, c.state, &toggle_fullscreen)); });
  one("exit_fullscreen",
      [](WiringContext& c) { c.window.on_exit_fullscreen(on_window(c.window, c.state, &exit_fullscreen)); });
  one("toggle_mute", [](WiringContext& c) {
    // The closure shares ownership of the player and dereferences it without a test, so the
    // context must carry a real player before the window can raise this.
    c.window.on_toggle_mute(guarded(c.window, [player = c.player](MainWindow& w) { toggle_mute(w, *player); }));
  });
  one("show_page", [](WiringContext& c) {
    // The module states are copied into the closure, so a page switch long after wiring does not
    // reach back into the context.
    c.window.on_show_page(guarded(c.window, [state = c.state, modules = c.modules](MainWindow& w, const QString& page) {
      show_page(w, state, modules, page);
    }));
  });
}

// The main group's playlists, then its four timers, then the guide page.
void main_timers(const AddStep& add) {
  add("playlist_callbacks", {"add_playlist_submitted", "refresh_playlist_clicked", "delete_playlist"},
      [](WiringContext& c, WiredParts&) {
        install_playlist_callbacks(c.window, c.state, c.player, c.modules.playlists);
      });
  add("playlist_files", {"choose_playlist_file", "playlist_file_dropped"}, [](WiringContext& c, WiredParts&) {
    c.window.on_choose_playlist_file(
        guarded(c.window, [state = c.state, playlists = c.modules.playlists](MainWindow& w, const QString& name) {
          choose_playlist_file(w, state, playlists, name);
        }));
    c.window.on_playlist_file_dropped(
        guarded(c.window, [state = c.state, playlists = c.modules.playlists](MainWindow& w, const QString& address) {
          playlist_file_dropped(w, state, playlists, address);
        }));
  });
  // No callback is listed because this fills a hook in the playlists state, not a handler on the
  // window. It takes its own copies of the player and the module states.
  add("playlist_job_events", {},
      [](WiringContext& c, WiredParts&) { install_playlist_job_events(c.window, c.player, c.modules); });
  add("rows_timer", {}, [](WiringContext& c, WiredParts& parts) {
    // Every 30 seconds. The tick receives the weak screens themselves instead of going through
    // `guarded`, so `refresh_rows_tick` has to find out whether they are still there.
    repeat(parts, 30'000, [weak = WeakScreens(c.window), state = c.state] { refresh_rows_tick(weak, state); });
  });
  add("reminder_timer", {}, [](WiringContext& c, WiredParts& parts) {
    // Checked once during wiring, because the timer's first tick is 15 seconds away and a reminder
    // already due would otherwise wait for it.
    check_reminders_now(c.window, c.state);
    repeat(parts, 15'000,
           [weak = WeakScreens<DialogsScreen>(c.window), state = c.state] { reminder_tick(weak, state); });
  });
  add("watchdog_timer", {}, [](WiringContext& c, WiredParts& parts) {
    // The time is read inside the closure, afresh at each tick, and from the steady clock, so a
    // change to the computer's clock or time zone does not look like a stall or a jump.
    repeat(parts, 1'000, guarded(c.window, [state = c.state, player = c.player](MainWindow& w) {
             playback_watchdog_tick(w, w, state, *player, std::chrono::steady_clock::now());
           }));
  });
  add("poll_timer", {}, [](WiringContext& c, WiredParts& parts) {
    // A tick each 150 ms is between six and seven a second, on the thread that runs the window's
    // event loop: work added to `player_poll_tick` is paid for at that rate.
    repeat(parts, 150, guarded(c.window, [player = c.player](MainWindow& w) {
             player_poll_tick(w, *player, std::chrono::steady_clock::now());
           }));
  });
  add("guide_page",
      {"shift_guide_time", "select_guide_programme", "watch_guide_programme", "play_guide_programme", "guide_key"},
      [](WiringContext& c, WiredParts&) { install_guide_page_callbacks(c.window, c.state, c.player, c.modules.live); });
}

// Films and series, then the ads on the pages and in playback.
void films_and_ads(const AddStep& add) {
  add("films_and_series",
      {"choose_season",        "download_episode",    "download_film",         "episode_play_clicked",
       "film_play_clicked",    "filter_vod",          "my_list_clicked",       "open_vod_details",
       "play_trailer",         "poster_play_clicked", "poster_view_clicked",   "save_poster_clicked",
       "seek_to_fraction",     "select_poster",       "similar_title_clicked", "skip_vod",
       "start_over",           "stop_vod_playback",   "toggle_follow_series",  "toggle_vod_pause",
       "vod_category_clicked", "vod_columns_changed", "vod_record_action"},
      [](WiringContext& c, WiredParts& parts) {
        // `install_vod_ui` puts in a page switch of its own where the window has none yet. The
        // main group's "show_page" step has run by now, so this step must stay behind it. The
        // returned timer is kept with the others, since dropping it would end the on-demand tick.
        parts.timers.push_back(install_vod_ui(c.window, c.state, c.player, c.modules.vod));
      });
  // The ads: AdSlots' three handlers, the hooks of the pages and playback, and the feed's refresh.
  add("ads", {}, [](WiringContext& c, WiredParts&) {
    // Without ad slots the step does nothing, and the rest of the table runs as usual. The slots
    // are passed by reference from a pointer the context does not own, so their owner must keep
    // them alive while the ads run.
    if (c.ads) start_ads_ui(c.window, *c.ads, c.state, *c.modules.ads, data_folder());
  });
}

// The general settings, the player's panel and its settings, the channel list's menus and the live
// controls.
void playback_and_channels(const AddStep& add) {
  add("general",
      {"choose_general_setting", "toggle_general_setting", "clear_watch_history", "clear_search_history",
       "save_diagnostic_report", "refresh_about_info"},
      [](WiringContext& c, WiredParts&) { register_general(c.window, c.state, c.player); });
  add("playback",
      {"open_sound_and_picture", "choose_audio_track", "choose_subtitle_track", "choose_picture_size", "choose_speed",
       "choose_sleep_timer", "skip_step", "change_volume", "type_channel_number", "choose_playback_setting",
       "toggle_playback_setting", "save_audio_languages"},
      [](WiringContext& c, WiredParts& parts) {
        // `register_playback` takes the panel's and settings' installers as a function in this
        // struct, and so gets the playback state to them without this step passing it on itself.
        PlaybackHandlers handlers;
        MainWindow& window = c.window;
        // Captures the window itself, not the local name, so the function stays valid after this
        // step returns, but not after the window is destroyed. The channel number handler
        // installed inside it is guarded separately, as it is raised much later.
        handlers.install = [&window](const AppStateBox& state, const PlaybackStatePtr& playback,
                                     const std::shared_ptr<Player>& player) {
          install_panel_handlers(window, window, window, state, playback, player);
          window.on_type_channel_number(guarded(window, [state, player](MainWindow& w, const QString& typed) {
            type_channel_number(w, state, *player, typed);
          }));
          install_setting_handlers(window, window, window, state, player);
        };
        parts.timers.push_back(
            register_playback(c.window, c.window, c.window, c.state, c.modules.playback, c.player, handlers));
      });
  // Despite its name this step belongs to the channel list's menus and settings; the steps of the
  // main group each carry their own callback's name.
  add("main",
      {"channel_menu_action", "group_menu_action", "choose_channel_sort", "unhide_item", "toggle_channel_setting"},
      [](WiringContext& c, WiredParts&) {
        register_channel_list_callbacks(c.window, c.window, c.state, c.modules.live, c.player);
      });
  add("live_controls", {"pause_clicked", "resume_playback", "previous_channel", "show_programme_details"},
      [](WiringContext& c, WiredParts&) { install_live_controls(c.window, c.state, c.player); });
}

// The playlists' settings, the program's slot, the menu bar, downloads, and watch later with the
// reminders.
void playlists_menu_and_extras(const AddStep& add, const AddOne& one) {
  add("playlists_ui",
      {"edit_playlist", "close_playlist_editor", "rename_playlist", "toggle_playlist_enabled",
       "save_playlist_guide_link", "set_playlist_time_offset", "move_playlist", "check_playlist_account",
       "sign_in_playlist", "toggle_update_setting", "choose_update_every", "update_now", "clear_guide_data",
       "open_guide_matching", "filter_guide_channels", "choose_guide_channel"},
      [](WiringContext& c, WiredParts& parts) {
        parts.timers.push_back(register_playlists_ui(c.window, c.state, c.modules.playlists));
      });
  // Lists no callback: it puts the state in a program-wide slot, for code that is not handed the
  // state as an argument.
  add("app_slot", {}, [](WiringContext& c, WiredParts&) { set_main_app(c.state); });
  one("menu_command", [](WiringContext& c) {
    c.window.on_menu_command(
        guarded(c.window, [state = c.state, profiles = c.modules.profiles](MainWindow& w, const QString& command) {
          menu_command(w, state, profiles, command);
        }));
  });
  add("downloads", {"delete_download", "open_downloads_folder", "play_download", "retry_download"},
      [](WiringContext& c, WiredParts& parts) {
        parts.timers.push_back(resume_downloads(c.window, c.state, c.player, c.modules.downloads));
      });
  add("watch_later_and_reminders",
      {"dismiss_notice", "dismiss_reminder", "keep_text_in_app_state", "open_notice", "play_watch_later_item",
       "remove_watch_later_item", "schedule_custom_recording", "toggle_programme_reminder",
       "toggle_programme_watch_later", "watch_reminded_programme"},
      [](WiringContext& c, WiredParts& parts) {
        // Takes the recordings state as well as its own, since "schedule_custom_recording" is
        // installed here and not in the "recordings" step.
        parts.timers.push_back(register_extras(c.window, c.state, c.player, c.modules.extras, c.modules.recordings));
      });
}

// The settings' keys, sync and backup sections, then the profiles with the parental lock.
void keys_sync_backup_profiles(const AddStep& add) {
  add("keys", {"capture_key", "clear_key_binding", "reset_keys", "action_for_key", "key_pressed", "handle_shortcut"},
      [](WiringContext& c, WiredParts&) {
        // The three calls together cover the six names: `install_keys` sets "action_for_key",
        // "key_pressed" and "handle_shortcut", and the settings' three are left to the two calls
        // before it.
        register_keys(c.window, c.state);
        install_keys_section(c.window, c.state);
        install_keys(c);
      });
  add("sync", {"toggle_sync", "sync_now_clicked"}, [](WiringContext& c, WiredParts&) {
    // `start_sync` runs first, as the argument, and what it returns is what the two callbacks work
    // on.
    install_sync_callbacks(c.window, start_sync(c.window, c.state, c.modules.sync, data_folder()));
  });
  add("backup", {"clear_restore_choice", "pick_backup_file", "restore_backup_clicked", "save_backup_clicked"},
      [](WiringContext& c, WiredParts&) {
        register_backup_ui(c.window, c.state, c.modules.profiles, c.modules.playlists);
      });
  add("profiles",
      {"add_profile_from_picker",
       "cancel_pin_prompt",
       "change_parental_pin",
       "choose_settings_section",
       "choose_unlock_duration",
       "close_profile_editor",
       "close_profile_picker",
       "create_parental_pin",
       "delete_profile_clicked",
       "dismiss_message",
       "edit_profile",
       "forgot_pin",
       "lock_now",
       "manage_profiles",
       "open_profile_picker",
       "pick_profile",
       "press_pin_key",
       "remove_parental_pin",
       "remove_profile_pin",
       "save_profile_clicked",
       "set_profile_pin",
       "submit_pin",
       "toggle_ask_who",
       "toggle_current_channel_lock",
       "toggle_group_lock",
       "toggle_pin_protection",
       "unlock_current_channel"},
      [](WiringContext& c, WiredParts&) { register_profiles_ui(c.window, c.state, c.modules.profiles); });
}

// The recordings and their page, search, and the multiview window.
void recordings_search_multiview(const AddStep& add) {
  add("recordings",
      {"cancel_recording", "choose_recording_padding", "delete_recording", "open_recordings_folder",
       "pick_recordings_folder", "play_recording", "record_guide_programme", "toggle_recording_current",
       "quit_while_recording", "keep_recording"},
      [](WiringContext& c, WiredParts& parts) {
        // The timer that `recover_recordings` returns goes into the parts like the rest. In all
        // ten entries end up there: four from `repeat`, and one each from films, playback,
        // playlists, downloads, extras and recordings.
        parts.timers.push_back(
            recover_recordings(c.window, c.window, c.window, c.state, c.modules.recordings, c.player));
      });
  add("recordings_page", {},
      [](WiringContext& c, WiredParts&) { install_recordings_page(c.window, c.state, c.modules); });
  add("search",
      {"search_text_changed", "search_query_check", "open_search_channel", "remind_search_programme",
       "play_search_result", "play_search_vod_result", "use_recent_search", "remove_recent_search",
       "clear_recent_searches"},
      [](WiringContext& c, WiredParts&) { register_search(c.window, c.state, c.player, c.modules.search); });
  add("multiview", {"show_multiview"},
      [](WiringContext& c, WiredParts&) { install_show_multiview(c.window, c.state, c.modules.multiview); });
}

// The main group interleaved with its timers first, then each module's step, in this fixed order.
std::vector<WiringStep> build_wiring() {
  std::vector<WiringStep> steps;
  const AddStep add = [&steps](std::string_view what, std::vector<std::string_view> callbacks, StepRun run) {
    // The names are stored as views, not copies, so they must outlive the table, which stays until
    // the program ends. String literals do; a name built at run time would be left dangling.
    steps.push_back({what, std::move(callbacks), std::move(run)});
  };
  const AddOne one = [&add](std::string_view name, std::function<void(WiringContext&)> install) {
    // The name serves twice, as the step's label and as its single callback: "toggle_mute" gives a
    // step called "toggle_mute" that lists just "toggle_mute". `install` is captured by value
    // because the stored step outlives this function, while `add` and `steps` are used by
    // reference only during the build.
    add(name, {name}, [install](WiringContext& c, WiredParts&) { install(c); });
  };
  // The order of these calls is the order of the steps at run time. Where two steps set the same
  // thing, or one looks at what another installed, moving a line here changes the result.
  main_group(add, one);
  main_timers(add);
  films_and_ads(add);
  playback_and_channels(add);
  playlists_menu_and_extras(add, one);
  keys_sync_backup_profiles(add);
  recordings_search_multiview(add);
  return steps;
}

}  // namespace

// Built at the first call and shared afterwards, so the returned reference stays valid until the
// program ends. The steps hold no window or state of their own; those arrive with the context at
// each run.
const std::vector<WiringStep>& main_window_wiring() {
  static const std::vector<WiringStep> steps = build_wiring();
  return steps;
}

WiredParts wire_main_window(WiringContext& context) {
  // This must come before `install_window_flows`: it sets the refresh, profile switch and similar
  // hooks to functions that do nothing, and the next call replaces them with ones that act on the
  // window. The other way round, a profile switch would leave the window unchanged.
  install_module_hooks(context.modules);
  install_window_flows(context.window, context.modules);
  WiredParts parts;
  // Some steps act at once, such as the reminder check, so the hooks are filled before the first
  // one runs.
  for (const WiringStep& step : main_window_wiring()) step.run(context, parts);
  // The caller has to store the result: if it is discarded, the timers are destroyed and stop
  // before they have ticked.
  return parts;
}

const std::vector<PendingCallback>& pending_callbacks() {
  // Every callback the window raises has its handler now.
  static const std::vector<PendingCallback> pending;
  return pending;
}

}  // namespace kr
