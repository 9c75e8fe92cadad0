/*
 * Posts to a local test server and checks where the client draws its line: a reply of any tested
 * status, 403 included, is a result, while an oversized reply or a failed connection is an error
 * with its own kind.
 */
#include <gtest/gtest.h>

#include "http/http.h"
#include "support/http_server.h"

namespace kr::http {
namespace {

TEST(HttpPost, SendsTheBodyAndReturnsEveryStatus) {
  test::HttpServer server;
  server.route("/in", test::Reply::text("{\"ok\":1}", "application/json"));
  server.route("/refused", test::Reply::status_only(403, "{}"));
  Client client;
  const std::string body(100'000, 'x');  // larger than one send, and no wait for "100 Continue"
  auto r = client.post(server.url("/in"), body, "application/json");
  ASSERT_TRUE(r) << r.error().description;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"ok\":1}");
  const auto seen = server.last_request();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->method, "POST");
  EXPECT_EQ(seen->body, body);
  EXPECT_EQ(seen->header("Content-Type"), "application/json");
  // libcurl can add this header to a large POST by itself, so its absence has to be checked on a
  // big body.
  EXPECT_EQ(seen->header("Expect"), std::nullopt);

  auto refused = client.post(server.url("/refused"), "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(refused->body, "{}");
}

TEST(HttpPost, TransportFailuresAndBodyLimitsAreFailures) {
  ClientOptions options;
  // Bounds the reply, not the request: the 2 bytes sent pass, the 100 that come back do not.
  options.limits.max_body = 10;
  options.limits.connect = std::chrono::seconds(2);
  Client client(options);
  test::HttpServer server;
  server.route("/big", test::Reply::text(std::string(100, 'b')));
  auto big = client.post(server.url("/big"), "{}", "application/json");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, Failure::Kind::BodyLimit);
  // Port 1 normally has no listener, and a literal address needs no name lookup, so the failure
  // comes from connecting.
  auto refused = Client(options).post("http://127.0.0.1:1/x", "{}", "application/json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Failure::Kind::Connect);
}

}  // namespace
}  // namespace kr::http
