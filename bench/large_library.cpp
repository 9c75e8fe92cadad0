// korvante-bench large-updates APP DIR [PLAYLISTS CHANNELS]: a library of PLAYLISTS M3U playlists of CHANNELS
// channels each (50 x 10,000 by default), their links served on loopback; the player APP (under a display)
// starts on it with KR_TIMING, waits for its lists, updates one playlist, waits for the lists again, hides a
// channel and waits once more. Prints the longest UI-thread stall of the update and of the hide, the peak
// memory once the start's lists were in and at the end, the end's over the start's, and the memory held
// once the start's lists were in and a second after the last lists were.
// korvante-bench settings-playlists APP DIR COUNT: a library of COUNT playlists (the first with a few channels);
// the player starts on it, waits for its lists and opens Settings on its Playlists section. Prints the longest
// UI-thread stall from the opening until the first row is on screen and a second after, and the peak memory.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/app_output.h"
#include "bench/commands.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/playlists.h"
#include "support/http_server.h"

namespace {

using kr::bench::fail_with;

// A playlist's channel, as an M3U line pair would give it; its stream is a closed port, so nothing plays.
kr::Channel m3u_channel(long playlist, long i) {
  kr::Channel c;
  c.source_key = "p" + std::to_string(playlist) + "-" + std::to_string(i);
  c.name = "Channel " + std::to_string(playlist) + "." + std::to_string(i);
  c.group_name = "Group " + std::to_string(playlist) + "." + std::to_string(i / 200);
  c.logo = "http://127.0.0.1:9/logo/" + std::to_string(i) + ".png";
  c.stream_url = "http://127.0.0.1:9/live/" + std::to_string(playlist) + "/" + std::to_string(i) + ".ts";
  c.tvg_id = "ch" + std::to_string(i) + ".tv";
  c.position = static_cast<uint32_t>(i);
  return c;
}

std::string m3u_text(long playlist, long channels) {
  std::string text = "#EXTM3U\n";
  for (long i = 0; i < channels; ++i) {
    const kr::Channel c = m3u_channel(playlist, i);
    text += "#EXTINF:-1 tvg-id=\"" + *c.tvg_id + "\" tvg-logo=\"" + *c.logo + "\" group-title=\"" + *c.group_name +
            "\"," + c.name + "\n" + c.stream_url + "\n";
  }
  return text;
}

// A fresh data folder with PLAYLISTS M3U playlists at `link` + "/N.m3u" holding CHANNELS channels each.
int make_playlists(const std::filesystem::path& dir, long playlists, long channels, const std::string& link) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  auto db = kr::open_database(dir / "library.db");
  if (!db) return fail_with(db.error());
  for (long p = 0; p < playlists; ++p) {
    auto id = kr::add_playlist(*db, "Playlist " + std::to_string(p + 1), kr::PlaylistKind::M3U,
                               link + "/" + std::to_string(p) + ".m3u", std::nullopt);
    if (!id) return fail_with(id.error());
    std::vector<kr::Channel> list;
    list.reserve(static_cast<size_t>(channels));
    for (long i = 0; i < channels; ++i) list.push_back(m3u_channel(p, i));
    if (!list.empty())
      if (auto st = kr::replace_channels(*db, *id, list); !st) return fail_with(st.error());
  }
  return 0;
}

// A memory figure of the process's status ("VmHWM:" its peak so far, "VmRSS:" now), in MB; 0 once it has gone.
double status_mb_of(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::strtod(line.c_str() + field.size(), nullptr) / 1024.0;
  return 0;
}
double peak_rss_mb_of(pid_t pid) { return status_mb_of(pid, "VmHWM:"); }

// What one run of the player printed, read as it came.
struct Phase {
  double longest_stall_ms = 0;
};
struct AppRun {
  // Phase 0 lasts until the first mark; phase k from the k-th mark to the next.
  std::vector<Phase> phases;
  std::vector<double> peak_mb_at_mark;
  std::vector<double> rss_mb_at_mark;
  double peak_mb = 0;
  double end_rss_mb = 0;  // a second after the last mark
  bool finished = false;
};

// Runs APP on DIR with the steps; a line starting with one of `marks` (in order) begins the next phase. Once
// the last mark is printed it waits a second more for late stalls, then stops the player.
AppRun run_app(const std::string& app, const std::filesystem::path& dir, const std::string& steps,
               const std::vector<std::string>& marks, int timeout_s) {
  AppRun run;
  run.phases.resize(marks.size() + 1);
  int out[2];
  if (pipe(out) != 0) return run;
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const std::string home = (dir / "home").string();
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("KR_DATA_DIR", dir.c_str(), 1);
    setenv("KR_TIMING", "1", 1);
    setenv("KR_NO_SPLASH", "1", 1);
    setenv("KR_MUTE", "1", 1);
    setenv("KR_SYNC", "off", 1);
    setenv("KR_SECRETS", "memory", 1);
    // The steps run in a scripted run, whose snapshot is put off past the bench's end.
    setenv("KR_SNAPSHOT", (dir / "snapshot.png").c_str(), 1);
    setenv("KR_SNAPSHOT_AFTER", "100000", 1);
    setenv("KR_TEST_STEPS", steps.c_str(), 1);
    execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  size_t phase = 0;
  kr::bench::LineReader lines(out[0]);
  lines.read_until(
      std::chrono::seconds(timeout_s),
      [&](const std::string& line) {
        if (std::getenv("KR_BENCH_TRACE")) std::fprintf(stderr, "%s\n", line.c_str());
        if (auto v = kr::bench::timing_of(line, "ui stall"))
          run.phases[phase].longest_stall_ms = std::max(run.phases[phase].longest_stall_ms, *v);
        if (phase < marks.size() && line.starts_with(marks[phase])) {
          run.peak_mb_at_mark.push_back(peak_rss_mb_of(pid));
          run.rss_mb_at_mark.push_back(status_mb_of(pid, "VmRSS:"));
          ++phase;
        }
      },
      [&] { return phase == marks.size(); }, [&] { run.peak_mb = std::max(run.peak_mb, peak_rss_mb_of(pid)); });
  run.peak_mb = std::max(run.peak_mb, peak_rss_mb_of(pid));
  run.end_rss_mb = status_mb_of(pid, "VmRSS:");
  run.finished = phase == marks.size();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  return run;
}

constexpr const char* kListsRead = "until: the channel lists read whole";

int large_updates(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 4) {
    std::fprintf(stderr, "usage: korvante-bench large-updates APP DIR [PLAYLISTS CHANNELS]\n");
    return 2;
  }
  const long playlists = args.size() > 2 ? std::stol(args[2]) : 50;
  const long channels = args.size() > 2 ? std::stol(args[3]) : 10'000;
  const std::filesystem::path dir(args[1]);
  kr::test::HttpServer server;
  // The updated playlist is the fourth; its link gives the same channels.
  constexpr long kUpdated = 3;
  server.route("/" + std::to_string(kUpdated) + ".m3u", [&] {
    kr::test::Reply reply;
    reply.content_type = "audio/x-mpegurl";
    reply.body = m3u_text(kUpdated, channels);
    return reply;
  }());
  if (int failed = make_playlists(dir, playlists, channels, server.base_url())) return failed;
  const AppRun run = run_app(
      args[0], dir,
      "until:lists;refresh:" + std::to_string(kUpdated) + ";until:imported;until:lists;chact:5,hide;until:lists",
      {kListsRead, "step: refresh:", kListsRead, "step: chact:", kListsRead}, 600);
  if (!run.finished) {
    std::fprintf(stderr, "large-updates: the player did not reach the end of its steps\n");
    return 1;
  }
  std::printf("library: %ld playlists of %ld channels\n", playlists, channels);
  std::printf("start_ui_stall_max_ms: %.0f\n", run.phases[0].longest_stall_ms);
  // From the update's step to the lists read again after it.
  std::printf("update_one_playlist_ui_stall_max_ms: %.0f\n",
              std::max(run.phases[2].longest_stall_ms, run.phases[3].longest_stall_ms));
  std::printf("hide_channel_ui_stall_max_ms: %.0f\n",
              std::max(run.phases[4].longest_stall_ms, run.phases[5].longest_stall_ms));
  std::printf("start_peak_rss_mb: %.0f\n", run.peak_mb_at_mark[0]);
  std::printf("update_peak_rss_mb: %.0f\n", run.peak_mb_at_mark[2]);
  std::printf("peak_rss_mb: %.0f\n", run.peak_mb);
  std::printf("updates_peak_rss_over_start: %.2f\n", run.peak_mb / run.peak_mb_at_mark[0]);
  // What the process holds once the start's lists are in, and a second after the hide's.
  std::printf("start_rss_mb: %.0f\n", run.rss_mb_at_mark[0]);
  std::printf("end_rss_mb: %.0f\n", run.end_rss_mb);
  return 0;
}

int settings_playlists(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: korvante-bench settings-playlists APP DIR COUNT\n");
    return 2;
  }
  const long count = std::stol(args[2]);
  const std::filesystem::path dir(args[1]);
  if (int failed = make_playlists(dir, 1, 20, "http://127.0.0.1:9")) return failed;
  {
    auto db = kr::open_database(dir / "library.db");
    if (!db) return fail_with(db.error());
    for (long p = 1; p < count; ++p)
      if (auto id = kr::add_playlist(*db, "Playlist " + std::to_string(p + 1), kr::PlaylistKind::M3U,
                                     "http://127.0.0.1:9/" + std::to_string(p) + ".m3u", std::nullopt);
          !id)
        return fail_with(id.error());
  }
  const AppRun run = run_app(args[0], dir,
                             "until:lists;rail:settings;section:playlists;until:shown:playlist_settings_row_0;"
                             "until:shown:playlist_settings_row_0",
                             {kListsRead, "step: rail:settings", "until: the item playlist_settings_row_0"}, 600);
  if (!run.finished) {
    std::fprintf(stderr, "settings-playlists: the player did not show the first playlist row\n");
    return 1;
  }
  std::printf("settings_%ld_playlists_ui_stall_max_ms: %.0f\n", count,
              std::max(run.phases[2].longest_stall_ms, run.phases[3].longest_stall_ms));
  std::printf("settings_%ld_playlists_peak_rss_mb: %.0f\n", count, run.peak_mb);
  return 0;
}

const kr::bench::Register reg_updates("large-updates", "APP DIR [PLAYLISTS CHANNELS]", large_updates);
const kr::bench::Register reg_settings("settings-playlists", "APP DIR COUNT", settings_playlists);

}  // namespace
