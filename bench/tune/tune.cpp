// korvante-bench-tune CLIP [N]: with a 50,000-channel playlist (300 groups, a guide for its first 3,125
// channels) in a library of a temporary folder and the program set up as at start-up, the medians of N
// runs of: the channel list refresh (all channels in playlist order, by name, one group), the 30-second
// row refresh, and a tune from the callback to the first picture drawn, beside a bare libmpv handle on
// the same address, with the UI thread's longest stall from each tune to a second after its picture (the
// watchdog and poll ticks running); then the live view as a user meets it: the 95th percentile frame time
// while the channel list scrolls (the row refresh running meanwhile) and a click on a row to the first
// picture.
// Every channel plays CLIP, served on loopback as a live channel. Run under Xvfb.
#include <QtQml/qqmlextensionplugin.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/guide_gen.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "epg/guide_import.h"
#include "first_picture.h"
#include "guide/guide_model.h"
#include "images/logos.h"
#include "live/channel_list.h"
#include "live/channel_menu.h"
#include "live/channel_model.h"
#include "live/tuning.h"
#include "playback/playback.h"
#include "playback/playback_timers.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "support/temp_dir.h"
#include "wiring/flows.h"
#include "wiring/main_ticks.h"

Q_IMPORT_QML_PLUGIN(KorvantePlugin)

using namespace std::chrono_literals;
using kr::bench::Clock;

namespace {

constexpr int kChannels = 50'000;
constexpr int kGroups = 300;
// The first channels have a guide, so that every row of the first screen shows a programme.
constexpr int kGuideChannels = 3'125;
constexpr int kGuideDays = 2;
constexpr int kRefreshRuns = 21;
// The rows a view of the live channel list reads for one screen: 900 px of 72 px rows and a few ahead.
constexpr int kScreenRows = 16;
// The same for the guide page's 58 px lines.
constexpr int kGuideScreenRows = 18;

constexpr const char* kCountries[] = {"UK", "US", "FR", "DE", "IT", "ES", "NL", "PL"};
constexpr const char* kWords[] = {"Sport",  "News",   "Movies", "Kids",  "Music", "Docs",  "Drama",
                                  "Comedy", "Nature", "Travel", "Food",  "Cars",  "Arena", "Cinema",
                                  "Family", "Series", "Info",   "Retro", "Live",  "World"};

int fail(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Lets the window lay out, draw and take what the last step posted.
void settle(std::chrono::milliseconds d = 60ms) {
  kr::bench::wait_until([] { return false; }, d);
}

template <typename F>
double median_ms(int runs, F&& step) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    step();
    times.push_back(ms_since(t0));
    settle();
  }
  return kr::bench::median(std::move(times));
}

// What a view does after a model change or a row-changed notice: it reads the rows it shows.
void read_screen(const std::shared_ptr<QAbstractItemModel>& model, int rows) {
  if (!model) return;
  for (int r = 0; r < std::min(rows, model->rowCount()); ++r) (void)model->data(model->index(r, 0), Qt::UserRole + 1);
}

std::vector<kr::Channel> make_channels(int64_t playlist_id, const kr::bench::LiveChannels& live,
                                       const kr::test::HttpServer& logos) {
  std::vector<kr::Channel> channels(kChannels);
  for (int k = 0; k < kChannels; ++k) {
    kr::Channel& c = channels[static_cast<size_t>(k)];
    const int group = k * kGroups / kChannels;
    c.playlist_id = playlist_id;
    c.source_key = std::to_string(k);
    c.name = std::string(kCountries[group % 8]) + ": " + kWords[(k * 7) % 20] + " " + std::to_string(k) +
             (k % 3 == 0 ? " HD" : "");
    c.group_name = std::string(kCountries[group % 8]) + " | " + kWords[group % 20] + " " + std::to_string(group);
    c.logo = logos.url("/logos/" + std::to_string(k) + ".png");
    c.stream_url = live.url(std::to_string(k));
    if (k < kGuideChannels) c.tvg_id = kr::bench::guide_channel_id(k);
    c.position = static_cast<uint32_t>(k);
  }
  return channels;
}

std::string small_png() {
  QImage image(84, 84, QImage::Format_RGB32);
  image.fill(QColor(0x46, 0x64, 0xEB));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

QQuickItem* find_item(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = find_item(child, name)) return found;
  return nullptr;
}

// Frame times of the live channel list scrolled by one row a frame (a brisk flick), with the 30-second row
// refresh run halfway through; the 95th percentile in milliseconds, or a negative value without the list.
// With `step` 0 the list stands still: the same frames drawn without scrolling, the renderer's own share.
double scroll_frame_p95_ms(QQuickWindow& window, const std::function<void()>& row_tick, double step = 72) {
  QQuickItem* list = find_item(window.contentItem(), QStringLiteral("channel_list"));
  if (!list) return -1;
  constexpr int kFrames = 600;
  constexpr int kWarmUp = 10;
  std::vector<double> frames;
  int frame = 0;
  auto last = Clock::now();
  const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    const auto now = Clock::now();
    if (frame >= kWarmUp) frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    ++frame;
    list->setProperty("contentY", step * frame);
    if (frame == kFrames / 2) row_tick();
    window.update();
  });
  window.update();
  kr::bench::wait_until([&] { return frame >= kFrames; }, 120s);
  QObject::disconnect(connection);
  list->setProperty("contentY", 0.0);
  if (frames.empty()) return -1;
  std::sort(frames.begin(), frames.end());
  return frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
}

// The longest gap between the turns of a 10 ms timer while it runs: the UI thread's longest stall. With
// KR_BENCH_TRACE every gap over 40 ms goes to standard error with the time it began, counted from the
// last tune call (negative before it), so that a stall can be put down to the call, its first frames or
// the picture.
class StallWatch {
 public:
  StallWatch() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      const double gap = std::chrono::duration<double, std::milli>(now - last_).count() - 10.0;
      if (gap > 40 && std::getenv("KR_BENCH_TRACE"))
        std::fprintf(stderr, "ui stall %.1f ms from %.1f ms after the tune call\n", gap,
                     std::chrono::duration<double, std::milli>(last_ - tuned_).count());
      longest_ = std::max(longest_, gap);
      last_ = now;
    });
  }
  void start() {
    last_ = Clock::now();
    tuned_ = last_;
    timer_.start();
  }
  void note_tune() { tuned_ = Clock::now(); }
  void stop() { timer_.stop(); }
  double longest_ms() const { return longest_; }

 private:
  QTimer timer_;
  Clock::time_point last_{};
  Clock::time_point tuned_{};
  double longest_ = 0;
};

// A left click at the middle of the item, as the window system delivers it.
void click_item(QQuickWindow& window, QQuickItem& item) {
  const QPointF at = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::filesystem::is_regular_file(argv[1])) {
    std::fprintf(stderr, "usage: korvante-bench-tune CLIP [N]\n");
    return 2;
  }
  // The benchmark's playlist has no password, and the keyring stays untouched.
  qputenv("KR_SECRETS", "memory");
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

  std::optional<kr::test::TempDir> temp;
  try {
    temp.emplace();
  } catch (const std::exception&) {
    return fail("no temporary folder");
  }
  const std::filesystem::path& dir = temp->path();

  kr::bench::LiveChannels live(argv[1]);
  kr::test::HttpServer logo_server;
  const std::string png = small_png();
  logo_server.fallback([png](const kr::test::HttpRequest&) { return kr::test::Reply::text(png, "image/png"); });

  // The library: one M3U playlist and its guide.
  const std::filesystem::path db_path = dir / "library.db";
  {
    auto db = kr::open_database(db_path);
    if (!db) return fail(kr::display_core_error(db.error()));
    auto id = kr::add_playlist(*db, "Bench", kr::PlaylistKind::M3U, live.server().url("/playlist.m3u"), std::nullopt);
    if (!id) return fail(kr::display_core_error(id.error()));
    const auto channels = make_channels(*id, live, logo_server);
    if (auto st = kr::replace_channels(*db, *id, channels); !st) return fail(kr::display_core_error(st.error()));
    const int64_t now = kr::now_ms();
    const int64_t guide_start = now - now % kr::bench::GuideGenerator::kSlotMs - 24 * 3'600'000;
    kr::bench::GuideGenerator guide(kGuideChannels, kGuideDays, guide_start);
    auto counts =
        kr::import_xmltv(*db, *id, guide, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    if (!counts) return fail(kr::display_core_error(counts.error()));
    std::printf("channels: %d\n", kChannels);
    std::printf("guide_channels_matched: %u\n", counts->matched);
    std::printf("programmes: %u\n", counts->programmes);
  }

  // The program as start-up sets it up.
  auto opened = kr::bench::PlayerWindow::open();
  if (!opened) return fail(opened.error());
  kr::bench::PlayerWindow& pw = **opened;
  kr::MainWindow& window = pw.iface();
  std::shared_ptr<kr::Player> player = pw.player();
  kr::set_main_player(player);
  auto handback = kr::HandBack::create(&window);
  kr::WorkerRegistry workers;
  auto logos = kr::start_image_cache(dir / "logos", 112, 84, kr::http_image_fetch(), handback, workers);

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
    s->logo_cache = logos;
    s->guide_start_ms = kr::initial_guide_start_ms(kr::now_ms());
  }
  kr::set_main_handback(handback);
  kr::set_main_workers(&workers);
  kr::refresh_groups(window, state, true);
  kr::refresh_channel_list(window, window, state);
  kr::refresh_playlist_rows(window, state);
  logos->on_image_loaded([weak_state = std::weak_ptr<kr::BorrowCell<kr::AppState>>(state)](const std::string& url) {
    const auto s = weak_state.lock();
    if (!s) return;
    std::shared_ptr<kr::ChannelModel> channels;
    std::shared_ptr<kr::GuideModel> guide;
    {
      auto r = s->read();
      channels = r->channel_model;
      guide = r->guide_model;
    }
    if (channels) kr::refresh_rows_with_logo(*channels, url);
    if (guide) kr::refresh_guide_rows_with_logo(*guide, url);
  });
  window.set_sign_in_needed(false);
  QPointer<kr::MainWindow> weak(&window);
  std::vector<std::unique_ptr<QTimer>> timers;
  const auto repeat = [&timers](int ms, std::function<void()> tick) {
    auto t = std::make_unique<QTimer>();
    QObject::connect(t.get(), &QTimer::timeout, std::move(tick));
    t->start(ms);
    timers.push_back(std::move(t));
  };
  const kr::ModuleStates modules;
  kr::install_module_hooks(modules);
  kr::install_window_flows(window, modules);
  kr::install_tuning_callbacks(window, state, player);
  repeat(1'000, [weak, state, player] {
    if (weak) kr::playback_watchdog_tick(*weak, *weak, state, *player, Clock::now());
  });
  repeat(150, [weak, player] {
    if (weak) kr::player_poll_tick(*weak, *player, Clock::now());
  });
  timers.push_back(kr::register_playback(window, window, window, state, modules.playback, player));
  kr::register_channel_list_callbacks(
      kr::ChannelMenuScreens{window, window, window, window, window, window, window, window}, window, state,
      modules.live, player);
  kr::set_main_app(state);
  // A view of the first screen asks for its logos, which arrive meanwhile.
  std::shared_ptr<QAbstractItemModel> first_rows = state->read()->channel_model;
  read_screen(first_rows, kScreenRows);
  settle(1500ms);

  bool has_guide = false;
  if (auto model = state->read()->channel_model) has_guide = model->has_guide();
  std::printf("has_guide: %s\n", has_guide ? "true" : "false");

  // The window has no channel list or guide page yet, so the *_screen figures add the reading of one
  // screen of rows that a view does after a new model or a row-changed notice.
  const auto channel_rows = [&] { return std::shared_ptr<QAbstractItemModel>(state->read()->channel_model); };
  const auto guide_rows = [&] { return std::shared_ptr<QAbstractItemModel>(state->read()->guide_model); };
  const auto refresh_list = [&] { kr::refresh_channel_list(window, window, state); };
  const auto tick = [&] { kr::refresh_rows_tick(weak, state); };

  // The channel list: all channels in playlist order, then by name, then one group in playlist order.
  const double list_ms = median_ms(kRefreshRuns, refresh_list);
  const double list_screen_ms = median_ms(kRefreshRuns, [&] {
    refresh_list();
    read_screen(channel_rows(), kScreenRows);
  });
  (void)kr::set_setting(state->write()->db, "channel_sort", std::string("1"));
  // The first list by name sorts the index; the later ones reuse its order.
  const double sorted_first_ms = median_ms(1, refresh_list);
  const double sorted_ms = median_ms(kRefreshRuns, refresh_list);
  (void)kr::set_setting(state->write()->db, "channel_sort", std::string("0"));
  // The group list's first three rows are All channels, Favourites and Recently watched.
  const int32_t group_row = 3 + kGroups / 2;
  const double group_ms = median_ms(kRefreshRuns, [&] { kr::select_group(window, window, state, group_row); });
  kr::select_group(window, window, state, 0);
  settle(500ms);

  // The 30-second refresh of the rows on screen.
  read_screen(guide_rows(), kGuideScreenRows);
  const double row_ms = median_ms(kRefreshRuns, tick);
  const double row_screen_ms = median_ms(kRefreshRuns, [&] {
    tick();
    read_screen(channel_rows(), kScreenRows);
  });
  const double row_guide_screen_ms = median_ms(kRefreshRuns, [&] {
    tick();
    read_screen(guide_rows(), kGuideScreenRows);
  });

  // Tunes to positions spread over the list, each beside the bare handle on the same address.
  kr::bench::BarePlayer bare(pw.target_size().first, pw.target_size().second);
  std::vector<double> ours, theirs, calls;
  // The watchdog and poll ticks run meanwhile, as in the program.
  StallWatch tune_stalls;
  for (int i = 0; i < n; ++i) {
    const uint32_t position = static_cast<uint32_t>((static_cast<int64_t>(i) * 7'919 + 11) % kChannels);
    const std::string url = live.url(std::to_string(position));
    const auto tune = [&] {
      tune_stalls.note_tune();
      const auto t0 = Clock::now();
      kr::tune_channel(window, window, window, state, *player, position);
      calls.push_back(ms_since(t0));
    };
    tune_stalls.start();
    if (auto ms = pw.time_to_picture(tune, 20s)) {
      ours.push_back(*ms);
      if (std::getenv("KR_BENCH_TRACE")) std::fprintf(stderr, "tune %d: picture %.1f ms after the call\n", i, *ms);
    }
    // A second more, for a tick that lands after the picture.
    settle(1000ms);
    tune_stalls.stop();
    if (auto ms = bare.time_to_picture(url, 20s)) theirs.push_back(*ms);
  }

  // The live view as a user drives it: the list scrolled, then rows clicked through the real window.
  QQuickWindow& quick = *pw.handle().window;
  const double still_p95 = scroll_frame_p95_ms(
      quick, [] {}, 0);
  const double scroll_p95 = scroll_frame_p95_ms(quick, tick);
  settle(500ms);
  std::vector<double> clicks;
  for (int i = 0; i < n; ++i) {
    QQuickItem* slot = find_item(quick.contentItem(), QStringLiteral("channel_slot_%1").arg(1 + i % 8));
    if (!slot) return fail("the channel list shows no row " + std::to_string(1 + i % 8));
    if (auto ms = pw.time_to_picture([&] { click_item(quick, *slot); }, 20s)) clicks.push_back(*ms);
    // Apart by more than a double click, so each is a click of its own.
    settle(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100));
  }

  player->stop();
  handback->switch_off();
  logos->close();
  (void)workers.join_all(2s);
  timers.clear();
  kr::clear_ui_slots();
  kr::clear_worker_slots();

  if (ours.empty() || theirs.empty())
    return fail(std::string("no picture from ") + (ours.empty() ? "our player" : "the bare handle"));
  const double tune_ms = kr::bench::median(ours), bare_ms = kr::bench::median(theirs);
  std::printf("list_refresh_ms: %.2f\n", list_ms);
  std::printf("list_refresh_screen_ms: %.2f\n", list_screen_ms);
  std::printf("list_refresh_sorted_first_ms: %.2f\n", sorted_first_ms);
  std::printf("list_refresh_sorted_ms: %.2f\n", sorted_ms);
  std::printf("list_refresh_group_ms: %.2f\n", group_ms);
  std::printf("row_refresh_ms: %.2f\n", row_ms);
  std::printf("row_refresh_screen_ms: %.2f\n", row_screen_ms);
  std::printf("row_refresh_guide_screen_ms: %.2f\n", row_guide_screen_ms);
  std::printf("tune_call_ms: %.2f\n", kr::bench::median(calls));
  std::printf("tune_longest_ui_stall_ms: %.1f\n", tune_stalls.longest_ms());
  std::printf("tune_ms: %.1f\n", tune_ms);
  std::printf("bare_ms: %.1f\n", bare_ms);
  std::printf("ratio: %.3f\n", bare_ms > 0 ? tune_ms / bare_ms : 0.0);
  std::printf("still_frame_p95_ms: %.2f\n", still_p95);
  std::printf("scroll_frame_p95_ms: %.2f\n", scroll_p95);
  if (clicks.empty())
    return fail("no picture after a click on a row (current row " +
                std::to_string(state->read()->current_index.value_or(UINT32_MAX)) + ")");
  const double click_ms = kr::bench::median(clicks);
  std::printf("click_tune_ms: %.1f\n", click_ms);
  std::printf("click_tune_ratio: %.3f\n", tune_ms > 0 ? click_ms / tune_ms : 0.0);
  return 0;
}
