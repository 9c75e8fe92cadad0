// korvante-bench-guide-page [N]: the TV guide page in the real main window under Xvfb, on a library of
// 2,500 channels with a week of half-hour programmes each. Prints the median and 95th percentile of the
// frame time while the grid scrolls from top to bottom five rows a frame and while it jumps a screenful
// at a time, the same for the live channel list of the same library in the same window, the guide's
// figures over the list's, and the medians of N runs of a window move (the callback to the next frame
// with the visible rows read again) and of a programme pick (the callback to the frame with the panel
// drawn).
#include "guide/guide_page.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/guide_gen.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "epg/guide_import.h"
#include "first_picture.h"
#include "live/channel_list.h"
#include "live/guide_handlers.h"
#include "main_window.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "support/temp_dir.h"
#include "wiring/flows.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

using namespace std::chrono_literals;
using kr::bench::Clock;

namespace {

constexpr int kChannels = 2'500;
constexpr int kGuideDays = 7;

int fail(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

// Counts the frames the window puts on screen.
struct FrameCounter {
  explicit FrameCounter(QQuickWindow* window) {
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++frames; });
  }
  int frames = 0;
};

// Runs `change` and gives the milliseconds until the next frame is on screen (none within 2 s).
double to_next_frame(FrameCounter& counter, QQuickWindow* window, const std::function<void()>& change) {
  const int before = counter.frames;
  const auto t0 = Clock::now();
  change();
  window->requestUpdate();
  kr::bench::wait_until([&] { return counter.frames > before; }, 2000ms);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("KR_SECRETS", "memory");
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

  std::optional<kr::test::TempDir> temp;
  try {
    temp.emplace();
  } catch (const std::exception&) {
    return fail("no temporary folder");
  }
  const std::filesystem::path& dir = temp->path();

  // The library: one playlist, every channel with a week of guide around now.
  const std::filesystem::path db_path = dir / "library.db";
  {
    auto db = kr::open_database(db_path);
    if (!db) return fail(kr::display_core_error(db.error()));
    auto id = kr::add_playlist(*db, "Bench", kr::PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u", std::nullopt);
    if (!id) return fail(kr::display_core_error(id.error()));
    std::vector<kr::Channel> channels(kChannels);
    for (int k = 0; k < kChannels; ++k) {
      kr::Channel& c = channels[static_cast<size_t>(k)];
      c.playlist_id = *id;
      c.source_key = std::to_string(k);
      c.name = "Channel " + std::to_string(k + 1);
      c.group_name = "Group " + std::to_string(k / 100);
      c.stream_url = "http://127.0.0.1:9/live/" + std::to_string(k) + ".ts";
      c.tvg_id = kr::bench::guide_channel_id(k);
      c.position = static_cast<uint32_t>(k);
    }
    if (auto st = kr::replace_channels(*db, *id, channels); !st) return fail(kr::display_core_error(st.error()));
    const int64_t now = kr::now_ms();
    const int64_t guide_start = now - now % kr::bench::GuideGenerator::kSlotMs - kGuideDays * 12 * 3'600'000LL;
    kr::bench::GuideGenerator guide(kChannels, kGuideDays, guide_start);
    auto counts =
        kr::import_xmltv(*db, *id, guide, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    if (!counts) return fail(kr::display_core_error(counts.error()));
    std::printf("channels: %d\n", kChannels);
    std::printf("guide_channels_matched: %u\n", counts->matched);
    std::printf("programmes: %u\n", counts->programmes);
  }

  auto opened = kr::bench::open_page_bench(db_path);
  if (!opened) return fail(opened.error());
  kr::bench::PageBench& bench = *opened;
  kr::MainWindow& window = bench.window->iface();
  QQuickWindow* quick = bench.window->handle().window;
  std::shared_ptr<kr::Player> player = bench.window->player();
  const kr::AppStateBox& state = bench.state;
  state->write()->guide_start_ms = kr::initial_guide_start_ms(kr::now_ms());
  kr::refresh_groups(window, state, true);
  kr::refresh_channel_list(window, window, state);
  const kr::ModuleStates modules;
  kr::install_module_hooks(modules);
  kr::install_window_flows(window, modules);
  kr::install_guide_page_callbacks(window, state, player, modules.live);
  window.set_sign_in_needed(false);
  FrameCounter counter(quick);

  // Scrolls `list` from the top to the bottom `step` px a frame: the milliseconds of each step to its frame.
  const auto scroll = [&](QQuickItem* list, double step) {
    const double end = list->property("contentHeight").toDouble() - list->height();
    std::vector<double> frames;
    list->setProperty("contentY", 0.0);
    kr::bench::wait_until([] { return false; }, 200ms);
    for (double y = step; y <= end; y += step)
      frames.push_back(to_next_frame(counter, quick, [&] { list->setProperty("contentY", y); }));
    list->setProperty("contentY", 0.0);
    return frames;
  };
  struct Figures {
    double scroll_p50 = 0, scroll_p95 = 0, page_p50 = 0, page_p95 = 0;
  };
  // Five rows a frame, then a screenful a frame, each printed under `name`.
  const auto scroll_both = [&](const char* name, QQuickItem* list, double row_height) {
    Figures f;
    const auto scrolled = scroll(list, 5 * row_height);
    f.scroll_p50 = kr::bench::percentile(scrolled, 0.5);
    f.scroll_p95 = kr::bench::percentile(scrolled, 0.95);
    std::printf("%s_scroll_frames: %zu\n", name, scrolled.size());
    std::printf("%s_scroll_frame_p50_ms: %.2f\n", name, f.scroll_p50);
    std::printf("%s_scroll_frame_p95_ms: %.2f\n", name, f.scroll_p95);
    const auto paged = scroll(list, list->height());
    f.page_p50 = kr::bench::percentile(paged, 0.5);
    f.page_p95 = kr::bench::percentile(paged, 0.95);
    std::printf("%s_page_frames: %zu\n", name, paged.size());
    std::printf("%s_page_frame_p50_ms: %.2f\n", name, f.page_p50);
    std::printf("%s_page_frame_p95_ms: %.2f\n", name, f.page_p95);
    return f;
  };

  // The live channel list of the same library in the same window: what the guide is held to.
  window.set_current_page("live");
  kr::bench::wait_until([&] { return kr::bench::find_item(quick->contentItem(), "channel_slot_0") != nullptr; },
                        5000ms);
  QQuickItem* live_list = kr::bench::find_item(quick->contentItem(), "channel_list");
  if (!live_list) return fail("the live channel list did not show");
  kr::bench::wait_until([] { return false; }, 500ms);
  const Figures live = scroll_both("live", live_list, 72);

  window.set_current_page("guide");
  kr::bench::wait_until([&] { return kr::bench::find_item(quick->contentItem(), "guide_grid") != nullptr; }, 5000ms);
  QQuickItem* grid = kr::bench::find_item(quick->contentItem(), "guide_grid");
  if (!grid) return fail("the guide page did not show");
  kr::bench::wait_until([] { return false; }, 500ms);

  // A redrawn window with nothing new on the page: what a frame costs on this machine's renderer.
  std::vector<double> idle;
  for (int i = 0; i < n; ++i)
    idle.push_back(to_next_frame(counter, quick, [&] { window.set_repaint_toggle(!window.get_repaint_toggle()); }));
  std::printf("idle_frame_p95_ms: %.2f\n", kr::bench::percentile(idle, 0.95));

  std::printf("guide_rows_height_px: %.0f\n", grid->property("contentHeight").toDouble());
  const Figures guide = scroll_both("guide", grid, 58);
  const auto over = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("guide_scroll_over_live_p95: %.2f\n", over(guide.scroll_p95, live.scroll_p95));
  std::printf("guide_page_over_live_p95: %.2f\n", over(guide.page_p95, live.page_p95));

  // Back at the top: moves of the window (the rows in view are read again) and picks of a past programme.
  kr::bench::wait_until([] { return false; }, 200ms);
  std::vector<double> shifts, picks;
  for (int i = 0; i < n; ++i) {
    shifts.push_back(to_next_frame(counter, quick, [&] { window.invoke_shift_guide_time(i % 2 == 0 ? 1 : -1); }));
    kr::bench::wait_until([] { return false; }, 50ms);
  }
  for (int i = 0; i < n; ++i) {
    picks.push_back(to_next_frame(counter, quick, [&] { window.invoke_select_guide_programme(i % 10, 0); }));
    kr::bench::wait_until([] { return false; }, 50ms);
  }
  std::printf("guide_shift_ms: %.2f\n", kr::bench::median(shifts));
  std::printf("guide_select_ms: %.2f\n", kr::bench::median(picks));
  std::printf("panel_title: %s\n", window.get_guide_programme_title().toStdString().c_str());
  bench.handback->switch_off();
  return 0;
}
