/*
 * Checks how a playlist's channels are tied to guide channels, from the reduction of a name to its
 * key up to a match planned ahead and applied while the guide is switched. The tests write guide
 * rows with plain SQL, which matches nothing by itself, and then store channels through
 * replace_channels, which matches them against the guide rows present at that moment. The order of
 * those two steps therefore decides what a test starts from. The planned tests compare their
 * outcome with match_guide_channels, run afterwards over the same rows.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/guide_match.h"
#include "db/playlists.h"
#include "db/write_transaction.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

// The rows come in pairs around the edges of the rules. A prefix of four characters before a colon
// goes ("ABCD: X" gives "x") while one of five stays, and one with a space in it stays too. A
// closed square bracket is dropped with its text, an unclosed one loses just the bracket. Quality
// words go as whole words, so "hd2" and "HDTV" survive where "50FPS" does not. A name made of
// nothing else gives an empty key.
TEST(GuideNameKeyTest, NormalisesNames) {
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {
      {"BBC One HD", "bbcone"},
      {"UK: Sky Sports 1 FHD", "skysports1"},
      {"DE | RTL HD", "rtl"},
      {"[VIP] CNN", "cnn"},
      {"[VIP CNN", "vipcnn"},
      {"4K: Nature", "nature"},
      {"HBO 2 (East)", "hbo2east"},
      {"Channel:5", "channel5"},
      {"ABCD: X", "x"},
      {"ABCDE: X", "abcdex"},
      {":Foo", "foo"},
      {"A:B:C", "bc"},
      {"U K: News", "uknews"},
      {"DE | UK: News", "uknews"},  // the colon rule runs before the bar rule
      {"HD", ""},
      {"  ", ""},
      {"Sky hd2 HDTV 50FPS raw Backup", "skyhd2hdtv"},
      {"  Ünïcode  TV ", "ünïcodetv"},
      {"ΣΚΑΪ HD", "σκαϊ"},
      {"Канал 1 UHD", "канал1"},
  };
  for (const auto& c : cases) EXPECT_EQ(guide_name_key(c.name), c.key) << c.name;
}

Channel channel(std::string key, std::string name, std::optional<std::string> tvg_id) {
  Channel c;
  c.source_key = std::move(key);
  c.name = std::move(name);
  c.tvg_id = std::move(tvg_id);
  // Built from c.source_key because key has already been moved from.
  c.stream_url = "http://s.test/" + c.source_key;
  return c;
}

// Two playlists in one database, so that a test can show that a guide of one does not leak into
// the matches of the other.
class GuideMatchTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    auto a = add_playlist(db_, "A", PlaylistKind::M3U, "http://a.test", std::nullopt);
    auto b = add_playlist(db_, "B", PlaylistKind::M3U, "http://b.test", std::nullopt);
    ASSERT_OK(a);
    ASSERT_OK(b);
    pa_ = *a;
    pb_ = *b;
  }

  // The values are pasted into the SQL text, so they must not contain a single quote. No match
  // runs here: channels already stored keep the epg_id they have.
  void guide(int64_t playlist, const std::string& epg_id, const std::string& key) {
    exec("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (" + std::to_string(playlist) + ", '" +
         epg_id + "', '" + key + "')");
  }

  // Tells two outcomes apart: nullopt is a channel that exists without a match, "<missing>" is a
  // channel that could not be found, so an expected nullopt cannot pass by accident on an absent
  // row.
  std::optional<std::string> epg_of(int64_t playlist, const std::string& key) {
    auto c = find_channel_by_ref(db_, channel_ref(playlist, key));
    EXPECT_OK(c);
    if (!c || !c->has_value()) return std::string("<missing>");
    return (*c)->epg_id;
  }

  int64_t pa_ = 0;
  int64_t pb_ = 0;
};

// Each channel isolates one step of the order. "tvg" has a name that matches nothing, "name" has a
// guide id that is not in the guide and falls back to the key "cnn", and "ov" would match both by
// id (bbc1.uk) and by name (sky.uk) but has an override.
TEST_F(GuideMatchTest, MatchesByGuideIdThenNameThenOverride) {
  guide(pa_, "bbc1.uk", "bbcone");
  guide(pa_, "cnn.us", "cnn");
  guide(pa_, "örf1.at", "orf1");
  guide(pa_, "sky.uk", "skynews");
  guide(pb_, "rtl.de", "rtl");  // another playlist's guide
  // Stored before the channel "ov" exists: an override is kept by playlist and source key and
  // takes effect when the channel arrives.
  ASSERT_OK(set_guide_override(db_, pa_, "ov", std::string("Nowhere.ID")));
  ASSERT_OK(replace_channels(
      db_, pa_,
      std::vector<Channel>{channel("tvg", "Whatever", "BBC1.UK"), channel("name", "[VIP] CNN HD", "missing.id"),
                           channel("umlaut", "Nothing Alike", "ÖRF1.AT"), channel("ov", "Sky News", "bbc1.uk"),
                           channel("other", "RTL", std::nullopt), channel("empty", "HD", std::nullopt)}));
  const auto expect_matches = [&] {
    EXPECT_EQ(epg_of(pa_, "tvg"), "bbc1.uk");
    EXPECT_EQ(epg_of(pa_, "name"), "cnn.us");
    // SQLite's lower() folds ASCII only, so a non-ASCII capital never matches by guide id.
    EXPECT_EQ(epg_of(pa_, "umlaut"), std::nullopt);
    EXPECT_EQ(epg_of(pa_, "ov"), "Nowhere.ID");  // kept as given, even without such a guide channel
    EXPECT_EQ(epg_of(pa_, "other"), std::nullopt);
    EXPECT_EQ(epg_of(pa_, "empty"), std::nullopt);
  };
  // Runs before match_guide_channels is called, so these matches come from replace_channels alone.
  expect_matches();
  auto count = match_guide_channels(db_, pa_);
  ASSERT_OK(count);
  // Counts "tvg", "name" and "ov": an override counts as a match even when the guide has no such
  // channel.
  EXPECT_EQ(*count, 3u);
}

// The rows go in as zeta, alpha, mid for one playlist and alpha, zeta for the other. Taking the
// first or the last row stored would give different answers, the lowest id gives alpha.one for
// both.
TEST_F(GuideMatchTest, SharedNameKeysPickTheLowestGuideIdWhateverTheRowOrder) {
  guide(pa_, "zeta.one", "bbcone");
  guide(pa_, "alpha.one", "bbcone");
  guide(pa_, "mid.one", "bbcone");
  guide(pb_, "alpha.one", "bbcone");
  guide(pb_, "zeta.one", "bbcone");
  for (int64_t p : {pa_, pb_}) {
    ASSERT_OK(replace_channels(db_, p, std::vector<Channel>{channel("c", "BBC One", std::nullopt)}));
    EXPECT_EQ(epg_of(p, "c"), "alpha.one");
  }
}

TEST_F(GuideMatchTest, SettingAnOverrideAppliesAtOnceAndRemovingItRematchesThePlaylist) {
  guide(pa_, "cnn.us", "cnn");
  ASSERT_OK(replace_channels(
      db_, pa_, std::vector<Channel>{channel("c", "CNN", std::nullopt), channel("d", "Discovery", std::nullopt)}));
  EXPECT_EQ(epg_of(pa_, "c"), "cnn.us");
  guide(pa_, "disc.us", "discovery");  // arrives later; only a re-match picks it up

  ASSERT_OK(set_guide_override(db_, pa_, "c", std::string("Other.Id")));
  EXPECT_EQ(epg_of(pa_, "c"), "Other.Id");
  // Setting an override touches its own channel and does not re-match the rest, so "d" still lacks
  // the guide row added above.
  EXPECT_EQ(epg_of(pa_, "d"), std::nullopt);
  auto stored = get_guide_override(db_, pa_, "c");
  ASSERT_OK(stored);
  EXPECT_EQ(*stored, "Other.Id");

  ASSERT_OK(set_guide_override(db_, pa_, "c", std::nullopt));
  EXPECT_EQ(epg_of(pa_, "c"), "cnn.us");
  EXPECT_EQ(epg_of(pa_, "d"), "disc.us");
  stored = get_guide_override(db_, pa_, "c");
  ASSERT_OK(stored);
  // The call succeeds with an empty value: having no override is not an error.
  EXPECT_EQ(*stored, std::nullopt);
}

TEST_F(GuideMatchTest, AFailedRematchChangesNothing) {
  guide(pa_, "cnn.us", "cnn");
  guide(pa_, "disc.us", "discovery");
  ASSERT_OK(replace_channels(
      db_, pa_, std::vector<Channel>{channel("c", "CNN", std::nullopt), channel("d", "Discovery", std::nullopt)}));
  ASSERT_OK(set_guide_override(db_, pa_, "c", std::string("chosen.id")));
  // The by-name update of "d" fails half way through the matching.
  exec(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF epg_id ON main.channels "
      "WHEN NEW.source_key = 'd' AND NEW.epg_id IS NOT NULL BEGIN SELECT RAISE(ABORT, 'refused'); END");

  // RAISE(ABORT) undoes just the statement that failed and leaves a transaction open. The old
  // matches below therefore hold only if the whole re-match is rolled back, with whatever it wrote
  // before reaching "d".
  EXPECT_FALSE(match_guide_channels(db_, pa_));
  EXPECT_EQ(epg_of(pa_, "c"), "chosen.id");
  EXPECT_EQ(epg_of(pa_, "d"), "disc.us");

  // Removing the choice rolls back with the failed re-match: the choice stays.
  EXPECT_FALSE(set_guide_override(db_, pa_, "c", std::nullopt));
  auto stored = get_guide_override(db_, pa_, "c");
  ASSERT_OK(stored);
  EXPECT_EQ(*stored, "chosen.id");
  EXPECT_EQ(epg_of(pa_, "c"), "chosen.id");
  EXPECT_EQ(epg_of(pa_, "d"), "disc.us");
}

// bbc1.uk is stored under two name keys and both contain "bbc", yet it must come back once.
// Results are in id order, where a space sorts before a digit, so "bbc one.tv" precedes "bbc1.uk".
// With an empty text everything in the playlist's guide qualifies and the limit keeps the first
// three ids.
TEST_F(GuideMatchTest, SearchesGuideIdsAndNameKeys) {
  guide(pa_, "bbc1.uk", "bbcone");
  guide(pa_, "bbc1.uk", "bbc1");
  guide(pa_, "cnn.us", "cnn");
  guide(pa_, "50.fm", "fiftyfm");
  guide(pa_, "my_tv", "mytv");
  guide(pa_, "bbc one.tv", "bbconetv");
  guide(pa_, "back\\slash", "backslash");
  guide(pb_, "bbc2.uk", "bbctwo");
  struct Case {
    const char* text;
    uint32_t limit;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"BBC", 300, {"bbc one.tv", "bbc1.uk"}},
      {"  bbc one ", 300, {"bbc one.tv"}},  // a space can only match guide ids
      {"bbcone", 300, {"bbc one.tv", "bbc1.uk"}},
      {"50%", 300, {"50.fm"}},         // looks for 50
      {"my_tv", 300, {"my_tv"}},       // looks for mytv, found by its name key
      {"k\\s", 300, {"back\\slash"}},  // a backslash is an ordinary character
      {"", 3, {"50.fm", "back\\slash", "bbc one.tv"}},
      {"nothing", 300, {}},
  };
  for (const auto& c : cases) {
    auto r = search_guide_channels(db_, pa_, c.text, c.limit);
    ASSERT_OK(r);
    EXPECT_EQ(*r, c.want) << c.text;
  }
}

// (guide id, name key) rows of a guide.
using GuideRows = std::vector<std::pair<std::string, std::string>>;

// Changes made after the plan was worked out, which applying it has to take into account.
enum class Meanwhile { Nothing, SetOverride, RemoveOverride, RemoveChannel, RenameChannel };

struct PlanCase {
  // Becomes part of the test's name, so it may hold only letters and digits and must be unique.
  const char* name;
  bool old_guide;  // the playlist was matched against a guide before
  bool renamed;    // a channel was renamed since that match
  // The switch stores old_rows_ again instead of new_rows_.
  bool same_guide;
  Meanwhile meanwhile;  // between the plan and the switch
  size_t planned;       // the matches the plan changes
};

class GuideMatchPlanTest : public GuideMatchTest, public ::testing::WithParamInterface<PlanCase> {
 protected:
  const GuideRows old_rows_{{"bbc1.uk", "bbcone"}, {"cnn.us", "cnn"}, {"news.tv", "news"}};
  // Two guide channels share a name key, the higher id first.
  const GuideRows new_rows_{{"bbc1.uk", "bbcone"},    {"cnn.us", "cnn"}, {"sport.tv", "sport"},
                            {"disc.us", "discovery"}, {"zz.one", "one"}, {"aa.one", "one"}};

  // "c" matches by name and "b" by guide id in both guides. "n" matches the old guide as News and
  // the new one as Sport, "d" and "o" match the new guide alone, and "s" matches neither.
  static std::vector<Channel> channels(bool renamed) {
    return {channel("c", "CNN", std::nullopt),
            channel("b", "Whatever", "BBC1.UK"),
            channel("n", renamed ? "Sport" : "News", std::nullopt),
            channel("d", "Discovery", std::nullopt),
            channel("s", "Sky", "sky.uk"),
            channel("o", "One HD", std::nullopt)};
  }

  static GuideMatcher matcher(const GuideRows& rows) {
    GuideMatcher m;
    for (const auto& [id, key] : rows) m.add(id, key);
    return m;
  }

  // Reads the rows directly, limited to generation -1 and the generation the playlist names, so
  // rows of another generation cannot replace a current one in the map.
  std::map<std::string, std::optional<std::string>> matches() {
    std::map<std::string, std::optional<std::string>> out;
    auto st = db_.prepare(
        "SELECT source_key, epg_id FROM channels WHERE playlist_id = ?1 AND generation IN (-1, (SELECT "
        "channel_generation FROM playlists WHERE id = ?1))");
    EXPECT_OK(st);
    if (!st) return out;
    st->bind(1, pa_);
    while (sqlite3_step(st->raw()) == SQLITE_ROW) {
      // SQLite gives a null pointer for an SQL NULL, which must be tested before a string is built
      // from it.
      const auto* id = sqlite3_column_text(st->raw(), 1);
      out[reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 0))] =
          id ? std::optional<std::string>(reinterpret_cast<const char*>(id)) : std::nullopt;
    }
    return out;
  }

  void store_guide(const GuideRows& rows) {
    exec("DELETE FROM guide_channels WHERE playlist_id = " + std::to_string(pa_));
    for (const auto& [id, key] : rows) guide(pa_, id, key);
  }

  // The guide import's switch: the new guide channels and the plan's matches in one transaction.
  Result<uint32_t> switch_with(const GuideMatchPlan& plan, const GuideRows& rows) {
    // Opened first so that the guide rows, written over the same connection, and the matches are
    // committed together.
    KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db_));
    store_guide(rows);
    KR_TRY_ASSIGN(const uint32_t matched, plan.apply(db_));
    KR_TRY_VOID(tx.commit());
    return matched;
  }

  // What the full match, over the stored guide and the channels as they are now, would leave: the same.
  void expect_as_a_full_match(uint32_t matched) {
    // Taken before the full match, which writes to the same rows.
    const auto planned = matches();
    auto full = match_guide_channels(db_, pa_);
    ASSERT_OK(full);
    EXPECT_EQ(matched, *full);
    EXPECT_EQ(matches(), planned);
  }
};

TEST_P(GuideMatchPlanTest, MatchesAsTheSwitchWould) {
  const PlanCase& c = GetParam();
  // The override has to exist before the plan is made, so that the plan sees "c" as chosen by hand
  // and its removal comes as a surprise.
  if (c.meanwhile == Meanwhile::RemoveOverride) ASSERT_OK(set_guide_override(db_, pa_, "c", std::string("mine.id")));
  if (c.old_guide) store_guide(old_rows_);
  ASSERT_OK(replace_channels(db_, pa_, channels(false)));
  // Stored while the old guide is in place, so "n", now Sport, loses news.tv before the plan
  // begins.
  if (c.renamed) ASSERT_OK(replace_channels(db_, pa_, channels(true)));
  const GuideRows& next = c.same_guide ? old_rows_ : new_rows_;

  // The new guide reaches the plan through the matcher alone; the database still holds the old
  // one, or none.
  auto plan = GuideMatchPlan::work_out(db_, pa_, matcher(next));
  ASSERT_OK(plan);
  EXPECT_EQ(plan->changes(), c.planned);
  switch (c.meanwhile) {
    case Meanwhile::Nothing:
      break;
    case Meanwhile::SetOverride:
      // The plan gives "d" disc.us, and the later choice has to win over it.
      ASSERT_OK(set_guide_override(db_, pa_, "d", std::string("chosen.id")));
      break;
    case Meanwhile::RemoveOverride:
      ASSERT_OK(set_guide_override(db_, pa_, "c", std::nullopt));
      break;
    case Meanwhile::RemoveChannel:
      // "n" is a row the plan wants to change and "b" one it leaves as it is; both are gone when
      // it is applied.
      exec("DELETE FROM channels WHERE source_key IN ('b', 'n')");
      break;
    case Meanwhile::RenameChannel:
      // The plan was to clear the match of "n", but under its new name it belongs to sport.tv.
      exec("UPDATE channels SET name = 'Sport' WHERE source_key = 'n'");
      break;
  }
  // This counter includes an UPDATE that writes the value already there, so it also catches
  // needless channel writes. For the three old rows the switch may add 3 deletes and 3 inserts, 6
  // in total.
  const int before = sqlite3_total_changes(db_.raw());
  auto matched = switch_with(*plan, next);
  ASSERT_OK(matched);
  if (c.same_guide && c.meanwhile == Meanwhile::Nothing) {
    // The guide channels go and come back; no channel is written.
    EXPECT_EQ(sqlite3_total_changes(db_.raw()) - before, 2 * static_cast<int>(next.size()));
  }
  expect_as_a_full_match(*matched);
  const auto got = matches();
  if (c.meanwhile == Meanwhile::SetOverride) {
    EXPECT_EQ(got.at("d"), "chosen.id");
  }
  if (c.meanwhile == Meanwhile::RemoveOverride) {
    EXPECT_EQ(got.at("c"), "cnn.us");
  }
  // Left out when channels were removed, since "n" is then gone and at() would throw.
  if (!c.same_guide && c.meanwhile != Meanwhile::RemoveChannel) {
    const bool sport = c.renamed || c.meanwhile == Meanwhile::RenameChannel;
    EXPECT_EQ(got.at("n"), sport ? std::optional<std::string>("sport.tv") : std::nullopt);
    EXPECT_EQ(got.at("o"), "aa.one");
  }
}

// The planned counts follow from the two guides. Without an old guide "b", "c", "d" and "o" gain a
// match, which makes 4. After the old guide "n" loses news.tv while "d" and "o" gain one, which
// makes 3. Renamed beforehand, "n" gains sport.tv instead, again 3. What happens meanwhile comes
// after the count and does not alter it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuideMatchPlanTest,
    ::testing::Values(PlanCase{"FirstGuide", false, false, false, Meanwhile::Nothing, 4},
                      PlanCase{"SameGuideAgain", true, false, true, Meanwhile::Nothing, 0},
                      PlanCase{"NewGuide", true, false, false, Meanwhile::Nothing, 3},
                      PlanCase{"RenamedChannel", true, true, false, Meanwhile::Nothing, 3},
                      PlanCase{"ChannelRenamedMeanwhile", true, false, false, Meanwhile::RenameChannel, 3},
                      PlanCase{"OverrideSetMeanwhile", true, false, false, Meanwhile::SetOverride, 3},
                      PlanCase{"OverrideRemovedMeanwhile", true, false, false, Meanwhile::RemoveOverride, 3},
                      PlanCase{"ChannelsRemovedMeanwhile", true, false, false, Meanwhile::RemoveChannel, 3},
                      PlanCase{"ChannelsRemovedFromTheSameGuide", true, false, true, Meanwhile::RemoveChannel, 0}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// A channel list stored between the plan and the switch is one the plan never saw: its new channel is matched
// against the new guide all the same.
TEST_F(GuideMatchTest, AChannelListStoredAfterThePlanIsMatchedInTheSwitch) {
  const GuideRows old_rows{{"cnn.us", "cnn"}};
  const GuideRows new_rows{{"cnn.us", "cnn"}, {"sport.tv", "sport"}};
  for (const auto& [id, key] : old_rows) guide(pa_, id, key);
  // Each list stored stamps the playlist at another time.
  struct PinnedClock {
    // Releases the clock even when an ASSERT leaves the test early; otherwise later tests in the
    // process would run at the pinned time.
    ~PinnedClock() { set_now_ms_for_tests(std::nullopt); }
  } pinned;
  set_now_ms_for_tests(1'000);
  ASSERT_OK(replace_channels(db_, pa_, std::vector<Channel>{channel("c", "CNN", std::nullopt)}));
  GuideMatcher next;
  for (const auto& [id, key] : new_rows) next.add(id, key);
  auto plan = GuideMatchPlan::work_out(db_, pa_, next);
  ASSERT_OK(plan);
  // The one channel known so far already has cnn.us, so the plan on its own has nothing to write.
  EXPECT_EQ(plan->changes(), 0u);

  set_now_ms_for_tests(2'000);
  ASSERT_OK(replace_channels(
      db_, pa_, std::vector<Channel>{channel("c", "CNN", std::nullopt), channel("a", "Sport HD", std::nullopt)}));
  EXPECT_EQ(epg_of(pa_, "a"), std::nullopt);  // matched against the guide still stored
  auto tx = WriteTransaction::begin(db_);
  ASSERT_OK(tx);
  exec("DELETE FROM guide_channels WHERE playlist_id = " + std::to_string(pa_));
  for (const auto& [id, key] : new_rows) guide(pa_, id, key);
  auto matched = plan->apply(db_);
  ASSERT_OK(matched);
  ASSERT_OK(tx->commit());
  // Counts "c" and "a", although the plan held no changes and had not seen "a".
  EXPECT_EQ(*matched, 2u);
  EXPECT_EQ(epg_of(pa_, "c"), "cnn.us");
  EXPECT_EQ(epg_of(pa_, "a"), "sport.tv");
}

}  // namespace
}  // namespace kr
