/*
 * Checks the text display_core_error gives for several kinds of CoreError, and the clock that
 * set_now_ms_for_tests pins or releases.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/error.h"

namespace kr {
namespace {

TEST(CoreErrorTest, DisplaysEachCase) {
  struct Case {
    CoreError error;
    const char* text;
  };
  const Case cases[] = {
      {CoreError::database("no such table: x"), "database: no such table: x"},
      {CoreError::network("http status: 404"), "network: http status: 404"},
      {CoreError::not_playlist("<html>"), "the provider answered with something that is not a playlist: <html>"},
      {CoreError::login_refused(), "the provider refused the username or password"},
      {CoreError::message("Not a Flussonic link"), "Not a Flussonic link"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_core_error(c.error), c.text);
}

TEST(ClockTest, PinnedAndBeforeEpoch) {
  set_now_ms_for_tests(1'700'000'000'123);
  EXPECT_EQ(now_ms(), 1'700'000'000'123);
  // A pinned time before 1970 reads as 0, not as a negative number.
  set_now_ms_for_tests(-5);
  EXPECT_EQ(now_ms(), 0);
  // Releases the pin; one left set would stay for whatever runs after this test.
  set_now_ms_for_tests(std::nullopt);
  EXPECT_GT(now_ms(), 1'700'000'000'000);
}

}  // namespace
}  // namespace kr
