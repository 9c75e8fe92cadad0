// Two sync services on the system's avahi daemon, inside the private namespace that mdns_namespace.sh makes.
// Skipped anywhere else: outside it this test would announce on a real network.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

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

  // The host name another mDNS stack resolves the instance to; empty when it does not resolve.
  std::string resolved_host(const std::string& instance) {
    const auto script = dir_.file("resolve.py");
    std::ofstream(script) << "import sys\n"
                             "from zeroconf import Zeroconf, IPVersion\n"
                             "zc = Zeroconf(interfaces=['127.0.0.1'], ip_version=IPVersion.V4Only)\n"
                             "info = zc.get_service_info('_korvante._tcp.local.', sys.argv[1] + "
                             "'._korvante._tcp.local.', timeout=10000)\n"
                             "print(info.server if info else '')\n"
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

}  // namespace
}  // namespace kr::sync::test
