// floor SRC DIR TABLE...: what SQLite alone needs to write rows an import stored (see bench/floor_copy.h). Read
// next to an import's own figure, it tells how much of it is the store's own floor. A table a new library lacks (a
// guide file's programmes) is made from SRC's definition, with its indexes; SRC may be a guide's own file. Each
// figure is the median of three copies.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/commands.h"
#include "bench/floor_copy.h"

namespace {

int floor(const std::vector<std::string>& args) {
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: korvante-bench floor SRC DIR TABLE...\n");
    return 2;
  }
  const std::filesystem::path src(args[0]);
  // Each copy three times, alternating, and the median of each: an import's figure over it moves with its noise
  // too.
  kr::bench::FloorRounds rounds(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  for (int i = 0; i < 3; ++i)
    if (const int rc = rounds.add(src); rc != 0) return rc;
  rounds.print();
  return 0;
}

const kr::bench::Register reg("floor", "SRC DIR TABLE...", floor);

}  // namespace
