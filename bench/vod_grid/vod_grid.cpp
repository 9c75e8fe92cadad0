// korvante-bench-vod-grid: the Films page in the real main window under Xvfb, on the store benchmark's
// 150,000 films. Prints the time from choosing "All films" to the frame that shows its posters, the frame
// intervals and the UI thread's work per frame while the grid scrolls at 4,000 px/s from top to bottom,
// the posters the grid asked for against what one screen shows, and the time from a poster's click to the
// frame with its details (the details held in memory, as after a first look).
#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/library_gen.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "first_picture.h"
#include "images/logos.h"
#include "main_window.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "support/temp_dir.h"
#include "vod_ui/vod_ui.h"
#include "window_root.h"
#include "wiring/flows.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

using namespace std::chrono_literals;
using kr::bench::Clock;

namespace {

constexpr int kFilms = 150'000;
constexpr double kScrollPxPerSecond = 4'000;

int fail(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The moments of each frame: scene synced (the UI thread's share done) and on screen.
struct FrameClock {
  explicit FrameClock(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window, [this] { synced = Clock::now(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
      ++frames;
      swapped.push_back(Clock::now());
    });
  }
  int frames = 0;
  Clock::time_point synced{};
  std::vector<Clock::time_point> swapped;
};

double to_next_frame(FrameClock& clock, QQuickWindow* window, const std::function<void()>& change) {
  const int before = clock.frames;
  const auto t0 = Clock::now();
  change();
  window->requestUpdate();
  kr::bench::wait_until([&] { return clock.frames > before; }, 2000ms);
  return ms_between(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("KR_SECRETS", "memory");
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);

  std::optional<kr::test::TempDir> temp;
  try {
    temp.emplace();
  } catch (const std::exception&) {
    return fail("no temporary folder");
  }
  const std::filesystem::path db_path = temp->path() / "library.db";
  {
    auto db = kr::open_database(db_path);
    if (!db) return fail(kr::display_core_error(db.error()));
    auto id = kr::add_playlist(*db, "Bench", kr::PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u", std::nullopt);
    if (!id) return fail(kr::display_core_error(id.error()));
    std::vector<kr::VodTitle> films;
    films.reserve(kFilms);
    for (int i = 0; i < kFilms; ++i) films.push_back(kr::bench::store_film(i));
    if (auto st = kr::replace_vod_titles(*db, *id, films, {}, {}); !st) return fail(kr::display_core_error(st.error()));
    std::printf("films: %d\n", kFilms);
  }

  auto opened = kr::bench::open_page_bench(db_path);
  if (!opened) return fail(opened.error());
  kr::bench::PageBench& bench = *opened;
  kr::MainWindow& window = bench.window->iface();
  QQuickWindow* quick = bench.window->handle().window;
  std::shared_ptr<kr::Player> player = bench.window->player();
  const kr::AppStateBox& state = bench.state;
  // The poster cache without loader threads: what the grid asks for stays in its queue to be counted.
  auto poster_queue = std::make_shared<kr::ImageCache::Queue>();
  state->write()->poster_cache = std::make_shared<kr::ImageCache>(0, poster_queue);
  kr::install_module_hooks(kr::ModuleStates{});
  kr::install_window_flows(window, kr::ModuleStates{});
  auto tick = kr::install_vod_ui(window, state, player, std::make_shared<kr::VodState>());
  // As the program does at start: the posters a row holds at this width.
  const int columns = kr::poster_columns_for_width(quick->width());
  window.invoke_vod_columns_changed(columns);
  window.set_sign_in_needed(false);
  window.invoke_show_page("films");
  kr::bench::wait_until([&] { return kr::bench::find_item(quick->contentItem(), "vod_poster_list") != nullptr; },
                        5000ms);
  QQuickItem* list = kr::bench::find_item(quick->contentItem(), "vod_poster_list");
  if (!list) return fail("the films page did not show");
  FrameClock clock(quick);
  kr::bench::wait_until([] { return false; }, 500ms);

  // "All films" is the fourth category.
  const size_t queued_before = poster_queue->urls.size();
  const double open_ms = to_next_frame(clock, quick, [&] { window.invoke_vod_category_clicked(3); });
  kr::bench::wait_until([] { return false; }, 300ms);
  std::printf("grid_heading: %s\n", window.get_vod_grid_heading().toStdString().c_str());
  std::printf("grid_open_ms: %.2f\n", open_ms);
  const double row_height = 288;
  const int rows_on_screen = static_cast<int>(std::ceil(list->height() / row_height)) + 1;
  std::printf("posters_on_screen: %d\n", rows_on_screen * columns);
  std::printf("posters_queued_at_open: %zu\n", poster_queue->urls.size() - queued_before);

  // The scroll: each frame moves the list by the time since the last frame at 4,000 px/s.
  const double content_height = list->property("contentHeight").toDouble();
  const double end = std::min(content_height - list->height(), 300'000.0);
  std::printf("grid_height_px: %.0f\n", content_height);
  std::vector<double> work;
  clock.swapped.clear();
  double y = 0;
  auto last = Clock::now();
  const auto scroll_start = last;
  size_t most_queued_per_frame = 0;
  while (y < end && ms_between(scroll_start, Clock::now()) < 90'000) {
    const auto now = Clock::now();
    y = std::min(end, y + kScrollPxPerSecond * ms_between(last, now) / 1000.0);
    last = now;
    const size_t queued = poster_queue->urls.size();
    const int before = clock.frames;
    const auto t0 = Clock::now();
    list->setProperty("contentY", y);
    quick->requestUpdate();
    kr::bench::wait_until([&] { return clock.frames > before; }, 2000ms);
    work.push_back(std::max(0.0, ms_between(t0, clock.synced)));
    most_queued_per_frame = std::max(most_queued_per_frame, poster_queue->urls.size() - queued);
  }
  std::vector<double> intervals;
  for (size_t i = 1; i < clock.swapped.size(); ++i)
    intervals.push_back(ms_between(clock.swapped[i - 1], clock.swapped[i]));
  std::printf("scroll_frames: %zu\n", intervals.size());
  std::printf("scroll_frame_interval_p95_ms: %.2f\n", kr::bench::percentile(intervals, 0.95));
  std::printf("scroll_frame_interval_max_ms: %.2f\n", kr::bench::percentile(intervals, 1.0));
  std::printf("scroll_ui_work_p95_ms: %.2f\n", kr::bench::percentile(work, 0.95));
  std::printf("posters_queued_most_in_a_frame: %zu\n", most_queued_per_frame);

  // A poster's click to the frame with its details; the second look at a title finds them in memory.
  list->setProperty("contentY", 0.0);
  kr::bench::wait_until([] { return false; }, 300ms);
  std::vector<double> details;
  for (int i = 0; i < 21; ++i) {
    details.push_back(to_next_frame(clock, quick, [&] { window.invoke_select_poster(i % 2, i % 3); }));
    kr::bench::wait_until([] { return false; }, 50ms);
  }
  std::printf("details_title: %s\n", window.get_vod_detail_title().toStdString().c_str());
  std::printf("details_ms: %.2f\n", kr::bench::median(details));
  tick.reset();
  bench.handback->switch_off();
  return 0;
}
