// LAN sync while other hosts of the network misbehave. Runs inside the private namespace of
// mdns_namespace.sh; the test gives its loopback the 20 addresses 10.55.0.1 to 10.55.0.20 of the hostile
// hosts, and every connection goes to one of the namespace's own addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "sync_pair.h"
#include "sync_service/transport.h"

namespace kr::sync::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kHostileAddresses = 20;

std::string hostile_address(int i) { return "10.55.0." + std::to_string(i + 1); }

void hostile_addresses(const char* verb) {
  for (int i = 0; i < kHostileAddresses; ++i) {
    const std::string command = std::string("ip addr ") + verb + " " + hostile_address(i) + "/32 dev lo";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
}

// One slow sender on each of the hostile addresses, each connecting again as soon as it is cut or
// refused. Each stops by itself after `limit` or kMaxConnections connections, or at stop().
class Tricklers {
 public:
  enum class Mode {
    Body,  // a whole head announcing 16 MiB, then one body byte every 5 s
    Head,  // the head itself, a byte every 200 ms
  };

  static constexpr unsigned kMaxConnections = 5000;

  Tricklers(uint16_t port, Mode mode, std::chrono::seconds limit) : end_(Clock::now() + limit) {
    for (int i = 0; i < kHostileAddresses; ++i)
      threads_.emplace_back([this, port, mode, from = hostile_address(i)] { run(port, mode, from); });
  }
  ~Tricklers() { stop(); }
  void stop() {
    stopping_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  bool going() const { return !stopping_ && Clock::now() < end_; }

  // Waits up to `ms`; false when the server answered or closed, or the attack is over.
  bool hold(int fd, int ms) {
    for (int waited = 0; waited < ms && going(); waited += 50) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) != 0) return false;
    }
    return going();
  }

  void run(uint16_t port, Mode mode, const std::string& from) {
    const std::string head = "POST /sync/state HTTP/1.1\r\nContent-Length: 16777216\r\n\r\n";
    for (unsigned made = 0; going() && made < kMaxConnections; ++made) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in local{}, server{};
      local.sin_family = server.sin_family = AF_INET;
      inet_pton(AF_INET, from.c_str(), &local.sin_addr);
      inet_pton(AF_INET, hostile_address(0).c_str(), &server.sin_addr);
      server.sin_port = htons(port);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
          ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        std::this_thread::sleep_for(20ms);
        continue;
      }
      const auto send = [fd](std::string_view s) { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) > 0; };
      bool open = true;
      if (mode == Mode::Body) {
        open = send(head);
        while (open && hold(fd, 5000)) open = send("x");
      } else {
        for (size_t i = 0; open && i < head.size() && hold(fd, 200); ++i) open = send(head.substr(i, 1));
      }
      ::close(fd);
    }
  }

  Clock::time_point end_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

class SyncHostileNetwork : public SyncPairTest {
 protected:
  void SetUp() override {
    if (!std::getenv("KR_SYNC_NAMESPACE")) GTEST_SKIP() << "runs only inside mdns_namespace.sh";
    SyncPairTest::SetUp();
    hostile_addresses("add");
    add_m3u(a_, "http://provider.test/list.m3u");
    add_m3u(b_, "http://provider.test/list.m3u");
    start_both();
  }

  void TearDown() override {
    SyncPairTest::TearDown();
    if (std::getenv("KR_SYNC_NAMESPACE")) hostile_addresses("del");
  }

  // Waits (bounded) until every hostile address has been cut at least once (by a limit, or to make room
  // for another) and B holds as many connections as it takes: the attack's steady state.
  bool attack_in_full_swing() {
    for (int i = 0; i < 1000; ++i) {
      size_t cut = 0;
      {
        std::lock_guard lock(b_.service->readers_mutex);
        cut = b_.service->slow_sources.size();
      }
      if (cut >= kHostileAddresses && b_.service->active_connections >= kMaxOpenConnections) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

TEST_F(SyncHostileNetwork, AnExchangeEndsQuicklyWhileTwentyAddressesTrickle) {
  const struct {
    Tricklers::Mode mode;
    const char* what;
  } cases[] = {{Tricklers::Mode::Body, "bodies"}, {Tricklers::Mode::Head, "heads"}};
  int favourite = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new start of B, which knows none of the addresses yet.
    close_sync(b_.service);
    start(b_);
    Tricklers attack(sync_port(*b_.service), c.mode, 60s);
    ASSERT_TRUE(attack_in_full_swing());
    for (int round = 0; round < 3; ++round) {
      const std::string ref = "1:news" + std::to_string(++favourite);
      a_.exec("INSERT INTO favorites VALUES (1, 'CHANNEL', '" + ref + "', 0, 100)");
      const auto begin = Clock::now();
      EXPECT_EQ(sync_a_with_b(), "");
      EXPECT_LT(Clock::now() - begin, 2s) << "round " << round;
      EXPECT_EQ(b_.count("SELECT COUNT(*) FROM favorites WHERE ref = '" + ref + "'"), 1);
    }
    attack.stop();
  }
}

}  // namespace
}  // namespace kr::sync::test
