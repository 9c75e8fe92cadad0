#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "base/clock.h"
#include "sync_pair.h"
#include "sync_service/exchange.h"

namespace kr::sync::test {
namespace {

constexpr const char* kUrl = "http://provider.test/list.m3u";

// Both hold the same playlist and run without announcing, as the local mode does; A's threads are named.
class SwitchingTest : public SyncPairTest {
 protected:
  void SetUp() override {
    SyncPairTest::SetUp();
    add_m3u(a_, kUrl);
    add_m3u(b_, kUrl);
    start_both();
    ThreadStarter pool = threads_.starter();
    a_.service->start_thread = [this, pool](std::string name, std::function<void()> body) {
      {
        std::lock_guard lock(names_mutex_);
        started_.insert(name);
      }
      return pool(std::move(name), std::move(body));
    };
  }

  bool started(const std::string& name) {
    std::lock_guard lock(names_mutex_);
    return started_.contains(name);
  }

  std::optional<PeerRow> row_of(Device& d, const std::string& id) {
    for (const PeerRow& p : sync_status(*d.service).peers)
      if (p.id == id) return p;
    return std::nullopt;
  }

  std::mutex names_mutex_;
  std::set<std::string> started_;
};

TEST_F(SwitchingTest, SwitchingOffAndOnStartsAsBeforeWithTheFixedPeer) {
  const uint16_t port = sync_port(*a_.service);
  add_fixed_peer(a_.service, "127.0.0.1", sync_port(*b_.service));
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:first', 0, 100)");
  ASSERT_TRUE(eventually([&] { return b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '1:first'") == 1; }));

  set_sync_enabled(a_.service, false);
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:while-off', 0, 100)");
  set_sync_enabled(a_.service, true);
  // On again at once: the same port, no discovery (it was not asked for), and the fixed peer synced again.
  EXPECT_TRUE(a_.service->running);
  EXPECT_EQ(sync_port(*a_.service), port);
  EXPECT_FALSE(started("sync browse"));
  EXPECT_TRUE(eventually([&] { return b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '1:while-off'") == 1; }));
  EXPECT_EQ(sync_status(*a_.service).last_error, std::nullopt);

  // "Sync now" reaches it too.
  a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:after', 0, 100)");
  sync_now(a_.service);
  EXPECT_TRUE(eventually([&] { return b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '1:after'") == 1; }));
}

TEST_F(SwitchingTest, AFixedPeerAddedWhileOffWaitsForTheSwitch) {
  set_sync_enabled(a_.service, false);
  add_fixed_peer(a_.service, "127.0.0.1", sync_port(*b_.service));
  EXPECT_FALSE(started("sync fixed peer"));
  set_sync_enabled(a_.service, true);
  EXPECT_TRUE(started("sync fixed peer"));
  EXPECT_TRUE(eventually([&] { return row_of(a_, b_.service->device_id).has_value(); }));
}

TEST_F(SwitchingTest, APeerThatSyncsItselfClearsTheErrorAndIsSeenUntilItIsMissed) {
  const std::string b_id = b_.service->device_id, a_id = a_.service->device_id;
  // B has A's address; A has none of B's, and an old failure on its page.
  set_last_sync_error(*a_.service, "could not connect to the other device", b_id);
  const std::string key = "addr:127.0.0.1:" + std::to_string(sync_port(*a_.service));
  {
    std::lock_guard lock(b_.service->online_mutex);
    b_.service->online[key] = a_.address();
  }
  sync_with_peer(b_.service, key, 0);
  ASSERT_EQ(sync_status(*b_.service).last_error, std::nullopt);

  const SyncStatus after = sync_status(*a_.service);
  EXPECT_EQ(after.last_error, std::nullopt);
  EXPECT_EQ(after.last_error_peer, "");
  auto row = row_of(a_, b_id);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->online);
  const int64_t synced = row->last_sync_at;
  set_now_ms_for_tests(synced + kSeenLatelyMs);
  EXPECT_FALSE(row_of(a_, b_id)->online);
  set_now_ms_for_tests(std::nullopt);

  // A learns B's address, then B quits: A's try fails, and B is no longer shown as here.
  {
    std::lock_guard lock(a_.service->online_mutex);
    a_.service->online[b_id] = b_.address();
  }
  EXPECT_TRUE(row_of(a_, b_id)->online);
  close_sync(b_.service);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(b_.service->listener_mutex);
    return b_.service->listener_fd < 0;
  }));
  sync_with_peer(a_.service, b_id, 0);
  const SyncStatus missed = sync_status(*a_.service);
  EXPECT_EQ(missed.last_error, "could not connect to the other device");
  EXPECT_EQ(missed.last_error_peer, b_id);
  EXPECT_FALSE(row_of(a_, b_id)->online);
}

}  // namespace
}  // namespace kr::sync::test
