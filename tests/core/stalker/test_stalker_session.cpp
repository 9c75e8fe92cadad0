#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "base/clock.h"
#include "http/http.h"
#include "stalker/session.h"
#include "support/db_fixture.h"
#include "support/fake_stalker.h"
#include "support/http_server.h"

namespace kr {
namespace {

using nlohmann::json;
using test::FakeStalkerPortal;

constexpr const char* kMac = "00:1A:79:12:34:56";

TEST(StalkerAddress, Normalize) {
  struct Case {
    const char* in;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"host:8080/c/", "http://host:8080/c/"},
      {"  http://host/c/?x=1#y ", "http://host/c/"},
      {"https://host/c#frag", "https://host/c"},
      {"http://host/stalker_portal/server/load.php", "http://host/stalker_portal/server/load.php"},
      {"http://", std::nullopt},
      {"http:///c/", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"http://host/my portal", std::nullopt},
      {"http://host/a\tb", std::nullopt},
      {"http://host/a\u00A0b", std::nullopt},
      {"?x=1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_portal_address(c.in), c.want) << c.in;
}

TEST(StalkerAddress, Candidates) {
  using V = std::vector<std::string>;
  EXPECT_EQ(portal_url_candidates("http://host:8080/c/"),
            (V{"http://host:8080/portal.php", "http://host:8080/stalker_portal/server/load.php",
               "http://host:8080/server/load.php"}));
  EXPECT_EQ(portal_url_candidates("http://host"),
            (V{"http://host/portal.php", "http://host/stalker_portal/server/load.php", "http://host/server/load.php"}));
  EXPECT_EQ(portal_url_candidates("http://host/stalker_portal/c/"),
            (V{"http://host/stalker_portal/server/load.php", "http://host/portal.php", "http://host/server/load.php"}));
  // A portal below the host's root is asked there first.
  EXPECT_EQ(portal_url_candidates("http://host/path/c/"),
            (V{"http://host/path/portal.php", "http://host/path/server/load.php",
               "http://host/path/stalker_portal/server/load.php", "http://host/portal.php",
               "http://host/stalker_portal/server/load.php", "http://host/server/load.php"}));
  EXPECT_EQ(portal_url_candidates("http://host/a/b"),
            (V{"http://host/a/b/portal.php", "http://host/a/b/server/load.php",
               "http://host/a/b/stalker_portal/server/load.php", "http://host/portal.php",
               "http://host/stalker_portal/server/load.php", "http://host/server/load.php"}));
  EXPECT_EQ(portal_url_candidates("http://host/x/server/load.php"), (V{"http://host/x/server/load.php"}));
  EXPECT_EQ(portal_url_candidates("http://host/portal.php"), (V{"http://host/portal.php"}));
}

TEST(StalkerAddress, MacRule) {
  for (const char* good : {"00:1A:79:12:34:56", "00:1a:79:ab:cd:ef", "FF:ff:00:00:00:00"}) {
    EXPECT_TRUE(is_valid_mac(good)) << good;
  }
  for (const char* bad : {"001A79ABCDEF", "00:1A:79:AB:CD", "00:1A:79:AB:CD:EG", "00:1A:79:AB:CD:EF:01",
                          " 00:1A:79:AB:CD:EF", "00:1A:79:AB:CD:E", "00:1A:79:AB:CD:EF:", "", "0:01A:79:AB:CD:EF"}) {
    EXPECT_FALSE(is_valid_mac(bad)) << bad;
  }
}

TEST(StalkerConnect, RejectsBadInputWithItsSentences) {
  auto bad_address = stalker_connect("http://host/my portal", kMac, {});
  ASSERT_FALSE(bad_address);
  EXPECT_EQ(bad_address.error(), CoreError::message("That is not a portal address"));
  for (const char* mac : {"001A79ABCDEF", "00:1A:79:AB:CD", "00:1A:79:AB:CD:EG"}) {
    auto bad_mac = stalker_connect("http://host/c/", mac, {});
    ASSERT_FALSE(bad_mac);
    EXPECT_EQ(bad_mac.error(), CoreError::message("The MAC address must look like 00:1A:79:12:34:56"));
  }
}

TEST(StalkerConnect, DerivesTheDeviceIdentityFromTheMac) {
  auto s = stalker_connect("host:8080/c/", " 00:1a:79:12:34:56 ", {});
  ASSERT_OK(s);
  const auto& session = **s;
  EXPECT_EQ(session.portal_url, "http://host:8080/c/");
  EXPECT_EQ(session.mac, kMac);
  EXPECT_EQ(session.device_id, "667094E7E8FF0347F6EC27A8E8115BE76E2AA9CD5C8F13C6FA00BCEDFAC02B41");
  EXPECT_EQ(session.device_id2, session.device_id);
  EXPECT_EQ(session.serial, "2213785DC6113");
  EXPECT_EQ(session.signature, "");
  EXPECT_EQ(session.candidates.size(), 3u);
  EXPECT_FALSE(session.active_portal);
}

TEST(StalkerConnect, KeepsGivenValuesTrimmedButNotRecased) {
  auto s = stalker_connect("http://host/c/", kMac, Device{" abc ", " id1 ", "", " Sig "});
  ASSERT_OK(s);
  EXPECT_EQ((*s)->serial, "abc");
  EXPECT_EQ((*s)->device_id, "id1");
  EXPECT_EQ((*s)->device_id2, "id1");
  EXPECT_EQ((*s)->signature, "Sig");
  auto both = stalker_connect("http://host/c/", kMac, Device{"", "a", "b", ""});
  ASSERT_OK(both);
  EXPECT_EQ((*both)->device_id2, "b");
}

class StalkerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    portal_.expect_timezone("Europe/Berlin");
  }

  StalkerSessionPtr connect(std::string address = {}, Device device = {}) {
    if (address.empty()) address = portal_.base_url() + "/c/";
    auto s = stalker_connect(address, kMac, device);
    EXPECT_TRUE(s) << display_core_error(s.error());
    return s ? *s : nullptr;
  }

  void expect_no_problems() {
    for (const auto& p : portal_.problems()) ADD_FAILURE() << p;
  }

  FakeStalkerPortal portal_{{"/server/load.php"}};
};

TEST_F(StalkerSessionTest, WalksTheCandidatesAndRegistersTheBox) {
  set_now_ms_for_tests(1709649000123);
  portal_.expect_referer(portal_.base_url() + "/c/");
  auto s = connect(portal_.base_url() + "/c/", Device{"SER", "", "", "SIG"});
  EXPECT_EQ(s->timezone, "Europe/Berlin");
  ASSERT_OK(stalker_handshake(*s, false));
  set_now_ms_for_tests(std::nullopt);

  std::vector<std::string> paths;
  for (const auto& r : portal_.server().requests()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/portal.php", "/stalker_portal/server/load.php", "/server/load.php",
                                             "/server/load.php"}));
  ASSERT_TRUE(s->active_portal);
  EXPECT_EQ(s->active_portal->url, portal_.url("/server/load.php"));
  auto profile = portal_.calls("get_profile");
  ASSERT_EQ(profile.size(), 1u);
  EXPECT_EQ(profile[0].token, s->active_portal->token);
  EXPECT_EQ(profile[0].param("sn"), "SER");
  EXPECT_EQ(profile[0].param("device_id"), s->device_id);
  EXPECT_EQ(profile[0].param("signature"), "SIG");
  EXPECT_EQ(profile[0].param("timestamp"), "1709649000");
  EXPECT_EQ(profile[0].param("ver"),
            "ImageDescription: 0.2.18-r23-250; ImageDate: Fri Jan 15 15:20:44 EET 2016; PORTAL version: 5.6.1; "
            "API Version: JS API version: 328; STB API version: 134; Player Engine version: 0x566");
  expect_no_problems();

  // A later handshake without the force flag makes no request.
  ASSERT_OK(stalker_handshake(*s, false));
  EXPECT_EQ(portal_.server().request_count(), 4u);
}

TEST_F(StalkerSessionTest, CallsReuseTheTokenAndOneConnection) {
  auto s = connect();
  ASSERT_OK(stalker_handshake(*s, false));
  const size_t connections = portal_.server().connection_count();
  for (int i = 0; i < 3; ++i) ASSERT_OK(stalker_call(*s, "itv", "get_genres"));
  EXPECT_EQ(portal_.handshakes(), 1u);
  for (const auto& c : portal_.calls("get_genres")) EXPECT_EQ(c.token, s->active_portal->token);
  // Once the portal answers, the calls stay on its kept-alive connection.
  EXPECT_EQ(portal_.server().connection_count(), connections);
  expect_no_problems();
}

TEST_F(StalkerSessionTest, RenewsAnExpiredTokenOnceAgainstTheSameUrl) {
  for (bool as_status : {false, true}) {
    SCOPED_TRACE(as_status ? "401" : "text");
    portal_.set_refuse_with_status(as_status);
    auto s = connect();
    ASSERT_OK(stalker_handshake(*s, false));
    const std::string old_token = s->active_portal->token;
    portal_.expire_tokens_once();
    portal_.server().clear_requests();

    auto answer = stalker_call(*s, "itv", "get_genres");
    ASSERT_OK(answer);
    EXPECT_NE(s->active_portal->token, old_token);
    auto requests = portal_.server().requests();
    ASSERT_EQ(requests.size(), 4u);  // refused call, handshake, profile, call again
    for (const auto& r : requests) EXPECT_EQ(r.path, "/server/load.php");
    EXPECT_EQ(requests[1].param("action"), "handshake");
  }
}

TEST_F(StalkerSessionTest, ASecondRefusalIsReturned) {
  auto s = connect();
  ASSERT_OK(stalker_handshake(*s, false));
  portal_.set_always_refuse(true);
  const size_t before = portal_.server().request_count();
  auto answer = stalker_call(*s, "itv", "get_genres");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), CoreError::login_refused());
  EXPECT_EQ(portal_.server().request_count() - before, 4u);
}

TEST_F(StalkerSessionTest, ProfileAnswersThatStopTheHandshake) {
  struct Case {
    FakeStalkerPortal::Profile profile;
    std::optional<std::string> msg;
    std::string want;
  };
  const Case cases[] = {
      {FakeStalkerPortal::Profile::Unregistered, std::nullopt,
       "This device (its MAC address) is not registered on the portal"},
      {FakeStalkerPortal::Profile::Unregistered, "Ask your provider", "Ask your provider"},
      {FakeStalkerPortal::Profile::Blocked, std::nullopt, "The portal has blocked this device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // Every candidate answers, so stopping at once shows in the request count.
    FakeStalkerPortal portal({"/portal.php", "/stalker_portal/server/load.php", "/server/load.php"});
    portal.set_profile(c.profile, c.msg);
    auto s = stalker_connect(portal.base_url() + "/c/", kMac, {});
    ASSERT_OK(s);
    auto r = stalker_handshake(**s, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), CoreError::message(c.want));
    EXPECT_EQ(portal.server().request_count(), 2u);
    EXPECT_FALSE((*s)->active_portal);
  }
}

constexpr const char* kWebPage =
    "This address sent a web page instead of a portal's answer. Check the portal address: use the one your provider "
    "gave for set-top boxes.";

TEST_F(StalkerSessionTest, NoPortalAnswers) {
  // A handshake without a token everywhere.
  portal_.set_handshake_without_token(true);
  auto s = connect(portal_.url("/server/load.php"));
  auto r = stalker_handshake(*s, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), CoreError::message("No Stalker portal answers at this address"));

  // A web page that is not a portal.
  test::HttpServer web;
  web.fallback([](const test::HttpRequest&) { return test::Reply::text("<html><body>hi</body></html>", "text/html"); });
  auto w = stalker_connect(web.base_url(), kMac, {});
  ASSERT_OK(w);
  r = stalker_handshake(**w, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), CoreError::message(kWebPage));
  EXPECT_EQ(web.request_count(), 3u);
}

// A portal below the host's root is found where it was typed.
TEST(StalkerHandshake, FindsThePortalUnderTheTypedPath) {
  FakeStalkerPortal portal({"/iptv/portal.php"});
  auto s = stalker_connect(portal.base_url() + "/iptv/c/", kMac, {});
  ASSERT_OK(s);
  ASSERT_OK(stalker_handshake(**s, false));
  ASSERT_TRUE((*s)->active_portal);
  EXPECT_EQ((*s)->active_portal->url, portal.base_url() + "/iptv/portal.php");
}

// Each way a portal's addresses keep a device out gets its own cause: what one of them said wins over the addresses
// that are not there.
TEST(StalkerHandshake, SaysWhyTheDeviceWasNotLetIn) {
  using test::HttpRequest;
  using test::Reply;
  const auto json_reply = [](const char* text) { return Reply::text(text, "application/json"); };
  const auto hello_then = [&](Reply profile) {
    return [=](const HttpRequest& req) {
      return req.param("action") == "handshake" ? json_reply(R"({"js":{"token":"T1"}})") : profile;
    };
  };
  struct Case {
    const char* label;
    test::Handler portal;  // at /portal.php; every other address answers 404
    CoreError want;
  };
  const std::string check_mac = "Check the MAC address, or ask your provider to register this one on the portal.";
  const Case cases[] = {
      {"a web page", [](const HttpRequest&) { return Reply::text("<!DOCTYPE html><html></html>", "text/html"); },
       CoreError::message(kWebPage)},
      {"a server error", [](const HttpRequest&) { return Reply::status_only(500); },
       CoreError::network("http status: 500")},
      {"JSON without js", [&](const HttpRequest&) { return json_reply(R"({"error":"no such action"})"); },
       CoreError::message("This address answered, but not as a Stalker portal does (its answer has no \u201cjs\u201d "
                          "part). Check the portal address.")},
      {"a token then refused", hello_then(Reply::text("Authorization failed.")),
       CoreError::message("The portal gave this device a sign-in token and then refused it (it answered "
                          "\u201cAuthorization failed.\u201d). " +
                          check_mac)},
      {"a refusal", [](const HttpRequest&) { return Reply::status_only(403); },
       CoreError::message("The portal refused this device (error 403). " + check_mac)},
      {"nothing there", [](const HttpRequest&) { return Reply::status_only(404); },
       CoreError::message("No Stalker portal answers at this address: each of the usual paths under it answered 404. "
                          "Check the portal address your provider gave.")},
      {"an unknown device",
       [&](const HttpRequest&) { return json_reply(R"({"js":{"status":1,"msg":"unknown device"}})"); },
       CoreError::message("The portal said \u201cunknown device\u201d: this MAC address is not registered on it. " +
                          check_mac)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::HttpServer server;
    server.route("/portal.php", c.portal);
    server.fallback([](const HttpRequest&) { return Reply::status_only(404); });
    auto s = stalker_connect(server.base_url() + "/c/", kMac, {});
    ASSERT_OK(s);
    auto r = stalker_handshake(**s, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(display_core_error(r.error()), display_core_error(c.want));
  }
}

TEST_F(StalkerSessionTest, NetworkFailuresKeepTheDeviceOutOfTheText) {
  uint16_t closed_port = 0;
  {
    test::HttpServer gone;
    closed_port = gone.port();
  }
  auto s = stalker_connect("http://127.0.0.1:" + std::to_string(closed_port) + "/c/", kMac,
                           Device{"SERIAL9", "DEV9", "", "SIG9"});
  ASSERT_OK(s);
  auto r = stalker_handshake(**s, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Network);
  const std::string text = display_core_error(r.error());
  for (const char* secret : {"00:1A:79", "00%3A1A", "SERIAL9", "DEV9", "SIG9"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
  // A failed handshake leaves the session usable.
  EXPECT_FALSE((*s)->active_portal);
}

TEST_F(StalkerSessionTest, AnswerForms) {
  test::HttpServer raw;
  std::string body;
  raw.route("/portal.php", [&](const test::HttpRequest&) { return test::Reply::text(body, "application/json"); });
  auto s = stalker_connect(raw.url("/portal.php"), kMac, {});
  ASSERT_OK(s);
  struct Case {
    std::string body;
    std::optional<json> want;
    std::optional<CoreError> error;
  };
  const Case cases[] = {
      {R"({"js": []})", json::array(), std::nullopt},
      {R"(  {"js": {"a": 1}, "text": ""} )", json{{"a", 1}}, std::nullopt},
      {R"({"js": null})", json(nullptr), std::nullopt},
      {R"({"result": 1})", std::nullopt, CoreError::not_playlist("not a Stalker portal")},
      {R"([{"js": 1}])", std::nullopt, CoreError::not_playlist("not a Stalker portal")},
      {"<html>portal</html>", std::nullopt, CoreError::not_playlist("not a Stalker portal")},
      {"", std::nullopt, CoreError::not_playlist("not a Stalker portal")},
      {" Authorization failed.", std::nullopt, CoreError::login_refused()},
      {"AUTHORIZATION FAILED", std::nullopt, CoreError::login_refused()},
  };
  for (const auto& c : cases) {
    body = c.body;
    auto r = stalker_request(**s, raw.url("/portal.php"), "itv", "x", std::nullopt, {});
    if (c.want) {
      ASSERT_TRUE(r) << c.body;
      EXPECT_EQ(*r, *c.want) << c.body;
    } else {
      ASSERT_FALSE(r) << c.body;
      EXPECT_EQ(r.error(), *c.error) << c.body;
    }
  }
  // The token goes in the Authorization header only when there is one.
  body = R"({"js": 1})";
  ASSERT_OK(stalker_request(**s, raw.url("/portal.php"), "itv", "x", "", {}));
  EXPECT_FALSE(raw.last_request()->header("Authorization"));
  ASSERT_OK(stalker_request(**s, raw.url("/portal.php"), "itv", "x", "TK", {{"a b", "c&d=e"}}));
  EXPECT_EQ(raw.last_request()->header("Authorization"), "Bearer TK");
  EXPECT_EQ(raw.last_request()->param("a b"), "c&d=e");
}

// A portal that trickles its answer (a byte at a time, never stalling) is given up on by the list rule, not
// waited on until the whole answer has come.
TEST_F(StalkerSessionTest, APortalThatTricklesIsGivenUp) {
  test::HttpServer raw;
  // 40 bytes at ten a second: four seconds in all, where the rule gives up after its first second.
  test::Reply trickling = test::Reply::text(R"({"js": {"token": "TOKEN"}})" + std::string(14, ' '), "application/json");
  trickling.drip_bytes = 1;
  trickling.drip_interval = std::chrono::milliseconds(100);
  raw.route("/portal.php", trickling);
  http::set_list_low_speed_for_tests(http::LowSpeed{1024, std::chrono::milliseconds(1000)});
  auto s = stalker_connect(raw.url("/portal.php"), kMac, {});
  http::set_list_low_speed_for_tests(std::nullopt);
  ASSERT_OK(s);
  auto r = stalker_request(**s, raw.url("/portal.php"), "stb", "handshake", std::nullopt, {});
  ASSERT_FALSE(r) << r->dump();
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Network) << display_core_error(r.error());
  EXPECT_TRUE(r.error().detail().starts_with(http::kTooSlow)) << r.error().detail();
}

// A portal whose handshake answer cannot be used says why in its own sentence, at once: the other addresses
// (which answer 404 here) are not tried and never give the cause.
TEST_F(StalkerSessionTest, AnUnusableHandshakeAnswerSaysItsOwnCause) {
  test::HeaderList cookies;
  for (int i = 0; i < 5000; ++i)
    cookies.emplace_back("Set-Cookie", "session" + std::to_string(10000 + i) + "=abcdefghijklmnopqrstuvwxyz0123456789");
  struct Case {
    std::string body;
    test::HeaderList headers;
    std::string cause;
  };
  const std::string used = ", so it could not be used.";
  const Case cases[] = {
      {R"({"js":{"token":"ab\r\nX-Other: 1"}})",
       {},
       "the sign-in token it sent holds a line break or another control character" + used},
      {R"({"js":{"token":["T1"]}})", {}, "the sign-in token it sent is not a text" + used},
      {R"({"js":{"token":{"a":1}}})", {}, "the sign-in token it sent is not a text" + used},
      {R"({"js":{"token":""}})", {}, "the sign-in token it sent is empty" + used},
      {R"({"js":{"token":"   "}})", {}, "the sign-in token it sent is empty" + used},
      {R"({"js":{"token":")" + std::string(5000, 'a') + R"("}})",
       {},
       "the sign-in token it sent is 4.9 KB long, far longer than any portal's (at most 4 KB)" + used},
      {R"({"js":{"token":")" + std::string(4097, 'a') + R"("}})",
       {},
       "the sign-in token it sent is 4.1 KB long, far longer than any portal's (at most 4 KB)" + used},
      {R"({"js":{"token":"T1"}})", cookies,
       "its head is longer than 256 KB (a cookie, perhaps), far longer than any portal sends, so it could not be "
       "read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    test::HttpServer raw;
    raw.route("/portal.php", [&](const test::HttpRequest&) {
      test::Reply reply = test::Reply::text(c.body, "application/json");
      reply.headers = c.headers;
      return reply;
    });
    auto s = stalker_connect(raw.base_url() + "/c/", kMac, {});
    ASSERT_OK(s);
    auto r = stalker_handshake(**s, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), CoreError::message("The portal answered, but " + c.cause));
    EXPECT_EQ(raw.request_count(), 1u);
    EXPECT_FALSE((*s)->active_portal);
  }
}

TEST_F(StalkerSessionTest, ConcurrentCallersShareOneHandshake) {
  portal_.set_delay(std::chrono::milliseconds(20));
  auto s = connect();
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (stalker_call(*s, "itv", "get_genres")) ++ok;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 4);
  EXPECT_EQ(portal_.handshakes(), 1u);
  EXPECT_EQ(portal_.calls("get_genres").size(), 4u);
}

}  // namespace
}  // namespace kr
