#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "http/fetch.h"
#include "http/http.h"
#include "stalker/session.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "xtream/client.h"

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::HttpServer;
using test::Reply;

std::string read_all(ByteReader& r, size_t piece = 7) {
  std::string out;
  std::string buf(piece, '\0');
  for (;;) {
    auto n = r.read(std::span<char>(buf.data(), buf.size()));
    EXPECT_TRUE(n) << display_core_error(n.error());
    if (!n || *n == 0) return out;
    out.append(buf.data(), *n);
  }
}

http::Client client_with(http::Limits limits) {
  http::ClientOptions o;
  o.limits = limits;
  return http::Client(o);
}

TEST(HttpClient, GetsBodyHeadersAndSendsUserAgent) {
  HttpServer server;
  Reply r = Reply::text("hello", "text/x-test");
  r.headers.emplace_back("X-Extra", "yes");
  server.route("/a", r);
  http::Client client;
  auto res = client.get(server.url("/a?q=1"), {{"X-Mine", "1"}});
  ASSERT_TRUE(res) << res.error().description;
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "hello");
  EXPECT_EQ(res->header("content-type"), "text/x-test");
  EXPECT_EQ(res->header("x-EXTRA"), "yes");
  EXPECT_EQ(res->final_url, server.url("/a?q=1"));
  auto req = server.last_request();
  ASSERT_TRUE(req);
  EXPECT_EQ(req->header("User-Agent"), "KORVANTE Desktop");
  EXPECT_EQ(req->header("X-Mine"), "1");
  EXPECT_EQ(req->param("q"), "1");
}

TEST(HttpClient, DecodesGzipAndChunkedBodies) {
  HttpServer server;
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\n";
  Reply gz = Reply::text(big);
  gz.gzip = true;
  server.route("/gz", gz);
  Reply chunked = Reply::text(big);
  chunked.chunked = true;
  chunked.chunk_size = 1000;
  server.route("/chunked", chunked);
  Reply both = gz;
  both.chunked = true;
  server.route("/both", both);
  http::Client client;
  for (const char* path : {"/gz", "/chunked", "/both"}) {
    auto res = client.get(server.url(path));
    ASSERT_TRUE(res) << path << ": " << res.error().description;
    EXPECT_EQ(res->body, big) << path;
  }
  EXPECT_NE(server.requests()[0].header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
}

TEST(HttpClient, ReusesItsConnection) {
  HttpServer server;
  server.route("/a", Reply::text("1"));
  http::Client client;
  ASSERT_TRUE(client.get(server.url("/a")));
  ASSERT_TRUE(client.get(server.url("/a")));
  EXPECT_EQ(server.connection_count(), 1u);
}

TEST(HttpClient, FollowsRedirectsUpToTen) {
  HttpServer server;
  server.route("/final", Reply::text("arrived"));
  for (int i = 1; i <= 11; ++i)
    server.route("/hop" + std::to_string(i), Reply::redirect(i == 1 ? "/final" : "/hop" + std::to_string(i - 1)));
  http::Client client;
  auto ten = client.get(server.url("/hop10"));
  ASSERT_TRUE(ten) << ten.error().description;
  EXPECT_EQ(ten->body, "arrived");
  EXPECT_EQ(ten->final_url, server.url("/final"));
  auto eleven = client.get(server.url("/hop11"));
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().kind, http::Failure::Kind::Redirects);
  EXPECT_EQ(eleven.error().description, "too many redirects");
}

TEST(HttpClient, FetchesOnlyWebAddresses) {
  HttpServer server;
  test::TempDir dir;
  std::ofstream(dir.file("secret.txt")) << "local file";
  server.route("/to-file", Reply::redirect("file://" + dir.file("secret.txt").string()));
  server.route("/to-ftp", Reply::redirect("ftp://127.0.0.1/x"));
  http::Client client;
  struct Case {
    std::string url;
    std::string description;
  };
  const Case cases[] = {
      {"file://" + dir.file("secret.txt").string(), "only http and https addresses can be fetched"},
      {server.url("/to-file"), "redirect to an address that is not http or https refused"},
      {server.url("/to-ftp"), "redirect to an address that is not http or https refused"},
  };
  for (const auto& c : cases) {
    auto res = client.get(c.url);
    ASSERT_FALSE(res) << c.url;
    EXPECT_EQ(res.error().kind, http::Failure::Kind::BadUrl) << c.url;
    EXPECT_EQ(res.error().description, c.description) << c.url;
  }
}

TEST(HttpClient, StatusFailuresMapToTheUsersErrors) {
  HttpServer server;
  struct Case {
    int status;
    std::string text;
  };
  const Case cases[] = {
      {401, "the provider refused the username or password"},
      {403, "the provider refused the username or password"},
      {404, "network: http status: 404"},
      {500, "network: http status: 500"},
  };
  for (const auto& c : cases) server.route("/s" + std::to_string(c.status), Reply::status_only(c.status, "no"));
  for (const auto& c : cases) {
    const std::string url = server.url("/s" + std::to_string(c.status));
    auto text = fetch_text(url);
    ASSERT_FALSE(text);
    EXPECT_EQ(display_core_error(text.error()), c.text);
    auto stream = fetch_stream(url);
    ASSERT_FALSE(stream);
    EXPECT_EQ(display_core_error(stream.error()), c.text);
  }
}

TEST(HttpClient, ConnectionFailuresAreNetworkErrors) {
  int closed_port;
  {
    HttpServer gone;
    closed_port = gone.port();
  }
  // Answers every connection at once in plain text, as a server without TLS does.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener, 4);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::thread plain([listener] {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
    (void)!::write(fd, answer, sizeof answer - 1);
    ::close(fd);
  });
  struct Case {
    std::string url;
    http::Failure::Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port) + "/", http::Failure::Kind::Connect,
       "network: could not connect to the server"},
      {"https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/", http::Failure::Kind::Tls,
       "network: tls error: SSL connect error"},
  };
  http::Client client;
  for (const auto& c : cases) {
    auto res = client.get(c.url);
    ASSERT_FALSE(res) << c.url;
    EXPECT_EQ(res.error().kind, c.kind) << c.url;
    EXPECT_EQ(display_core_error(http::map_fetch_error(res.error())), c.text) << c.url;
  }
  plain.join();
  ::close(listener);
}

// A listener whose queue is full: the system drops further connection attempts, so a
// connect never completes.
struct BlackHole {
  int listener = -1, filler = -1;
  uint16_t port = 0;
  BlackHole() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~BlackHole() {
    ::close(filler);
    ::close(listener);
  }
};

TEST(HttpClient, EachPhaseHasItsOwnTimeLimit) {
  HttpServer server;
  Reply silent;
  silent.never_answer = true;
  server.route("/silent", silent);
  Reply drip = Reply::text(std::string(40, 'x'));
  drip.drip_bytes = 1;
  drip.drip_interval = 50ms;
  server.route("/drip", drip);
  Reply stall = Reply::text(std::string(10, 'x'));
  stall.drip_bytes = 5;
  stall.drip_interval = 3s;
  server.route("/stall", stall);
  BlackHole hole;

  struct Case {
    const char* name;
    std::string url;
    http::Limits limits;
    std::string description;
  };
  const Case cases[] = {
      {"head", server.url("/silent"), {.head = 300ms}, "timeout: receive response"},
      {"overall", server.url("/drip"), {.total = 500ms}, "timeout: global"},
      {"stall", server.url("/stall"), {.stall = 300ms}, "timeout: receive body"},
      {"connect", "http://127.0.0.1:" + std::to_string(hole.port) + "/", {.connect = 300ms}, "timeout: connect"},
  };
  for (const auto& c : cases) {
    // Each server would hold the request far longer than its limit (or for ever).
    auto client = client_with(c.limits);
    auto res = client.get(c.url);
    ASSERT_FALSE(res) << c.name;
    EXPECT_EQ(res.error().kind, http::Failure::Kind::Timeout) << c.name;
    EXPECT_EQ(res.error().description, c.description) << c.name;
  }
}

TEST(HttpClient, SlowButSteadyBodyIsNotCutOff) {
  HttpServer server;
  Reply drip = Reply::text(std::string(12, 'x'));
  drip.drip_bytes = 1;
  drip.drip_interval = 60ms;  // 0.7 s in all, never 300 ms without a byte
  server.route("/drip", drip);
  auto client = client_with({.stall = 300ms});
  auto res = client.get(server.url("/drip"));
  ASSERT_TRUE(res) << res.error().description;
  EXPECT_EQ(res->body, std::string(12, 'x'));
}

// A body that trickles, never stalling, is given up once a window of waiting brings fewer bytes than the
// rule asks; one that keeps the rate is read whole.
TEST(HttpClient, ATricklingBodyIsGivenUpUnderTheLowSpeedRule) {
  HttpServer server;
  Reply trickle = Reply::text(std::string(200, 'x'));
  trickle.drip_bytes = 1;
  trickle.drip_interval = 50ms;  // 20 bytes a second, never 300 ms without a byte
  server.route("/trickle", trickle);
  Reply steady = Reply::text(std::string(4000, 'x'));
  steady.drip_bytes = 100;
  steady.drip_interval = 50ms;  // 2000 bytes a second
  server.route("/steady", steady);
  const http::LowSpeed rule{1000, 500ms};

  auto client = client_with({.stall = 300ms, .low_speed = rule});
  const auto began = std::chrono::steady_clock::now();
  auto slow = client.get(server.url("/trickle"));
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().kind, http::Failure::Kind::TooSlow);
  EXPECT_EQ(slow.error().description, "too slow: fewer than 1000 bytes a second for 500 ms");
  // Given up after its first window, long before the 10 s the whole body would take.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);

  auto fine = client.get(server.url("/steady"));
  ASSERT_TRUE(fine) << fine.error().description;
  EXPECT_EQ(fine->body.size(), 4000u);
}

// A body just above the window's rate, or sent in bursts with long pauses between them, ends all the same: its
// time grows with what arrived, and one that keeps the average is read whole.
TEST(HttpClient, ABodyMustKeepAnAverageOnceItsFloorIsPast) {
  const http::LowSpeed with_window{100, 500ms, 4000, 500ms};
  const http::LowSpeed average_only{0, 0ms, 4000, 500ms};
  struct Case {
    const char* label;
    size_t drip_bytes;
    std::chrono::milliseconds interval;
    http::LowSpeed rule;
    bool given_up;
  };
  const Case cases[] = {
      {"above the window's rate, under the average", 100, 50ms, with_window, true},  // 2000 bytes a second
      {"in bursts", 500, 1000ms, average_only, true},
      {"keeping the average", 400, 50ms, with_window, false},  // 8000 bytes a second
  };
  HttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reply reply = Reply::text(std::string(12'000, 'x'));
    reply.drip_bytes = c.drip_bytes;
    reply.drip_interval = c.interval;
    server.route("/list", reply);
    auto res = client_with({.stall = 5s, .low_speed = c.rule}).get(server.url("/list"));
    if (c.given_up) {
      ASSERT_FALSE(res);
      EXPECT_EQ(res.error().kind, http::Failure::Kind::TooSlow);
      EXPECT_TRUE(res.error().description.starts_with("too slow: ")) << res.error().description;
      EXPECT_TRUE(res.error().description.ends_with(", where 500 ms and a second for each 4,000 bytes were allowed"))
          << res.error().description;
    } else {
      ASSERT_TRUE(res) << res.error().description;
      EXPECT_EQ(res->body.size(), 12'000u);
    }
  }
}

// The rule the program's own fetches run under, as its clients are made (no test sets one here): a provider that
// trickles is given up in a time a person can wait for, and a slow but steady one is not.
TEST(HttpClient, TheProgramsSlowProviderRule) {
  auto portal = stalker_connect("http://127.0.0.1:9/c/", "00:1A:79:12:34:56", {});
  ASSERT_TRUE(portal);
  const std::pair<const char*, http::LowSpeed> rules[] = {
      {"lists, guides and feeds", http::list_low_speed()},
      {"an Xtream panel", xtream::new_xtream_client("http://127.0.0.1:9", "u", "p").agent->options().limits.low_speed},
      {"a portal", (*portal)->http_options.limits.low_speed},
  };
  struct Case {
    uint64_t bytes_per_second;
    std::optional<int64_t> given_up_ms;  // none: read whole, however long it takes
  };
  const Case cases[] = {
      {900, 60'000},     // under 1,024 bytes a second over its first minute
      {1'100, 138'700},  // over that, but 120 s and a second for each 8,192 bytes pass first
      {4'000, 234'600},
      {8'192, std::nullopt},
  };
  for (const auto& [name, rule] : rules) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(c.bytes_per_second) + " bytes a second");
      http::LowSpeedMeter meter(rule);
      std::optional<int64_t> given_up;
      // Half an hour of waiting, in steps of 100 ms.
      for (int64_t ms = 100; ms <= 1'800'000 && !given_up; ms += 100) {
        if (meter.too_slow(std::chrono::milliseconds(ms), c.bytes_per_second * static_cast<uint64_t>(ms) / 1000))
          given_up = ms;
      }
      EXPECT_EQ(given_up, c.given_up_ms);
    }
  }
}

// Time the reader of a stream spends elsewhere is not the server's: a fast server whose reader dawdles keeps
// its stream.
TEST(FetchStream, AReaderThatDawdlesIsNotTakenForASlowServer) {
  HttpServer server;
  // More than the client holds for its reader at once, so it goes back to the network several times.
  server.route("/list", Reply::text(std::string(6 << 20, 'x')));
  // The reader takes 256 KiB each 100 ms, under the rule's 8 MiB a second.
  http::set_list_low_speed_for_tests(http::LowSpeed{8 << 20, 200ms});
  auto s = fetch_stream(server.url("/list"));
  http::set_list_low_speed_for_tests(std::nullopt);
  ASSERT_TRUE(s);
  std::string buf(256 * 1024, '\0');
  uint64_t got = 0;
  while (true) {
    auto n = s->reader->read(std::span<char>(buf.data(), buf.size()));
    ASSERT_TRUE(n) << display_core_error(n.error());
    if (*n == 0) break;
    got += *n;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(got, uint64_t{6} << 20);
}

TEST(HttpClient, BodyLimitIsExact) {
  HttpServer server;
  server.route("/ten", Reply::text("0123456789"));
  server.route("/eleven", Reply::text("0123456789A"));
  FetchSettings s;
  s.text_max_body = 10;
  auto ten = fetch_text(server.url("/ten"), s);
  ASSERT_TRUE(ten);
  EXPECT_EQ(*ten, "0123456789");
  auto eleven = fetch_text(server.url("/eleven"), s);
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().kind(), CoreError::Kind::Network);
  EXPECT_EQ(display_core_error(eleven.error()), "network: answer too large: more than 10 bytes");
}

TEST(HttpClient, FetchTextRejectsInvalidUtf8AndPartialBodies) {
  HttpServer server;
  server.route("/latin1", Reply::text("caf\xE9"));
  Reply cut = Reply::text(std::string(1000, 'x'));
  cut.close_after = 300;
  server.route("/cut", cut);
  auto latin1 = fetch_text(server.url("/latin1"));
  ASSERT_FALSE(latin1);
  EXPECT_EQ(display_core_error(latin1.error()), "network: the answer is not valid UTF-8 text");
  auto partial = fetch_text(server.url("/cut"));
  ASSERT_FALSE(partial);
  EXPECT_EQ(display_core_error(partial.error()), "network: connection closed before the end of the answer");
}

TEST(FetchStream, ReadsGzipBodyAtTheCallersPace) {
  HttpServer server;
  std::string body;
  for (int i = 0; i < 50000; ++i)
    body += "#EXTINF:-1,Channel " + std::to_string(i) + "\nhttp://x/" + std::to_string(i) + "\n";
  Reply r = Reply::text(body, "audio/x-mpegurl");
  r.gzip = true;
  server.route("/list.m3u", r);
  auto s = fetch_stream(server.url("/list.m3u"));
  ASSERT_TRUE(s) << display_core_error(s.error());
  EXPECT_EQ(s->status, 200);
  EXPECT_EQ(s->content_type, "audio/x-mpegurl");
  EXPECT_EQ(read_all(*s->reader, 1000), body);
}

// A stream unpacks its body itself, at the reader's pace: every packing a server sends, and a
// damaged or cut one as a read error.
TEST(FetchStream, UnpacksEachPackingAsItIsRead) {
  const std::string body = [] {
    std::string b;
    for (int i = 0; i < 20000; ++i)
      b += "#EXTINF:-1,Channel " + std::to_string(i) + "\nhttp://x/" + std::to_string(i) + "\n";
    return b;
  }();
  const auto pack = [&](int window_bits) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, body.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    zs.avail_in = static_cast<uInt>(body.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  };
  const std::string gzip = pack(16 + MAX_WBITS);
  std::string damaged = gzip;
  damaged[damaged.size() / 2] ^= 0x55;
  struct Case {
    const char* label;
    std::string sent;
    std::string encoding;
    std::optional<std::string> error;  // none: the body comes whole
  };
  const Case cases[] = {
      {"gzip", gzip, "gzip", std::nullopt},
      {"x-gzip", gzip, "X-GZIP", std::nullopt},
      {"deflate with its zlib wrapper", pack(MAX_WBITS), "deflate", std::nullopt},
      {"deflate without it", pack(-MAX_WBITS), "deflate", std::nullopt},
      {"damaged", damaged, "gzip", "network: malformed answer: bad gzip data"},
      {"cut", gzip.substr(0, gzip.size() / 2), "gzip", "network: malformed answer: bad gzip data"},
  };
  HttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reply reply = Reply::text(c.sent, "audio/x-mpegurl");
    reply.headers.emplace_back("Content-Encoding", c.encoding);
    server.route("/list.m3u", reply);
    auto s = fetch_stream(server.url("/list.m3u"));
    ASSERT_TRUE(s) << display_core_error(s.error());
    std::string got, buf(1000, '\0');
    Result<size_t> n;
    while ((n = s->reader->read(std::span<char>(buf.data(), buf.size()))) && *n > 0) got.append(buf.data(), *n);
    if (c.error) {
      ASSERT_FALSE(n);
      EXPECT_EQ(display_core_error(n.error()), *c.error);
    } else {
      ASSERT_TRUE(n) << display_core_error(n.error());
      EXPECT_EQ(got, body);
    }
  }
  EXPECT_EQ(server.requests().back().header("Accept-Encoding"), "gzip, deflate");
}

// A gzip body of several members (what packing a file in pieces gives) comes whole on both roads, however it is
// sent, and the unpacked body keeps the whole road's cap.
TEST(HttpClient, AGzipBodyOfSeveralMembersIsReadWhole) {
  std::string first, second;
  for (int i = 0; i < 3000; ++i) first += "line " + std::to_string(i) + "\n";
  for (int i = 3000; i < 6000; ++i) second += "line " + std::to_string(i) + "\n";
  const std::string packed = test::gzip_compress(first) + test::gzip_compress(second);
  struct Case {
    const char* label;
    std::string sent;
    bool chunked;
    bool close;
  };
  const Case cases[] = {
      {"with a length", packed, false, false},
      {"chunked", packed, true, false},
      {"closed at its end", packed, false, true},
      {"with zero bytes after the last", packed + std::string(7, '\0'), false, false},
  };
  HttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reply reply = Reply::text(c.sent, "text/plain");
    reply.content_encoding = "gzip";
    reply.chunked = c.chunked;
    reply.chunk_size = 999;
    reply.close_connection = c.close;
    server.route("/list", reply);
    auto whole = http::Client().get(server.url("/list"));
    ASSERT_TRUE(whole) << whole.error().description;
    EXPECT_EQ(whole->body, first + second);
    auto s = fetch_stream(server.url("/list"));
    ASSERT_TRUE(s) << display_core_error(s.error());
    EXPECT_EQ(read_all(*s->reader, 1000), first + second);
  }
  http::ClientOptions capped;
  capped.limits.max_body = first.size() + second.size() - 1;
  Reply reply = Reply::text(packed, "text/plain");
  reply.content_encoding = "gzip";
  server.route("/list", reply);
  auto over = http::Client(capped).get(server.url("/list"));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, http::Failure::Kind::BodyLimit);
}

TEST(FetchStream, ContentTypeIsKeptExactlyOrDropped) {
  HttpServer server;
  server.route("/html", Reply::text("<html>", "Text/HTML; charset=UTF-8"));
  server.route("/tab", Reply::text("x", "text/plain;\tq=1"));
  server.route("/bad", Reply::text("x", "text/plain; name=caf\xC3\xA9"));
  server.route("/none", Reply::text("x", ""));
  struct Case {
    const char* path;
    std::optional<std::string> content_type;
  };
  const Case cases[] = {{"/html", "Text/HTML; charset=UTF-8"},
                        {"/tab", "text/plain;\tq=1"},
                        {"/bad", std::nullopt},
                        {"/none", std::nullopt}};
  for (const auto& c : cases) {
    auto s = fetch_stream(server.url(c.path));
    ASSERT_TRUE(s) << c.path;
    EXPECT_EQ(s->content_type, c.content_type) << c.path;
  }
}

TEST(FetchStream, CloseInMidBodyIsAReadError) {
  HttpServer server;
  Reply cut = Reply::text(std::string(100000, 'x'));
  cut.close_after = 40000;
  server.route("/cut", cut);
  auto s = fetch_stream(server.url("/cut"));
  ASSERT_TRUE(s);
  std::string buf(4096, '\0');
  size_t got = 0;
  Result<size_t> n;
  while ((n = s->reader->read(std::span<char>(buf.data(), buf.size()))) && *n > 0) got += *n;
  ASSERT_FALSE(n);
  EXPECT_EQ(display_core_error(n.error()), "network: connection closed before the end of the answer");
  EXPECT_EQ(got, 40000u);
}

TEST(FetchStream, StalledBodyEndsTheStream) {
  HttpServer server;
  Reply stall = Reply::text(std::string(20, 'x'));
  stall.drip_bytes = 10;
  stall.drip_interval = 5s;
  server.route("/stall", stall);
  FetchSettings settings;
  settings.stream_stall = 300ms;
  auto s = fetch_stream(server.url("/stall"), settings);
  ASSERT_TRUE(s);
  std::string buf(64, '\0');
  auto first = s->reader->read(std::span<char>(buf.data(), buf.size()));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 10u);
  auto second = s->reader->read(std::span<char>(buf.data(), buf.size()));
  ASSERT_FALSE(second);
  EXPECT_EQ(display_core_error(second.error()), "network: timeout: receive body");
}

TEST(FetchStream, SilentServerTimesOutInTheHead) {
  HttpServer server;
  Reply slow = Reply::text("late");
  slow.head_delay = 3s;
  server.route("/slow", slow);
  FetchSettings settings;
  settings.stream_head = 300ms;
  auto s = fetch_stream(server.url("/slow"), settings);
  ASSERT_FALSE(s);
  EXPECT_EQ(display_core_error(s.error()), "network: timeout: receive response");
}

TEST(MaskCredentials, HidesAccountValues) {
  struct Case {
    std::string text;
    std::vector<std::string> secrets;
    std::string masked;
  };
  const Case cases[] = {
      {"http://bob:s3cret@host:8080/get.php?x=1", {}, "http://***@host:8080/get.php?x=1"},
      {"http://h/player_api.php?username=bob&password=p%40ss&action=x",
       {},
       "http://h/player_api.php?username=***&password=***&action=x"},
      {"http://h/live/bob/p@ss w/1.ts", {"bob", "p@ss w"}, "http://h/live/***/***/1.ts"},
      {"http://h/live/bob/p%40ss%20w/1.ts", {"p@ss w"}, "http://h/live/bob/***/1.ts"},
      {"no secrets here: a@b", {""}, "no secrets here: a@b"},
      {"http://h/portal.php?type=stb&mac=00:1A:79:00:00:01", {}, "http://h/portal.php?type=stb&mac=***"},
      {"a http://u:p@h/x and ftp://v@g/y", {}, "a http://***@h/x and ftp://***@g/y"},
      {"http://a://b@c/", {}, "http://a://***@c/"},  // the span after "://" ends at a '/'
      {"mail a@b then http://h/x", {}, "mail a@b then http://h/x"},
      {"http://h/?pass=a?user=b&k=1", {}, "http://h/?pass=***&k=1"},
      {"http://h/?pass=&user", {}, "http://h/?pass=&user"},
      {"aaaaa", {"aa"}, "******a"},
  };
  for (const auto& c : cases) EXPECT_EQ(http::mask_credentials(c.text, c.secrets), c.masked) << c.text;
}

// Texts of several MiB dense with "://", '@' or query marks (a broken guide's error text can
// quote megabytes) must come out in one pass; masking them once took minutes.
TEST(MaskCredentials, DenseTextsOfMegabytes) {
  auto repeat = [](std::string_view piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
  };
  constexpr size_t kTimes = 400'000;
  EXPECT_EQ(http::mask_credentials(repeat("a://", kTimes)), repeat("a://", kTimes));
  EXPECT_EQ(http::mask_credentials(repeat("x://u@h/", kTimes)), repeat("x://***@h/", kTimes));
  EXPECT_EQ(http::mask_credentials(repeat("?pass=1&", kTimes)), repeat("?pass=***&", kTimes));
  EXPECT_EQ(http::mask_credentials(repeat("ab", kTimes), {"b"}), repeat("a***", kTimes));
}

TEST(TestServer, HonoursRangeRequests) {
  HttpServer server;
  test::TempDir dir;
  std::ofstream(dir.file("f.bin"), std::ios::binary) << "0123456789";
  server.serve_dir("/files/", dir.path());
  struct Case {
    const char* range;
    int status;
    std::string body;
  };
  const Case cases[] = {{"bytes=2-4", 206, "234"},
                        {"bytes=7-", 206, "789"},
                        {"bytes=-2", 206, "89"},
                        {"bytes=20-", 416, ""},
                        {"", 200, "0123456789"}};
  http::Client client;
  for (const auto& c : cases) {
    http::Headers h;
    if (*c.range) h.emplace_back("Range", c.range);
    auto res = client.get(server.url("/files/f.bin"), h);
    if (c.status >= 400) {
      ASSERT_FALSE(res);
      EXPECT_EQ(res.error().status, c.status);
      continue;
    }
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    EXPECT_EQ(res->body, c.body) << c.range;
  }
  auto outside = client.get(server.url("/files/../f.bin"));
  EXPECT_FALSE(outside);
}

}  // namespace
}  // namespace kr
