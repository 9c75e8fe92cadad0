#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sync_pair.h"
#include "sync_service/transport.h"

namespace kr::sync::test {
namespace {

// A raw client on 127.0.0.1; every read waits at most five seconds.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(std::string_view data) { (void)::send(fd_, data.data(), data.size(), MSG_NOSIGNAL); }
  // Everything until the server closes (or five seconds pass without a byte).
  std::string read_all() {
    std::string out;
    char buf[4096];
    while (true) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class TransportTest : public SyncPairTest {
 protected:
  std::string request(const std::string& text) {
    RawClient c(sync_port(*b_.service));
    EXPECT_TRUE(c.connected());
    c.send(text);
    return c.read_all();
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

TEST_F(TransportTest, AThirdConnectionIsClosedAtOnce) {
  start(b_);
  RawClient one(sync_port(*b_.service)), two(sync_port(*b_.service));
  one.send("POST /sync/hello HTTP/1.1\r\n");
  two.send("POST /sync/hello HTTP/1.1\r\n");
  // Both are being served once they appear in the count.
  for (int i = 0; i < 200 && b_.service->active_connections < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(b_.service->active_connections, 2u);
  RawClient three(sync_port(*b_.service));
  three.send("POST /sync/hello HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(three.read_all(), "");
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
