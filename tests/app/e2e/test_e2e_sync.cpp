// Two runs of the program in local sync mode on loopback: B syncs with A as its fixed peer at start and
// again on "Sync now" from its Sync section, which lists A, and comes away with A's favourite. And a run
// whose sync is switched off and on again finds its fixed peer again, without looking for discovery.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "e2e/e2e_harness.h"
#include "sync_service/service.h"

using namespace kr::e2e;

namespace {

// A port that was free a moment ago on 127.0.0.1.
uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Whether something on 127.0.0.1 takes connections at `port` within `seconds`.
bool listening_within(uint16_t port, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

void add_shared_playlist(kr::Db& db) {
  ASSERT_TRUE(
      kr::add_playlist(db, "Shared", kr::PlaylistKind::M3U, providers().m3u.base_url() + "/list.m3u", std::nullopt));
}

TEST(EndToEndSync, TwoRunsKeepAFavouriteInStep) {
  (void)providers();
  const uint16_t port_number = free_port();
  const std::string port = std::to_string(port_number);
  kr::test::TempDir a_dir, b_dir;
  const Scenario a{"a",
                   // Serves until the other run has synced with it.
                   {kUntilEnd, {"KR_SYNC", "local"}, {"KR_SYNC_PORT", port}, {"KR_TEST_STEPS", "until:synced;end"}},
                   0,
                   {},
                   {},
                   {},
                   {},
                   [](kr::Db& db) {
                     add_shared_playlist(db);
                     ASSERT_TRUE(db.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:alpha', 0, 1000)"));
                   }};
  const Scenario b{
      "b",
      {kUntilEnd,
       {"KR_SYNC", "local"},
       {"KR_SYNC_PEER", "127.0.0.1:" + port},
       {"KR_TEST_STEPS",
        "rail:settings;section:sync;until:text:Keeping in step;shot:sync;invoke:sync-now;until:synced;end"}},
      0,
      {"step: invoke:sync-now"},
      {"synced with *"},
      {"sync.png"},
      {},
      add_shared_playlist,
      // A's row: its dot, 18 px into the 68-px row under the switch row and the status line, is
      // green, as a device seen now with the same account.
      {{"sync.png", 373, 287, QColor("#4ADE80")}},
      [](const std::filesystem::path& dir) {
        auto db = kr::open_database(dir / "data" / "library.db");
        ASSERT_TRUE(db);
        auto st = db->prepare("SELECT COUNT(*) FROM favorites WHERE ref = '1:alpha'");
        ASSERT_TRUE(st);
        EXPECT_EQ(kr::sql::scalar<int64_t>(*st).value_or(0), 1);
        EXPECT_TRUE(std::filesystem::exists(dir / "data" / "sync" / "peers.json"));
      }};
  std::thread first([&] { run_scenario(a, a_dir); });
  // B starts once A serves sync.
  const bool a_listens = listening_within(port_number, 120);
  EXPECT_TRUE(a_listens) << "waited 120 s for A to take sync connections on 127.0.0.1:" << port;
  if (a_listens) run_scenario(b, b_dir);
  first.join();
}

TEST(EndToEndSync, SwitchingSyncOffAndOnFindsTheFixedPeerAgain) {
  (void)providers();
  // A, in this process: a device of the same account on loopback that does not announce.
  kr::test::TempDir a_dir, b_dir;
  {
    auto db = kr::open_database(a_dir.file("library.db"));
    ASSERT_TRUE(db);
    add_shared_playlist(*db);
  }
  kr::sync::SyncServiceOptions o;
  o.database_path = a_dir.file("library.db");
  o.sync_folder = a_dir.file("sync");
  o.device_name = "Den";
  o.discovery_factory = [] { return std::unique_ptr<kr::sync::Discovery>(); };
  auto a = kr::sync::new_sync_service(std::move(o));
  kr::sync::start_sync_network(a, false);
  ASSERT_TRUE(a->running);
  const Scenario b{"b",
                   {kUntilEnd,
                    {"KR_SYNC", "local"},
                    {"KR_SYNC_PEER", "127.0.0.1:" + std::to_string(kr::sync::sync_port(*a))},
                    {"KR_TEST_STEPS",
                     "rail:settings;section:sync;until:synced;invoke:toggle-sync;until:text:Sync is off.;"
                     "invoke:toggle-sync;until:text:Keeping in step;shot:sync;end"}},
                   0,
                   {"step: invoke:toggle-sync", "step: invoke:toggle-sync"},
                   // At start, and once on again.
                   {"synced with *", "synced with *"},
                   {"sync.png"},
                   {},
                   add_shared_playlist,
                   // A's dot is green: seen now with the same account.
                   {{"sync.png", 373, 287, QColor("#4ADE80")}}};
  run_scenario(b, b_dir);
  kr::sync::close_sync(a);
  // Its accept thread lets go of the socket before the test ends.
  for (int i = 0; i < 400; ++i) {
    {
      std::lock_guard lock(a->listener_mutex);
      if (a->listener_fd < 0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace
