// Stored references turned into addresses at play time: portal sessions made once per playlist, Xtream
// addresses from the credential store, plain addresses untouched, and archive addresses of programmes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "live/stream_resolution.h"
#include "live/test_tuning_support.h"
#include "providers/portal_session.h"
#include "stalker/device.h"
#include "support/fake_stalker.h"

namespace kr {
namespace {

using test::FakeStalkerPortal;
using test::TuningTest;

constexpr const char* kMac = "00:1A:79:12:34:56";
constexpr int64_t kNow = 1'750'000'000'000;  // ms

class StreamResolution : public TuningTest {
 protected:
  int64_t portal_list(std::optional<std::string> secret = std::nullopt) {
    return add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/", kMac, std::move(secret));
  }
  // The UI thread's plan and the worker's end in one call, the session kept as the hand-back keeps it.
  LinkResult resolve_link(const std::string& ref, int64_t playlist) {
    auto plan = plan_stream(state_, ref, playlist, {});
    EXPECT_TRUE(plan) << "waiting for the keyring";
    if (!plan) return {};
    LinkResult result = finish_stream(*plan, nullptr);
    if (plan->portal) keep_portal_session(state_, *plan->portal);
    return result;
  }
  std::optional<std::string> resolve_stream_url(const std::string& ref, int64_t playlist) {
    LinkResult result = resolve_link(ref, playlist);
    if (!result.ok) return std::nullopt;
    return result.text;
  }
  std::expected<std::string, std::string> resolve_archive_url(const Channel& channel, int64_t start_ms,
                                                              int64_t stop_ms) {
    auto plan = plan_archive(state_, channel, start_ms, stop_ms, {});
    EXPECT_TRUE(plan) << "waiting for the keyring";
    if (!plan) return std::unexpected("waiting");
    auto url = finish_archive(*plan, nullptr);
    if (plan->portal) keep_portal_session(state_, *plan->portal);
    return url;
  }
  std::optional<StalkerSessionPtr> stalker_session_for(int64_t playlist) {
    auto reach = portal_reach_for(state_, playlist, {});
    EXPECT_TRUE(reach) << "waiting for the keyring";
    if (!reach || !*reach) return std::nullopt;
    auto session = reach_portal(**reach, nullptr);
    if (!session) return std::nullopt;
    keep_portal_session(state_, **reach);
    return static_cast<const PortalSession&>(**session).portal;
  }
  FakeStalkerPortal portal_;
};

TEST_F(StreamResolution, XtreamAndPlainReferences) {
  const int64_t with = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9", "us er", "p@ss");
  const int64_t without = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9", "user");
  const int64_t m3u = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u", std::nullopt, "secret");
  const struct {
    std::string ref;
    int64_t playlist;
    std::optional<std::string> url;
  } cases[] = {
      {"xtream:live:7", with, "http://127.0.0.1:9/live/us%20er/p%40ss/7.ts"},
      {"xtream:movie:9.mkv", with, "http://127.0.0.1:9/movie/us%20er/p%40ss/9.mkv"},
      {"xtream:series:12.mp4", with, "http://127.0.0.1:9/series/us%20er/p%40ss/12.mp4"},
      {"xtream:live:7", without, std::nullopt},
      {"xtream:live:7", 999, std::nullopt},
      {"http://cdn.example/a.m3u8", m3u, "http://cdn.example/a.m3u8"},
      {"http://cdn.example/a.m3u8", with, "http://cdn.example/a.m3u8"},
      {"http://cdn.example/a.m3u8", without, "http://cdn.example/a.m3u8"},
      {"http://cdn.example/a.m3u8", 999, "http://cdn.example/a.m3u8"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_stream_url(c.ref, c.playlist), c.url) << c.ref;
}

TEST_F(StreamResolution, PortalSessionIsMadeOnceWithTheStoredDevice) {
  Device device;
  device.serial = "SN123";
  device.device_id = "DEV1";
  const int64_t sp = portal_list(device_to_json(device));
  auto first = stalker_session_for(sp);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)->serial, "SN123");
  EXPECT_EQ((*first)->device_id, "DEV1");
  EXPECT_EQ((*first)->mac, kMac);

  auto a = resolve_stream_url("stalker-itv:ffmpeg http://localhost/ch/1", sp);
  auto b = resolve_stream_url("stalker-itv:ffmpeg http://localhost/ch/2", sp);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->starts_with(portal_.base_url() + "/stream/")) << *a;
  EXPECT_NE(*a, *b);
  EXPECT_EQ(portal_.handshakes(), 1u);
  EXPECT_EQ(stalker_session_for(sp), first);
}

TEST_F(StreamResolution, NoSessionWithoutPortalDetails) {
  const int64_t no_mac = add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/", "  ");
  const int64_t not_portal = add_list(PlaylistKind::Xtream, portal_.base_url(), kMac, "pass");
  const int64_t bad_mac = add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/", "not a mac");
  const int64_t bad_secret = portal_list("{not json");
  for (int64_t id : {no_mac, not_portal, bad_mac, int64_t{999}}) {
    EXPECT_FALSE(stalker_session_for(id)) << id;
    EXPECT_FALSE(resolve_stream_url("stalker-itv:ffmpeg http://localhost/ch/1", id)) << id;
  }
  // An unreadable device record counts as an empty one.
  const int64_t no_secret = portal_list();
  auto session = stalker_session_for(bad_secret);
  auto plain = stalker_session_for(no_secret);
  ASSERT_TRUE(session && plain);
  EXPECT_EQ((*session)->serial, (*plain)->serial);
  EXPECT_EQ((*session)->device_id, (*plain)->device_id);
  EXPECT_EQ((*session)->signature, (*plain)->signature);
  EXPECT_TRUE(portal_.calls().empty());
  EXPECT_EQ(state_->read()->provider_sessions.size(), 2u);
}

TEST_F(StreamResolution, RefusedPortalLinkIsReportedMasked) {
  const int64_t sp = portal_list();
  portal_.set_profile(FakeStalkerPortal::Profile::Unregistered, "Box " + std::string(kMac) + " is not registered");
  const LinkResult result = resolve_link("stalker-itv:ffmpeg http://localhost/ch/1", sp);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.text.starts_with("The portal did not give a link: Box *** is not registered")) << result.text;
  EXPECT_EQ(result.text.find(kMac), std::string::npos) << result.text;
}

// However the portal refuses a link, the sentence gives one cause, in the portal's words when it has some.
TEST_F(StreamResolution, APortalsRefusalOfALinkIsOneCause) {
  const int64_t sp = portal_list();
  struct Case {
    nlohmann::json answer;
    int status;
    std::string sentence;
  } cases[] = {
      {{{"cmd", ""}, {"error", "Box " + std::string(kMac) + " is not registered"}},
       0,
       "The portal did not give a link: Box *** is not registered"},
      {{{"status", "0"}, {"msg", "Access denied"}}, 0, "The portal did not give a link: Access denied"},
      {{{"cmd", ""}}, 0, "The portal did not give a link: its answer held no stream link"},
      {nullptr, 500, "The portal did not give a link: it answered with HTTP status 500"},
      {nullptr, 404, "The portal did not give a link: it answered with HTTP status 404"},
      {nullptr, 403, "The portal did not give a link: it refused this box"},
  };
  for (const Case& c : cases) {
    portal_.set_link_answer(c.answer.is_null() ? std::nullopt : std::optional(c.answer));
    portal_.set_link_status(c.status);
    const LinkResult result = resolve_link("stalker-itv:ffmpeg http://localhost/ch/1", sp);
    EXPECT_FALSE(result.ok) << c.sentence;
    EXPECT_EQ(result.text, c.sentence);
  }
}

class ArchiveResolution : public StreamResolution {
 protected:
  void SetUp() override {
    StreamResolution::SetUp();
    set_now_ms_for_tests(kNow);
  }
  static Channel archive_channel(int64_t playlist, CatchupMode mode, std::string stream,
                                 std::optional<std::string> source = std::nullopt) {
    Channel c = make_channel(playlist, "55", "Archive", std::move(stream));
    c.catchup = Catchup{mode, 3, std::move(source)};
    return c;
  }
};

TEST_F(ArchiveResolution, WindowEndsNowButLastsAtLeastAMinute) {
  const int64_t pid = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  const int64_t shifted = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list2.m3u");
  ASSERT_TRUE(set_playlist_offset_minutes(state_->write()->db, shifted, 60));
  const int64_t now = kNow / 1000;
  const struct {
    int64_t playlist;
    int64_t start_s;
    int64_t stop_s;
    int64_t want_start;
    int64_t want_end;
  } cases[] = {
      {pid, now - 7200, now - 3600, now - 7200, now - 3600},  // ended
      {pid, now - 600, now + 1200, now - 600, now},           // on air: ends now
      {pid, now - 10, now + 1200, now - 10, now + 50},        // just begun: a minute
      {pid, now - 600, now - 900, now - 600, now - 540},      // stop before start
      {shifted, now - 7200, now - 3600, now - 3600, now},     // offset added to both
  };
  for (const auto& c : cases) {
    const Channel ch = archive_channel(c.playlist, CatchupMode::Append, "http://cdn/x.m3u8", "?s={utc}&e={utcend}");
    auto url = resolve_archive_url(ch, c.start_s * 1000, c.stop_s * 1000);
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(*url, "http://cdn/x.m3u8?s=" + std::to_string(c.want_start) + "&e=" + std::to_string(c.want_end));
  }
}

TEST_F(ArchiveResolution, XtreamArchiveFromTheAccountOrTheLink) {
  const int64_t xp = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9", "user", "pass");
  const int64_t m3u = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  const int64_t start = kNow / 1000 - 7200;
  const struct {
    Channel channel;
    std::expected<std::string, std::string> want;
  } cases[] = {
      {archive_channel(xp, CatchupMode::Xtream, "xtream:live:55"),
       "http://127.0.0.1:9/timeshift/user/pass/60/2025-06-15:13-06/55.ts"},
      {archive_channel(m3u, CatchupMode::Xtream, "http://host:8080/live/u%20x/p/77.ts"),
       "http://host:8080/timeshift/u%20x/p/60/2025-06-15:13-06/77.ts"},
      {archive_channel(m3u, CatchupMode::Xtream, "http://host:8080/hls/77.m3u8"),
       std::unexpected("Cannot find the archive from the channel's link")},
      {archive_channel(m3u, CatchupMode::Xtream, "xtream:live:77"),
       std::unexpected("Cannot find the archive from the channel's link")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_archive_url(c.channel, start * 1000, (start + 3600) * 1000), c.want) << c.channel.stream_url;
  }
}

TEST_F(ArchiveResolution, ErrorTexts) {
  const int64_t no_password = add_list(PlaylistKind::Xtream, "http://127.0.0.1:9", "user");
  const int64_t no_mac = add_list(PlaylistKind::Stalker, portal_.base_url() + "/c/");
  const int64_t m3u = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  Channel plain = make_channel(m3u, "1", "Plain", "http://cdn/x.ts");
  const struct {
    Channel channel;
    std::string error;
  } cases[] = {
      {plain, "This channel has no archive"},
      {archive_channel(777, CatchupMode::Shift, "http://cdn/x.ts"), "The playlist is gone"},
      {archive_channel(no_mac, CatchupMode::Stalker, "stalker-itv:ffmpeg http://localhost/ch/1"),
       "This playlist's portal details are missing"},
      {archive_channel(no_password, CatchupMode::Shift, "xtream:live:5"), "The password for this playlist is missing"},
  };
  const int64_t start = kNow - 7'200'000;
  for (const auto& c : cases) {
    auto url = resolve_archive_url(c.channel, start, start + 3'600'000);
    ASSERT_FALSE(url) << *url;
    EXPECT_EQ(url.error(), c.error);
  }
}

TEST_F(ArchiveResolution, PortalArchiveAsksThePortal) {
  const int64_t sp = portal_list();
  const int64_t start = kNow / 1000 - 7200;
  portal_.set_simple_table(
      "55", "2025-06-15", "0",
      nlohmann::json{
          {"data", nlohmann::json::array({{{"id", "901"}, {"start_timestamp", start}, {"mark_archive", 1}}})}});
  auto url = resolve_archive_url(archive_channel(sp, CatchupMode::Stalker, "stalker-itv:x"), start * 1000,
                                 (start + 3600) * 1000);
  ASSERT_TRUE(url) << url.error();
  EXPECT_TRUE(url->starts_with(portal_.base_url() + "/stream/")) << *url;
  ASSERT_EQ(portal_.calls("create_link").size(), 1u);
  EXPECT_EQ(portal_.calls("create_link")[0].param("cmd"), "auto /media/901.mpg");
}

// The archive's link is refused as a live one is: in the portal's words, once; a programme the portal's guide
// does not hold is said as such.
TEST_F(ArchiveResolution, APortalsRefusalOfAnArchiveLinkIsOneCause) {
  const int64_t sp = portal_list();
  const int64_t start = kNow / 1000 - 7200;
  const Channel channel = archive_channel(sp, CatchupMode::Stalker, "stalker-itv:x");
  auto url = resolve_archive_url(channel, start * 1000, (start + 3600) * 1000);
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error(), "This programme is not in the portal's archive");
  portal_.set_simple_table(
      "55", "2025-06-15", "0",
      nlohmann::json{
          {"data", nlohmann::json::array({{{"id", "901"}, {"start_timestamp", start}, {"mark_archive", 1}}})}});
  portal_.set_link_answer(nlohmann::json{{"cmd", ""}, {"error", "Box " + std::string(kMac) + " is not registered"}});
  url = resolve_archive_url(channel, start * 1000, (start + 3600) * 1000);
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error(), "The portal did not give a link: Box *** is not registered");
}

}  // namespace
}  // namespace kr
