#pragma once
// Reading what a player run with KR_TIMING prints, line by line, as it comes.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace kr::bench {

// The number of "timing: LABEL <ms> ms", when the line is that label's.
inline std::optional<double> timing_of(const std::string& line, const std::string& label) {
  const std::string prefix = "timing: " + label + " ";
  if (!line.starts_with(prefix)) return std::nullopt;
  return std::strtod(line.c_str() + prefix.size(), nullptr);
}

// The whole lines of a pipe, each handed on once its end has come.
class LineReader {
 public:
  using OnLine = std::function<void(const std::string&)>;
  explicit LineReader(int fd) : fd_(fd) {}
  // Hands on lines until the pipe ends, `limit` has passed or a second after `done` first held (for what
  // comes late); `each_pass` runs at least every 100 ms.
  void read_until(std::chrono::seconds limit, const OnLine& on_line, const std::function<bool()>& done,
                  const std::function<void()>& each_pass = {}) {
    const auto t0 = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> settled;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (settled && now - *settled > std::chrono::seconds(1)) return;
      if (now - t0 > limit) return;
      if (each_pass) each_pass();
      if (!read_some(on_line)) return;
      if (!settled && done()) settled = std::chrono::steady_clock::now();
    }
  }
  // Waits up to 100 ms for more and hands on every line it completes; false once the pipe has ended.
  bool read_some(const OnLine& on_line) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<size_t>(n));
    for (size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
      const std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      on_line(line);
    }
    return true;
  }

 private:
  int fd_;
  std::string pending_;
};

}  // namespace kr::bench
