/*
 * Checks the slots the UI shares: continuations that wait for a link under a number, the
 * application state they are run with, and the postponed playback start. Delivering a result uses
 * its number up, whether or not the continuation could run.
 */
#include <gtest/gtest.h>

#include "spine/slots.h"

namespace kr {
namespace {

class UiSlots : public testing::Test {
 protected:
  // The slots outlive a test, so the state set by set_main_app has to go; the step that expects no
  // state yet would otherwise depend on test order.
  void TearDown() override { clear_ui_slots(); }
};

TEST_F(UiSlots, PendingLinksAreNumberedAndTakenOnce) {
  const uint64_t a = register_pending_link([](const AppStateBox&, const LinkResult&) {});
  const uint64_t b = register_pending_link([](const AppStateBox&, const LinkResult&) {});
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(take_pending_link(a).has_value());
  EXPECT_FALSE(take_pending_link(a).has_value());
  EXPECT_TRUE(take_pending_link(b).has_value());
}

TEST_F(UiSlots, DeliveredResultRunsItsContinuationOnlyOnceAndOnlyWithState) {
  std::vector<std::string> seen;
  const uint64_t n = register_pending_link([&](const AppStateBox&, const LinkResult& r) { seen.push_back(r.text); });
  // No state yet: the result is dropped, and so is its continuation.
  deliver_request_result(n, {true, "http://a"});
  EXPECT_TRUE(seen.empty());

  set_main_app(std::make_shared<BorrowCell<AppState>>());
  const uint64_t m = register_pending_link([&](const AppStateBox&, const LinkResult& r) { seen.push_back(r.text); });
  deliver_request_result(m, {true, "http://b"});
  deliver_request_result(m, {true, "http://late"});
  EXPECT_EQ(seen, std::vector<std::string>{"http://b"});
}

TEST_F(UiSlots, PostponedPlaybackStartIsAMinuteAhead) {
  clear_playback_start();
  EXPECT_FALSE(playback_start().has_value());
  postpone_playback_start();
  ASSERT_TRUE(playback_start().has_value());
  // A bound of 59 seconds rather than 60 allows for the time that passes between postponing and
  // reading the clock here.
  EXPECT_GT(*playback_start(), std::chrono::steady_clock::now() + std::chrono::seconds(59));
}

}  // namespace
}  // namespace kr
