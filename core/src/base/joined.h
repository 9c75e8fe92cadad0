#pragma once

#include <cstddef>
#include <iterator>
#include <string>

namespace kr {

// The parts as a sentence lists them: "A", "A and B", "A, B and C".
template <class Parts>
std::string joined_with_and(const Parts& parts) {
  std::string out;
  size_t i = 0;
  for (const auto& part : parts) {
    if (i > 0) out += i + 1 == std::size(parts) ? " and " : ", ";
    out += part;
    ++i;
  }
  return out;
}

}  // namespace kr
