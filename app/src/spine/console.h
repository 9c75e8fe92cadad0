#pragma once
// Lines on standard output and standard error, flushed at once so that whatever runs the program sees each
// line as it happens.

#include <string>

namespace kr {

void print_out(const std::string& line);
void print_err(const std::string& line);

}  // namespace kr
