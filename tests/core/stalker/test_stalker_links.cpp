#include <gtest/gtest.h>

#include "db/playlists.h"
#include "epg/guide_import.h"
#include "stalker/channels.h"
#include "stalker/links.h"
#include "support/db_fixture.h"
#include "support/fake_stalker.h"
#include "support/guide_table.h"

namespace kr {
namespace {

using nlohmann::json;
using Params = std::vector<std::pair<std::string, std::string>>;

TEST(StalkerXml, FormatTime) {
  struct Case {
    int64_t seconds;
    const char* want;
  };
  const Case cases[] = {
      {1709649000, "20240305143000 +0000"},
      {0, "19700101000000 +0000"},
      {-1, "19691231235959 +0000"},
      {253402300799, "99991231235959 +0000"},
      {253402300800, ""},
      {-62167219200, "00000101000000 +0000"},
      {-62167219201, ""},
      {INT64_MAX, ""},
      {INT64_MIN, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_xmltv_time(c.seconds), c.want) << c.seconds;
}

TEST(StalkerXml, Escape) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"A & B", "A &amp; B"},
      {"<b>\"it's\"</b>", "&lt;b&gt;&quot;it's&quot;&lt;/b&gt;"},
      {"&amp;", "&amp;amp;"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      // Characters XML 1.0 cannot carry at all are dropped, not escaped.
      {std::string("a\x01"
                   "b\x1f"
                   "c") +
           std::string(1, '\0') + "d",
       "abcd"},
      {"x\uFFFEy\uFFFFz", "xyz"},
      {"caf\u00e9 \u2014 \U0001F600", "caf\u00e9 \u2014 \U0001F600"},
      {"bad\xff", "bad\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_escape(c.in), c.want) << c.in;
}

TEST(StalkerXml, LocalDate) {
  EXPECT_EQ(local_date_text(1709681400, "Europe/Berlin"), "2024-03-06");  // 23:30 UTC
  EXPECT_EQ(local_date_text(1709681400, "UTC"), "2024-03-05");
  EXPECT_EQ(local_date_text(1709681400, "Not/AZone"), "2024-03-05");
  EXPECT_EQ(local_date_text(1709681400, "America/New_York"), "2024-03-05");
  EXPECT_EQ(local_date_text(INT64_MAX, "UTC"), "");
}

TEST(StalkerRefs, PortalRefsAndStreamAddresses) {
  EXPECT_TRUE(is_portal_ref("stalker-itv:x"));
  EXPECT_TRUE(is_portal_ref("stalker-vod:/media/1.mpg#2"));
  EXPECT_TRUE(is_portal_ref("stalker-archive:auto /media/1.mpg"));
  EXPECT_FALSE(is_portal_ref("Stalker-itv:x"));
  EXPECT_FALSE(is_portal_ref("http://x/1.ts"));
  for (const char* ok : {"http://a/b", "HTTPS://a/b", "rtmp://a/b", "rtsp://a/b", "udp://@239.0.0.1:1234",
                         "RTMPS://a/b", "srt://a:9000", "rtsps://a/b", "mmsh://a/b", "hls+https://a/b.m3u8"}) {
    EXPECT_TRUE(is_portal_stream_link(ok)) << ok;
  }
  for (const char* bad : {"http://", "file:///etc/passwd", "/media/1.mpg", "lavfi://x", "sh -c x", "", "ytdl://x",
                          "av://v4l2:/dev/video0", "fd://3", "srt:a"}) {
    EXPECT_FALSE(is_portal_stream_link(bad)) << bad;
  }
}

using StalkerLinksTest = test::StalkerPortalTest;

TEST_F(StalkerLinksTest, CreateLinkSendsTheReferenceParts) {
  struct Case {
    std::string ref;
    std::string type;
    std::string cmd;
    std::string series;
  };
  const Case cases[] = {
      {"stalker-vod:/media/7.mpg#4", "vod", "/media/7.mpg", "4"},
      {"stalker-itv:ffmpeg http://localhost/ch/9", "itv", "ffmpeg http://localhost/ch/9", ""},
      {"stalker-archive:auto /media/55.mpg", "tv_archive", "auto /media/55.mpg", ""},
      {"stalker-vod:a#b#c", "vod", "a", "b#c"},
  };
  auto s = connect();
  for (const auto& c : cases) {
    auto link = stalker_create_link(*s, c.ref);
    ASSERT_OK(link);
    auto call = portal_.calls("create_link").back();
    EXPECT_EQ(call.params, (Params{{"type", c.type},
                                   {"action", "create_link"},
                                   {"cmd", c.cmd},
                                   {"series", c.series},
                                   {"forced_storage", "undefined"},
                                   {"disable_ad", "0"},
                                   {"download", "0"},
                                   {"JsHttpRequest", "1-xml"}}))
        << c.ref;
    EXPECT_TRUE(link->starts_with(portal_.base_url() + "/stream/" + c.type + "?cmd=")) << *link;
  }
  expect_no_problems();
}

TEST_F(StalkerLinksTest, PlainReferencesNeedNoRequest) {
  auto s = connect();
  auto link = stalker_create_link(*s, "http://x/1.ts");
  ASSERT_OK(link);
  EXPECT_EQ(*link, "http://x/1.ts");
  EXPECT_EQ(portal_.server().request_count(), 0u);
}

TEST_F(StalkerLinksTest, LinkAnswers) {
  struct Case {
    json answer;
    std::optional<std::string> want;  // none: "its answer held no stream link"
  };
  const Case cases[] = {
      {json{{"cmd", "auto http://cdn/x.mp4"}}, "http://cdn/x.mp4"},
      {json{{"cmd", "ffmpeg http://host/ch/1?token=a&b=2"}}, "http://host/ch/1?token=a&b=2"},
      {json{{"cmd", "rtsp://cam/1"}}, "rtsp://cam/1"},
      {json{{"cmd", ""}}, std::nullopt},
      {json{{"id", 1}}, std::nullopt},
      {json::array(), std::nullopt},
      // Only stream addresses reach the player.
      {json{{"cmd", "ffmpeg file:///etc/passwd"}}, std::nullopt},
      {json{{"cmd", "auto /media/1.mpg"}}, std::nullopt},
      {json{{"cmd", "sh -c 'rm -rf ~'"}}, std::nullopt},
  };
  auto s = connect();
  for (const auto& c : cases) {
    portal_.set_link_answer(c.answer);
    auto link = stalker_create_link(*s, "stalker-itv:ch");
    if (c.want) {
      ASSERT_TRUE(link) << c.answer.dump();
      EXPECT_EQ(*link, *c.want);
    } else {
      ASSERT_FALSE(link) << c.answer.dump();
      EXPECT_EQ(display_core_error(link.error()), "its answer held no stream link");
    }
  }
}

// A portal that gives no link says why in its own words, once: they are the whole cause.
TEST_F(StalkerLinksTest, ARefusalIsThePortalsOwnWords) {
  const std::string long_reason(kMaxPortalReasonBytes + 1, 'x');
  const std::pair<json, std::string> cases[] = {
      {json{{"cmd", ""}, {"error", "Box is not registered"}}, "Box is not registered"},
      {json{{"error", "Box is not registered"}}, "Box is not registered"},
      {json{{"cmd", "auto /media/1.mpg"}, {"error", "Not allowed"}}, "Not allowed"},
      {json{{"status", "0"}, {"msg", "Access denied"}}, "Access denied"},
      {json{{"status", 0}, {"msg", "Access denied"}}, "Access denied"},
      {json{{"status", "error"}, {"msg", " Subscription\n  ended\t"}}, "Subscription ended"},
      {json{{"msg", "Try later"}}, "Try later"},
      // A message beside a status that says all went well is no reason.
      {json{{"status", "OK"}, {"msg", "OK"}}, "its answer held no stream link"},
      {json{{"status", 1}, {"msg", "done"}}, "its answer held no stream link"},
      {json{{"error", ""}, {"msg", "Try later"}}, "Try later"},
      {json{{"error", 1}}, "its answer held no stream link"},
      {json{{"error", long_reason}}, "it gave a reason longer than 300 characters"},
  };
  auto s = connect();
  for (const auto& [answer, want] : cases) {
    portal_.set_link_answer(answer);
    auto link = stalker_create_link(*s, "stalker-itv:ch");
    ASSERT_FALSE(link) << answer.dump();
    EXPECT_EQ(display_core_error(link.error()), want) << answer.dump();
  }
  // A link given wins over any message beside it.
  portal_.set_link_answer(json{{"cmd", "auto http://cdn/x.mp4"}, {"error", "ignored"}, {"msg", "ignored"}});
  auto link = stalker_create_link(*s, "stalker-itv:ch");
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, "http://cdn/x.mp4");
}

TEST_F(StalkerLinksTest, ArchiveFindsTheProgrammeNearTheStart) {
  const int64_t start = 1709681400;  // 2024-03-05 23:30 UTC, already 6 March in Berlin
  const std::string day = "2024-03-06";
  struct Case {
    const char* name;
    json page0;
    json page1;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      {"299 s late with mark_archive 1",
       json{{"data", {{{"id", 11}, {"start_timestamp", start + 299}, {"mark_archive", 1}}}}}, json::array(), "11"},
      {"exactly 300 s early counts", json::array({{{"id", "12"}, {"start_timestamp", std::to_string(start - 300)}}}),
       json::array(), "12"},
      {"301 s is too far", json::array({{{"id", 13}, {"start_timestamp", start + 301}}}), json::array(), std::nullopt},
      {"not archived is passed over on the same page",
       json::array({{{"id", 14}, {"start_timestamp", start}, {"mark_archive", "0"}},
                    {{"id", 15}, {"start_timestamp", start + 10}, {"mark_archive", "1"}}}),
       json::array(), "15"},
      {"the next page", json{{"data", json::array()}}, json{{"data", {{{"id", 16}, {"start_timestamp", start}}}}},
       "16"},
      {"a match without id moves on to the next page", json::array({{{"start_timestamp", start}}}),
       json::array({{{"id", 17}, {"start_timestamp", start}}}), "17"},
      {"answers that are no list", json{{"data", 5}}, json("x"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeStalkerPortal portal;
    portal.set_simple_table("42", day, "0", c.page0);
    portal.set_simple_table("42", day, "1", c.page1);
    auto s = stalker_connect(portal.base_url() + "/c/", kMac, {});
    ASSERT_OK(s);
    ASSERT_EQ((*s)->timezone, "Europe/Berlin");
    auto link = stalker_archive_link(**s, "42", start);
    auto tables = portal.calls("get_simple_data_table");
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(tables[0].params, (Params{{"type", "epg"},
                                        {"action", "get_simple_data_table"},
                                        {"ch_id", "42"},
                                        {"date", day},
                                        {"p", "0"},
                                        {"JsHttpRequest", "1-xml"}}));
    if (c.id) {
      ASSERT_OK(link);
      auto created = portal.calls("create_link");
      ASSERT_EQ(created.size(), 1u);
      EXPECT_EQ(created[0].type, "tv_archive");
      EXPECT_EQ(created[0].param("cmd"), "auto /media/" + *c.id + ".mpg");
    } else {
      ASSERT_FALSE(link);
      EXPECT_EQ(link.error(), CoreError::message("This programme is not in the portal's archive"));
      EXPECT_EQ(tables.size(), 3u);
    }
  }
}

TEST_F(StalkerLinksTest, ArchiveIgnoresFailingPages) {
  auto s = connect();
  ASSERT_OK(stalker_handshake(*s, false));
  portal_.set_always_refuse(true);
  auto link = stalker_archive_link(*s, "1", 1709681400);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), CoreError::message("This programme is not in the portal's archive"));
}

Channel guide_channel(std::string key, std::string name, std::optional<std::string> tvg_id) {
  Channel ch;
  ch.playlist_id = 1;
  ch.source_key = std::move(key);
  ch.name = std::move(name);
  ch.stream_url = "stalker-itv:x";
  ch.tvg_id = std::move(tvg_id);
  return ch;
}

TEST_F(StalkerLinksTest, GuideToXmltv) {
  portal_.set_epg_info(json::parse(R"({"data": {
      "12": [{"start_timestamp": 1709649000, "stop_timestamp": "1709652600", "name": "News <live>"},
             {"start_timestamp": 1709652600, "stop_timestamp": 1709656200, "descr": "Weather & more"},
             {"start_timestamp": 1709656200, "name": "no stop"},
             {"start_timestamp": "soon", "stop_timestamp": 1709656200, "name": "bad start"},
             "junk"],
      "10": [{"start_timestamp": 1709649000, "stop_timestamp": 1709652600, "name": "Ten"}],
      "2": {"not": "a list"},
      "3": [{"start_timestamp": 1709649000, "stop_timestamp": 1709652600, "name": "no guide id"}],
      "99": [{"start_timestamp": 1709649000, "stop_timestamp": 1709652600, "name": "unknown channel"}]
  }})"));
  const std::vector<Channel> channels = {
      guide_channel("12", "old name", "x"), guide_channel("12", "A & B", "stalker:12"),
      guide_channel("10", "Ten", "stalker:10"), guide_channel("2", "Two", "stalker:2"),
      guide_channel("3", "Three", std::nullopt)};
  auto s = connect();
  auto xml = stalker_epg_to_xmltv(*s, channels, 72);
  ASSERT_OK(xml);
  EXPECT_EQ(*xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
            "<channel id=\"stalker:10\"><display-name>Ten</display-name></channel>\n"
            "<programme start=\"20240305143000 +0000\" stop=\"20240305153000 +0000\" channel=\"stalker:10\">"
            "<title>Ten</title></programme>\n"
            "<channel id=\"stalker:12\"><display-name>A &amp; B</display-name></channel>\n"
            "<programme start=\"20240305143000 +0000\" stop=\"20240305153000 +0000\" channel=\"stalker:12\">"
            "<title>News &lt;live&gt;</title></programme>\n"
            "<programme start=\"20240305153000 +0000\" stop=\"20240305163000 +0000\" channel=\"stalker:12\">"
            "<title>\u2014</title><desc>Weather &amp; more</desc></programme>\n"
            "<channel id=\"stalker:2\"><display-name>Two</display-name></channel>\n"
            "</tv>\n");
  EXPECT_EQ(portal_.calls("get_epg_info").back().param("period"), "72");

  // Nothing matching still gives a whole document.
  auto empty = stalker_epg_to_xmltv(*s, {}, 24);
  ASSERT_OK(empty);
  EXPECT_EQ(*empty, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n</tv>\n");
}

TEST_F(StalkerLinksTest, NoGuide) {
  auto s = connect();
  for (const char* answer : {R"([])", R"({"total": 1})", R"({"data": []})", R"("x")"}) {
    portal_.set_epg_info(json::parse(answer));
    auto xml = stalker_epg_to_xmltv(*s, {}, 72);
    ASSERT_FALSE(xml) << answer;
    EXPECT_EQ(xml.error(), CoreError::not_playlist("the portal has no guide")) << answer;
  }
}

// The converted guide goes through the real guide import, bad characters and all.
class StalkerGuideImport : public test::DbTest {
 protected:
  test::FakeStalkerPortal portal_;
};

TEST_F(StalkerGuideImport, ConvertedGuideImports) {
  setenv("TZ", "Europe/Berlin", 1);
  auto id = add_playlist(db_, "Portal", PlaylistKind::Stalker, portal_.base_url() + "/c/", std::nullopt);
  ASSERT_OK(id);
  portal_.set_channels(
      {json::parse(R"({"id": 1, "name": "One", "cmd": "ffmpeg http://localhost/1"})"),
       json::parse(R"({"id": 2, "name": "Two", "cmd": "ffmpeg http://localhost/2", "xmltv_id": "two.tv"})")});
  portal_.set_epg_info(
      json{{"data",
            {{"1",
              {{{"start_timestamp", 1709649000},
                {"stop_timestamp", 1709652600},
                {"name", std::string("Bell\x07 & <Co>")},
                {"descr", "Line\u0001 two"}},
               {{"start_timestamp", 1709652600}, {"stop_timestamp", 1709656200}, {"name", "Later"}}}},
             {"2", {{{"start_timestamp", 1709649000}, {"stop_timestamp", 1709652600}, {"name", "Zwei"}}}}}}});
  auto s = stalker_connect(portal_.base_url() + "/c/", "00:1A:79:12:34:56", {});
  ASSERT_OK(s);
  auto channels = stalker_channels(**s, *id);
  ASSERT_OK(channels);
  ASSERT_OK(replace_channels(db_, *id, *channels));
  auto xml = stalker_epg_to_xmltv(**s, *channels, 72);
  ASSERT_OK(xml);
  auto counts = import_xmltv(db_, *id, *xml, 1709640000000, 1709700000000);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->channels, 2u);
  EXPECT_EQ(counts->programmes, 3u);
  EXPECT_EQ(counts->matched, 2u);
  auto st =
      db_.prepare("SELECT title FROM " + test::all_programmes(db_) + " WHERE epg_id = 'stalker:1' ORDER BY start");
  ASSERT_OK(st);
  auto titles = sql::collect<std::string>(*st, [](sql::Statement& r) { return r.column_text(0); });
  ASSERT_OK(titles);
  EXPECT_EQ(*titles, (std::vector<std::string>{"Bell & <Co>", "Later"}));
}

}  // namespace
}  // namespace kr
