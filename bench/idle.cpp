// korvante-bench idle APP DIR [SECONDS]: starts the player APP (under a display) on the library in DIR with
// KR_TIMING set, lets it settle for 5 s after its first frame, then counts the frames it draws and the
// processor time it takes over SECONDS (10) with nobody touching it: what a window at rest costs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/commands.h"

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time of a process in seconds, from /proc.
std::optional<double> cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  // Fields 3.. after the name: utime and stime are the 14th and 15th of the line.
  for (int i = 3; i <= 13; ++i) rest >> field;
  long long utime = 0, stime = 0;
  if (!(rest >> utime >> stime)) return std::nullopt;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int idle(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: korvante-bench idle APP DIR [SECONDS]\n");
    return 2;
  }
  const int seconds = args.size() > 2 ? std::stoi(args[2]) : 10;
  int out[2];
  if (pipe(out) != 0) return 1;
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("KR_DATA_DIR", args[1].c_str(), 1);
    setenv("KR_TIMING", "1", 1);
    setenv("KR_NO_SPLASH", "1", 1);
    setenv("KR_MUTE", "1", 1);
    setenv("KR_SYNC", "off", 1);
    execl(args[0].c_str(), args[0].c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  if (!lines) return 1;
  const auto t0 = Clock::now();
  std::optional<Clock::time_point> first_frame;
  std::optional<std::pair<Clock::time_point, uint64_t>> from;  // the window's count when measuring began
  std::optional<double> cpu_from;
  double frames_per_s = -1;
  double cpu_share = -1;
  const std::string prefix = "frames drawn: ";
  // The player prints its count once a second, so each read returns within about a second.
  char buf[4096];
  while (frames_per_s < 0 && Clock::now() - t0 < std::chrono::seconds(60 + seconds) && fgets(buf, sizeof buf, lines)) {
    const std::string line(buf, strcspn(buf, "\n"));
    if (std::getenv("KR_BENCH_TRACE")) std::fprintf(stderr, "%s\n", line.c_str());
    if (line.starts_with("timing: first frame")) first_frame = Clock::now();
    if (!line.starts_with(prefix)) continue;
    const uint64_t frames = std::strtoull(line.c_str() + prefix.size(), nullptr, 10);
    const auto now = Clock::now();
    if (!first_frame || now - *first_frame < std::chrono::seconds(5)) continue;
    if (!from) {
      from = {now, frames};
      cpu_from = cpu_seconds(pid);
      continue;
    }
    const double span = std::chrono::duration<double>(now - from->first).count();
    if (span < seconds - 0.5) continue;
    frames_per_s = static_cast<double>(frames - from->second) / span;
    if (const auto cpu = cpu_seconds(pid); cpu && cpu_from) cpu_share = (*cpu - *cpu_from) / span * 100.0;
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(lines);
  if (frames_per_s < 0) {
    std::fprintf(stderr, "idle: the player did not draw its first frame and report its frames in time\n");
    return 1;
  }
  std::printf("idle_frames_per_s: %.1f\n", frames_per_s);
  std::printf("idle_cpu_percent: %.1f\n", cpu_share);
  return 0;
}

const kr::bench::Register reg_idle("idle", "APP DIR [SECONDS]", idle);

}  // namespace
