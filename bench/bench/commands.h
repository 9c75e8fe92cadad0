#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kr::bench
