// korvante-bench make-library DIR CHANNELS FILMS: a library of one Xtream-style playlist with CHANNELS live
// channels in 300 groups and FILMS films, as a big account leaves it.
// korvante-bench startup APP DIR [RUNS]: starts the player APP (under a display) on the library in DIR with
// KR_TIMING set, once not counted and then RUNS times, and prints the medians of the time from `main` to the
// window's first frame, to the first rows shown and to the first channel list filled; how many runs drew their
// first frame before the first rows were in; how many runs missed the goal of the first frame and the first rows
// within 700 ms (each with its timings); and the longest stall of the UI thread until the list was filled, both
// whole (with the drawing of the first frame) and its part after the first frame, once the window shows.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/app_output.h"
#include "bench/commands.h"
#include "bench/library_gen.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/playlists.h"
#include "db/vod.h"

namespace {

using kr::bench::fail_with;

constexpr int kGroups = 300;

int make_library(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: korvante-bench make-library DIR CHANNELS FILMS\n");
    return 2;
  }
  const std::filesystem::path dir(args[0]);
  const long n_channels = std::stol(args[1]);
  const long n_films = std::stol(args[2]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::remove(dir / "library.db", ec);
  auto db = kr::open_database(dir / "library.db");
  if (!db) return fail_with(db.error());
  auto id = kr::add_playlist(*db, "Bench", kr::PlaylistKind::Xtream, "http://bench.test", std::string("user"));
  if (!id) return fail_with(id.error());
  std::vector<kr::Channel> channels;
  channels.reserve(static_cast<size_t>(n_channels));
  for (long i = 0; i < n_channels; ++i) {
    const long g = i % kGroups;
    channels.push_back(
        kr::bench::library_channel(i, std::string(kr::bench::kLibraryWords[g % 10]) + " " + std::to_string(g)));
  }
  if (auto st = kr::replace_channels(*db, *id, channels); !st) return fail_with(st.error());
  std::vector<kr::VodTitle> films;
  films.reserve(static_cast<size_t>(n_films));
  for (long i = 0; i < n_films; ++i) {
    kr::VodTitle t;
    t.source_key = std::to_string(i);
    t.name = std::string(kr::bench::kLibraryWords[(i * 7) % 10]) + " Film " + std::to_string(i);
    t.category = "Films " + std::to_string(i % 200);
    t.poster = "http://img.bench.test/poster/" + std::to_string(i) + ".jpg";
    t.stream_url = "xtream:movie:" + std::to_string(i) + ".mp4";
    t.position = static_cast<uint32_t>(i);
    films.push_back(std::move(t));
  }
  if (auto st = kr::replace_vod_titles(*db, *id, films, {}, {}); !st) return fail_with(st.error());
  std::printf("library: %ld channels, %ld films\n", n_channels, n_films);
  return 0;
}

struct StartupRun {
  std::optional<double> first_frame_ms;
  std::optional<double> list_filled_ms;
  std::optional<double> first_rows_ms;  // a long list's first screenful, shown before the rest is read
  double longest_stall_ms = 0;
  std::vector<std::pair<std::optional<double>, double>> stalls;  // (began since the start, length)
  std::vector<std::string> timings;                              // every timing line, for a run that misses the goal
};

constexpr double kReadyGoalMs = 700;

// The longest part of a stall that lies after the first frame; a stall whose start is unknown counts whole.
double longest_stall_after(const StartupRun& run, double first_frame_ms) {
  double longest = 0;
  for (const auto& [began, length] : run.stalls) {
    const double after = began ? std::min(length, *began + length - first_frame_ms) : length;
    longest = std::max(longest, after);
  }
  return longest;
}

std::optional<StartupRun> run_once(const std::string& app, const std::filesystem::path& dir) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("KR_DATA_DIR", dir.c_str(), 1);
    setenv("KR_TIMING", "1", 1);
    setenv("KR_NO_SPLASH", "1", 1);
    setenv("KR_MUTE", "1", 1);
    setenv("KR_SYNC", "off", 1);
    execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  StartupRun run;
  kr::bench::LineReader lines(out[0]);
  bool settled = false;
  // Reads until the list is filled and the frame drawn, then a second more for late stalls.
  lines.read_until(
      std::chrono::seconds(60),
      [&](const std::string& line) {
        if (auto v = kr::bench::timing_of(line, "first frame")) run.first_frame_ms = run.first_frame_ms.value_or(*v);
        if (auto v = kr::bench::timing_of(line, "lists filled")) run.list_filled_ms = run.list_filled_ms.value_or(*v);
        if (auto v = kr::bench::timing_of(line, "first rows shown")) run.first_rows_ms = run.first_rows_ms.value_or(*v);
        if (auto v = kr::bench::timing_of(line, "ui stall"); v && !settled) {
          run.longest_stall_ms = std::max(run.longest_stall_ms, *v);
          std::optional<double> began;
          if (const size_t from = line.find("(from "); from != std::string::npos)
            began = std::strtod(line.c_str() + from + 6, nullptr);
          run.stalls.emplace_back(began, *v);
        }
        if (line.starts_with("timing: ")) run.timings.push_back(line);
        if (std::getenv("KR_BENCH_TRACE")) std::fprintf(stderr, "%s\n", line.c_str());
      },
      [&] { return settled = run.first_frame_ms && run.list_filled_ms; });
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  if (!run.first_frame_ms || !run.list_filled_ms) return std::nullopt;
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int startup(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: korvante-bench startup APP DIR [RUNS]\n");
    return 2;
  }
  const int runs = args.size() > 2 ? std::stoi(args[2]) : 3;
  if (runs < 1) {
    std::fprintf(stderr, "startup: RUNS is at least 1\n");
    return 2;
  }
  std::vector<double> frames;
  std::vector<double> lists;
  std::vector<double> first_rows;
  std::vector<double> stalls;
  std::vector<double> stalls_after;
  int over_goal = 0;
  int frame_before_rows = 0;
  // One start first, not counted: the first start after a build, or on empty caches, draws its first frame on cold
  // caches (the software renderer's compiled shaders among them), which held one run of 18 up by half a second.
  if (auto warm = run_once(args[0], args[1]))
    std::printf("# warm-up run (not counted): first frame %.0f ms, first rows %.0f ms, longest stall %.0f ms\n",
                *warm->first_frame_ms, warm->first_rows_ms.value_or(*warm->list_filled_ms), warm->longest_stall_ms);
  for (int i = 0; i < runs; ++i) {
    auto run = run_once(args[0], args[1]);
    if (!run) {
      std::fprintf(stderr, "startup: the player did not fill its list and draw a frame within 60 s\n");
      return 1;
    }
    frames.push_back(*run->first_frame_ms);
    lists.push_back(*run->list_filled_ms);
    // Without an early screenful the first rows are those of the whole list.
    first_rows.push_back(std::min(run->first_rows_ms.value_or(*run->list_filled_ms), *run->list_filled_ms));
    stalls.push_back(run->longest_stall_ms);
    stalls_after.push_back(longest_stall_after(*run, *run->first_frame_ms));
    if (std::max(frames.back(), first_rows.back()) > kReadyGoalMs) {
      ++over_goal;
      // What the run did until then, so that a miss can be told from the machine's noise.
      std::printf("# run %d over %.0f ms: first frame %.0f ms, first rows %.0f ms; its timings:\n", i + 1, kReadyGoalMs,
                  frames.back(), first_rows.back());
      for (const std::string& line : run->timings) std::printf("#   %s\n", line.c_str());
    }
    if (frames.back() < first_rows.back()) ++frame_before_rows;
  }
  std::printf("first_frame_ms: %.0f\n", median(frames));
  std::printf("first rows shown: %.0f ms\n", median(first_rows));
  std::printf("first_list_filled_ms: %.0f\n", median(lists));
  std::printf("first frame before the first rows: %d of %d runs\n", frame_before_rows, runs);
  std::printf("runs_over_%.0f_ms: %d of %d (first frame or first rows later)\n", kReadyGoalMs, over_goal, runs);
  std::printf("longest_ui_stall_ms: %.0f (the longest of all runs: %.0f)\n", median(stalls),
              *std::max_element(stalls.begin(), stalls.end()));
  std::printf("longest_ui_stall_after_first_frame_ms: %.0f (the longest of all runs: %.0f)\n", median(stalls_after),
              *std::max_element(stalls_after.begin(), stalls_after.end()));
  return 0;
}

const kr::bench::Register reg_make("make-library", "DIR CHANNELS FILMS", make_library);
const kr::bench::Register reg_startup("startup", "APP DIR [RUNS]", startup);

}  // namespace
