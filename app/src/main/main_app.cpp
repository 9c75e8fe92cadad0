#include "main/main_app.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "ads/ads_ui.h"
#include "backup/backup_ui.h"
#include "base/clock.h"
#include "db/bulk_writes.h"
#include "db/channels.h"
#include "db/library_trouble.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "downloads/downloads_ui.h"
#include "epg/guide_download.h"
#include "extras/extras_ui.h"
#include "fonts.h"
#include "guide/guide_model.h"
#include "http/fetch.h"
#include "images/logos.h"
#include "jobs/playlist_job.h"
#include "live/channel_list.h"
#include "live/channel_model.h"
#include "live/live_overlay.h"
#include "live/tuning.h"
#include "m3u/parser.h"
#include "main/first_show.h"
#include "main/scripted_steps.h"
#include "main/single_instance.h"
#include "main/start_plan.h"
#include "main/stopped_imports.h"
#include "main_window_handle.h"
#include "motion.h"
#include "multiview/multiview.h"
#include "playback/playback.h"
#include "playback/playback_timers.h"
#include "playback/player.h"
#include "playback/status_text.h"
#include "playlists/link_passwords.h"
#include "playlists/playlist_handlers.h"
#include "playlists/playlists_ui.h"
#include "profiles/profile_actions.h"
#include "providers/provider.h"
#include "recordings/recordings_ui.h"
#include "spine/handback.h"
#include "spine/password_store.h"
#include "spine/secrets_ui.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "sync/sync_ui.h"
#include "ui_clock.h"
#include "wiring/callback_table.h"
#include "wiring/main_ticks.h"
#include "xtream/client.h"
#include "xtream/live.h"

namespace kr {

namespace {

void import_failed(const std::string& text) { print_err("import: " + text); }

void preload_m3u(Db& db, const std::string& url) {
  auto playlists = list_playlists(db);
  if (!playlists) return import_failed(display_core_error(playlists.error()));
  std::optional<int64_t> id;
  // A password in the link moves to the credential store at start: the row keeps its place only.
  for (const Playlist& p : *playlists)
    if (p.url == url || p.url == jobs::strip_link_password(url)) id = p.id;
  if (!id) {
    auto added = add_playlist(db, "Playlist", provider_of(jobs::M3uSource{url, std::nullopt}).kind, url, std::nullopt);
    if (!added) return import_failed(display_core_error(added.error()));
    id = *added;
  }
  auto text = fetch_text(url);
  if (!text) return import_failed(display_core_error(text.error()));
  const auto channels = m3u_channels(parse_m3u(*text), *id);
  if (auto stored = replace_channels(db, *id, channels); !stored) import_failed(display_core_error(stored.error()));
}

void preload_xtream(Db& db, const std::string& server, const std::string& user, const std::string& pass, bool demo) {
  const xtream::XtreamClient client = xtream::new_xtream_client(server, user, pass);
  if (auto login = xtream::xtream_login(client); !login) return import_failed(display_core_error(login.error()));
  auto playlists = list_playlists(db);
  if (!playlists) return import_failed(display_core_error(playlists.error()));
  std::optional<int64_t> id;
  bool never_updated = true;
  for (const Playlist& p : *playlists)
    if (p.url == server && p.username.value_or("") == user) {
      id = p.id;
      never_updated = !p.last_updated;
    }
  if (!id) {
    const PlaylistKind kind = provider_of(jobs::XtreamSource{server, user, pass, std::nullopt}).kind;
    auto added = add_playlist(db, demo ? kDemoAccountName : "Playlist", kind, server, user);
    if (!added) return import_failed(display_core_error(added.error()));
    id = *added;
  }
  // The demo brings its channels only: its films, series and guide are still to come, so it is not stamped
  // as updated, and the update that finishes unfinished playlists at start brings them in.
  if (demo && never_updated)
    if (auto pending = mark_lists_pending(db, *id); !pending) return import_failed(display_core_error(pending.error()));
  auto channels = xtream::xtream_live_streams(client, *id);
  if (!channels) return import_failed(display_core_error(channels.error()));
  if (auto stored = replace_channels(db, *id, *channels); !stored)
    return import_failed(display_core_error(stored.error()));
  // Kept for this run only.
  (void)save_playlist_password(*id, pass, false);
}

}  // namespace

void run_developer_preload(Db& db, const EnvLookup& env) {
  if (auto m3u = env("KR_M3U")) return preload_m3u(db, *m3u);
  const auto xtream = env("KR_XTREAM");
  const bool demo = env("KR_DEMO").has_value();
  if (!xtream && !demo) return;
  // The demo account's name and password are settings whose defaults are the demo provider's.
  const auto stored = [&db](const setting::Text& key, const char* fallback) {
    return setting::read(db, key).value_or(std::string(fallback));
  };
  preload_xtream(db, xtream.value_or(kDemoServer), env("KR_USER").value_or(stored(setting::kDemoUser, kDemoUser)),
                 env("KR_PASS").value_or(stored(setting::kDemoPassword, kDemoPassword)), demo);
}

namespace {

// With KR_TIMING: the first frame since the start, every stall of the UI thread over 50 ms (a gap between
// the ticks of a 10 ms timer) with the time since the start at which it began, and once a second the frames
// drawn so far ("frames drawn: N"), so that a window at rest can be seen drawing nothing.
void print_startup_timings(QQuickWindow* window) {
  if (!process_env("KR_TIMING")) return;
  auto frames = std::make_shared<uint64_t>(0);
  QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; });
  auto* each_second = new QTimer(window);
  QObject::connect(each_second, &QTimer::timeout, window,
                   [frames] { print_out("frames drawn: " + std::to_string(*frames)); });
  each_second->start(1000);
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
    QObject::disconnect(*connection);
    print_timing("first frame", process_start());
  });
  auto* ticks = new QTimer(window);
  ticks->setInterval(10);
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  QObject::connect(ticks, &QTimer::timeout, window, [last] {
    const auto now = std::chrono::steady_clock::now();
    if (const auto began = *last + std::chrono::milliseconds(10); now - *last > std::chrono::milliseconds(60)) {
      using Ms = std::chrono::duration<double, std::milli>;
      char from[64];
      std::snprintf(from, sizeof from, " (from %.1f ms)", Ms(began - process_start()).count());
      print_out(timing_line("ui stall", Ms(now - began).count()) + from);
    }
    *last = now;
  });
  ticks->start();
}

int fatal(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

// Saves the next frame the window draws: the stand-in player's frame snapshot until the video renderer
// does it itself.
void save_next_frame(QPointer<QQuickWindow> window, const std::string& path) {
  if (!window) return;
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [window, path, connection] {
        QObject::disconnect(*connection);
        // Grab outside the frame's own signal, once the scene graph is idle again.
        QTimer::singleShot(0, window, [window, path] {
          if (!window) return;
          const QImage frame = window->grabWindow();
          if (frame.isNull()) return print_out("frame not saved: the window gave no picture");
          if (!frame.save(QString::fromStdString(path), "PNG"))
            return print_out("frame not saved: could not write " + path);
          print_out("frame saved: " + path + " (" + std::to_string(frame.width()) + "x" +
                    std::to_string(frame.height()) + ")");
        });
      },
      Qt::QueuedConnection);
  window->update();
}

// A reader over AT-SPI needs longer than the welcome lasts: test runs hold it at one moment of its
// timeline, its clock pinned and its end never coming.
void hold_welcome_for_tests(QQuickWindow* window, const std::string& at_ms) {
  QObject* welcome = window->findChild<QObject*>(QStringLiteral("welcome_screen"));
  if (!welcome) return;
  welcome->setProperty("timer_running", false);
  UiClock::set_for_tests(welcome->property("start_time").toLongLong() + std::atoll(at_ms.c_str()));
}

// A start that cannot go on: the line on standard error as ever, and the same news in the window, for a
// person who started the program from the desktop's menu. Ends with exit code 1 once the person has read
// it; test runs (KR_SNAPSHOT) save the window's picture and end by themselves.
int show_start_failure(MainWindow& window, QQuickWindow* platform_window, const LibraryOpenFailure& failure,
                       const std::string& line) {
  const int code = fatal(line);
  window.set_startup_flag(false);
  window.set_message_title(QString::fromStdString(failure.title));
  window.set_message_text(QString::fromStdString(failure.text));
  window.on_dismiss_message([] { QCoreApplication::quit(); });
  if (auto snapshot = process_env("KR_SNAPSHOT"); snapshot && !snapshot->empty()) {
    QPointer<QQuickWindow> weak(platform_window);
    QObject::connect(
        platform_window, &QQuickWindow::frameSwapped, platform_window,
        [weak, path = *snapshot, shown = failure.title + " · " + failure.text] {
          QTimer::singleShot(0, weak, [weak, path, shown] {
            if (!weak || weak->property("kr_failure_saved").toBool()) return;
            weak->setProperty("kr_failure_saved", true);
            const QImage frame = weak->grabWindow();
            if (!frame.isNull() && frame.save(QString::fromStdString(path), "PNG"))
              print_out("frame saved: " + path + " (" + std::to_string(frame.width()) + "x" +
                        std::to_string(frame.height()) + ")");
            print_out("start failure shown: " + shown);
            QCoreApplication::quit();
          });
        },
        Qt::QueuedConnection);
  }
  platform_window->show();
  QCoreApplication::exec();
  return code;
}

// The channel and guide rows that show a logo are drawn again when it arrives.
void refresh_rows_on_each_logo(ImageCache& logos, const AppStateBox& state) {
  logos.on_image_loaded([weak_state = std::weak_ptr<BorrowCell<AppState>>(state)](const std::string& url) {
    const auto s = weak_state.lock();
    if (!s) return;
    std::shared_ptr<ChannelModel> channels;
    std::shared_ptr<GuideModel> guide;
    {
      auto r = s->read();
      channels = r->channel_model;
      guide = r->guide_model;
    }
    if (channels) refresh_rows_with_logo(*channels, url);
    if (guide) refresh_guide_rows_with_logo(*guide, url);
  });
}

// How long the exit waits for the keyring to take the passwords still queued.
constexpr std::chrono::seconds kKeyringExitWait{120};

// Lets the background go at the end: sync's exchanges in flight are cut (so its threads end within the wait
// below), the player stops, the hand-back is switched off so late results do nothing, the loaders end and
// every worker is joined within a bounded wait; a password the keyring has not taken yet gets time.
void stop_background(MainWindowHandle& handle, Player& player, const AppStateBox& state, const ModuleStates& modules,
                     HandBack& handback, WorkerRegistry& workers,
                     const std::vector<std::shared_ptr<ImageCache>>& caches) {
  shutdown_sync(*modules.sync);
  player.stop();
  stop_all_recorders(state, *modules.recordings);
  handback.switch_off();
  for (const auto& cache : caches) cache->close();
  stop_ads_ui(*modules.ads);
  for (const std::string& name : workers.join_all(std::chrono::seconds(2)))
    print_err("shutdown: " + name + " was still running and is left behind");
  // It would be gone at the next start: its prompt gets time to be answered, the window already closed.
  if (!wait_for_password_writes(std::chrono::milliseconds(0))) {
    if (handle.window) handle.window->hide();
    print_err("shutdown: waiting for the system keyring to save a password");
    if (!wait_for_password_writes(kKeyringExitWait))
      print_err("shutdown: the system keyring did not answer, so a password was not saved");
  }
}

// What the start builds and main holds until the end, in the order the start builds it, so that it goes in
// reverse: a start that ends early drops the window last; after the shutdown, the state (which the wiring
// holds, and the library with it) goes before the data folder's claim and the player after the claim.
struct MainRun {
  std::unique_ptr<MainWindowHandle> handle;
  MainWindow* window = nullptr;
  QPointer<QQuickWindow> platform_window;
  std::shared_ptr<FirstShow> first_show;
  std::shared_ptr<HandBack> handback;
  WorkerRegistry workers;
  std::shared_ptr<Player> player;
  FolderStart folder;
  std::filesystem::path db_path;
  std::shared_ptr<ImageCache> logos;
  std::shared_ptr<ImageCache> posters;
  std::shared_ptr<ImageCache> backdrops;
  AppStateBox state;
  // The library's log in one round for the run (see bulk_writes.h).
  std::optional<LogRound> log_round;
  std::optional<WiringContext> wiring;
  WiredParts wired;
  std::unique_ptr<ScriptedSteps> scripted;
};

// What must be set before the window back-end exists.
void prepare_process() {
  (void)process_start();
  // A keyring that asks for its password must never hold up the window.
  keep_credential_store_off_this_thread();
  // One render loop on the UI thread: scene-graph callbacks then run where the window and the player live.
  if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  // Each logo reads it once, as the window is built.
  Motion::set_brand_cycle(start_switches(process_env).logo_cycle);
}

// 1. The window back-end's names, and the fonts.
std::optional<int> name_the_application() {
  QGuiApplication::setApplicationName("KORVANTE");
  // The installed desktop entry's name: a desktop matches the window to its entry and icon by it.
  QGuiApplication::setDesktopFileName(QStringLiteral("app.korvante.Korvante"));
  if (auto fonts = register_ui_fonts(); !fonts) return fatal(fonts.error().toStdString());
  return std::nullopt;
}

// 2-4. The main window, and the player with its second reference in the player slot.
std::optional<int> open_window_and_player(MainRun& run) {
  auto built = new_main_window();
  if (!built) return fatal(built.error().toStdString());
  run.handle = std::move(*built);
  run.window = run.handle->iface.get();
  run.platform_window = run.handle->window;
  run.first_show = FirstShow::create(run.handle->window);
  run.handback = HandBack::create(run.window);
  auto created = create_player(
      *run.window, *run.window,
      {[platform_window = run.platform_window](const std::string& path) { save_next_frame(platform_window, path); }});
  if (!created) return fatal(created.error());
  run.player = *created;
  set_main_player(run.player);
  return std::nullopt;
}

// 5-7. The switches of the environment.
void apply_start_switches(MainRun& run) {
  const StartSwitches switches = start_switches(process_env);
  if (switches.mute) run.player->set_mute(true);
  run.window->set_muted(run.player->is_muted());
  if (!switches.welcome) run.window->set_startup_flag(false);
  if (switches.welcome_at_ms) hold_welcome_for_tests(run.handle->window, *switches.welcome_at_ms);
  refresh_clock(*run.window);
}

// 8. The data folder, claimed for this copy alone. A copy already running brings its own window forward.
std::optional<int> claim_the_data_folder(MainRun& run) {
  const std::filesystem::path data_dir = data_folder();
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return fatal("The data folder " + data_dir.string() + " could not be created: " + ec.message());
  run.folder = claim_data_folder(data_dir);
  const FolderVerdict verdict = folder_verdict(run.folder.taken, run.folder.answered, data_dir);
  if (verdict.next == FolderVerdict::Next::Leave) {
    print_out(verdict.line);
    return 0;
  }
  if (verdict.next == FolderVerdict::Next::ShowFailure)
    return show_start_failure(*run.window, run.handle->window, verdict.failure, verdict.line);
  if (run.folder.claim) {
    run.folder.claim->on_second_start([platform_window = run.platform_window] {
      if (!platform_window) return;
      if (platform_window->windowState() & Qt::WindowMinimized) platform_window->showNormal();
      platform_window->show();
      platform_window->raise();
      platform_window->requestActivate();
      print_out("second start: window brought to the front");
    });
    // Spool files of guide downloads that an earlier run could not remove: nobody else uses the folder now.
    remove_stale_guide_downloads(data_dir);
  }
  run.db_path = data_dir / kLibraryFileName;
  return std::nullopt;
}

// A connection to the library; one that cannot open shows why in the window and gives the run's exit code.
std::expected<Db, int> connect_to_library(MainRun& run) {
  auto db = open_database(run.db_path);
  if (!db)
    return std::unexpected(show_start_failure(*run.window, run.handle->window,
                                              library_open_failure(run.db_path, db.error()),
                                              display_core_error(db.error())));
  return std::move(*db);
}

// 10. The image caches, each under the cache folder computed anew.
void start_image_caches(MainRun& run) {
  const ImageFetch fetch = http_image_fetch();
  run.logos = start_image_cache(cache_root() / "logos", 112, 84, fetch, run.handback, run.workers);
  run.posters = start_image_cache(cache_root() / "posters", 300, 450, fetch, run.handback, run.workers);
  run.backdrops = start_image_cache(cache_root() / "backdrops", 960, 540, fetch, run.handback, run.workers);
}

// 9-15. The library, the image caches, the developer preload, the second connection and the state.
std::optional<int> open_library_and_state(MainRun& run) {
  auto db = connect_to_library(run);
  if (!db) return db.error();
  // The UI's writes on this connection never copy an import's log at their commit.
  leave_checkpoints_to_bulk_writes(*db);
  // Begun here, before any job or write of the window's can wait for its first write's sync.
  run.log_round.emplace(*db);
  // The folder was claimed first: a second copy leaves before its library opens, never dropping a running
  // import's tables.
  (void)drop_stopped_guide_imports_at_start(run.workers, run.db_path, run.folder.claim != nullptr);
  start_image_caches(run);
  // 11-12. The developer preload; a playlist list that cannot be read skips it.
  if (auto playlists = list_playlists(*db); !playlists) {
    import_failed(display_core_error(playlists.error()));
  } else {
    run_developer_preload(*db, process_env);
  }
  auto rows_db = connect_to_library(run);
  if (!rows_db) return rows_db.error();
  run.state = std::make_shared<BorrowCell<AppState>>();
  auto s = run.state->write();
  s->db = std::move(*db);
  s->rows_db = std::make_shared<Db>(std::move(*rows_db));
  s->db_path = run.db_path;
  s->logo_cache = run.logos;
  s->poster_cache = run.posters;
  s->backdrop_cache = run.backdrops;
  s->guide_start_ms = initial_guide_start_ms(now_ms());
  return std::nullopt;
}

// 16. The profile check at start, and what the library then decides.
LibraryStart check_profile_and_library(MainRun& run) {
  const bool picker_shown = check_profile_at_start(*run.window, run.state);
  set_main_handback(run.handback);
  set_main_workers(&run.workers);
  LibraryStart start;
  {
    auto s = run.state->write();
    start = library_start(list_playlists(s->db), setting::read(s->db, setting::kResumeLast), picker_shown);
  }
  move_link_passwords_to_store(run.state);
  load_playlist_passwords_in_background(start.password_ids);
  return start;
}

// 17-19. The first lists (read on a worker, so the window is usable at once with a big library), and the
// rows that show a logo refreshed when it arrives. The window's first show waits for the list's first rows.
// The last channel resumes once the list is there. No playlist: the sign-in screen.
void show_first_lists(MainRun& run, const LibraryStart& start) {
  MainWindow& window = *run.window;
  auto then_resume = [&window, state = run.state, weak_player = std::weak_ptr<Player>(run.player),
                      resume = start.resume_last_channel] {
    if (auto p = weak_player.lock(); p && resume) resume_last_channel(window, window, window, state, *p);
  };
  auto rows_in = [weak_show = std::weak_ptr<FirstShow>(run.first_show)] {
    if (auto show = weak_show.lock()) show->rows_in();
  };
  load_first_lists(window, window, window, run.state, std::move(then_resume), std::move(rows_in));
  refresh_rows_on_each_logo(*run.logos, run.state);
  window.set_sign_in_needed(start.sign_in_needed);
}

// 21. Callbacks, the four main timers and the module registrations, in the callback table's order.
void wire_the_window(MainRun& run) {
  run.wiring.emplace(WiringContext{*run.window, run.state, run.player, run.handle->ads.get(),
                                   [root = QPointer<WindowRoot>(run.handle->root)] {
                                     if (root) root->note_channel_digit();
                                   }});
  run.wired = wire_main_window(*run.wiring);
  // The grid learns the posters a row holds at the window's first width; later widths raise it on a change.
  if (run.handle->root) run.window->invoke_vod_columns_changed(run.handle->root->poster_columns());
}

// 1-22 in their fixed order; an exit code when the start cannot go on.
std::optional<int> start_up(MainRun& run) {
  if (auto ended = name_the_application()) return ended;
  if (auto ended = open_window_and_player(run)) return ended;
  apply_start_switches(run);
  if (auto ended = claim_the_data_folder(run)) return ended;
  if (auto ended = open_library_and_state(run)) return ended;
  const LibraryStart start = check_profile_and_library(run);
  show_first_lists(run, start);
  wire_the_window(run);
  // 22. The scripted steps.
  run.scripted = setup_scripted_steps(*run.window, run.handle->window, run.player, run.wiring->modules);
  return std::nullopt;
}

// 24. Shutdown: the background stopped, then what main holds dropped, the window last. The state and the
// player stay: the wiring holds both until the run ends (see MainRun for the order they go in).
void shut_down(MainRun& run) {
  stop_background(*run.handle, *run.player, run.state, run.wiring->modules, *run.handback, run.workers,
                  {run.logos, run.posters, run.backdrops});
  run.scripted.reset();
  shut_down_multiview(*run.wiring->modules.multiview);
  run.wired.timers.clear();
  clear_ui_slots();
  clear_worker_slots();
  run.logos.reset();
  run.posters.reset();
  run.backdrops.reset();
  run.handle.reset();
}

}  // namespace

int run_main(int argc, char** argv) {
  prepare_process();
  QGuiApplication app(argc, argv);
  MainRun run;
  if (auto ended = start_up(run)) return *ended;
  // 23. The event loop. The window shows with the list's first rows, or after a short wait without them; the
  // welcome covers the list, so it shows at once.
  print_startup_timings(run.handle->window);
  run.first_show->start_done(!run.window->get_startup_flag(), kFirstRowsWait);
  const int loop = QGuiApplication::exec();
  shut_down(run);
  if (loop != 0) return fatal("The event loop ended with code " + std::to_string(loop) + ".");
  return 0;
}

}  // namespace kr
