/*
 * Drives a running sync service with discovery events made up by the test. On start the service
 * calls the factory for its discovery object and hands it a channel, and events pushed into that
 * channel make the service reach a peer or take it offline. The service reacts on threads of its
 * own, so the tests poll for each effect before they check what depends on it.
 */
#include <gtest/gtest.h>

#include "sync_pair.h"

namespace kr::sync::test {
namespace {

// Discovery as the library would report it, fed by the test.
class FakeDiscovery final : public Discovery {
 public:
  std::optional<std::string> announce(const Announcement& a) override {
    announced = a;
    return std::nullopt;
  }
  bool browse(std::shared_ptr<DiscoveryChannel> c) override {
    channel = std::move(c);
    return true;
  }
  void shut_down() override {
    // No channel exists until browse has been called.
    if (channel) channel->close();
  }
  std::optional<Announcement> announced;
  std::shared_ptr<DiscoveryChannel> channel;
};

DiscoveryEvent resolved(const std::string& name, const std::string& id, std::vector<ResolvedAddress> addresses,
                        uint16_t port) {
  DiscoveryEvent e;
  e.full_name = name;
  e.port = port;
  e.addresses = std::move(addresses);
  e.txt["id"] = id;
  e.txt["v"] = "1";
  return e;
}

TEST(SyncDiscovery, AnnouncementNamesAndProperties) {
  const Announcement a = announcement_for("0123456789abcdef0123456789abcdef", 4242);
  // Both names carry the first 12 characters of the 32-character id; the full id travels in the
  // txt record.
  EXPECT_EQ(a.instance_name, "KORVANTE-0123456789ab");
  EXPECT_EQ(a.host_name, "korvante-0123456789ab.local.");
  EXPECT_EQ(a.port, 4242);
  EXPECT_EQ(a.txt.at("id"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(a.txt.at("v"), "1");
}

class DiscoveryTest : public SyncPairTest {
 protected:
  void start_announcing(Device& d) {
    SyncServiceOptions o;
    o.database_path = d.db_path();
    o.sync_folder = d.dir.file("sync");
    o.start_thread = threads_.starter();
    o.discovery_factory = [this] {
      auto f = std::make_unique<FakeDiscovery>();
      // The service takes ownership below, so this raw pointer is good only while the service
      // keeps the object.
      fake_ = f.get();
      return std::unique_ptr<Discovery>(std::move(f));
    };
    d.service = new_sync_service(std::move(o));
    start_sync_network(d.service, true);
    // Waits about 5 seconds at most, 500 turns of 10 ms, because the tests use the channel as soon
    // as this returns.
    for (int i = 0; i < 500 && !(fake_ && fake_->channel); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fake_ && fake_->channel);
  }

  bool online(Device& d, const std::string& key) {
    std::lock_guard lock(d.service->online_mutex);
    return d.service->online.contains(key);
  }

  FakeDiscovery* fake_ = nullptr;
};

TEST_F(DiscoveryTest, ResolvedPeersSyncAtOnceAndRemovedOnesGoOffline) {
  add_m3u(a_, "http://provider.test/list.m3u");
  add_m3u(b_, "http://provider.test/list.m3u");
  // Both devices hold the shared playlist as 1, so the ref reads the same on either side.
  b_.exec("INSERT INTO history VALUES (1, 'CHANNEL', '1:channel:0', 'One', 100, 0, 0, 0)");
  start(b_);
  start_announcing(a_);
  EXPECT_EQ(fake_->announced->port, sync_port(*a_.service));
  auto& channel = *fake_->channel;
  // Its own announcement, an IPv6-only peer and an address outside the interface's subnet are ignored.
  channel.push(resolved("self", a_.service->device_id, {{"127.0.0.1", true, true}}, sync_port(*a_.service)));
  // The flags after an address tell whether it is IPv4 and whether it lies in the interface's
  // subnet.
  channel.push(resolved("v6", "peer-v6", {{"::1", false, true}}, 1));
  channel.push(resolved("far", "peer-far", {{"203.0.113.9", true, false}}, 1));
  // B comes last, so the ignored peers are ahead of it in the channel when their absence is
  // checked. Its IPv6 address comes first and must not hide the usable one.
  channel.push(
      resolved("b", b_.service->device_id, {{"::1", false, true}, {"127.0.0.1", true, true}}, sync_port(*b_.service)));
  ASSERT_TRUE(eventually([&] { return a_.count("SELECT COUNT(*) FROM history WHERE ref = '1:channel:0'") == 1; }));
  EXPECT_TRUE(online(a_, b_.service->device_id));
  EXPECT_FALSE(online(a_, a_.service->device_id));
  EXPECT_FALSE(online(a_, "peer-v6"));
  EXPECT_FALSE(online(a_, "peer-far"));
  // An id that is not UTF-8 reads as the empty id.
  channel.push(resolved("bad", "peer-\xff", {{"127.0.0.1", true, true}}, 1));
  EXPECT_TRUE(eventually([&] { return online(a_, ""); }));
  EXPECT_FALSE(online(a_, "peer-\xff"));
  DiscoveryEvent gone;
  gone.kind = DiscoveryEvent::Kind::Removed;
  // A removal carries the name alone, so the service has to find B's id from the earlier event.
  gone.full_name = "b";
  channel.push(gone);
  EXPECT_TRUE(eventually([&] { return !online(a_, b_.service->device_id); }));
  stop_sync(a_.service);
  // B is offline by now but stays listed, since an exchange with it was completed.
  EXPECT_TRUE(eventually([&] { return sync_status(*a_.service).peers.size() == 1 && !a_.service->running; }));
}

TEST_F(DiscoveryTest, NoDaemonStillServesWithAnError) {
  SyncServiceOptions o;
  o.database_path = a_.db_path();
  o.sync_folder = a_.dir.file("sync");
  o.start_thread = threads_.starter();
  // A null discovery object stands for the missing daemon.
  o.discovery_factory = [] { return std::unique_ptr<Discovery>(); };
  a_.service = new_sync_service(std::move(o));
  start_sync_network(a_.service, true);
  EXPECT_TRUE(eventually([&] { return sync_status(*a_.service).last_error.has_value(); }));
  EXPECT_EQ(sync_status(*a_.service).last_error,
            "network discovery could not start. Your phone and TV cannot be found until it works: check that the "
            "computer's network discovery service (Avahi) is running, then turn sync off and on again.");
  // Failed discovery is reported but does not stop the service.
  EXPECT_TRUE(a_.service->running);
}

}  // namespace
}  // namespace kr::sync::test
