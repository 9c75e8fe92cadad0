/*
 * Runs the channel part of the library database against SQLite: storing a playlist's list, reading
 * it back by view, search, group or reference, and filtering it by profile. The parsing helpers
 * are tested first without a database; the fixture then adds two playlists, A before B, and the
 * tests fill them through `replace` and read them through `listed`. Marks are kept apart from the
 * channels and name them by reference text, so a test can set them before or after the list is
 * stored. The last tests compare the short read of the first places with the whole list, and put
 * one stored list before many readers, once filled and once refreshed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/sqlite.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/guide_match.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/search_lists.h"
#include "profile/profile.h"
#include "support/db_fixture.h"
#include "support/write_roads.h"

namespace kr {
namespace {

// Number, logo, tvg_id and catchup keep the defaults of `Channel`; a test that needs them sets
// them on the result.
Channel make_channel(std::string key, std::string name, std::optional<std::string> group, uint32_t position) {
  Channel c;
  c.source_key = std::move(key);
  c.name = std::move(name);
  c.group_name = std::move(group);
  // Reads c.source_key and not `key`, which was moved from above and no longer has a known
  // content.
  c.stream_url = "http://example.test/" + c.source_key;
  c.position = position;
  return c;
}

// Keeps the order of the channels, so a comparison with a list of names checks the sorting as well
// as the selection.
std::vector<std::string> names(const std::vector<Channel>& channels) {
  std::vector<std::string> out;
  for (const auto& c : channels) out.push_back(c.name);
  return out;
}

TEST(CatchupModeTest, TextsRoundTripAndOnlyExactTextsParse) {
  // Parsing is checked as the inverse of writing: a mode whose text the parser did not know would
  // come back as nullopt and fail here.
  for (auto mode : {CatchupMode::Default, CatchupMode::Append, CatchupMode::Shift, CatchupMode::Flussonic,
                    CatchupMode::Xtream, CatchupMode::Stalker}) {
    EXPECT_EQ(parse_catchup_mode(catchup_mode_text(mode)), mode);
  }
  EXPECT_EQ(catchup_mode_text(CatchupMode::Flussonic), "FLUSSONIC");
  // Neither case nor surrounding blanks are forgiven, so " SHIFT" is as unknown as "NONE". The
  // text is streamed out to tell which entry failed.
  for (const char* text : {"shift", "Shift", "", " SHIFT", "SHIFT ", "NONE"}) {
    EXPECT_EQ(parse_catchup_mode(text), std::nullopt) << text;
  }
}

TEST(ChannelRefTest, SplitsAtTheFirstColon) {
  struct Case {
    const char* text;
    std::optional<ChannelRef> want;
  };
  // The id is what stands before the first colon, a signed 64-bit number with an optional sign;
  // the rest is the key, colons included, and it may be empty. "12:a:b:c" thus gives 12 and
  // "a:b:c". One above the largest int64 is refused instead of wrapping round, and blanks, hex
  // digits or a lone sign make no id.
  const Case cases[] = {
      {"12:abc", ChannelRef{12, "abc"}},
      {"12:a:b:c", ChannelRef{12, "a:b:c"}},
      {"-3:x", ChannelRef{-3, "x"}},
      {"+7:", ChannelRef{7, ""}},
      {"9223372036854775807:k", ChannelRef{9223372036854775807, "k"}},
      {"-9223372036854775808:k", ChannelRef{INT64_MIN, "k"}},
      {"9223372036854775808:k", std::nullopt},
      {"abc:x", std::nullopt},
      {"12", std::nullopt},
      {":x", std::nullopt},
      {"+:x", std::nullopt},
      {" 12:x", std::nullopt},
      {"1 2:x", std::nullopt},
      {"0x1F:x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_channel_ref(c.text), c.want) << c.text;
  // The key needs no escaping when written: an id holds no colon, so the first one in the text is
  // the separator whatever the key contains.
  EXPECT_EQ(channel_ref(12, "a:b"), "12:a:b");
}

class ChannelStoreTest : public test::DbTest {
 protected:
  // The base class goes first, as the playlists are added through its db_. A is added before B,
  // and that is the order in which the tests expect their channels until one of them is moved.
  void SetUp() override {
    DbTest::SetUp();
    auto a = add_playlist(db_, "A", PlaylistKind::M3U, "http://a.test/list.m3u", std::nullopt);
    auto b = add_playlist(db_, "B", PlaylistKind::M3U, "http://b.test/list.m3u", std::nullopt);
    // Both results are checked before they are dereferenced. A failure here ends SetUp, and
    // GoogleTest then skips the test body.
    ASSERT_OK(a);
    ASSERT_OK(b);
    pa_ = *a;
    pb_ = *b;
  }
  // Runs also when a test ended early at an ASSERT, so a clock fixed by one test does not carry
  // over into the next.
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  // A failed store is reported and ends this helper, but the calling test goes on, as an ASSERT
  // returns only from the function it stands in.
  void replace(int64_t playlist, const std::vector<Channel>& channels) {
    ASSERT_OK(replace_channels(db_, playlist, channels));
  }

  // A failed query is recorded as a test failure and gives an empty list. EXPECT is used since
  // ASSERT cannot stand in a function that returns a value. The default profile 1 is the main one.
  std::vector<std::string> listed(const ChannelView& view, std::optional<std::string_view> search = std::nullopt,
                                  int64_t profile = 1) {
    auto r = list_channels(db_, view, search, profile);
    EXPECT_OK(r);
    return r ? names(*r) : std::vector<std::string>{};
  }

  // Adds a further kids profile on each call, so a test that needs one profile throughout keeps
  // the id. Gives -1 when the insert failed.
  int64_t kids_profile() {
    auto id = insert_profile(db_, "Kids", "blue", true);
    EXPECT_OK(id);
    return id ? *id : -1;
  }

  int64_t pa_ = 0;
  int64_t pb_ = 0;
};

TEST_F(ChannelStoreTest, ReplaceStoresEveryFieldStampsThePlaylistAndKeepsTheLaterDuplicate) {
  // Leaves an error on the playlist, so that the NULL found in last_error further down shows that
  // a successful store clears it.
  ASSERT_OK(set_playlist_error(db_, pa_, "old failure"));
  set_now_ms_for_tests(1'700'000'000'000);
  Channel full = make_channel("k:1", "One", "News", 4);
  full.playlist_id = 999;  // the operation's playlist id wins
  full.number = 101;
  full.logo = "http://logo.test/1.png";
  full.tvg_id = "one.uk";
  full.catchup = Catchup{CatchupMode::Shift, 7, "?utc={utc}"};
  // Two channels share one key within one list. The later is kept whole, catchup included, so the
  // three channels given become two rows.
  Channel dup_old = make_channel("dup", "Old", std::nullopt, 1);
  Channel dup_new = make_channel("dup", "New", std::nullopt, 2);
  dup_new.catchup = Catchup{CatchupMode::Append, 1, std::nullopt};
  replace(pa_, {full, dup_old, dup_new});

  // The reference is put together by hand here, with a colon inside the key, so this lookup does
  // not depend on `channel_ref`.
  auto found = find_channel_by_ref(db_, std::to_string(pa_) + ":k:1");
  ASSERT_OK(found);
  ASSERT_TRUE(found->has_value());
  // The whole struct is compared. Only playlist_id may differ from what was given: 999 went in,
  // and the id passed to the store comes out.
  Channel want = full;
  want.playlist_id = pa_;
  EXPECT_EQ(**found, want);

  auto dup = find_channel_by_ref(db_, channel_ref(pa_, "dup"));
  ASSERT_OK(dup);
  ASSERT_TRUE(dup->has_value());
  EXPECT_EQ((*dup)->name, "New");
  EXPECT_EQ((*dup)->catchup, (Catchup{CatchupMode::Append, 1, std::nullopt}));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 2);
  EXPECT_EQ(query_int("SELECT last_updated FROM playlists WHERE id = " + std::to_string(pa_)), 1'700'000'000'000);
  EXPECT_EQ(query_int("SELECT last_error IS NULL FROM playlists WHERE id = " + std::to_string(pa_)), 1);
  // Counts rows with no catchup at all. Both kept channels have one, and "Old" has none, so the
  // count would be 1 if the earlier duplicate had won.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE catchup_mode IS NULL AND catchup_days IS NULL AND "
                      "catchup_source IS NULL"),
            0);

  // An empty list clears the playlist and leaves the other one alone.
  replace(pb_, {make_channel("b1", "B one", std::nullopt, 0)});
  // A later time than the first stamp, so the last check can tell that storing an empty list
  // stamps the playlist too.
  set_now_ms_for_tests(1'700'000'999'000);
  replace(pa_, {});
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(pa_)), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(pb_)), 1);
  EXPECT_EQ(query_int("SELECT last_updated FROM playlists WHERE id = " + std::to_string(pa_)), 1'700'000'999'000);
}

TEST_F(ChannelStoreTest, AFailedReplaceKeepsTheOldChannelsAndStamp) {
  // The first store is stamped 1000 and the refused one would be stamped 2000, so the time found
  // at the end tells which of them took effect.
  set_now_ms_for_tests(1000);
  replace(pa_, {make_channel("a", "Alpha", std::nullopt, 0)});
  // Refuses the one row with the key 'bad'. RAISE(ABORT) undoes just the statement it stops, so
  // taking back anything written before it is left to `replace_channels`.
  exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.channels WHEN NEW.source_key = 'bad' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  set_now_ms_for_tests(2000);
  auto r = replace_channels(
      db_, pa_,
      std::vector<Channel>{make_channel("b", "Beta", std::nullopt, 0), make_channel("bad", "Bad", std::nullopt, 1)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Database);
  // Alpha alone means that neither half happened: the old list was not cleared, and Beta, which
  // the trigger does not refuse, was not left behind.
  EXPECT_EQ(listed(ChannelView::all()), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(query_int("SELECT last_updated FROM playlists WHERE id = " + std::to_string(pa_)), 1000);
}

TEST_F(ChannelStoreTest, ReadsCatchupOnlyForTheSixExactModes) {
  struct Case {
    const char* mode;  // SQL literal
    const char* days;
    const char* source;
    std::optional<Catchup> want;
  };
  // The strings are SQL literals pasted into the insert, so text carries its own quotes. A known
  // mode without days reads as one day, as the SHIFT row shows; a mode unknown or in the wrong
  // case gives no catchup, whatever the other two columns hold.
  const Case cases[] = {
      {"'SHIFT'", "NULL", "NULL", Catchup{CatchupMode::Shift, 1, std::nullopt}},
      {"'FLUSSONIC'", "3", "'tpl'", Catchup{CatchupMode::Flussonic, 3, "tpl"}},
      {"'shift'", "3", "'tpl'", std::nullopt},
      {"'BOGUS'", "3", "NULL", std::nullopt},
      {"NULL", "3", "'tpl'", std::nullopt},
      // Columns after an unknown mode are not read, so a bad value there is harmless.
      {"'other'", "'not a number'", "NULL", std::nullopt},
  };
  int i = 0;
  for (const auto& c : cases) {
    // Keys c0 to c5 keep the rows apart, as a playlist can hold a key only once within a
    // generation.
    const std::string key = "c" + std::to_string(i++);
    // Written with plain SQL because `Catchup` holds a CatchupMode, through which texts such as
    // 'shift' or 'BOGUS' could not be stored.
    exec(
        "INSERT INTO channels(playlist_id, source_key, name, stream_url, position, catchup_mode, catchup_days, "
        "catchup_source) VALUES (" +
        std::to_string(pa_) + ", '" + key + "', 'n', 'u', 0, " + c.mode + ", " + c.days + ", " + c.source + ")");
    auto found = find_channel_by_ref(db_, channel_ref(pa_, key));
    ASSERT_OK(found);
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->catchup, c.want) << c.mode;
  }
  // A value out of range fails the whole list.
  exec("UPDATE channels SET position = -1 WHERE source_key = 'c0'");
  // A position is unsigned, so -1 cannot be read. The other five rows are readable, yet the call
  // returns an error and not a shortened list.
  EXPECT_FALSE(list_channels(db_, ChannelView::all(), std::nullopt, 1));
}

TEST_F(ChannelStoreTest, ViewsOrderByPlaylistThenChannelAndSkipDisabledPlaylists) {
  // A2 is given first but has the higher position, so the expected A1, A2 shows that position
  // decides and not the order of storing.
  replace(pa_, {make_channel("a2", "A2", "News", 2), make_channel("a1", "A1", "Sport", 1)});
  replace(pb_, {make_channel("b1", "B1", "News", 0)});
  EXPECT_EQ(listed(ChannelView::all()), (std::vector<std::string>{"A1", "A2", "B1"}));
  // The offset -1 moves B one place up, ahead of A. The channels follow their playlist and keep
  // their order within it.
  ASSERT_OK(reorder_playlist(db_, pb_, -1));
  EXPECT_EQ(listed(ChannelView::all()), (std::vector<std::string>{"B1", "A1", "A2"}));
  // A group is known by its name alone: "News" collects channels from both playlists, still in
  // playlist order.
  EXPECT_EQ(listed(ChannelView::group("News")), (std::vector<std::string>{"B1", "A2"}));
  EXPECT_EQ(listed(ChannelView::group("Nothing")), std::vector<std::string>{});

  ASSERT_OK(set_playlist_enabled(db_, pb_, false));
  EXPECT_EQ(listed(ChannelView::all()), (std::vector<std::string>{"A1", "A2"}));
  // Lookup by reference ignores the enabled switch.
  auto b1 = find_channel_by_ref(db_, channel_ref(pb_, "b1"));
  ASSERT_OK(b1);
  EXPECT_TRUE(b1->has_value());
}

TEST_F(ChannelStoreTest, FavouritesViewFollowsFavouriteOrder) {
  replace(pa_, {make_channel("a1", "A1", std::nullopt, 0), make_channel("a2", "A2", std::nullopt, 1),
                make_channel("a3", "A3", std::nullopt, 2)});
  replace(pb_, {make_channel("b1", "B1", std::nullopt, 0)});
  // Marked in the order a3, b1, a1, which agrees neither with the positions nor with the
  // playlists; the view has to repeat the order of marking.
  for (const auto& ref : {channel_ref(pa_, "a3"), channel_ref(pb_, "b1"), channel_ref(pa_, "a1")}) {
    ASSERT_OK(toggle_favorite(db_, 1, kMarkChannel, ref));
  }
  ASSERT_OK(toggle_favorite(db_, 2, kMarkChannel, channel_ref(pa_, "a2")));        // another profile's
  // `parse_channel_ref` accepts a leading plus and would find A2, but the mark is matched as text,
  // so this one brings no channel into the view.
  ASSERT_OK(toggle_favorite(db_, 1, kMarkChannel, "+" + channel_ref(pa_, "a2")));  // names no channel
  EXPECT_EQ(listed(ChannelView::favorites()), (std::vector<std::string>{"A3", "B1", "A1"}));
  ASSERT_OK(set_playlist_enabled(db_, pb_, false));
  // Switching B off drops its channel from the middle, and the remaining two keep their order.
  EXPECT_EQ(listed(ChannelView::favorites()), (std::vector<std::string>{"A3", "A1"}));
}

TEST_F(ChannelStoreTest, SearchMatchesWildcardsAndBackslashesLiterally) {
  replace(pa_, {make_channel("1", "Top 50% Hits", std::nullopt, 0), make_channel("2", "Top 500 Hits", std::nullopt, 1),
                make_channel("3", "a_b", std::nullopt, 2), make_channel("4", "axb", std::nullopt, 3),
                make_channel("5", "C:\\Films", std::nullopt, 4), make_channel("6", "BBC NEWS", std::nullopt, 5),
                make_channel("7", "Ünews", std::nullopt, 6)});
  struct Case {
    std::optional<std::string_view> search;
    std::vector<std::string> want;
  };
  // Taken as a LIKE pattern, "50%" would also find "Top 500 Hits" and "a_b" would find "axb", so
  // these characters must be escaped. Blanks around the search are trimmed, and a match may begin
  // anywhere in the name, which is how "  news " finds "Ünews".
  const Case cases[] = {
      {"50%", {"Top 50% Hits"}},
      {"a_b", {"a_b"}},
      {"\\F", {"C:\\Films"}},
      {"  news ", {"BBC NEWS", "Ünews"}},
      {"ünews", {}},  // LIKE folds ASCII letters only
      {"ÜNEWS", {"Ünews"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(ChannelView::all(), c.search), c.want) << *c.search;
  // Blanks only, no search and an empty search all mean no filter, so the seven channels come back
  // each time.
  EXPECT_EQ(listed(ChannelView::all(), "   ").size(), 7u);
  EXPECT_EQ(listed(ChannelView::all(), std::nullopt).size(), 7u);
  EXPECT_EQ(listed(ChannelView::all(), "").size(), 7u);
}

TEST_F(ChannelStoreTest, HiddenAndKidsFiltersApplyToEveryList) {
  replace(pa_, {make_channel("n1", "News 1", "News", 0), make_channel("n2", "News 2", "News", 1),
                make_channel("x1", "Late", "Adults", 2), make_channel("s1", "Sport 1", "Sport", 3),
                make_channel("u1", "Loose", std::nullopt, 4)});
  const int64_t kids = kids_profile();

  EXPECT_EQ(listed(ChannelView::all()), (std::vector<std::string>{"News 1", "News 2", "Late", "Sport 1", "Loose"}));
  // The kids profile loses "Late" because of its group "Adults". "Loose" has no group and stays.
  EXPECT_EQ(listed(ChannelView::all(), std::nullopt, kids),
            (std::vector<std::string>{"News 1", "News 2", "Sport 1", "Loose"}));
  // Asking for the group by name does not get round the filter.
  EXPECT_EQ(listed(ChannelView::group("Adults"), std::nullopt, kids), std::vector<std::string>{});
  EXPECT_EQ(listed(ChannelView::all(), std::nullopt, 4242).size(), 5u);  // unknown profile: not kids

  // Hiding a group hides its channels n1 and n2 without a flag on either of them. The last two
  // arguments are hidden and locked.
  ASSERT_OK(set_flag(db_, 1, kMarkGroup, "News", true, std::nullopt));
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, channel_ref(pa_, "s1"), true, std::nullopt));
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, channel_ref(pa_, "u1"), std::nullopt, true));        // locked only
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, "0" + channel_ref(pa_, "x1"), true, std::nullopt));  // names no channel
  // "x" is only the beginning of the key "x1", so "Late" must stay visible: flags match whole
  // references.
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, channel_ref(pa_, "x"), true, std::nullopt));
  // A favourite inside the hidden group News, so the favourites view is expected to be empty.
  ASSERT_OK(toggle_favorite(db_, 1, kMarkChannel, channel_ref(pa_, "n1")));
  EXPECT_EQ(listed(ChannelView::all()), (std::vector<std::string>{"Late", "Loose"}));
  EXPECT_EQ(listed(ChannelView::group("News")), std::vector<std::string>{});
  EXPECT_EQ(listed(ChannelView::favorites()), std::vector<std::string>{});
  auto groups = list_channel_groups(db_, 1);
  ASSERT_OK(groups);
  // News is hidden as a group and Sport lost its only channel, so both go from the list instead of
  // showing a count of 0. "Loose" belongs to no group and adds none.
  EXPECT_EQ(*groups, (std::vector<ChannelGroup>{{"Adults", 1}}));
  // Another profile's flags do not apply.
  EXPECT_EQ(listed(ChannelView::all(), std::nullopt, kids).size(), 4u);

  auto kid_groups = list_channel_groups(db_, kids);
  ASSERT_OK(kid_groups);
  // The flags above are those of profile 1, so the kids profile still counts both News channels
  // and lacks only Adults.
  EXPECT_EQ(*kid_groups, (std::vector<ChannelGroup>{{"News", 2}, {"Sport", 1}}));

  // A group's first channel hidden: the group counts the rest and takes the place of its first shown channel.
  replace(pa_, {make_channel("a1", "A 1", "A", 0), make_channel("b1", "B 1", "B", 1), make_channel("a2", "A 2", "A", 2),
                make_channel("a3", "A 3", "A", 3)});
  ASSERT_OK(set_flag(db_, kids, kMarkChannel, channel_ref(pa_, "a1"), true, std::nullopt));
  ASSERT_OK(set_flag(db_, kids, kMarkChannel, channel_ref(pa_, "a2"), true, std::nullopt));
  kid_groups = list_channel_groups(db_, kids);
  ASSERT_OK(kid_groups);
  // With a1 and a2 hidden, the first shown channel of A is a3 at place 3, behind b1 at place 1. So
  // B comes first, and A counts 1.
  EXPECT_EQ(*kid_groups, (std::vector<ChannelGroup>{{"B", 1}, {"A", 1}}));
  ASSERT_OK(set_flag(db_, kids, kMarkChannel, channel_ref(pa_, "a3"), true, std::nullopt));
  kid_groups = list_channel_groups(db_, kids);
  ASSERT_OK(kid_groups);
  // Once its last channel is hidden too, group A disappears altogether.
  EXPECT_EQ(*kid_groups, (std::vector<ChannelGroup>{{"B", 1}}));
}

TEST_F(ChannelStoreTest, GroupsComeInTheOrderOfTheirFirstChannelWithSummedCounts) {
  replace(pa_, {make_channel("1", "a", "Zeta", 0), make_channel("2", "b", "Alpha", 1),
                make_channel("3", "c", "Zeta", 2), make_channel("4", "d", std::nullopt, 3)});
  // The keys "1" and "2" occur in both playlists without a clash, as a key is unique only within
  // its playlist.
  replace(pb_, {make_channel("1", "e", "Beta", 0), make_channel("2", "f", "Alpha", 1)});
  auto groups = list_channel_groups(db_, 1);
  ASSERT_OK(groups);
  // Alpha has one channel in each playlist and counts 2, but takes the place of its first one, in
  // A, and so stands before Beta.
  EXPECT_EQ(*groups, (std::vector<ChannelGroup>{{"Zeta", 2}, {"Alpha", 2}, {"Beta", 1}}));
  ASSERT_OK(reorder_playlist(db_, pb_, -1));
  groups = list_channel_groups(db_, 1);
  ASSERT_OK(groups);
  // With B first, the order is read from B's channels: Beta at 0, Alpha at 1, and Zeta follows
  // from A. The counts do not change.
  EXPECT_EQ(*groups, (std::vector<ChannelGroup>{{"Beta", 1}, {"Alpha", 2}, {"Zeta", 2}}));
  ASSERT_OK(set_playlist_enabled(db_, pa_, false));
  groups = list_channel_groups(db_, 1);
  ASSERT_OK(groups);
  EXPECT_EQ(*groups, (std::vector<ChannelGroup>{{"Beta", 1}, {"Alpha", 1}}));
}

TEST_F(ChannelStoreTest, GroupsCountOnlyTheShownRowsOfEnabledPlaylists) {
  replace(pa_,
          {make_channel("1", "a", "News", 0), make_channel("2", "b", "", 1), make_channel("3", "c", std::nullopt, 2),
           make_channel("4", "d", "Sport", 3), make_channel("5", "e", "News", 4)});
  replace(pb_, {make_channel("1", "f", "Sport", 0), make_channel("2", "g", "Adults", 1)});
  // What a refresh that did not finish leaves: rows of the next generation, which nobody sees.
  exec(
      "INSERT INTO channels(playlist_id, source_key, name, group_name, stream_url, position, generation) SELECT id, "
      "'n' || g, 'x', g, 'http://x.test/', 0, channel_generation + 1 FROM playlists, (SELECT 'Ghost' AS g UNION "
      "ALL SELECT 'News' UNION ALL SELECT 'Sport')");
  const int64_t kids = kids_profile();
  // Hides the first News channel for the kids profile only, which moves News from place 0 to its
  // next channel at place 4.
  ASSERT_OK(set_flag(db_, kids, kMarkChannel, channel_ref(pa_, "1"), true, std::nullopt));
  struct Case {
    const char* what;
    int64_t profile;
    bool b_enabled;
    std::vector<ChannelGroup> want;
  };
  // An empty group name is a group of its own, while channel c with NULL belongs to none. For the
  // kids profile the first shown channels stand at 1, 3 and 4, hence "", Sport, News; Sport counts
  // one from each playlist. Counted rows of the next generation would show as a Ghost group or as
  // higher numbers.
  const Case cases[] = {
      {"both playlists", 1, true, {{"News", 2}, {"", 1}, {"Sport", 2}, {"Adults", 1}}},
      {"kids, first News hidden", kids, true, {{"", 1}, {"Sport", 2}, {"News", 1}}},
      {"second playlist off", 1, false, {{"News", 2}, {"", 1}, {"Sport", 1}}},
      {"kids, second playlist off", kids, false, {{"", 1}, {"Sport", 1}, {"News", 1}}},
  };
  for (const auto& c : cases) {
    // Set for each case in both directions, so no case depends on what the one before it left.
    ASSERT_OK(set_playlist_enabled(db_, pb_, c.b_enabled));
    auto groups = list_channel_groups(db_, c.profile);
    ASSERT_OK(groups);
    EXPECT_EQ(*groups, c.want) << c.what;
  }
}

TEST_F(ChannelStoreTest, FindByReferenceWithColonsInTheKey) {
  replace(pa_, {make_channel("stalker:cmd:1", "Portal One", std::nullopt, 0)});
  struct Case {
    std::string ref;
    bool found;
  };
  // A beginning of the key, the same key under the other playlist and a text that is no reference
  // are all answered with "not found" and not with an error.
  const Case cases[] = {
      {channel_ref(pa_, "stalker:cmd:1"), true},
      {channel_ref(pa_, "stalker:cmd"), false},
      {channel_ref(pb_, "stalker:cmd:1"), false},
      {"x" + channel_ref(pa_, "stalker:cmd:1"), false},
      {"no colon", false},
  };
  for (const auto& c : cases) {
    auto r = find_channel_by_ref(db_, c.ref);
    ASSERT_OK(r);
    EXPECT_EQ(r->has_value(), c.found) << c.ref;
  }
}

}  // namespace
}  // namespace kr

namespace kr {
namespace {

class FirstChannelsTest : public ChannelStoreTest {
 protected:
  // The shown channels among the whole list's first `count` places, as the whole list gives them.
  std::vector<std::string> first_places(uint32_t count, int64_t profile) {
    // The expected answer is cut from the whole list, so the short read is held to what
    // `list_channels` shows and not to a second set of literals.
    auto all = list_channels(db_, ChannelView::all(), std::nullopt, profile);
    EXPECT_OK(all);
    std::vector<std::string> out;
    if (!all || all->empty()) return out;
    const int64_t first_playlist = all->front().playlist_id;
    for (const Channel& c : *all) {
      // The list is sorted by playlist and then position, so the first channel past the limit ends
      // the search. The places are those of the first shown playlist only: with 5 channels in A
      // and 40 in B, a count of 20 gives just A's five.
      if (c.playlist_id != first_playlist || c.position >= count) break;
      out.push_back(c.name);
    }
    return out;
  }

  // Positions run from 0 without gaps, and each third channel, beginning with the first, is in
  // "Adults". Of the places 0 to 19 those are seven (0, 3, up to 18), so the kids profile sees 13.
  static std::vector<Channel> numbered(const std::string& prefix, uint32_t n) {
    std::vector<Channel> out;
    for (uint32_t i = 0; i < n; ++i) {
      out.push_back(make_channel(prefix + std::to_string(i), prefix + " " + std::to_string(i),
                                 i % 3 == 0 ? std::optional<std::string>("Adults") : "News", i));
    }
    return out;
  }
};

TEST_F(FirstChannelsTest, GivesTheListsFirstPlacesOrNothing) {
  struct Case {
    const char* name;
    // Held back as a function because the table is built before the loop clears the database for
    // each case.
    std::function<void()> setup;
    bool read_first;  // the first places can be told without the whole list
  };
  auto exec = [this](const char* sql) { ASSERT_OK(db_.exec(sql)); };
  const Case cases[] = {
      {"an import in list order", [this] { replace(pa_, numbered("A", 40)); }, true},
      {"a playlist shorter than the screen, another after it",
       [this] {
         replace(pa_, numbered("A", 5));
         replace(pb_, numbered("B", 40));
       },
       true},
      {"the second playlist moved first, its rows stored last",
       [this, exec] {
         replace(pa_, numbered("A", 40));
         replace(pb_, numbered("B", 40));
         // The reset gives each playlist its id as position, so -1 puts B before A although its
         // rows were stored later.
         exec("UPDATE playlists SET position = -1 WHERE name = 'B'");
       },
       true},
      {"the first playlist switched off",
       [this] {
         replace(pa_, numbered("A", 40));
         replace(pb_, numbered("B", 40));
         ASSERT_OK(set_playlist_enabled(db_, pa_, false));
       },
       true},
      // As a refresh leaves them when it writes a changed row at the table's end.
      {"rows stored out of their order",
       [this] {
         auto rows = numbered("A", 40);
         // The two channels change places in the vector but keep their own positions, so only the
         // order of storing is disturbed and the answer can still be given.
         std::swap(rows[3], rows[30]);
         replace(pa_, rows);
       },
       true},
      {"a place given twice",
       [this] {
         auto rows = numbered("A", 40);
         // Place 3 now holds two channels and place 5 none.
         rows[5].position = 3;
         replace(pa_, rows);
       },
       false},
      {"places that do not start at 0",
       [this] {
         auto rows = numbered("A", 40);
         // The places become 1 to 40, which leaves place 0 without a channel.
         for (auto& c : rows) c.position += 1;
         replace(pa_, rows);
       },
       false},
      {"two playlists in one place",
       [this, exec] {
         replace(pa_, numbered("A", 40));
         replace(pb_, numbered("B", 40));
         // With equal positions, the position alone no longer tells which playlist comes first.
         exec("UPDATE playlists SET position = 0");
       },
       false},
      {"hidden channels among the first",
       [this] {
         replace(pa_, numbered("A", 40));
         // Hidden channels leave gaps in what is shown but not in the stored places. Of the first
         // 20, the main profile loses seven in "Adults" and A1, which leaves 12.
         ASSERT_OK(set_flag(db_, 1, kMarkChannel, channel_ref(pa_, "A1"), true, std::nullopt));
         ASSERT_OK(set_flag(db_, 1, kMarkGroup, "Adults", true, std::nullopt));
       },
       true},
      {"no channels", [] {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings flags, channels, the enabled switch and the playlist order back to a common start.
    // The kids profile is removed at the end of the round.
    ASSERT_OK(db_.exec("DELETE FROM flags; DELETE FROM channels; UPDATE playlists SET enabled = 1, position = id"));
    c.setup();
    const int64_t kids = kids_profile();
    for (const int64_t profile : {int64_t{1}, kids}) {
      SCOPED_TRACE(profile == 1 ? "main profile" : "kids profile");
      auto first = list_first_channels(db_, profile, 20);
      ASSERT_OK(first);
      // No value means that the first places cannot be told, which differs from an empty list: the
      // case without channels must give a value. The answer is the same for both profiles, as it
      // depends on the stored places and not on the marks.
      ASSERT_EQ(first->has_value(), c.read_first);
      if (*first) {
        EXPECT_EQ(names(**first), first_places(20, profile));
      }
    }
    ASSERT_OK(db_.exec("DELETE FROM profiles WHERE is_kids = 1"));
  }
}

// A list stored on either road, and then stored again as a refresh that finds every row unchanged, is seen whole by
// every reader of the channels, whichever generation its rows are in.
class ChannelReaders : public ChannelStoreTest, public ::testing::WithParamInterface<test::WriteRoad> {
 protected:
  // Made together with the fixture object, so it is already there when SetUp runs and lasts until
  // the fixture is destroyed.
  test::WriteRoadSwitch road_{GetParam()};
};
KR_BOTH_WRITE_ROADS(ChannelReaders);

TEST_P(ChannelReaders, SeeTheWholeListAfterAFirstFillAndARefresh) {
  for (const char* id : {"bbc.one", "news.24"}) {
    exec("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (" + std::to_string(pa_) + ", '" + id +
         "', '')");
  }
  std::vector<Channel> list = {make_channel("n1", "News 1", "News", 0),   make_channel("n2", "News 2", "News", 1),
                               make_channel("s1", "Sport 1", "Sport", 2), make_channel("s2", "Sport 2", "Sport", 3),
                               make_channel("m1", "Film 1", "Films", 4),  make_channel("u1", "Loose", std::nullopt, 5)};
  // Differs in case from the guide's "bbc.one" and must still be matched.
  list[0].tvg_id = "BBC.One";
  list[2].tvg_id = "news.24";
  // This flag and the guide choice after it are made while the channel table is empty. They are
  // kept by reference and key, and have to take effect once the list is stored.
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, channel_ref(pa_, "s2"), true, std::nullopt));
  ASSERT_OK(set_guide_override(db_, pa_, "u1", std::string("manual.u1")));
  // Asked for when a reader runs and not once here, where no channel is stored yet.
  const auto rowids = [&] {
    auto st = db_.prepare("SELECT rowid FROM channels");
    EXPECT_OK(st);
    auto ids = sql::collect<int64_t>(*st, [](sql::Statement& s) { return s.column_int64(0); });
    EXPECT_OK(ids);
    return ids ? *ids : std::vector<int64_t>{};
  };
  struct Reader {
    const char* name;
    std::function<int64_t()> read;
    int64_t want;
  };
  // The expected numbers come from the six channels: three named groups, as "Loose" has none;
  // three matched to the guide (n1 and s1 by tvg_id, u1 by hand); five shown, as s2 is hidden; and
  // 2 + 1 + 1 = 4 in the shown groups.
  const Reader readers[] = {
      {"count_channels", [&] { return int64_t{*count_channels(db_, pa_)}; }, 6},
      {"count_channel_groups", [&] { return int64_t{*count_channel_groups(db_, pa_)}; }, 3},
      {"count_library_rows", [&] { return count_library_rows(db_)->channels; }, 6},
      {"count_matched_channels", [&] { return int64_t{*count_matched_channels(db_, pa_)}; }, 3},
      {"list_channels all, less the hidden one",
       [&] { return static_cast<int64_t>(list_channels(db_, ChannelView::all(), std::nullopt, 1)->size()); }, 5},
      {"list_channels of a group",
       [&] { return static_cast<int64_t>(list_channels(db_, ChannelView::group("News"), std::nullopt, 1)->size()); },
       2},
      {"list_first_channels",
       [&] {
         auto first = list_first_channels(db_, 1, 3);
         // -1 stands for "cannot be told", so that such an answer does not pass for an empty list.
         return first->has_value() ? static_cast<int64_t>((*first)->size()) : -1;
       },
       3},
      {"list_channel_groups",
       [&] {
         int64_t n = 0;
         const auto groups = list_channel_groups(db_, 1);
         for (const ChannelGroup& g : *groups) n += g.count;
         return n;
       },
       4},
      {"find_channel_by_ref", [&] { return int64_t{find_channel_by_ref(db_, channel_ref(pa_, "m1"))->has_value()}; },
       1},
      {"list_channel_names", [&] { return static_cast<int64_t>(list_channel_names(db_)->size()); }, 6},
      {"fetch_channels_by_ids",
       [&] {
         int64_t n = 0;
         const auto fetched = fetch_channels_by_ids(db_, rowids());
         // An id without a channel comes back as an empty entry, so the entries with a value are
         // counted and not the size.
         for (const auto& c : *fetched) n += c.has_value();
         return n;
       },
       6},
      {"list_hidden_items names the channel",
       [&] { return int64_t{list_hidden_items(db_, 1)->at(0).name == "Sport 2"}; }, 1},
      {"a manual guide choice made before the list",
       [&] { return query_int("SELECT COUNT(*) FROM channels WHERE epg_id = 'manual.u1'"); }, 1},
      {"a manual guide choice made now",
       [&] {
         // The one reader that writes, placed last in the table. In the second pass n1 already has
         // its manual guide id, and as it was matched before, the count of matched channels stays
         // 3.
         EXPECT_OK(set_guide_override(db_, pa_, "n1", std::string("manual.n1")));
         return query_int("SELECT COUNT(*) FROM channels WHERE epg_id = 'manual.n1'");
       },
       1},
  };
  // The same list is stored twice: first into an empty table, then over equal rows. The readers
  // must give the same numbers after both.
  for (const char* pass : {"first fill", "refresh"}) {
    replace(pa_, list);
    for (const Reader& r : readers) EXPECT_EQ(r.read(), r.want) << pass << ": " << r.name;
  }
}

}  // namespace
}  // namespace kr
