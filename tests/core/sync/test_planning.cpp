/*
 * Tests the three-way comparison behind a sync: the base remembered from the last exchange, the
 * entries here and the entries of the peer. The plan holds what to change on each side and the
 * base to remember next. No database or network takes part, so the builders make entries with just
 * a key, a time and a record.
 */
#include <gtest/gtest.h>

#include "sync/planning.h"

namespace kr::sync {
namespace {

// Keys are simpler than the real ones, without the channel kind or start time; the tests need them
// only to be equal on both sides.
SyncEntry entry(char kind, const std::string& name, int64_t ts, int64_t total = 0, const std::string& p = "main") {
  SyncEntry e;
  e.p = p;
  e.ts = ts;
  e.key = std::string(1, kind) + "|" + p + "|" + name;
  if (kind == 'f') e.f = WFav{"CHANNEL", name, ts};
  if (kind == 'h') e.h = WHist{"MOVIE", name, "t", ts, 0, 0, total};
  if (kind == 'w') e.w = WLater{name, 1, 2, "t", "c", {}, {}, ts};
  return e;
}

std::unordered_map<std::string, SyncEntry> as_map(const std::vector<SyncEntry>& v) {
  std::unordered_map<std::string, SyncEntry> m;
  for (const auto& e : v) m[e.key] = e;
  return m;
}

std::vector<std::string> keys(const std::vector<SyncEntry>& v) {
  std::vector<std::string> out;
  for (const auto& e : v) out.push_back(e.key);
  return out;
}

const std::vector<std::string> kMain = {"main"};

TEST(SyncPlanning, FirstExchangeCopiesEachSideToTheOther) {
  // The arguments are the base, then profiles and entries here, then those of the peer. "x" is on
  // both sides, so it is not sent, and the base takes the later time, 9.
  const auto plan = plan_sync_changes({}, kMain, as_map({entry('f', "b", 1), entry('f', "x", 5)}), kMain,
                                      {entry('f', "a", 2), entry('f', "x", 9)});
  EXPECT_EQ(keys(plan.here.upserts), std::vector<std::string>{"f|main|a"});
  EXPECT_EQ(keys(plan.there.upserts), std::vector<std::string>{"f|main|b"});
  EXPECT_TRUE(plan.here.deletes.empty() && plan.there.deletes.empty());
  EXPECT_EQ(plan.base, (BaseMap{{"f|main|a", 2}, {"f|main|b", 1}, {"f|main|x", 9}}));
}

TEST(SyncPlanning, DeletionAndResurrectionAgainstTheBase) {
  // An entry in the base but on one side only was deleted on the other, unless it has changed
  // since: "back" has time 6 against 5 and is restored. "old" is on neither side and leaves the
  // base.
  const BaseMap base = {{"f|main|gone-here", 5}, {"f|main|back", 5}, {"f|main|gone-there", 5}, {"f|main|old", 1}};
  const auto plan = plan_sync_changes(base, kMain, as_map({entry('f', "gone-there", 5)}), kMain,
                                      {entry('f', "gone-here", 5), entry('f', "back", 6)});
  EXPECT_EQ(keys(plan.there.deletes), std::vector<std::string>{"f|main|gone-here"});
  EXPECT_EQ(plan.there.deletes[0].ts, 5);
  EXPECT_EQ(keys(plan.here.deletes), std::vector<std::string>{"f|main|gone-there"});
  EXPECT_EQ(keys(plan.here.upserts), std::vector<std::string>{"f|main|back"});
  EXPECT_EQ(plan.base, (BaseMap{{"f|main|back", 6}}));
}

TEST(SyncPlanning, HistoryOnBothSidesSendsTheNewerWithTheLargerTotal) {
  const auto plan = plan_sync_changes({}, kMain, as_map({entry('h', "m", 200, 50)}), kMain, {entry('h', "m", 100, 80)});
  ASSERT_EQ(plan.there.upserts.size(), 1u);
  EXPECT_EQ(plan.there.upserts[0].ts, 200);
  // The newer entry is sent, but with the larger total, 80, from the older one.
  EXPECT_EQ(plan.there.upserts[0].h->total_watch_ms, 80);
  EXPECT_TRUE(plan.here.upserts.empty());
  EXPECT_EQ(plan.base.at("h|main|m"), 200);
  const auto same = plan_sync_changes({}, kMain, as_map({entry('f', "c", 1)}), kMain, {entry('f', "c", 4)});
  EXPECT_TRUE(same.here.empty() && same.there.empty());
  EXPECT_EQ(same.base.at("f|main|c"), 4);
}

TEST(SyncPlanning, OnlySharedProfilesTakePartAndLaterPeerDuplicatesWin) {
  const auto none = plan_sync_changes({}, kMain, as_map({entry('f', "a", 1)}), {}, {entry('f', "b", 1)});
  EXPECT_TRUE(none.here.empty() && none.there.empty() && none.base.empty());
  // Only "main" is on both sides, so the entries of "kids" and "other" stay out.
  const auto plan = plan_sync_changes({}, {"kids", "main"}, as_map({entry('f', "k", 1, 0, "kids")}), {"main", "other"},
                                      {entry('w', "x", 1), entry('w', "x", 3), entry('f', "o", 1, 0, "other")});
  EXPECT_TRUE(plan.there.empty());
  ASSERT_EQ(plan.here.upserts.size(), 1u);
  EXPECT_EQ(plan.here.upserts[0].ts, 3);
}

}  // namespace
}  // namespace kr::sync
