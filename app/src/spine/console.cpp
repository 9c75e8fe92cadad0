/*
 * Writes each line as text, newline and flush, and builds the text that shows an optional reading.
 */
#include "spine/console.h"

#include <charconv>
#include <cstdio>

namespace kr {

void print_out(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_err(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string debug_optional(const std::optional<double>& v) {
  if (!v) return "None";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
  std::string text(buf, ec == std::errc() ? end : buf);
  // to_chars writes the shortest text that reads back as the same double, so 3.0 arrives as "3"
  // and becomes "3.0"; 0.5, 1e+30, nan and inf each hold one of these characters and stay
  // unchanged.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return "Some(" + text + ")";
}

std::string debug_optional(const std::optional<int64_t>& v) { return v ? "Some(" + std::to_string(*v) + ")" : "None"; }

std::string debug_optional(const std::optional<std::string>& v) { return v ? "Some(\"" + *v + "\")" : "None"; }

}  // namespace kr
