// korvante-bench ui-writes DIR [ENTRIES] [GUIDE_CHANNELS] [lean]: a whole M3U playlist job (playlist and guide served
// on loopback) while another connection makes one small write every 50 ms, as the UI does when it tunes. The figure
// that matters is how long such a write waits for the job's transactions: ui_write_max_ms the whole write,
// ui_write_lock_wait_max_ms its wait for the lock alone (the rest is the write's own work and its commit). job_told_s
// is when the job sent its last message; job_s also holds what it does after that (a replaced guide's drop).
// The window's connection stays open and holds the library's log in its round for the whole run, as the player's does.
// A GUIDE_CHANNELS of 10,000 gives a week guide of 3.35M programmes; 15,000 with "lean" (titles and categories
// only, to stay within the 1 GiB a guide may unpack to) one of 5.0M.
// KR_BENCH_TRACE=1 writes the job steps and every wait over the 50 ms goal to standard error, each with the write's
// own reads, writes and syncs and whether it began the log again (the first write after a checkpoint that copied all
// of it syncs the log's new header), every new round of the log (by which thread, its header's sync and whether
// under the write lock), and every file call or hold of the write lock of 30 ms or more (timed_io.h);
// KR_BENCH_TRACE=N does so for every wait, file call and hold of N ms or more.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "bench/commands.h"
#include "bench/guide_gen.h"
#include "bench/timed_io.h"
#include "db/bulk_writes.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/marks.h"
#include "jobs/playlist_job.h"
#include "providers/update.h"
#include "support/http_server.h"
#include "support/log_salt.h"

namespace {

using kr::bench::fail_with;

constexpr int64_t kHourMs = 3'600'000;
constexpr int kGuideDays = 7;

// The playlist of `make-m3u` with its header's guide address pointing at the loopback server.
bool write_playlist(const std::filesystem::path& file, const std::filesystem::path& raw, const std::string& guide_url) {
  std::ifstream in(raw, std::ios::binary);
  std::ofstream out(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  out << "#EXTM3U x-tvg-url=\"" << guide_url << "\"\n" << in.rdbuf();
  return static_cast<bool>(out);
}

bool write_guide(const std::filesystem::path& file, int64_t channels, int64_t start_ms, bool lean) {
  kr::bench::GuideGenerator gen(channels, kGuideDays, start_ms, lean);
  std::ofstream out(file, std::ios::binary);
  std::vector<char> buf(1 << 20);
  for (;;) {
    auto n = gen.read(std::span<char>(buf.data(), buf.size()));
    if (!n || *n == 0) break;
    out.write(buf.data(), static_cast<std::streamsize>(*n));
  }
  return static_cast<bool>(out);
}

// The served files go to the disk before the job, so that the kernel's writing of them back is no part of what the
// window's writes wait for: the player reads a guide off the network and writes no such file.
bool flush_to_disk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

int ui_writes(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 4 || (args.size() == 4 && args[3] != "lean")) {
    std::fprintf(stderr, "usage: korvante-bench ui-writes DIR [ENTRIES] [GUIDE_CHANNELS] [lean]\n");
    return 2;
  }
  const std::filesystem::path dir(args[0]);
  const std::string entries = args.size() > 1 ? args[1] : "200000";
  const int64_t guide_channels = args.size() > 2 ? std::stol(args[2]) : 3000;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto db_path = dir / "library.db";
  const bool trace = std::getenv("KR_BENCH_TRACE") != nullptr;
  const double trace_ms = kr::bench::trace_threshold_ms(50);
  if (trace) kr::bench::install_timed_io(std::chrono::steady_clock::now());
  // The window's connection and the log's round the player holds for its run.
  auto window_db = kr::open_database(db_path);
  if (!window_db) return fail_with(window_db.error());
  kr::leave_checkpoints_to_bulk_writes(*window_db);
  const kr::LogRound round(*window_db);

  kr::test::HttpServer server;
  const auto raw = dir / "raw.m3u";
  if (int rc = kr::bench::commands().at("make-m3u").run({raw.string(), entries}); rc != 0) return rc;
  if (!write_playlist(dir / "playlist.m3u", raw, server.url("/guide.xml"))) return 1;
  std::filesystem::remove(raw, ec);
  const int64_t now = kr::now_ms();
  if (!write_guide(dir / "guide.xml", guide_channels, now - now % kHourMs - 6 * kHourMs, args.size() == 4)) return 1;
  if (!flush_to_disk(dir / "playlist.m3u") || !flush_to_disk(dir / "guide.xml")) return 1;
  server.route("/playlist.m3u", kr::test::Reply::from_file(dir / "playlist.m3u", "audio/x-mpegurl"));
  server.route("/guide.xml", kr::test::Reply::from_file(dir / "guide.xml", "application/xml"));

  // One job (the first update, then a refresh of the same playlist) with the UI writing meanwhile.
  const auto measure = [&](std::optional<int64_t> existing, const char* prefix) {
    const auto t0 = std::chrono::steady_clock::now();
    if (trace) kr::bench::install_timed_io(t0);
    std::atomic<bool> done{false};
    std::vector<double> waits_ms;
    std::vector<double> lock_waits_ms;
    size_t failures = 0;
    std::thread ui([&] {
      auto db = kr::open_database(db_path);
      if (!db) return;
      kr::leave_checkpoints_to_bulk_writes(*db);  // as the player's UI connection
      kr::bench::name_io_thread("window");
      for (int64_t i = 0; !done.load(); ++i) {
        const std::string salt = trace ? kr::test::log_salt(db_path) : std::string();
        const auto start = std::chrono::steady_clock::now();
        const auto lock_wait = kr::lock_wait_on_this_thread();
        const auto io = kr::bench::io_times_on_this_thread();
        auto st = kr::save_history(*db, 1, "channel", "1:" + std::to_string(i % 50), "Channel", 0, 0, 0);
        waits_ms.push_back(kr::bench::seconds_since(start) * 1000.0);
        lock_waits_ms.push_back(
            std::chrono::duration<double, std::milli>(kr::lock_wait_on_this_thread() - lock_wait).count());
        if (trace && waits_ms.back() > trace_ms) {
          const auto own = kr::bench::io_times_on_this_thread() - io;
          std::fprintf(stderr, "%.3f wait %.0f ms (for the lock %.0f ms; reads %.0f, writes %.0f, syncs %.0f ms)%s\n",
                       kr::bench::seconds_since(t0), waits_ms.back(), lock_waits_ms.back(), own.read_ms, own.write_ms,
                       own.sync_ms, kr::test::log_salt(db_path) != salt ? ", began the log again" : "");
        }
        if (!st) ++failures;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });

    std::string outcome;
    double told_s = 0;
    const auto start = std::chrono::steady_clock::now();
    kr::run_playlist_job(db_path, existing, "bench", kr::jobs::M3uSource{server.url("/playlist.m3u"), std::nullopt},
                         [&](kr::jobs::JobMessage m) {
                           if (auto* st = std::get_if<kr::jobs::StepMessage>(&m); st && std::getenv("KR_BENCH_TRACE"))
                             std::fprintf(stderr, "%.3f %s\n", kr::bench::seconds_since(t0), st->text.c_str());
                           if (!std::holds_alternative<kr::jobs::StepMessage>(m))
                             told_s = kr::bench::seconds_since(start);
                           if (auto* d = std::get_if<kr::jobs::DoneMessage>(&m))
                             outcome = kr::jobs::job_ready_text(d->summary);
                           if (auto* f = std::get_if<kr::jobs::FailedMessage>(&m)) outcome = "failed: " + f->text;
                         });
    const double job_s = kr::bench::seconds_since(start);
    done = true;
    ui.join();

    std::printf("# %s%s\n", prefix, outcome.c_str());
    std::printf("%sjob_s: %.3f\n", prefix, job_s);
    std::printf("%sjob_told_s: %.3f\n", prefix, told_s);
    std::printf("%sui_writes: %zu\n", prefix, waits_ms.size());
    std::printf("%sui_write_failures: %zu\n", prefix, failures);
    std::printf("%sui_write_max_ms: %.1f\n", prefix,
                waits_ms.empty() ? 0.0 : *std::max_element(waits_ms.begin(), waits_ms.end()));
    std::printf("%sui_write_p99_ms: %.1f\n", prefix, percentile(waits_ms, 0.99));
    std::printf("%sui_write_lock_wait_max_ms: %.1f\n", prefix,
                lock_waits_ms.empty() ? 0.0 : *std::max_element(lock_waits_ms.begin(), lock_waits_ms.end()));
    return !outcome.starts_with("failed");
  };
  if (!measure(std::nullopt, "")) return 1;
  {
    auto db = kr::open_database(db_path);
    if (!db) return fail_with(db.error());
    auto programmes = kr::count_guide_programmes(*db, 1);
    if (!programmes) return fail_with(programmes.error());
    std::printf("guide_programmes: %llu\n", static_cast<unsigned long long>(*programmes));
  }
  return measure(1, "refresh_") ? 0 : 1;
}

const kr::bench::Register reg("ui-writes", "DIR [ENTRIES] [GUIDE_CHANNELS] [lean]", ui_writes);

}  // namespace
