// The ad client against the fake ad service on loopback: switches, first run, the feed check with its
// entity tag and interval, and the daily report.
#include <gtest/gtest.h>

#include <map>

#include "ads/ads_client.h"
#include "base/clock.h"
#include "http/http.h"
#include "support/fake_ads.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace kr::ads {
namespace {

using nlohmann::json;

// 2026-03-10T12:00:00Z
constexpr int64_t kNow = 1'773'144'000'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 24 * kHour;

LocaleLookup lookup(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

TEST(AdsConfig, VariablesOverrideAndTestModeIsExact) {
  const AdsConfig c = ads_config_from_env(lookup(
      {{"KR_ADS_FEED_URL", "  https://f.example/feed.json \n"}, {"KR_ADS_KEY", "k"}, {"KR_ADS_TEST", " true "}}));
  EXPECT_EQ(c.feed_url, "https://f.example/feed.json");
  EXPECT_EQ(c.api_key, "k");
  EXPECT_TRUE(c.test_mode);
  for (const char* v : {"TRUE", "yes", "0", ""})
    EXPECT_FALSE(ads_config_from_env(lookup({{"KR_ADS_TEST", v}})).test_mode) << v;
  EXPECT_TRUE(ads_config_from_env(lookup({{"KR_ADS_TEST", "1"}})).test_mode);
  // The build leaves every address empty, so nothing configured means no ads.
  EXPECT_TRUE(ads_config_from_env(lookup({})).feed_url.empty());
}

class AdsClientTest : public ::testing::Test {
 protected:
  void SetUp() override { set_now_ms_for_tests(kNow); }
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  AdsConfig config() const {
    return AdsConfig{service_.feed_url(), service_.report_url(), "sb_publishable_key-1", true};
  }
  std::unique_ptr<AdsClient> client(AdsConfig c) {
    return std::make_unique<AdsClient>(std::move(c), dir_.path(), 7, [] { return Locale{"GB", "en"}; });
  }
  std::unique_ptr<AdsClient> client() { return client(config()); }
  std::string feed(int64_t every = 21600) {
    json f{{"checkEverySec", every}, {"graceHours", 0}, {"ads", json::array()}};
    f["ads"].push_back(test::eligible_ad("a", {"channel", "details"}, service_.picture_url("a.png")));
    return f.dump();
  }
  std::filesystem::path ads_file(const char* name) const { return dir_.path() / "ads" / name; }

  test::TempDir dir_;
  test::FakeAdsService service_;
};

TEST_F(AdsClientTest, BlankFeedAddressTurnsEverythingOff) {
  AdsConfig off = config();
  off.feed_url = "";
  auto c = client(off);
  EXPECT_FALSE(c->ads_enabled());
  EXPECT_FALSE(c->ad_for_placement(kChannel, false));
  c->refresh_ads();
  EXPECT_EQ(c->fetch_ad_feed(), FeedCheck{});
  EXPECT_EQ(service_.server().request_count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "ads"));
}

TEST_F(AdsClientTest, FirstUseMakesTheStateAndAFeedBringsAds) {
  service_.set_feed(feed());
  auto c = client();
  EXPECT_FALSE(c->ad_for_placement(kChannel, false));
  ASSERT_TRUE(std::filesystem::exists(ads_file("state.json")));
  EXPECT_EQ(c->state_copy().first_run_ms, kNow);
  EXPECT_FALSE(std::filesystem::exists(ads_file("feed.json")));

  EXPECT_EQ(c->fetch_ad_feed(), (FeedCheck{FeedCheck::Kind::Updated, 1}));
  EXPECT_EQ(read_whole_file(ads_file("feed.json")), feed());
  auto ad = c->ad_for_placement(kChannel, false);
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->id, "a");
  EXPECT_FALSE(c->ad_for_placement(kChannel, true));
  EXPECT_FALSE(c->ad_for_placement(kPoster, false));
  c->log_ad_view(*ad, kChannel);
  c->log_ad_open(*ad, kChannel);

  // The next run reads both files back.
  auto again = client();
  EXPECT_TRUE(again->ad_for_placement(kDetails, false));
  EXPECT_EQ(again->state_copy().pending.at("2026-03-10").at("a|channel"), (AdTally{1, 1}));
}

TEST_F(AdsClientTest, ABrokenStateStartsAFreshGracePeriod) {
  std::filesystem::create_directories(dir_.path() / "ads");
  ASSERT_TRUE(write_file_atomically(ads_file("state.json"), R"({"firstRunMs": 5, "lastCheckMs": null})"));
  auto c = client();
  EXPECT_EQ(c->state_copy().first_run_ms, kNow);
  EXPECT_EQ(parse_state(*read_whole_file(ads_file("state.json")))->first_run_ms, kNow);
  // A negative first run is kept as it is, and the file is not rewritten.
  ASSERT_TRUE(write_file_atomically(ads_file("state.json"), R"({"firstRunMs": -5})"));
  EXPECT_EQ(client()->state_copy().first_run_ms, -5);
  EXPECT_EQ(read_whole_file(ads_file("state.json")), R"({"firstRunMs": -5})");
}

TEST_F(AdsClientTest, TheCheckIsDueByTheClampedIntervalOrABackwardClock) {
  service_.set_feed(feed(60));  // counts as an hour
  auto c = client();
  ASSERT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::Updated);
  set_now_ms_for_tests(kNow + kHour - 1);
  EXPECT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::NotDue);
  EXPECT_EQ(service_.feed_requests(), 1u);
  set_now_ms_for_tests(kNow + kHour);
  EXPECT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::NotModified);
  set_now_ms_for_tests(kNow - 1);  // the clock went back
  EXPECT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::NotModified);
  EXPECT_EQ(service_.feed_requests(), 3u);

  service_.set_feed(feed(604800));  // counts as a day
  set_now_ms_for_tests(kNow + 10 * kDay);
  service_.set_feed(feed(604800), "\"v2\"");
  ASSERT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::Updated);
  set_now_ms_for_tests(kNow + 11 * kDay - 1);
  EXPECT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::NotDue);
  set_now_ms_for_tests(kNow + 11 * kDay);
  EXPECT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::NotModified);
}

TEST_F(AdsClientTest, EntityTagRoundTrip) {
  service_.set_feed(feed());
  auto c = client();
  ASSERT_TRUE(c->fetch_ad_feed());
  AdState s = c->state_copy();
  EXPECT_EQ(s.etag, "\"v1\"");
  s.counts["old"].days["2026-01-01"] = 1;  // pruned by the next good check

  set_now_ms_for_tests(kNow + 7 * kHour);
  ASSERT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::NotModified);
  auto calls = service_.feed_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].header("If-None-Match"));
  EXPECT_EQ(calls[1].header("If-None-Match"), "\"v1\"");
  const AdState after = c->state_copy();
  EXPECT_EQ(after.last_check_ms, kNow + 7 * kHour);
  EXPECT_EQ(after.etag, "\"v1\"");
  EXPECT_EQ(read_whole_file(ads_file("feed.json")), feed());

  // A 200 without a tag clears it; the next request carries none.
  service_.set_feed(feed(3600), "");
  set_now_ms_for_tests(kNow + 14 * kHour);
  ASSERT_EQ(c->fetch_ad_feed()->kind, FeedCheck::Kind::Updated);
  EXPECT_FALSE(c->state_copy().etag);
  set_now_ms_for_tests(kNow + 15 * kHour);
  ASSERT_TRUE(c->fetch_ad_feed());
  EXPECT_FALSE(service_.feed_calls().back().header("If-None-Match"));
}

TEST_F(AdsClientTest, FailedChecksKeepTheOldFeed) {
  service_.set_feed(feed());
  auto c = client();
  ASSERT_TRUE(c->fetch_ad_feed());
  const AdState before = c->state_copy();
  struct Case {
    test::FakeAdsService::FeedMode mode;
    std::optional<uint16_t> status;  // none: an error text
    const char* error_start;
  };
  const Case cases[] = {
      {test::FakeAdsService::FeedMode::NotFound, 404, ""},
      {test::FakeAdsService::FeedMode::ServerError, 500, ""},
      {test::FakeAdsService::FeedMode::Malformed, std::nullopt, "not an ads feed: "},
      {test::FakeAdsService::FeedMode::Oversized, std::nullopt, "answer too large"},
  };
  int64_t now = kNow;
  for (const Case& k : cases) {
    service_.set_feed_mode(k.mode);
    now += 7 * kHour;
    set_now_ms_for_tests(now);
    auto r = c->fetch_ad_feed();
    if (k.status) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, (FeedCheck{FeedCheck::Kind::Status, 0, *k.status}));
    } else {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with(k.error_start)) << r.error();
    }
    EXPECT_EQ(c->state_copy().last_check_ms, before.last_check_ms);
    EXPECT_EQ(read_whole_file(ads_file("feed.json")), feed());
    EXPECT_TRUE(c->ad_for_placement(kChannel, false));
  }
  // Nothing listening: the transport's error.
  AdsConfig gone = config();
  gone.feed_url = "http://127.0.0.1:1/feed.json";
  test::TempDir other;
  AdsClient lost(gone, other.path(), 1, [] { return Locale{}; });
  EXPECT_FALSE(lost.fetch_ad_feed());
  testing::internal::CaptureStderr();
  lost.refresh_ads();
  EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("ads: feed check failed: "));
}

// A feed that trickles (a byte at a time, never stalling) is given up on by the list rule, and the old feed
// stays.
TEST_F(AdsClientTest, AFeedThatTricklesIsGivenUp) {
  test::HttpServer slow;
  // Four seconds in all at ten bytes a second, where the rule gives up after its first second.
  test::Reply trickling =
      test::Reply::text(R"({"checkEverySec":3600,"ads":[]})" + std::string(8, ' '), "application/json");
  trickling.drip_bytes = 1;
  trickling.drip_interval = std::chrono::milliseconds(100);
  slow.route("/feed.json", trickling);
  AdsConfig c = config();
  c.feed_url = slow.url("/feed.json");
  http::set_list_low_speed_for_tests(http::LowSpeed{1024, std::chrono::milliseconds(1000)});
  auto r = client(c)->fetch_ad_feed();
  http::set_list_low_speed_for_tests(std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(http::kTooSlow)) << r.error();
  EXPECT_FALSE(std::filesystem::exists(ads_file("feed.json")));
}

class AdsReportTest : public AdsClientTest {
 protected:
  // Views on the three days before today and today.
  void count_days(AdsClient& c) {
    Ad a = *parse_feed(feed())->ads.begin();
    for (int back : {3, 2, 1, 0}) {
      set_now_ms_for_tests(kNow - back * kDay);
      c.log_ad_view(a, kChannel);
    }
    set_now_ms_for_tests(kNow);
  }
};

TEST_F(AdsReportTest, OneRequestPerFinishedDayOldestFirst) {
  auto c = client();
  count_days(*c);
  ASSERT_EQ(c->send_ad_stats(), 3u);
  const auto reports = service_.reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].method, "POST");
  EXPECT_EQ(reports[0].header("apikey"), "sb_publishable_key-1");
  EXPECT_EQ(reports[0].header("Authorization"), "Bearer sb_publishable_key-1");
  EXPECT_EQ(reports[0].header("Content-Type"), "application/json");
  EXPECT_EQ(reports[0].body,
            R"({"p":{"country":"GB","day":"2026-03-07","platform":"desktop","rows":[{"ad":"a","opens":0,)"
            R"("placement":"channel","views":1}],"store":"web"}})");
  EXPECT_NE(reports[1].body.find("\"day\":\"2026-03-08\""), std::string::npos);
  EXPECT_NE(reports[2].body.find("\"day\":\"2026-03-09\""), std::string::npos);
  const AdState s = c->state_copy();
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_TRUE(s.pending.contains("2026-03-10"));
  EXPECT_EQ(c->send_ad_stats(), 0u);
  EXPECT_EQ(service_.reports().size(), 3u);
}

TEST_F(AdsReportTest, ServerErrorsStopAndRefusalsDrop) {
  auto c = client();
  count_days(*c);
  service_.set_report_status(503);
  testing::internal::CaptureStderr();
  EXPECT_EQ(c->send_ad_stats(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(service_.reports().size(), 1u);
  EXPECT_EQ(c->state_copy().pending.size(), 4u);

  service_.set_report_status(401);
  testing::internal::CaptureStderr();
  EXPECT_EQ(c->send_ad_stats(), 3u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ads: report for 2026-03-07 refused: HTTP 401\nads: report for 2026-03-08 refused: HTTP 401\n"
            "ads: report for 2026-03-09 refused: HTTP 401\n");
  EXPECT_EQ(c->state_copy().pending.size(), 1u);
}

TEST_F(AdsReportTest, OldDaysArePrunedUnsentAndRowsAreCapped) {
  AdState s;
  s.first_run_ms = 1;
  s.pending["2026-03-02"]["old|poster"] = AdTally{4, 0};
  for (int i = 0; i < 60; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "ad%02d|poster", i);
    s.pending["2026-03-09"][key] = AdTally{i == 0 ? 5000 : 1, i == 0 ? 1001 : 0};
  }
  std::filesystem::create_directories(dir_.path() / "ads");
  ASSERT_TRUE(write_file_atomically(ads_file("state.json"), state_json(s)));
  auto c = client();
  ASSERT_EQ(c->send_ad_stats(), 1u);
  const auto reports = service_.reports();
  ASSERT_EQ(reports.size(), 1u);
  const json body = json::parse(reports[0].body);
  ASSERT_EQ(body["p"]["rows"].size(), 50u);
  EXPECT_EQ(body["p"]["rows"][0]["views"], 1000);
  EXPECT_EQ(body["p"]["rows"][0]["opens"], 1000);
  EXPECT_EQ(body["p"]["rows"][49]["ad"], "ad49");
  // The sent day is gone; the old one was never sent and waits for the next feed check's prune.
  EXPECT_FALSE(c->state_copy().pending.contains("2026-03-09"));
}

TEST_F(AdsReportTest, TheKeyGoesOnlyWhereItMay) {
  struct Case {
    const char* what;
    std::function<void(AdsConfig&)> change;
    bool error;
  };
  const Case cases[] = {
      {"no key", [](AdsConfig& c) { c.api_key = ""; }, false},
      {"no report address", [](AdsConfig& c) { c.report_url = ""; }, false},
      {"plain http outside test mode", [](AdsConfig& c) { c.test_mode = false; }, true},
      {"a key that breaks a header", [](AdsConfig& c) { c.api_key = "k\r\nX: y"; }, true},
  };
  for (const Case& k : cases) {
    test::TempDir dir;
    AdsConfig cfg = config();
    k.change(cfg);
    AdsClient c(cfg, dir.path(), 1, [] { return Locale{}; });
    count_days(c);
    auto r = c.send_ad_stats();
    EXPECT_EQ(!r, k.error) << k.what;
    if (!r) {
      EXPECT_EQ(r.error().find(cfg.api_key), std::string::npos) << k.what;
    } else {
      EXPECT_EQ(*r, 0u) << k.what;
    }
    EXPECT_EQ(service_.reports().size(), 0u) << k.what;
  }
}

}  // namespace
}  // namespace kr::ads
