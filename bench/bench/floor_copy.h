#pragma once

// What SQLite alone needs to write rows an import stored: the rows of each table copied into a new library in one
// transaction, with the library's indexes, then into bare tables (no key, no index), with no parsing, binding or
// pacing. The floor command times it on its own; an import given --floor times it right after each of its rounds,
// so that the import over its floor divides two figures of the same moments of the machine.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr::bench {

// One copy of `tables` from the library (or guide file) `src` into a new file `dst`; with `bare`, into tables made
// from the columns alone. Nonzero (the message written) on a failure.
int floor_copy(const std::filesystem::path& src, const std::filesystem::path& dst,
               const std::vector<std::string>& tables, bool bare, double& seconds);

// The floor's copies of the rows of a run, one indexed and one bare each time, and their medians.
class FloorRounds {
 public:
  FloorRounds(std::filesystem::path dir, std::vector<std::string> tables);
  // Copies the rows of `src` once each way; the new files are removed after.
  int add(const std::filesystem::path& src);
  // "# floor rounds (indexed/bare seconds): …", then indexed_seconds and bare_seconds, the medians.
  void print() const;
  const std::vector<std::string>& tables() const { return tables_; }

 private:
  std::filesystem::path dir_;
  std::vector<std::string> tables_;
  std::vector<double> indexed_, bare_;
};

// Takes "--floor DIR TABLE..." off the end of `args` (the tables may be none: `none_tables` then); none when absent.
// False when --floor is given without a folder.
bool take_floor_option(std::vector<std::string>& args, std::vector<std::string> none_tables,
                       std::optional<FloorRounds>& floor);

}  // namespace kr::bench
