#pragma once

#include <cstdint>
#include <optional>

namespace kr {

// The one clock of the system: Unix time in milliseconds. Before 1970 reads as 0.
int64_t now_ms();

// Tests pin the clock to a fixed value; nullopt returns to the system clock.
void set_now_ms_for_tests(std::optional<int64_t> fixed);

}  // namespace kr
