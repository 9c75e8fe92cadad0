#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"

namespace kr::bench {

struct Command {
  std::string usage;
  std::function<int(const std::vector<std::string>&)> run;
};

// Each benchmark file registers its subcommands here with a static Register object.
std::map<std::string, Command>& commands();

struct Register {
  Register(std::string name, std::string usage, std::function<int(const std::vector<std::string>&)> run) {
    commands().emplace(std::move(name), Command{std::move(usage), std::move(run)});
  }
};

inline double peak_rss_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// Sets the process's high-water mark of resident memory back to what it holds now (Linux), so that a later
// peak_since_reset_mb() is the peak of what ran since.
inline bool reset_peak_rss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

inline double peak_since_reset_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

inline int fail_with(const kr::CoreError& e) {
  std::fprintf(stderr, "%s\n", kr::display_core_error(e).c_str());
  return 1;
}

// CPU time of the calling thread: a figure that a busy machine does not stretch the way it does wall time.
inline double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kr::bench
