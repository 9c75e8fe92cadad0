// korvante-bench-zap URL|FILE [N]: the time from a load to the first picture, through our player in the
// main window and through a bare libmpv handle (default options) drawing into the same kind of target, as
// medians of N loads each; and the cost of one player poll. A local FILE is served on loopback as a live
// channel paced at its own bit rate. Run under Xvfb.
#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "first_picture.h"
#include "playback/playback_timers.h"
#include "spine/slots.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

using namespace std::chrono_literals;
using kr::bench::Clock;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvante-bench-zap URL|FILE [N]\n");
    return 2;
  }
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

  std::string url = argv[1];
  std::unique_ptr<kr::bench::LiveChannels> live;
  if (std::filesystem::is_regular_file(url)) {
    live = std::make_unique<kr::bench::LiveChannels>(url);
    url = live->url("1");
  }

  auto opened = kr::bench::PlayerWindow::open();
  if (!opened) {
    std::fprintf(stderr, "Error: %s\n", opened.error().c_str());
    return 1;
  }
  kr::bench::PlayerWindow& window = **opened;
  const std::shared_ptr<kr::MpvPlayer>& player = window.player();
  const auto [w, h] = window.target_size();
  kr::bench::BarePlayer bare(w, h);

  std::vector<double> ours, theirs;
  for (int i = 0; i < n; ++i) {
    if (auto ms = window.time_to_picture([&] { player->load_url(url); }, 20s)) ours.push_back(*ms);
    if (auto ms = bare.time_to_picture(url, 20s)) theirs.push_back(*ms);
  }

  // The 150 ms poll while a stream plays: three property reads.
  player->load_url(url);
  kr::bench::wait_until([&] { return player->get_int_property("video-params/w").has_value(); }, 20s);
  kr::mark_playback_start();
  const auto start = *kr::playback_start();
  const int polls = 2000;
  const auto p0 = Clock::now();
  for (int i = 0; i < polls; ++i) {
    window.iface().set_stream_loading(true);
    kr::player_poll_tick(window.iface(), *player, start + 1s);
  }
  const double poll_us = std::chrono::duration<double, std::micro>(Clock::now() - p0).count() / polls;
  player->stop();

  if (ours.empty() || theirs.empty()) {
    std::fprintf(stderr, "Error: no picture from %s\n", ours.empty() ? "our player" : "the bare handle");
    return 1;
  }
  const double a = kr::bench::median(ours), b = kr::bench::median(theirs);
  std::printf("first_frame_ms.player: %.1f\n", a);
  std::printf("first_frame_ms.bare: %.1f\n", b);
  std::printf("ratio: %.3f\n", b > 0 ? a / b : 0.0);
  std::printf("poll_us: %.2f\n", poll_us);
  kr::clear_ui_slots();
  return 0;
}
