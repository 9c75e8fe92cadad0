/*
 * Checks how a portal's JSON answers become channel rows, a genre map and account details. The
 * first fixture feeds single items to read_stalker_channel with a fixed genre map, so the rules
 * for each field are tested apart from the portal's answers. The later tests go through a fake
 * portal: its answers are set first, then stalker_channels or stalker_account_info is called on a
 * connected session. Oddly shaped answers there give empty results, whereas a refused login or a
 * blocked device comes back as an error.
 */
#include <gtest/gtest.h>

#include "stalker/channels.h"
#include "support/db_fixture.h"
#include "support/fake_stalker.h"

namespace kr {
namespace {

using nlohmann::json;
using test::StalkerPortalTest;

class StalkerChannelRows : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so read() is not reached with an
  // empty session_.
  void SetUp() override {
    auto s = stalker_connect("http://host:8080/stalker_portal/c/", "00:1A:79:12:34:56", {});
    ASSERT_OK(s);
    session_ = *s;
  }

  // Playlist 9 and position 4 differ, so swapping the two would show in ReadsAFullChannel.
  std::optional<Channel> read(const char* item) {
    return read_stalker_channel(*session_, genres_, 9, 4, json::parse(item));
  }

  StalkerSessionPtr session_;
  // The keys are text, so a numeric genre id has to be turned into text before the lookup: 3 and
  // "3" both find Sports.
  StalkerGenreMap genres_{{"3", "Sports"}};
};

TEST_F(StalkerChannelRows, ReadsAFullChannel) {
  auto ch = read(R"({"id": 7, "name": " News ", "cmd": "ffmpeg http://cdn/7.ts", "number": "12",
                     "tv_genre_id": 3, "logo": "/stalker_portal/misc/logos/320/1.png", "xmltv_id": "news.de",
                     "tv_archive": "1", "tv_archive_duration": "72"})");
  ASSERT_TRUE(ch);
  // Ids and numbers may arrive as text or as JSON numbers. The name loses its outer spaces and the
  // command its ffmpeg prefix. The logo path starts with a slash, so it is joined to the portal's
  // scheme, host and port, not to the /stalker_portal/c/ folder.
  Channel want;
  want.playlist_id = 9;
  want.source_key = "7";
  want.name = "News";
  want.number = 12;
  want.group_name = "Sports";
  want.logo = "http://host:8080/stalker_portal/misc/logos/320/1.png";
  want.stream_url = "http://cdn/7.ts";
  want.tvg_id = "news.de";
  want.position = 4;
  // The archive length arrives in hours and is kept in days: 72 / 24 = 3.
  want.catchup = Catchup{CatchupMode::Stalker, 3, std::nullopt};
  EXPECT_EQ(*ch, want);
}

TEST_F(StalkerChannelRows, StreamReference) {
  struct Case {
    const char* item;
    const char* want;
  };
  // An http or rtmp address is used directly, without its ffmpeg prefix, unless its host is
  // localhost or use_http_tmp_link is set. In the other cases the whole command, prefix included
  // but outer spaces removed, is kept behind stalker-itv:, so " ch_7 " becomes stalker-itv:ch_7.
  const Case cases[] = {
      {R"({"id":7,"name":"N","cmd":"ffmpeg http://localhost/ch/7"})", "stalker-itv:ffmpeg http://localhost/ch/7"},
      {R"({"id":7,"name":"N","cmd":"ffmpeg http://cdn/7.ts"})", "http://cdn/7.ts"},
      {R"({"id":7,"name":"N","cmd":"ffmpeg http://cdn/7.ts","use_http_tmp_link":"1"})",
       "stalker-itv:ffmpeg http://cdn/7.ts"},
      {R"({"id":7,"name":"N","cmd":"ffmpeg http://cdn/7.ts","use_http_tmp_link":0})", "http://cdn/7.ts"},
      {R"({"id":7,"name":"N","cmd":" ch_7 "})", "stalker-itv:ch_7"},
      {R"({"id":7,"name":"N","cmd":"rtmp://cdn/live/7"})", "rtmp://cdn/live/7"},
      // Never handed to the player as it is: the portal is asked for a stream address instead.
      {R"({"id":7,"name":"N","cmd":"file:///etc/passwd"})", "stalker-itv:file:///etc/passwd"},
      {R"({"id":7,"name":"N","cmd":"ffmpeg lavfi://x"})", "stalker-itv:ffmpeg lavfi://x"},
  };
  for (const auto& c : cases) {
    auto ch = read(c.item);
    ASSERT_TRUE(ch) << c.item;
    EXPECT_EQ(ch->stream_url, c.want) << c.item;
  }
}

TEST_F(StalkerChannelRows, OptionalFields) {
  struct Case {
    const char* extra;
    std::optional<uint32_t> number;
    std::optional<Catchup> catchup;
    std::optional<std::string> group;
  };
  // Zero, negative and oversized numbers give no number; 4294967296 is one more than a uint32_t
  // can hold. Catch-up needs both a set flag, be it 1, true or "1", and a duration above zero.
  // Hours are rounded up to whole days, so 25 hours give 2 days. A genre id that is not in the map
  // leaves the group unset.
  const Case cases[] = {
      {R"("number": "0")", std::nullopt, std::nullopt, std::nullopt},
      {R"("number": "-1")", std::nullopt, std::nullopt, std::nullopt},
      {R"("number": 4294967296)", std::nullopt, std::nullopt, std::nullopt},
      {R"("number": 12)", 12, std::nullopt, std::nullopt},
      {R"("tv_archive": 1, "tv_archive_duration": 0)", std::nullopt, std::nullopt, std::nullopt},
      {R"("tv_archive": 0, "tv_archive_duration": 48)", std::nullopt, std::nullopt, std::nullopt},
      {R"("tv_archive": 1, "tv_archive_duration": 24)", std::nullopt, Catchup{CatchupMode::Stalker, 1, {}},
       std::nullopt},
      {R"("tv_archive": true, "tv_archive_duration": 25)", std::nullopt, Catchup{CatchupMode::Stalker, 2, {}},
       std::nullopt},
      {R"("tv_archive": "1", "tv_archive_duration": "168")", std::nullopt, Catchup{CatchupMode::Stalker, 7, {}},
       std::nullopt},
      {R"("tv_genre_id": "99")", std::nullopt, std::nullopt, std::nullopt},
      {R"("tv_genre_id": "3")", std::nullopt, std::nullopt, "Sports"},
  };
  for (const auto& c : cases) {
    const std::string item = std::string(R"({"id":"5","name":"N","cmd":"x",)") + c.extra + "}";
    auto ch = read(item.c_str());
    // An unusable optional field must not cost the whole channel.
    ASSERT_TRUE(ch) << item;
    EXPECT_EQ(ch->number, c.number) << item;
    EXPECT_EQ(ch->catchup, c.catchup) << item;
    EXPECT_EQ(ch->group_name, c.group) << item;
    // Without an xmltv_id, tvg_id falls back to stalker: followed by the channel's id.
    EXPECT_EQ(ch->tvg_id, "stalker:5") << item;
    EXPECT_EQ(ch->logo, std::nullopt) << item;
  }
}

TEST_F(StalkerChannelRows, RequiredMembers) {
  for (const char* item : {R"({"name":"N","cmd":"x"})", R"({"id":1,"cmd":"x"})", R"({"id":1,"name":"N"})",
                           R"({"id":" ","name":"N","cmd":"x"})", R"({"id":1,"name":"N","cmd":null})"}) {
    // An id of nothing but spaces and a null cmd count as missing, just like members that are not
    // there at all.
    EXPECT_FALSE(read(item)) << item;
  }
}

// A name past its cap is cut at a character, a logo past its cap is left out, a command past its
// cap (the channel's link) leaves the channel out; each is counted for the update's note.
TEST_F(StalkerChannelRows, TextsPastTheirCapsAreCutOrLeftOutAndCounted) {
  const std::string name = std::string(kMaxTitleBytes - 4, 'n') + "\xC3\xA9\xC3\xA9\xC3\xA9";  // é at the cut
  // The prefix alone is 22 bytes, so the logo is 22 bytes over the address cap.
  const std::string logo = "data:image/png;base64," + std::string(kMaxAddressBytes, 'Q');
  TextCuts cuts;
  auto ch = read_stalker_channel(*session_, genres_, 9, 4,
                                 json{{"id", 7}, {"name", name}, {"cmd", "http://cdn/7.ts"}, {"logo", logo}}, &cuts);
  ASSERT_TRUE(ch);
  // The name is two bytes over its cap. The ellipsis takes three bytes, leaving cap - 3 for the
  // text; the first é would end at cap - 2, so it is dropped whole and the result is cap - 1 bytes
  // long.
  EXPECT_EQ(ch->name, std::string(kMaxTitleBytes - 4, 'n') + "\xE2\x80\xA6");
  EXPECT_FALSE(ch->logo);
  EXPECT_EQ(cuts.cut, 1u);
  EXPECT_EQ(cuts.dropped, 1u);
  // The same counters are passed again and add up: the logo brought dropped to 1 and this command
  // brings it to 2.
  EXPECT_FALSE(read_stalker_channel(*session_, genres_, 9, 4,
                                    json{{"id", 8}, {"name", "N"}, {"cmd", "http://cdn/" + logo}}, &cuts));
  EXPECT_EQ(cuts.dropped, 2u);
  // Within the caps nothing is counted.
  auto fits = read_stalker_channel(
      *session_, genres_, 9, 4, json{{"id", 9}, {"name", std::string(kMaxTitleBytes, 'n')}, {"cmd", "http://cdn/9.ts"}},
      &cuts);
  ASSERT_TRUE(fits);
  // A name of exactly kMaxTitleBytes stays whole, so the cap itself is still allowed.
  EXPECT_EQ(fits->name.size(), kMaxTitleBytes);
  EXPECT_EQ(cuts.cut, 1u);
}

TEST(StalkerGenres, MapFromAnswer) {
  // The number 1 and the text "1" are the same key, and the later entry wins, so B replaces A.
  // Entries without an id or a title, and those that are not objects, are skipped without spoiling
  // the rest.
  EXPECT_EQ(stalker_genre_map(json::parse(R"([{"id": 1, "title": "A"}, {"id": "2"}, {"title": "C"}, 5,
                                               {"id": "1", "title": "B"}, {"id": "*", "title": "All"}])")),
            (StalkerGenreMap{{"1", "B"}, {"*", "All"}}));
  // A top-level object is not read as pairs of id and title.
  EXPECT_TRUE(stalker_genre_map(json::parse(R"({"1": "A"})")).empty());
}

using StalkerChannelsTest = StalkerPortalTest;

TEST_F(StalkerChannelsTest, ListsChannelsInBothAnswerForms) {
  portal_.set_genres(json::parse(R"([{"id": "1", "title": "News"}])"));
  // Null and the bare 5 take up no position, unlike an object that is refused, so the three
  // objects count as 0, 1 and 2.
  const std::vector<json> list = {nullptr, json::parse(R"({"id":1,"name":"A","cmd":"ffmpeg http://cdn/1.ts",
                                                           "tv_genre_id":"1"})"),
                                  5, json::parse(R"({"id":2,"name":"B"})"),
                                  json::parse(R"({"id":3,"name":"C","cmd":"ffmpeg http://localhost/3"})")};
  std::vector<std::vector<Channel>> results;
  // Each form gets its own session, so nothing held by the first session can answer for the
  // second.
  for (bool bare : {false, true}) {
    portal_.set_channels(list, bare);
    auto s = connect();
    auto rows = stalker_channels(*s, 3);
    ASSERT_OK(rows);
    results.push_back(*rows);
  }
  EXPECT_EQ(results[0], results[1]);
  ASSERT_EQ(results[0].size(), 2u);
  EXPECT_EQ(results[0][0].source_key, "1");
  EXPECT_EQ(results[0][0].position, 0u);
  EXPECT_EQ(results[0][0].group_name, "News");
  EXPECT_EQ(results[0][0].playlist_id, 3);
  // The object without cmd used up position 1.
  EXPECT_EQ(results[0][1].source_key, "3");
  EXPECT_EQ(results[0][1].position, 2u);
  EXPECT_EQ(results[0][1].stream_url, "stalker-itv:ffmpeg http://localhost/3");
  expect_no_problems();
}

TEST_F(StalkerChannelsTest, OddAnswersGiveNoRowsAndErrorsPassThrough) {
  // The genres are unusable here too, and that must not fail the listing.
  portal_.set_genres(json("not a list"));
  auto s = connect();
  // Channels are read from an array, so a data object keyed by id gives no rows, just as an empty
  // array, a missing data member and null do.
  for (const char* answer :
       {R"({"data": {"1": {"id": 1, "name": "A", "cmd": "x"}}})", "[]", R"({"total": 1})", "null"}) {
    portal_.set_channels_answer(json::parse(answer));
    auto rows = stalker_channels(*s, 1);
    ASSERT_OK(rows);
    EXPECT_TRUE(rows->empty()) << answer;
  }

  // A refusal has to stay distinct from an empty list, or a caller could take it for a portal
  // without channels.
  portal_.set_always_refuse(true);
  auto refused = stalker_channels(*s, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), CoreError::login_refused());
}

TEST_F(StalkerChannelsTest, AccountInfo) {
  struct Case {
    json answer;
    StalkerAccountInfo want;
  };
  // The end date is held in Unix seconds: 2025-01-31 23:59:59 read as UTC is 1738367999, the value
  // the second case supplies as digits. An unreadable date leaves the end unset but keeps the
  // status, and an answer that is not an object gives empty details.
  const Case cases[] = {
      {json::parse(R"({"status": 1, "end_date": "2025-01-31 23:59:59"})"), {"1", 1738367999}},
      {json::parse(R"({"expire_billing_date": "1738367999"})"), {std::nullopt, 1738367999}},
      {json::parse(R"({"status": "2", "end_date": "never"})"), {"2", std::nullopt}},
      {json::parse(R"([1])"), {}},
  };
  auto s = connect();
  for (const auto& c : cases) {
    portal_.set_main_info(c.answer);
    // Taken after connect(), so only handshakes made by the call below are counted.
    const size_t before = portal_.handshakes();
    auto info = stalker_account_info(*s);
    ASSERT_OK(info);
    EXPECT_EQ(*info, c.want) << c.answer.dump();
    EXPECT_EQ(portal_.handshakes(), before + 1) << "a fresh token each time";
  }
  // An HTTP 500 for the account details is tolerated: the call succeeds with nothing filled in.
  portal_.set_main_info_status(500);
  auto info = stalker_account_info(*s);
  ASSERT_OK(info);
  EXPECT_EQ(*info, StalkerAccountInfo{});

  // Copied before the blocked call, so the comparison at the end does not depend on what that call
  // does to the session.
  const std::string token = s->active_portal->token;
  portal_.set_profile(test::FakeStalkerPortal::Profile::Blocked);
  auto blocked = stalker_account_info(*s);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), CoreError::message("The portal has blocked this device"));
  // A failed forced handshake keeps what worked before.
  ASSERT_TRUE(s->active_portal);
  EXPECT_EQ(s->active_portal->token, token);
}

}  // namespace
}  // namespace kr
