// The two ad files: the feed read strictly with its defaults, the state's round trip and its compact form,
// and the replace-by-rename step.
#include <gtest/gtest.h>

#include <fstream>

#include "ads/ad_feed.h"
#include "ads/ad_state.h"
#include "support/temp_dir.h"

namespace kr::ads {
namespace {

TEST(AdFeed, MissingAndNullKeysTakeTheirDefaults) {
  // A null counts as a missing key here, and an unknown key is skipped whole, with any nulls
  // nested in it.
  auto feed = parse_feed(R"( {"ads": null, "paused": null, "graceHours": null, "other": {"x": [1, {"y": null}]}} )");
  ASSERT_TRUE(feed) << feed.error();
  EXPECT_EQ(*feed, AdFeed{});
  EXPECT_EQ(feed->check_every_sec, 21600);
  EXPECT_EQ(feed->grace_hours, 24);

  // An empty id is accepted because the key is present. Values out of range, such as a weight of
  // -4, are kept as read; it is choose_ad that clamps weights when it draws.
  auto one = parse_feed(R"({"version": 2, "checkEverySec": 10, "ads": [{"id": "", "weight": -4, "x": 1}]})");
  ASSERT_TRUE(one) << one.error();
  ASSERT_EQ(one->ads.size(), 1u);
  const Ad& ad = one->ads[0];
  EXPECT_EQ(ad.id, "");
  EXPECT_EQ(ad.kind, "house");
  EXPECT_EQ(ad.category, "app");
  EXPECT_EQ(ad.weight, -4);
  EXPECT_EQ(ad.seconds, 8);
  EXPECT_FALSE(ad.poster);
  EXPECT_TRUE(ad.placements.empty());
  EXPECT_EQ(one->check_every_sec, 10);
  EXPECT_EQ(one->version, 2);
}

TEST(AdFeed, KeepsEveryAdInOrderWithItsFields) {
  auto feed = parse_feed(R"({"ads": [
    {"id": "a", "placements": ["poster", "pause"], "countries": ["gb"], "startsAt": "2026-05-01T00:00:00Z",
     "linkLabel": "Shop", "maxTotal": 3, "headline": "H"},
    {"id": "a", "weight": 7}]})");
  ASSERT_TRUE(feed) << feed.error();
  // Two ads with the same id are both kept. Duplicates are settled later, when an ad is chosen.
  ASSERT_EQ(feed->ads.size(), 2u);
  EXPECT_EQ(feed->ads[0].placements, (std::vector<std::string>{"poster", "pause"}));
  EXPECT_EQ(feed->ads[0].starts_at, "2026-05-01T00:00:00Z");
  EXPECT_EQ(feed->ads[0].link_label, "Shop");
  EXPECT_EQ(feed->ads[0].max_total, 3);
  EXPECT_EQ(feed->ads[1].weight, 7);
}

TEST(AdFeed, OneFaultRejectsTheWholeDocument) {
  // Numbers must be plain integers that fit their field: 3000000000 is over the 32-bit maximum of
  // 2147483647, and the checkEverySec value is one above the 64-bit maximum. A repeated key is
  // refused and does not overwrite the first.
  const char* bad[] = {
      R"({"ads": [{"kind": "x"}]})",               // no id
      R"({"ads": [{"id": null}]})",                // null id
      R"({"ads": [{"id": "a", "weight": 2.5}]})",  // fraction
      R"({"ads": [{"id": "a", "weight": 1e1}]})",  // exponent
      R"({"ads": [{"id": "a", "weight": "2"}]})",  // text
      R"({"ads": [{"id": "a", "maxTotal": 3000000000}]})",
      R"({"paused": "yes"})",
      R"({"ads": [{"id": "a", "placements": ["poster", null]}]})",
      R"({"ads": [{"id": "a", "stores": [1]}]})",
      R"({"ads": [{"id": "a", "id": "b"}]})",  // duplicate in an ad
      R"({"paused": true, "paused": false})",  // duplicate at the top
      R"({"ads": [7]})",
      R"({"ads": {}})",
      R"({"checkEverySec": 9223372036854775808})",
      "\xEF\xBB\xBF{}",  // byte-order mark
      "42",
      R"("feed")",
      "[]",
      "{} x",
      "",
      "{\"ads\": [",
  };
  for (const char* text : bad) {
    auto feed = parse_feed(text);
    ASSERT_FALSE(feed) << text;
    EXPECT_TRUE(feed.error().starts_with("not an ads feed: ")) << feed.error();
  }
  // White space may follow the object, unlike the stray "x" in the list above.
  EXPECT_TRUE(parse_feed("{}  \r\n\t"));
}

TEST(AdFeed, FaultsNameTheirPlace) {
  auto feed = parse_feed("{\n  \"ads\": [{\"id\": \"a\", \"weight\": 2.5}]}");
  ASSERT_FALSE(feed);
  EXPECT_NE(feed.error().find("line 2"), std::string::npos) << feed.error();
  // The brackets balance and sit under an unknown key, so only their depth can be at fault: the
  // nesting limit holds for skipped values too.
  std::string deep(70, '[');
  EXPECT_FALSE(parse_feed("{\"x\": " + deep + std::string(70, ']') + "}"));
}

TEST(AdFeed, AnObjectOfMoreMembersThanAnyAdHasRefusesTheFeed) {
  std::string members;
  // Each member starts with its comma, so the text can be appended after a first member. The loop
  // makes one more than the limit.
  for (size_t i = 0; i <= kMaxAdMembers; ++i) members += ",\"k" + std::to_string(i) + "\":0";
  for (const std::string& text : {"{\"ads\":[{\"id\":\"a\"" + members + "}]}", "{\"x\":1" + members + "}"}) {
    auto feed = parse_feed(text);
    ASSERT_FALSE(feed);
    EXPECT_NE(feed.error().find("an object of more than 256 members"), std::string::npos) << feed.error();
  }
  // Leaves exactly the limit. The substr below also cuts off k0 by starting at the second comma,
  // and the id takes its place: with a limit of 256 that is 255 members plus the id, which must
  // still pass.
  members.resize(members.rfind(','));
  EXPECT_TRUE(parse_feed("{\"ads\":[{\"id\":\"a\"" + members.substr(members.find(',', 1)) + "}]}"));
}

TEST(AdState, RoundTripsInItsCompactForm) {
  AdState s;
  // Holds quotes and a backslash, so the round trip covers escaping.
  s.etag = "\"v\\1\"";
  s.last_check_ms = 5;
  s.counts["b"].total = 2;
  s.counts["b"].days["2026-03-07"] = 2;
  // Ids are case-sensitive, and "B" is written before "b" although it was added later: the keys
  // come out sorted by character code, not by insertion.
  s.counts["B"].total = 1;
  s.last_shown["pause"] = "b";
  s.pause_day = "2026-03-07";
  s.pauses_today = 1;
  s.pending["2026-03-07"]["b|pause"] = AdTally{2, 1};
  s.pending["2026-03-07"]["b"] = AdTally{1, 0};
  s.first_run_ms = -3;
  const std::string text = state_json(s);
  // The text is compared character by character, so the key order and the absence of spaces are
  // part of the format.
  EXPECT_EQ(text,
            R"({"etag":"\"v\\1\"","lastCheckMs":5,"counts":{"B":{"total":1,"days":{}},"b":{"total":2,"days":)"
            R"({"2026-03-07":2}}},"lastShown":{"pause":"b"},"lastPauseMs":0,"pauseDay":"2026-03-07","pausesToday":1,)"
            R"("lastFullscreenMs":0,"fullscreenDay":"","fullscreensToday":0,"pending":{"2026-03-07":{"b":)"
            R"({"views":1,"opens":0},"b|pause":{"views":2,"opens":1}}},"firstRunMs":-3})");
  auto back = parse_state(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
  // An empty state still writes out all its keys, with null for the missing etag.
  EXPECT_EQ(state_json(AdState{}),
            R"({"etag":null,"lastCheckMs":0,"counts":{},"lastShown":{},"lastPauseMs":0,"pauseDay":"",)"
            R"("pausesToday":0,"lastFullscreenMs":0,"fullscreenDay":"","fullscreensToday":0,"pending":{},)"
            R"("firstRunMs":0})");
}

TEST(AdState, PartsTakeDefaultsAndFaultsRejectTheFile) {
  // Missing parts inside an entry take their defaults: no days, and no opens beside the two views.
  auto s = parse_state(R"({"etag": null, "counts": {"a": {"total": 4}}, "pending": {"d": {"k": {"views": 2}}},
                           "extra": [1, 2]})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->counts["a"].total, 4);
  EXPECT_TRUE(s->counts["a"].days.empty());
  EXPECT_EQ(s->pending["d"]["k"], (AdTally{2, 0}));
  // The state is stricter about null than the feed: etag may be null, but the times, days and maps
  // listed here may not. Repeated keys are refused inside the maps as well as at the top.
  const char* bad[] = {
      R"({"lastCheckMs": null})",
      R"({"pauseDay": null})",
      R"({"counts": null})",
      R"({"pausesToday": 1.5})",
      R"({"pausesToday": "1"})",
      R"({"counts": {"a": 1}})",
      R"({"lastShown": {"pause": 3}})",
      R"({"counts": {"a": {"total": 1}, "a": {"total": 2}}})",
      R"({"pending": {"d": {"k": {"views": 1}, "k": {"views": 1}}}})",
      R"({"firstRunMs": 1, "firstRunMs": 2})",
      "\xEF\xBB\xBF{}",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_state(text)) << text;
}

TEST(AdFiles, AtomicWriteReplacesTheTargetAndLeavesItOnFailure) {
  test::TempDir dir;
  const auto path = dir.file("state.json");
  ASSERT_TRUE(write_file_atomically(path, "one"));
  // The first write creates the file and the second must replace an existing one.
  ASSERT_TRUE(write_file_atomically(path, "two"));
  EXPECT_EQ(read_whole_file(path), "two");
  // The temporary file is the target's name with ".tmp" added, and after a successful write it
  // must be gone.
  EXPECT_FALSE(std::filesystem::exists(dir.file("state.json.tmp")));
  // A folder where the temporary file should go: the write fails and the old file stays.
  std::filesystem::create_directory(dir.file("state.json.tmp"));
  EXPECT_FALSE(write_file_atomically(path, "three"));
  EXPECT_EQ(read_whole_file(path), "two");
}

}  // namespace
}  // namespace kr::ads
