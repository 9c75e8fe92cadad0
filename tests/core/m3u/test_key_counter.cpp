#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "m3u/key_counter.h"

namespace kr {
namespace {

TEST(KeyCounterTest, CountsEachKeysOccurrences) {
  KeyCounter counter;
  const std::vector<std::pair<std::string, uint32_t>> steps = {
      {"News|UK", 1}, {"News|US", 1}, {"News|UK", 2}, {"", 1}, {"News|UK", 3}, {"", 2}, {"news|uk", 1},
  };
  for (const auto& [key, want] : steps) {
    SCOPED_TRACE(key);
    EXPECT_EQ(counter.add(key), want);
  }
  EXPECT_EQ(counter.size(), 4u);
}

TEST(KeyCounterTest, KeepsEveryKeyAcrossGrowth) {
  KeyCounter counter;
  constexpr int kKeys = 200'000;
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(counter.add("Channel " + std::to_string(i) + "|Group"), 1u) << i;
  for (int i = 0; i < kKeys; i += 7) ASSERT_EQ(counter.add("Channel " + std::to_string(i) + "|Group"), 2u) << i;
  EXPECT_EQ(counter.size(), static_cast<size_t>(kKeys));
}

}  // namespace
}  // namespace kr
