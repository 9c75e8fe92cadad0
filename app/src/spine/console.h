#pragma once
// Lines on standard output and standard error, flushed at once so that whatever runs the program sees each
// line as it happens, and the form the readings take in them.

#include <cstdint>
#include <optional>
#include <string>

namespace kr {

void print_out(const std::string& line);
void print_err(const std::string& line);

// Rust-like debug form of an optional reading: "None" or "Some(<value>)".
std::string debug_optional(const std::optional<double>& v);
std::string debug_optional(const std::optional<int64_t>& v);
std::string debug_optional(const std::optional<std::string>& v);

}  // namespace kr
