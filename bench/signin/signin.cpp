// korvante-bench-signin [N]: the first run as a user meets it, with the program's own handlers on an empty
// library in a temporary folder. Prints the 95th percentile of the welcome screen's frame times over its
// 3.35 s, and the medians of N sign-ins with an M3U link served on loopback: from "Sign in" to the drawn
// "Starting…", and from the first update's "done" to the live page's first frame. Run under Xvfb.
#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/playlists.h"
#include "first_picture.h"
#include "live/channel_list.h"
#include "playlists/playlist_handlers.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "wiring/flows.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

using namespace std::chrono_literals;
using kr::bench::Clock;

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t at = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(at, v.size() - 1)];
}

// The milliseconds from `start` to the first frame drawn once `ready` holds (none within `limit`).
std::optional<double> time_to_frame(QQuickWindow* window, const std::function<void()>& start,
                                    const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  std::optional<Clock::time_point> drawn;
  const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
    if (!drawn && ready()) drawn = Clock::now();
  });
  const Clock::time_point t0 = Clock::now();
  start();
  window->update();
  kr::bench::wait_until([&] { return drawn.has_value(); }, limit);
  QObject::disconnect(connection);
  if (!drawn) return std::nullopt;
  return ms_between(t0, *drawn);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("KR_SECRETS", "memory");
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  const kr::test::TempDir temp;
  const std::filesystem::path& dir = temp.path();

  kr::test::HttpServer provider;
  std::string list = "#EXTM3U\n";
  for (int i = 0; i < 200; ++i)
    list += "#EXTINF:-1 group-title=\"Group " + std::to_string(i % 10) + "\",Channel " + std::to_string(i) + "\n" +
            provider.base_url() + "/live/" + std::to_string(i) + ".ts\n";
  provider.route("/list.m3u", kr::test::Reply::text(list, "audio/x-mpegurl"));

  auto opened = kr::bench::PlayerWindow::open();
  if (!opened) return fail(opened.error());
  kr::bench::PlayerWindow& pw = **opened;
  kr::MainWindow& window = pw.iface();
  QQuickWindow* native = pw.handle().window;
  kr::set_main_player(pw.player());
  auto handback = kr::HandBack::create(&window);
  kr::WorkerRegistry workers;
  kr::set_main_handback(handback);
  kr::set_main_workers(&workers);
  const std::filesystem::path db_path = dir / "library.db";
  auto db = kr::open_database(db_path);
  if (!db) return fail(kr::display_core_error(db.error()));
  auto rows_db = kr::open_database(db_path);
  if (!rows_db) return fail(kr::display_core_error(rows_db.error()));
  auto state = std::make_shared<kr::BorrowCell<kr::AppState>>();
  {
    auto s = state->write();
    s->db = std::move(*db);
    s->rows_db = std::make_shared<kr::Db>(std::move(*rows_db));
    s->db_path = db_path;
  }
  const kr::ModuleStates modules;
  kr::install_playlist_callbacks(window, state, pw.player(), modules.playlists);
  kr::install_playlist_job_events(window, pw.player(), modules);
  kr::install_module_hooks(modules);
  kr::install_window_flows(window, modules);

  // The welcome screen: every frame it draws over its 3.35 s, as a first start shows it (over the sign-in
  // screen).
  window.set_sign_in_needed(true);
  window.set_startup_flag(false);
  kr::bench::wait_until([] { return false; }, 300ms);
  std::vector<double> frames;
  std::optional<Clock::time_point> last;
  auto frame_watch = QObject::connect(native, &QQuickWindow::frameSwapped, native, [&] {
    const Clock::time_point now = Clock::now();
    if (last) frames.push_back(ms_between(*last, now));
    last = now;
  });
  window.set_startup_flag(true);
  kr::bench::wait_until([&] { return !window.get_startup_flag(); }, 6s);
  QObject::disconnect(frame_watch);
  std::printf("welcome_frames: %zu\n", frames.size());
  std::printf("welcome_frame_p95_ms: %.2f\n", percentile(frames, 0.95));

  std::vector<double> ack, to_live;
  const QString link = QString::fromStdString(provider.base_url() + "/list.m3u");
  for (int run = 0; run < n; ++run) {
    // An empty library again: the sign-in screen, as the last playlist's removal brings it back.
    while (!kr::list_playlists(state->write()->db)->empty()) window.invoke_delete_playlist(0);
    window.set_sign_in_needed(true);
    kr::bench::wait_until([] { return false; }, 300ms);
    auto a = time_to_frame(
        native, [&] { window.invoke_add_playlist_submitted("m3u", "", "", "", "", link); },
        [&] { return window.get_update_running(); }, 2s);
    if (!a) return fail("\"Starting…\" was never drawn");
    ack.push_back(*a);
    // The job's "done" hands back to the UI thread; the live page's first frame follows it.
    std::optional<Clock::time_point> done_at, live_at;
    auto watch_done = QObject::connect(&window, &kr::MainWindow::update_running_changed, &window, [&] {
      if (!window.get_update_running() && !done_at) done_at = Clock::now();
    });
    auto watch_frame = QObject::connect(native, &QQuickWindow::frameSwapped, native, [&] {
      if (done_at && !live_at && !window.get_sign_in_needed()) live_at = Clock::now();
    });
    kr::bench::wait_until([&] { return live_at.has_value(); }, 20s);
    QObject::disconnect(watch_done);
    QObject::disconnect(watch_frame);
    if (!live_at)
      return fail("the first update never reached the live page: " + window.get_update_status_text().toStdString());
    to_live.push_back(ms_between(*done_at, *live_at));
  }
  std::printf("signin_ack_ms: %.2f\n", kr::bench::median(ack));
  std::printf("signin_to_live_ms: %.2f\n", kr::bench::median(to_live));
  pw.player()->stop();
  return 0;
}
