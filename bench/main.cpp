// korvante-bench: one subcommand per benchmark; each prints `name: value` lines.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/commands.h"

// Looks argv[1] up among the registered commands and exits with that command's result; a missing
// or unknown name prints the list and exits with 2.
int main(int argc, char** argv) {
  const auto& commands = kr::bench::commands();
  if (argc < 2 || !commands.contains(argv[1])) {
    std::fprintf(stderr, "usage: korvante-bench COMMAND [ARGS]\ncommands:\n");
    for (const auto& [name, cmd] : commands) std::fprintf(stderr, "  %s %s\n", name.c_str(), cmd.usage.c_str());
    return 2;
  }
  // Program and command names are dropped, so a command's args[0] is argv[2].
  std::vector<std::string> args(argv + 2, argv + argc);
  return commands.at(argv[1]).run(args);
}
