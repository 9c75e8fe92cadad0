/*
 * Checks the text debug_optional gives: None for an empty optional, otherwise Some(...), where the
 * double 3.0 keeps its decimal, the integer 4 has none and text is quoted.
 */
#include <gtest/gtest.h>

#include "spine/console.h"

namespace kr {

TEST(ScriptedReadings, DebugForms) {
  EXPECT_EQ(debug_optional(std::optional<double>()), "None");
  EXPECT_EQ(debug_optional(std::optional<double>(3.0)), "Some(3.0)");
  EXPECT_EQ(debug_optional(std::optional<double>(12.5)), "Some(12.5)");
  EXPECT_EQ(debug_optional(std::optional<int64_t>(4)), "Some(4)");
  EXPECT_EQ(debug_optional(std::optional<std::string>("no")), "Some(\"no\")");
}

}  // namespace kr
