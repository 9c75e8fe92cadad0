#pragma once
// The memory a step takes at its peak, measured in a child process (whose peak starts at what it inherits), so
// that one test's high-water mark never hides another's.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace kr::test {

struct Grown {
  bool held = false;     // what `run` said of its result
  long long bytes = -1;  // how far the peak of resident memory rose while it ran
};

// None when the child could not be started or gave no answer.
inline std::optional<Grown> grown_in_child(const std::function<bool()>& run) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    const auto peak_kib = [] {
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6));
      return 0LL;
    };
    const long long before = peak_kib();
    const bool held = run();
    const long long grown[2] = {held ? 1 : 0, (peak_kib() - before) * 1024};
    (void)!::write(out[1], grown, sizeof grown);
    ::_exit(0);
  }
  ::close(out[1]);
  long long grown[2] = {0, -1};
  const bool answered = ::read(out[0], grown, sizeof grown) == static_cast<ssize_t>(sizeof grown);
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  if (!answered) return std::nullopt;
  return Grown{grown[0] == 1, grown[1]};
}

}  // namespace kr::test
