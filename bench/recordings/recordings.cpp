// korvante-bench-recordings: the recording schedule pass with the list refresh over 2,000 rows
// (pass_ms, median of 30), a download of a 256 MiB file over loopback (download_mb_s), and the CPU time of
// a recorder thread on a live AES-128 HLS stream of 4 Mbit/s for 12 s (record_cpu_pct of one core).
#include "db/recordings.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "downloads/download_worker.h"
#include "main_window.h"
#include "record/recorder.h"
#include "recordings/recordings_ui.h"
#include "spine/app_state.h"
#include "support/hls_source.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// CPU time of the calling thread only, so both readings of a pair must be taken on the thread
// being measured; time spent blocked on the network does not count.
double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int pass_benchmark(const kr::test::TempDir& dir) {
  auto db = kr::open_database(dir.file("library.db"));
  if (!db) return 1;
  auto playlist = kr::add_playlist(*db, "Bench", kr::PlaylistKind::M3U, "http://127.0.0.1:1/list.m3u", std::nullopt);
  if (!playlist) return 1;
  std::vector<kr::Channel> channels;
  for (int i = 0; i < 50; ++i) {
    kr::Channel c;
    c.playlist_id = *playlist;
    c.source_key = "c" + std::to_string(i);
    c.name = "Channel " + std::to_string(i);
    c.stream_url = "http://127.0.0.1:1/" + std::to_string(i) + ".ts";
    channels.push_back(c);
  }
  (void)kr::replace_channels(*db, *playlist, channels);
  (void)kr::set_setting(*db, "rec_folder", dir.file("rec").string());
  // Read once, so that every start below lies a whole number of hours from the same instant.
  const int64_t now = kr::now_ms();
  (void)db->exec("BEGIN");
  for (int i = 0; i < 2000; ++i) {
    const kr::Channel& c = channels[static_cast<size_t>(i % 50)];
    // Every fourth row lies ahead: i = 0 starts in one hour, i = 4 in five, so none falls due
    // while the passes run. The others are past: i = 1 began two hours ago and is completed, i = 3
    // began four hours ago and failed. That makes 500 scheduled, 1,000 completed and 500 failed.
    const bool ahead = i % 4 == 0;
    const int64_t start = ahead ? now + (i + 1) * 3'600'000LL : now - (i + 1) * 3'600'000LL;
    const auto state =
        ahead ? kr::RecordingState::Scheduled : (i % 3 ? kr::RecordingState::Completed : kr::RecordingState::Failed);
    (void)kr::add_recording(*db, *playlist, c.source_key, c.name, "Programme " + std::to_string(i), start,
                            start + 1'800'000, state, std::nullopt, 0, 0);
  }
  (void)db->exec("COMMIT");
  auto state = std::make_shared<kr::BorrowCell<kr::AppState>>();
  // The handle moves into the shared state, where the passes find it; db must not be used after
  // this.
  state->write()->db = std::move(*db);
  kr::MainWindow window(nullptr);
  const auto recordings = std::make_shared<kr::RecordingsState>();
  std::vector<double> runs;
  for (int i = 0; i < 30; ++i) {
    const auto t = Clock::now();
    // One window fills all five screen roles, and the same state serves all 30 passes, the first
    // one included in the figures.
    kr::run_recording(kr::RecordingScreens{window, window, window, window, window}, state, recordings);
    runs.push_back(ms_since(t));
  }
  std::sort(runs.begin(), runs.end());
  // With 30 sorted runs this is index 15, the upper of the two middle values.
  std::printf("pass_ms: %.2f\n", runs[runs.size() / 2]);
  std::printf("recording_rows: %d\n", window.get_recording_rows()->rowCount());
  return 0;
}

int download_benchmark(const kr::test::TempDir& dir) {
  constexpr size_t kSize = 256u << 20;
  {
    // The inner scope closes the stream, so the whole file is written out before the server reads
    // it.
    std::ofstream out(dir.file("film.bin"), std::ios::binary);
    std::string block(1 << 20, '\0');
    // 31 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    for (size_t n = 0; n < kSize; n += block.size())
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  kr::test::HttpServer server;
  server.route("/film.mp4", kr::test::Reply::from_file(dir.file("film.bin"), "video/mp4"));
  kr::DownloadCells cells{std::make_shared<std::atomic<uint64_t>>(0), std::make_shared<std::atomic<uint64_t>>(0),
                          std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
  const auto t = Clock::now();
  const kr::DownloadOutcome out = kr::run_download_transfer(1, server.url("/film.mp4"), dir.file("out.mp4"), cells);
  const double seconds = ms_since(t) / 1000.0;
  // A transfer that reports no error but a different byte count fails too, printed as "short".
  if (out.error || out.bytes != kSize) {
    std::fprintf(stderr, "download failed: %s\n", out.error.value_or("short").c_str());
    return 1;
  }
  // Counts units of 1,048,576 bytes: 256 of them in 2 s print as 128.
  std::printf("download_mb_s: %.0f\n", static_cast<double>(kSize) / 1048576.0 / seconds);
  return 0;
}

int record_benchmark(const kr::test::TempDir& dir) {
  const std::string key = "0123456789abcdef";
  // One second of a 4 Mbit/s stream per segment, encrypted once per sequence number as a provider would.
  const std::string plain = kr::test::ts_packets(2660, 'v');
  kr::test::HttpServer server;
  const auto opened = Clock::now();
  server.route("/key", kr::test::Reply::text(key, "application/octet-stream"));
  server.route("/live/index.m3u8", [&](const kr::test::HttpRequest&) {
    // Whole seconds since the start, rounded down, so the live window moves on by one segment a
    // second: after 2.7 s the list starts at 2 and names 2.ts, 3.ts and 4.ts.
    const auto seq = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - opened).count();
    kr::test::MediaPlaylist p{.media_sequence = seq, .target_duration = "1"};
    p.lines.push_back("#EXT-X-KEY:METHOD=AES-128,URI=\"/key\"");
    for (int64_t n = seq; n < seq + 3; ++n) p.lines.push_back(std::to_string(n) + ".ts");
    return kr::test::Reply::text(p.text(), "application/vnd.apple.mpegurl");
  });
  server.fallback([&](const kr::test::HttpRequest& r) {
    const std::string name = r.path.substr(r.path.rfind('/') + 1);
    // "/live/7.ts" gives 7. The key line in the playlist names no IV, so HLS takes the segment's
    // sequence number for it, and the encryption here must use that same number.
    const int64_t n = std::stoll(name.substr(0, name.find('.')));
    return kr::test::Reply::text(kr::test::aes128_cbc_encrypt(key, kr::test::sequence_iv(n), plain), "video/mp2t");
  });
  std::FILE* file = std::fopen(dir.file("rec.ts").c_str(), "ab");
  if (!file) return 1;
  kr::RecorderJobState job;
  double cpu = 0, wall = 0;
  bool ok = false;
  // A thread of its own keeps the server's work, such as encrypting segments, out of the CPU
  // figure.
  std::thread recorder([&] {
    const double c0 = thread_cpu_seconds();
    const auto t0 = Clock::now();
    auto r =
        kr::record_stream(server.url("/live/index.m3u8"), file, kr::now_ms() + 12'000, job, kr::RecordTiming::system());
    cpu = thread_cpu_seconds() - c0;
    wall = ms_since(t0) / 1000.0;
    ok = r.has_value();
  });
  // The join must come before the file is closed and before cpu, wall and ok are read: the
  // recorder writes to all of them, and they have no other synchronisation.
  recorder.join();
  std::fclose(file);
  if (!ok || job.bytes_written.load() == 0) return 1;
  // Share of one core over the real duration: 0.06 s of CPU in 12 s prints 0.50.
  std::printf("record_cpu_pct: %.2f\n", 100.0 * cpu / wall);
  std::printf("record_mb: %.1f\n", static_cast<double>(job.bytes_written.load()) / 1048576.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object is built, since Qt picks its platform plugin there;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  kr::test::TempDir dir;
  // The first benchmark that fails ends the run with its code, and the later ones are not started.
  if (int rc = pass_benchmark(dir)) return rc;
  if (int rc = download_benchmark(dir)) return rc;
  return record_benchmark(dir);
}
