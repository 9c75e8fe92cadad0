// Two sync services on the system's avahi daemon, inside the private namespace that mdns_namespace.sh makes.
// Skipped anywhere else: outside it this test would announce on a real network.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sync_pair.h"

namespace kr::sync::test {
namespace {

class SyncMdnsNamespace : public SyncPairTest {
 protected:
  void SetUp() override {
    if (!std::getenv("KR_SYNC_NAMESPACE")) GTEST_SKIP() << "runs only inside mdns_namespace.sh";
    SyncPairTest::SetUp();
  }

  void start_announcing(Device& d) {
    SyncServiceOptions o;
    o.database_path = d.db_path();
    o.sync_folder = d.dir.file("sync");
    o.device_name = &d == &a_ ? "Desk A" : "Desk B";
    o.start_thread = threads_.starter();
    d.service = new_sync_service(std::move(o));
    start_sync_network(d.service, true);
  }

  template <class C>
  bool within_seconds(int seconds, C condition) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
  }

  // The host name another mDNS stack resolves the instance to, then the addresses it has for it, each
  // followed by a space; empty when it does not resolve.
  std::string resolved(const std::string& instance) {
    const auto script = dir_.file("resolve.py");
    std::ofstream(script) << "import sys\n"
                             "from zeroconf import Zeroconf, IPVersion\n"
                             "zc = Zeroconf(interfaces=['127.0.0.1'], ip_version=IPVersion.V4Only)\n"
                             "info = zc.get_service_info('_korvante._tcp.local.', sys.argv[1] + "
                             "'._korvante._tcp.local.', timeout=10000)\n"
                             "print(' '.join([info.server] + sorted(info.parsed_addresses())) + ' ' if info else '')\n"
                             "zc.close()\n";
    const std::string command = "/usr/bin/python3 " + script.string() + " " + instance;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {};
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    ::pclose(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  std::string resolved_host(const std::string& instance) {
    const std::string text = resolved(instance);
    return text.substr(0, text.find(' '));
  }

  // Asks again (each answer takes up to ten seconds) until `condition` holds for the answer, for at most
  // `seconds`; the last answer.
  template <class C>
  std::string resolved_until(const std::string& instance, int seconds, C condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string text = resolved(instance);
    while (!condition(text) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      text = resolved(instance);
    }
    return text;
  }

  kr::test::TempDir dir_;

  bool online(Device& d, const std::string& key) {
    std::lock_guard lock(d.service->online_mutex);
    return d.service->online.contains(key);
  }
};

TEST_F(SyncMdnsNamespace, TwoDevicesFindEachOtherAndKeepInStep) {
  add_m3u(a_, "http://provider.test/list.m3u");
  add_m3u(b_, "http://provider.test/list.m3u");
  a_.exec("INSERT INTO history VALUES (1, 'CHANNEL', '1:channel:0', 'Channel 0', 1000, 0, 0, 0)");
  start_announcing(a_);
  start_announcing(b_);
  ASSERT_TRUE(within_seconds(20, [&] { return b_.count("SELECT COUNT(*) FROM history WHERE ref = '1:channel:0'"); }))
      << sync_status(*b_.service).last_error.value_or("no error");
  // A may have pushed its history to B before B's own browsing found A: wait for that too.
  EXPECT_TRUE(within_seconds(15, [&] { return online(b_, a_.service->device_id); }));
  EXPECT_FALSE(online(b_, b_.service->device_id));
  EXPECT_FALSE(online(a_, a_.service->device_id));
  // The phone announced by another stack is found too.
  EXPECT_TRUE(within_seconds(15, [&] { return online(a_, "phone-0001"); }));
  // Another stack resolves A's service to A's own host name.
  EXPECT_EQ(resolved_host("KORVANTE-" + a_.service->device_id.substr(0, 12)),
            "korvante-" + a_.service->device_id.substr(0, 12) + ".local.");
  // A leaving the network says goodbye; B takes it off the online peers.
  stop_sync(a_.service);
  EXPECT_TRUE(within_seconds(15, [&] { return !online(b_, a_.service->device_id); }));
}

// A DHCP change or a move to another network: the device is announced at the addresses it has now.
TEST_F(SyncMdnsNamespace, TheAnnouncedAddressesFollowTheInterfaces) {
  start_announcing(a_);
  const std::string instance = "KORVANTE-" + a_.service->device_id.substr(0, 12);
  const auto has = [](const char* address) {
    return [address](const std::string& text) { return text.find(std::string(" ") + address + " ") != text.npos; };
  };
  const std::string first = resolved_until(instance, 20, has("127.0.0.1"));
  ASSERT_TRUE(has("127.0.0.1")(first)) << first;
  EXPECT_FALSE(has("10.66.0.7")(first)) << first;
  ASSERT_EQ(std::system("ip addr add 10.66.0.7/32 dev lo"), 0);
  const std::string added = resolved_until(instance, 30, has("10.66.0.7"));
  EXPECT_TRUE(has("10.66.0.7")(added)) << added;
  ASSERT_EQ(std::system("ip addr del 10.66.0.7/32 dev lo"), 0);
  const std::string removed =
      resolved_until(instance, 30, [&](const std::string& text) { return !text.empty() && !has("10.66.0.7")(text); });
  EXPECT_FALSE(has("10.66.0.7")(removed)) << removed;
  EXPECT_TRUE(has("127.0.0.1")(removed)) << removed;
}

}  // namespace
}  // namespace kr::sync::test
