// korvante-bench-multiview FILE [N]: four tiles tuned at once on loopback live channels, against one
// player in the main window. Prints the median time from the loads to each tile's first picture (the
// median over tiles of the per-tile medians of N rounds; a picture is a drawn frame whose middle row is
// not blank, as the single player's is judged), the single player's median over N loads, their ratio, the
// median time until a tile's engine reports the picture's size, and the UI-thread cost of one four-tile
// frame (from the start of the scene graph's frame to its end, the four tile draws included). Run under
// Xvfb.
#include "multiview/multiview.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QQuickWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "first_picture.h"
#include "multiview/tile_renderer.h"
#include "spine/slots.h"
#include "theme.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

using namespace std::chrono_literals;
using kr::bench::Clock;

namespace {

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::filesystem::is_regular_file(argv[1])) {
    std::fprintf(stderr, "usage: korvante-bench-multiview FILE [N]\n");
    return 2;
  }
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
  kr::bench::LiveChannels live(argv[1]);

  // The single player in the main window, as the zap benchmark times it.
  std::vector<double> single;
  {
    auto opened = kr::bench::PlayerWindow::open();
    if (!opened) {
      std::fprintf(stderr, "Error: %s\n", opened.error().c_str());
      return 1;
    }
    kr::bench::PlayerWindow& window = **opened;
    for (int i = 0; i < n; ++i)
      if (auto ms = window.time_to_picture([&] { window.player()->load_url(live.url("single")); }, 20s))
        single.push_back(*ms);
  }

  // The multiview window with four tile players.
  kr::Theme theme(nullptr);
  auto mv = std::make_shared<kr::MultiviewState>();
  auto built = kr::new_multiview_window(&theme);
  if (!built) {
    std::fprintf(stderr, "Error: %s\n", built.error().toStdString().c_str());
    return 1;
  }
  mv->handle = std::move(*built);
  mv->renderer = kr::TileRenderer::install(mv->handle->window, mv);
  for (auto& tile : mv->tiles) {
    auto player = kr::create_tile_player();
    if (!player) {
      std::fprintf(stderr, "Error: %s\n", player.error().c_str());
      return 1;
    }
    (*player)->set_property("ao", "null");
    (*player)->set_property("hwdec", "no");
    tile.player = *player;
  }
  QQuickWindow* window = mv->handle->window;
  window->show();

  std::array<std::vector<double>, 4> per_tile;
  std::vector<double> params_at;
  for (int round = 0; round < n; ++round) {
    for (auto& tile : mv->tiles) tile.player->stop();
    for (auto& tile : mv->tiles) kr::bench::wait_idle([&] { return tile.player->get_text_property("idle-active"); });
    std::array<bool, 4> done{};
    std::array<bool, 4> known{};
    std::array<std::optional<Clock::time_point>, 4> seen{};
    for (size_t i = 0; i < 4; ++i)
      mv->renderer->set_draw_observer(i, [&seen, i](const kr::TexturePair& pair) {
        if (!seen[i] && kr::bench::middle_row_has_picture(*QOpenGLContext::currentContext()->extraFunctions(),
                                                          static_cast<int>(pair.width), static_cast<int>(pair.height)))
          seen[i] = Clock::now();
      });
    const auto t0 = Clock::now();
    for (size_t i = 0; i < 4; ++i) mv->tiles[i].player->load_url(live.url("tile" + std::to_string(i)));
    kr::bench::wait_until(
        [&] {
          bool all = true;
          for (size_t i = 0; i < 4; ++i) {
            if (done[i]) continue;
            // The reported size: a plain read would wait on a tile whose first picture waits for this thread.
            if (!known[i] && mv->tiles[i].player->reported_int_property("video-params/w")) {
              known[i] = true;
              params_at.push_back(ms_between(t0, Clock::now()));
            }
            // A frame drawn once the stream's picture is known.
            if (seen[i]) {
              done[i] = true;
              per_tile[i].push_back(ms_between(t0, *seen[i]));
            } else {
              all = false;
            }
          }
          return all;
        },
        20s);
    for (size_t i = 0; i < 4; ++i) mv->renderer->set_draw_observer(i, nullptr);
  }

  // The cost of a frame while all four play.
  std::vector<double> frames;
  Clock::time_point began;
  QObject::connect(
      window, &QQuickWindow::beforeFrameBegin, window, [&] { began = Clock::now(); }, Qt::DirectConnection);
  QObject::connect(
      window, &QQuickWindow::afterFrameEnd, window, [&] { frames.push_back(ms_between(began, Clock::now())); },
      Qt::DirectConnection);
  kr::bench::wait_until([] { return false; }, 3s);

  for (auto& tile : mv->tiles) tile.player->stop();
  std::vector<double> tile_medians;
  for (const auto& v : per_tile)
    if (!v.empty()) tile_medians.push_back(kr::bench::median(v));
  if (single.empty() || tile_medians.size() < 4 || frames.empty()) {
    std::fprintf(stderr, "Error: a player showed no picture\n");
    return 1;
  }
  const double a = kr::bench::median(tile_medians), b = kr::bench::median(single);
  std::printf("tile_first_frame_ms: %.1f\n", a);
  std::printf("first_frame_ms.single: %.1f\n", b);
  std::printf("ratio: %.3f\n", b > 0 ? a / b : 0.0);
  std::printf("mv_frame_ms: %.2f\n", kr::bench::median(frames));
  std::printf("tile_video_known_ms: %.1f\n", kr::bench::median(params_at));
  mv.reset();
  kr::clear_ui_slots();
  return 0;
}
