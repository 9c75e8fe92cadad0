/*
 * Keeps the commands by name in one map, built on the first call.
 */
#include "bench/commands.h"

namespace kr::bench {

std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> all;
  return all;
}

}  // namespace kr::bench
