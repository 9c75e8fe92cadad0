#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "crypto/crypto.h"
#include "sync/keys.h"
#include "sync/messages.h"
#include "sync_pair.h"
#include "sync_service/guards.h"
#include "sync_service/transport.h"

namespace kr::sync::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// How far resident memory rose above its level at the start while `run` ran, in KiB; none where the
// kernel does not let the peak be reset.
std::optional<int64_t> peak_growth_kib(const std::function<void()>& run) {
  // Every large buffer gets a mapping of its own and returns it when freed, so the peak counts live
  // buffers only.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const auto status = [](std::string_view key) -> int64_t {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with(key)) return std::stoll(line.substr(key.size()));
    return -1;
  };
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    if (!clear) return std::nullopt;
  }
  const int64_t before = status("VmRSS:");
  run();
  const int64_t peak = status("VmHWM:");
  if (before < 0 || peak < 0) return std::nullopt;
  return peak - before;
}

// A reply without its "Date" line (the server's time, which every reply carries), to compare it whole.
std::string without_date(std::string reply) {
  const size_t at = reply.find("\r\nDate: ");
  if (at == std::string::npos) return reply;
  const size_t end = reply.find("\r\n", at + 2);
  reply.erase(at, end - at);
  return reply;
}

class TransportTest : public SyncPairTest {
 protected:
  std::string request(const std::string& text) {
    RawClient c(sync_port(*b_.service));
    EXPECT_TRUE(c.connected());
    c.send(text);
    return without_date(c.read_all());
  }
};

constexpr const char* kRefusal =
    "HTTP/1.1 400 Error\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";

TEST_F(TransportTest, MalformedRequestsAreRefusedWithoutReadingTheBody) {
  start(b_);
  const struct {
    std::string text;
    std::string reply_starts;
  } cases[] = {
      {"GET /sync/hello HTTP/1.1\r\n\r\n", kRefusal},
      {"post /sync/hello HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", kRefusal},
      {"POST /sync/hello HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n", kRefusal},
      {"POST\r\n\r\n", kRefusal},
      // A length of letters gives an empty body, which is bad JSON.
      {"POST /sync/hello\r\ncontent-LENGTH: abc\r\n\r\n", "HTTP/1.1 400 Error"},
      {"POST /sync/hello/ HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 404 Error"},
      {"POST /SYNC/HELLO HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 404 Error"},
  };
  for (const auto& c : cases) EXPECT_TRUE(request(c.text).starts_with(c.reply_starts)) << c.text;
}

TEST_F(TransportTest, AHelloIsAnsweredWithThisDevicesId) {
  start(b_);
  const std::string hello = R"({"v":1,"from":"peer-1","name":"Phone","kind":"phone","accounts":[]})";
  const std::string reply = request("POST /sync/hello HTTP/1.1\r\nContent-Length: " + std::to_string(hello.size() + 1) +
                                    "\r\n\r\n" + hello + "\n");
  ASSERT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
  EXPECT_NE(reply.find("\"id\":\"" + b_.service->device_id + "\""), std::string::npos);
  EXPECT_NE(reply.find("\"accounts\":[]"), std::string::npos);
}

TEST_F(TransportTest, OverlongLinesAndTooManyHeadersCloseWithoutAReply) {
  start(b_);
  EXPECT_EQ(request("POST /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n"), "");
  std::string many = "POST /sync/hello HTTP/1.1\r\n";
  for (int i = 0; i < 70; ++i) many += "X-A: b\r\n";
  EXPECT_EQ(request(many + "\r\n"), "");
}

TEST_F(TransportTest, ATrickledBodyIsDroppedAfterTheReceiveTimeout) {
  ServerLimits limits;
  limits.receive_timeout_ms = 300;
  start(b_, limits);
  RawClient c(sync_port(*b_.service));
  c.send("POST /sync/hello HTTP/1.1\r\nContent-Length: 100\r\n\r\n" + std::string(50, ' '));
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(c.read_all(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
}

// Waits (bounded) until the service counts `n` open connections.
bool open_connections_reach(SyncService& s, unsigned n) {
  for (int i = 0; i < 500 && s.active_connections < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return s.active_connections >= n;
}

constexpr const char* kBusy =
    "HTTP/1.1 409 Error\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";

// Whether the server has closed the connection (or answered) within five seconds.
bool closed_by_server(RawClient& c) {
  const auto begin = std::chrono::steady_clock::now();
  (void)c.read_all();
  return std::chrono::steady_clock::now() - begin < std::chrono::seconds(4);
}

const std::string kSmallHello = R"({"v":1,"from":"peer-1","name":"Phone","kind":"phone","accounts":[]})";
const std::string kHelloRequest =
    "POST /sync/hello HTTP/1.1\r\nContent-Length: " + std::to_string(kSmallHello.size()) + "\r\n\r\n" + kSmallHello;

// Senders from 127.0.0.`first_octet` on that stop in the middle of their request head, `count` of them, each
// counted open before the next starts.
std::vector<std::unique_ptr<RawClient>> slow_senders(SyncService& s, unsigned first_octet, unsigned count) {
  std::vector<std::unique_ptr<RawClient>> out;
  const unsigned open = s.active_connections;
  for (unsigned i = 0; i < count; ++i) {
    const std::string from = "127.0.0." + std::to_string(first_octet + i);
    out.push_back(std::make_unique<RawClient>(sync_port(s), from.c_str()));
    out.back()->send("POST /sync/hello HTTP/1.1\r\n");
    EXPECT_TRUE(open_connections_reach(s, open + i + 1));
  }
  return out;
}

TEST_F(TransportTest, ASecondConnectionFromOneAddressIsAnsweredBusy) {
  start(b_);
  const uint16_t port = sync_port(*b_.service);
  RawClient first(port, "127.0.0.2");
  first.send("POST /sync/hello HTTP/1.1\r\n");
  ASSERT_TRUE(open_connections_reach(*b_.service, 1));
  RawClient again(port, "127.0.0.2");
  again.send(kHelloRequest);
  EXPECT_EQ(without_date(again.read_all()), kBusy);
}

// With every place taken by slow senders, a newcomer takes the oldest one's place; an address cut so does
// not get to push out another for a while, so slow senders cannot take turns.
TEST_F(TransportTest, ANewcomerBeyondTheLimitCutsTheOldestSlowSender) {
  start(b_);
  const uint16_t port = sync_port(*b_.service);
  std::vector<std::unique_ptr<RawClient>> slow = slow_senders(*b_.service, 2, kMaxOpenConnections);
  RawClient newcomer(port, "127.0.0.100");
  newcomer.send(kHelloRequest);
  EXPECT_TRUE(newcomer.read_all().starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(closed_by_server(*slow[0]));
  slow.erase(slow.begin());
  for (int i = 0; i < 500 && b_.service->active_connections >= kMaxOpenConnections; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  slow.push_back(std::make_unique<RawClient>(port, "127.0.0.50"));
  slow.back()->send("POST /sync/hello HTTP/1.1\r\n");
  ASSERT_TRUE(open_connections_reach(*b_.service, kMaxOpenConnections));
  RawClient cut_before(port, "127.0.0.2");
  cut_before.send(kHelloRequest);
  EXPECT_EQ(without_date(cut_before.read_all()), kBusy);
  RawClient another(port, "127.0.0.101");
  another.send(kHelloRequest);
  EXPECT_TRUE(another.read_all().starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(closed_by_server(*slow[0])) << "the oldest left, from 127.0.0.3";
}

// A device whose address lately had a sealed request served keeps its place while it is still sending: the
// newcomer cuts the oldest reader that has not proved itself, never the proved one.
TEST_F(TransportTest, AProvedPeersReaderIsNeverTheOneCut) {
  ServerLimits limits;
  limits.head_limit_ms = 20'000;
  for (Device* d : {&a_, &b_}) add_m3u(*d, "http://provider.test/list.m3u");
  start(a_);
  start(b_, limits);
  ASSERT_EQ(sync_a_with_b(), "");  // A's requests come from 127.0.0.1
  for (int i = 0; i < 500 && b_.service->active_connections > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(b_.service->active_connections, 0u);
  const uint16_t port = sync_port(*b_.service);
  RawClient proved(port);
  proved.send("POST /sync/hello HTTP/1.1\r\n");
  ASSERT_TRUE(open_connections_reach(*b_.service, 1));
  std::vector<std::unique_ptr<RawClient>> slow = slow_senders(*b_.service, 2, kMaxOpenConnections - 1);
  RawClient newcomer(port, "127.0.0.100");
  newcomer.send(kHelloRequest);
  EXPECT_TRUE(newcomer.read_all().starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(closed_by_server(*slow[0])) << "the oldest stranger, from 127.0.0.2";
  proved.send("Content-Length: " + std::to_string(kSmallHello.size()) + "\r\n\r\n" + kSmallHello);
  EXPECT_TRUE(proved.read_all().starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(TransportTest, ABodyThatTricklesIsCutAfterTheGrace) {
  ServerLimits limits;
  limits.body_grace_ms = 300;
  start(b_, limits);
  RawClient c(sync_port(*b_.service));
  c.send("POST /sync/hello HTTP/1.1\r\nContent-Length: 1000\r\n\r\n");
  std::atomic<bool> done{false};
  // A byte every 100 ms: the receive time-out is never reached, only the minimum rate can end it.
  std::thread trickle([&] {
    for (int i = 0; i < 100 && !done; ++i) {
      c.send(" ");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_TRUE(closed_by_server(c));
  done = true;
  trickle.join();
}

TEST_F(TransportTest, AHeadSentByteByByteIsCutAtTheHeadLimit) {
  ServerLimits limits;
  limits.head_limit_ms = 400;
  start(b_, limits);
  RawClient c(sync_port(*b_.service));
  std::atomic<bool> done{false};
  // A byte every 100 ms: no receive ever waits long, only the head limit can end it.
  std::thread trickle([&] {
    for (char ch : std::string("POST /sync/hello HTTP/1.1\r\nX-Slow: ") + std::string(200, 'a')) {
      if (done) return;
      c.send(std::string_view(&ch, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(c.read_all(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
  done = true;
  trickle.join();
}

TEST_F(TransportTest, SourcesOutsideTheLocalNetworksAreNotServed) {
  const auto v4 = [](const char* text) {
    sockaddr_storage s{};
    auto& in = reinterpret_cast<sockaddr_in&>(s);
    in.sin_family = AF_INET;
    inet_pton(AF_INET, text, &in.sin_addr);
    return s;
  };
  for (const char* ok : {"127.0.0.1", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1", "169.254.3.4",
                         "100.64.0.1", "100.127.255.254"})
    EXPECT_TRUE(is_local_network_source(v4(ok))) << ok;
  for (const char* no : {"8.8.8.8", "172.32.0.1", "100.128.0.1", "192.169.0.1", "11.0.0.1"})
    EXPECT_FALSE(is_local_network_source(v4(no))) << no;
  const auto v6 = [](const char* text) {
    sockaddr_storage s{};
    auto& in = reinterpret_cast<sockaddr_in6&>(s);
    in.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &in.sin6_addr);
    return s;
  };
  for (const char* ok : {"::1", "fe80::1", "febf::1", "fc00::1", "fd12:3456::1", "::ffff:192.168.0.4"})
    EXPECT_TRUE(is_local_network_source(v6(ok))) << ok;
  for (const char* no : {"2001:db8::1", "fec0::1", "fe00::1", "ff02::1", "::ffff:8.8.8.8"})
    EXPECT_FALSE(is_local_network_source(v6(no))) << no;
}

TEST_F(TransportTest, ASourceOutsideTheLocalNetworksIsToldWhy) {
  start(b_, {}, [](const sockaddr_storage&) { return false; });
  const std::string hello = R"({"v":1,"from":"peer-1","name":"Phone","kind":"phone","accounts":[]})";
  EXPECT_EQ(
      request("POST /sync/hello HTTP/1.1\r\nContent-Length: " + std::to_string(hello.size()) + "\r\n\r\n" + hello),
      "HTTP/1.1 403 Error\r\nContent-Type: application/json\r\nContent-Length: " +
          std::to_string(kNotLocalReply.size()) + "\r\nConnection: close\r\n\r\n" + std::string(kNotLocalReply));
  auto r = post_json(*b_.service, b_.address(), "/sync/hello", hello);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kNotLocalText);
}

TEST_F(TransportTest, ALargeRequestIsNotCopiedOverAndOver) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory aside: the peak tells no copies";
  add_m3u(b_, "http://provider.test/list.m3u");
  start(b_);
  const auto accounts = local_accounts(*b_.service, *list_playlists(b_.db));
  // Close to the size limit, for an account this device holds, sealed with a key it does not know: read,
  // parsed, decoded and tried, then refused.
  const std::string body = write_sealed({"peer", {accounts[0].account_id}, base64_encode(Bytes(12'000'000, 7))});
  ASSERT_LT(body.size(), kMaxBody);
  const std::string request =
      "POST /sync/state HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string reply;
  const auto growth = peak_growth_kib([&] {
    std::thread server([&] { (void)handle_sync_connection(b_.service, fds[0], "peer", true); });
    for (std::string_view rest = request; !rest.empty();) {
      const ssize_t n = ::send(fds[1], rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    char buf[4096];
    for (ssize_t n; (n = ::recv(fds[1], buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<size_t>(n));
    server.join();
  });
  ::close(fds[1]);
  if (!growth) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 403 Error")) << reply;
  // The body, and the parser's two buffers of its longest text while it is read: about four times its
  // size. A copy more of the body, or of the data, goes past the bound.
  EXPECT_LT(*growth, int64_t(body.size()) * 22 / 5 / 1024) << "KiB above the start for a body of " << body.size();
}

TEST_F(TransportTest, ABodyTakesMemoryForWhatArrivedNotForWhatWasAnnounced) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory aside: the peak tells nothing";
  start(b_);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const auto growth = peak_growth_kib([&] {
    std::thread server([&] { (void)handle_sync_connection(b_.service, fds[0], "peer", true); });
    const std::string head = "POST /sync/state HTTP/1.1\r\nContent-Length: " + std::to_string(kMaxBody) + "\r\n\r\n";
    (void)::send(fds[1], head.data(), head.size(), MSG_NOSIGNAL);
    const std::string part(256 * 1024, 'x');
    (void)::send(fds[1], part.data(), part.size(), MSG_NOSIGNAL);
    ::shutdown(fds[1], SHUT_WR);
    server.join();
  });
  ::close(fds[1]);
  if (!growth) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  EXPECT_LT(*growth, 2 * 1024) << "KiB above the start for 256 KiB of an announced 16 MiB";
}

TEST_F(TransportTest, ClientErrorsNameTheStatusAndPath) {
  start(b_);
  auto r = post_json(*b_.service, b_.address(), "/nowhere", "{}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "HTTP 404 on /nowhere");
  auto bad = post_sealed(*b_.service, b_.address(), "/sync/hello", "x", Bytes(32, 1), {}, "{}");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "HTTP 400 on /sync/hello");
}

TEST_F(TransportTest, ATakenPortLeavesTheServiceOnButNotRunning) {
  start(a_);
  SyncServiceOptions o;
  o.database_path = b_.db_path();
  o.sync_folder = b_.dir.file("sync");
  o.start_thread = threads_.starter();
  b_.service = new_sync_service(std::move(o));
  set_sync_port(*b_.service, sync_port(*a_.service));
  start_sync_network(b_.service, false);
  EXPECT_FALSE(b_.service->running);
  EXPECT_TRUE(sync_status(*b_.service).last_error.value_or("").starts_with("no port: "));
}

}  // namespace
}  // namespace kr::sync::test
