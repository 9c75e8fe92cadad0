/*
 * Drives the favourites, watch history, hide and lock flags and playlist store through their
 * public functions, then checks the outcome both through the matching readers and with plain SQL
 * on the same database. Most of the work is done for profile 1, while rows for profile 2 act as a
 * control that must neither show up nor change. Tests that depend on time pin the clock before
 * they save, because history is stamped with the current time, and the fixture releases the clock
 * afterwards. The later tests fill a list to one short of its limit with raw SQL, so that the
 * calls under test are the ones that reach the limit and go past it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/list_caps.h"
#include "db/lists.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "profile/profile.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

class MarksTest : public test::DbTest {
 protected:
  // The pinned time lives outside the fixture object, so without this reset a later test in the
  // same process would still run at the last time set here.
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  // A failed read is reported and then returned as an empty list, so the caller's comparison still
  // runs instead of dereferencing an error.
  std::vector<std::string> favs(int64_t profile = 1, std::string_view kind = kMarkChannel) {
    auto r = list_favorite_refs(db_, profile, kind);
    EXPECT_OK(r);
    return r ? *r : std::vector<std::string>{};
  }

  // Reads the stored numbers themselves, since the ordered refs look the same whether the
  // positions are 0, 1, 2 or 0, 5, 9.
  std::vector<int64_t> positions() {
    std::vector<int64_t> out;
    auto st = db_.prepare("SELECT position FROM favorites WHERE profile_id = 1 AND kind = 'CHANNEL' ORDER BY position");
    EXPECT_OK(st);
    auto rows = sql::collect<int64_t>(*st, [](sql::Statement& s) { return s.column_int64(0); });
    EXPECT_OK(rows);
    return rows ? *rows : out;
  }
};

TEST_F(MarksTest, ToggleFavouriteAddsLastAndRemoves) {
  auto first = toggle_favorite(db_, 1, kMarkChannel, "1:a");
  ASSERT_OK(first);
  EXPECT_TRUE(*first);
  ASSERT_OK(toggle_favorite(db_, 1, kMarkChannel, "1:b"));
  ASSERT_OK(toggle_favorite(db_, 1, kMarkMovie, "1:m"));  // its own order
  ASSERT_OK(toggle_favorite(db_, 2, kMarkChannel, "1:z"));
  // The film and profile 2's channel have taken no number from this list. Each combination of
  // profile and kind counts from 0 on its own.
  EXPECT_EQ(positions(), (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(query_int("SELECT position FROM favorites WHERE kind = 'MOVIE'"), 0);
  auto is = is_favorite(db_, 1, kMarkChannel, "1:b");
  ASSERT_OK(is);
  EXPECT_TRUE(*is);

  auto again = toggle_favorite(db_, 1, kMarkChannel, "1:a");
  ASSERT_OK(again);
  EXPECT_FALSE(*again);
  is = is_favorite(db_, 1, kMarkChannel, "1:a");
  ASSERT_OK(is);
  EXPECT_FALSE(*is);
  // Removing 1:a left 1:b at position 1 without closing the gap. The new entry goes one past the
  // highest position, to 2; numbering by the count of entries would give 1 and collide with 1:b.
  ASSERT_OK(toggle_favorite(db_, 1, kMarkChannel, "1:c"));
  EXPECT_EQ(favs(), (std::vector<std::string>{"1:b", "1:c"}));
  EXPECT_EQ(positions(), (std::vector<int64_t>{1, 2}));
}

TEST_F(MarksTest, MoveFavouriteSwapsAndRenumbers) {
  struct Case {
    const char* ref;
    int32_t offset;
    std::vector<std::string> want;
    // Tells a move that was carried out, which renumbers the list from 0, from one that was
    // ignored, which leaves the gaps as they were.
    std::vector<int64_t> positions;
  };
  // Moving A by 2 exchanges it with C and gives C, B, A, where a shift would give B, C, A. A move
  // past either end, or of a ref that is not in the list, changes nothing and is still a success.
  // An offset of 0 keeps the order but closes the gaps, so 0, 5, 9 becomes 0, 1, 2.
  const Case cases[] = {
      {"C", -1, {"A", "C", "B"}, {0, 1, 2}}, {"A", 2, {"C", "B", "A"}, {0, 1, 2}},  // an exchange, not a shift
      {"A", -1, {"A", "B", "C"}, {0, 5, 9}}, {"C", 1, {"A", "B", "C"}, {0, 5, 9}},
      {"X", 1, {"A", "B", "C"}, {0, 5, 9}},  {"B", 0, {"A", "B", "C"}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM favorites");
    // The gaps are there so that renumbering can be seen. Profile 2 holds the same ref B to catch
    // an update that forgets the profile.
    exec(
        "INSERT INTO favorites VALUES (1, 'CHANNEL', 'A', 0, 0), (1, 'CHANNEL', 'B', 5, 0), "
        "(1, 'CHANNEL', 'C', 9, 0), (2, 'CHANNEL', 'B', 0, 0)");
    ASSERT_OK(move_favorite(db_, 1, kMarkChannel, c.ref, c.offset));
    EXPECT_EQ(favs(), c.want) << c.ref << " " << c.offset;
    EXPECT_EQ(positions(), c.positions) << c.ref << " " << c.offset;
  }
  // The last case put profile 1's B at position 1, so a 0 here shows that the renumbering stayed
  // within its profile.
  EXPECT_EQ(query_int("SELECT position FROM favorites WHERE profile_id = 2"), 0);
}

TEST_F(MarksTest, HistoryAccumulatesWatchingTime) {
  set_now_ms_for_tests(1000);
  ASSERT_OK(save_history(db_, 1, kMarkMovie, "1:m", "First", 10, 100, 1000));
  set_now_ms_for_tests(5000);
  ASSERT_OK(save_history(db_, 1, kMarkMovie, "1:m", "Second", 20, 200, 2500));
  // Watching time is added up, 1000 + 2500, while the title, position, duration and time of the
  // second save replace those of the first.
  EXPECT_EQ(query_int("SELECT total_watch_ms FROM history"), 3500);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history WHERE title = 'Second'"), 1);
  auto at = get_last_watched_at(db_, 1, kMarkMovie, "1:m");
  ASSERT_OK(at);
  EXPECT_EQ(*at, 5000);
  auto pos = get_watch_position(db_, 1, kMarkMovie, "1:m");
  ASSERT_OK(pos);
  EXPECT_EQ(*pos, (WatchPosition{20, 200}));

  // An item that was never watched is a successful call with no value, not an error. The same
  // holds below for an item that only another profile has watched.
  auto none_at = get_last_watched_at(db_, 1, kMarkMovie, "1:other");
  ASSERT_OK(none_at);
  EXPECT_EQ(*none_at, std::nullopt);
  auto none_pos = get_watch_position(db_, 2, kMarkMovie, "1:m");
  ASSERT_OK(none_pos);
  EXPECT_EQ(*none_pos, std::nullopt);
}

TEST_F(MarksTest, RecentChannelsAreNewestFirstAndLimited) {
  int64_t t = 100;
  for (const char* ref : {"1:a", "1:b", "1:c"}) {
    set_now_ms_for_tests(t += 100);
    ASSERT_OK(save_history(db_, 1, kMarkChannel, ref, ref, 0, 0, 0));
  }
  set_now_ms_for_tests(t += 100);
  // These are saved at 500, later than every channel so far, so if the kind or the profile were
  // not filtered they would come ahead of 1:c in the list.
  ASSERT_OK(save_history(db_, 1, kMarkMovie, "1:m", "Film", 5, 10, 5));
  ASSERT_OK(save_history(db_, 1, kMarkEpisode, "1:e", "Ep", 5, 10, 5));
  ASSERT_OK(save_history(db_, 2, kMarkChannel, "1:z", "Z", 0, 0, 0));
  set_now_ms_for_tests(t += 100);
  // Channels a, b and c were saved at 200, 300 and 400. Saving a again at 600 moves its one entry
  // to the front rather than adding a second, which gives a, c, b.
  ASSERT_OK(save_history(db_, 1, kMarkChannel, "1:a", "a", 0, 0, 0));
  auto all = recent_channel_refs(db_, 1, 40);
  ASSERT_OK(all);
  EXPECT_EQ(*all, (std::vector<std::string>{"1:a", "1:c", "1:b"}));
  auto one = recent_channel_refs(db_, 1, 1);
  ASSERT_OK(one);
  EXPECT_EQ(*one, std::vector<std::string>{"1:a"});

  ASSERT_OK(delete_history(db_, 1));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), 1);  // profile 2 keeps its own
}

TEST_F(MarksTest, FlagsKeepUngivenSwitchesAndVanishWhenBothAreOff) {
  // An empty optional means that the call does not mention that switch, which must then keep its
  // stored value.
  struct Step {
    std::optional<bool> hidden;
    std::optional<bool> locked;
    int64_t rows;  // rows afterwards
    int64_t hidden_after;
    int64_t locked_after;
  };
  // The steps build on each other, so their order matters. As hidden and locked, the row goes
  // through 1 0, 1 1, 0 1 and 0 1, and is deleted once the last switch goes off. The final step
  // shows that a call giving neither switch creates no row.
  const Step steps[] = {
      {true, std::nullopt, 1, 1, 0},         {std::nullopt, true, 1, 1, 1},  {false, std::nullopt, 1, 0, 1},
      {std::nullopt, std::nullopt, 1, 0, 1}, {std::nullopt, false, 0, 0, 0}, {std::nullopt, std::nullopt, 0, 0, 0},
  };
  for (const auto& s : steps) {
    ASSERT_OK(set_flag(db_, 1, kMarkChannel, "1:a", s.hidden, s.locked));
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM flags"), s.rows);
    // With both switches off there is no row left to read them from.
    if (s.rows) {
      EXPECT_EQ(query_int("SELECT hidden FROM flags"), s.hidden_after);
      EXPECT_EQ(query_int("SELECT locked FROM flags"), s.locked_after);
    }
  }
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, "1:h", true, std::nullopt));
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, "1:l", std::nullopt, true));
  ASSERT_OK(set_flag(db_, 1, kMarkGroup, "News", true, true));
  ASSERT_OK(set_flag(db_, 2, kMarkChannel, "1:x", true, true));
  // The last argument picks the switch: false lists hidden refs, true lists locked ones. The group
  // and profile 2 have both switches on, so either would appear here if kind or profile were
  // ignored.
  auto hidden = list_flagged_refs(db_, 1, kMarkChannel, false);
  ASSERT_OK(hidden);
  EXPECT_EQ(*hidden, (std::unordered_set<std::string>{"1:h"}));
  auto locked = list_flagged_refs(db_, 1, kMarkChannel, true);
  ASSERT_OK(locked);
  EXPECT_EQ(*locked, (std::unordered_set<std::string>{"1:l"}));
}

TEST_F(MarksTest, ChannelLocksComeFromTheChannelItsGroupOrTheKidsFilter) {
  auto kids = insert_profile(db_, "Kids", "blue", true);
  ASSERT_OK(kids);
  ASSERT_OK(set_flag(db_, 1, kMarkGroup, "Locked group", std::nullopt, true));
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, "7:own", std::nullopt, true));
  ASSERT_OK(set_flag(db_, 1, kMarkChannel, "7:hidden", true, std::nullopt));
  // Playlist 7 and the key own together make the ref 7:own that the flags above use. The channels
  // exist only in memory, and the check works from the fields it is handed.
  auto make = [](std::string key, std::optional<std::string> group) {
    Channel c;
    c.playlist_id = 7;
    c.source_key = std::move(key);
    c.group_name = std::move(group);
    return c;
  };
  struct Case {
    Channel channel;
    int64_t profile;
    bool locked;
  };
  // Any one source of a lock is enough, and being hidden is not one of them. The Adults group
  // locks for the kids profile without any flag, yet stays open for profile 1.
  const Case cases[] = {
      {make("own", std::nullopt), 1, true},        {make("other", "Locked group"), 1, true},
      {make("other", "Open group"), 1, false},     {make("hidden", std::nullopt), 1, false},
      {make("own", std::nullopt), *kids, false},  // flags belong to their profile
      {make("other", "Adults"), *kids, true},      {make("other", "Adults"), 1, false},
      {make("other", std::nullopt), *kids, false}, {make("other", "Adults"), 999, false},  // unknown profile: not kids
  };
  for (const auto& c : cases) {
    auto r = is_channel_locked(db_, c.profile, c.channel);
    ASSERT_OK(r);
    EXPECT_EQ(*r, c.locked) << c.channel.source_key << " " << c.channel.group_name.value_or("-") << " " << c.profile;
  }
}

TEST_F(MarksTest, HiddenItemsShowGroupsFirstAndChannelsByCurrentName) {
  auto p = add_playlist(db_, "P", PlaylistKind::M3U, "http://p.test", std::nullopt);
  ASSERT_OK(p);
  Channel c;
  c.source_key = "k:1";
  c.name = "Zulu TV";
  c.stream_url = "u";
  ASSERT_OK(replace_channels(db_, *p, std::vector<Channel>{c}));
  const std::string live = channel_ref(*p, "k:1");
  const std::string padded = "0" + live;  // names no channel though it parses to the same one
  for (const auto& ref : {live, padded, std::string("9:gone")}) {
    ASSERT_OK(set_flag(db_, 1, kMarkChannel, ref, true, std::nullopt));
  }
  ASSERT_OK(set_flag(db_, 1, kMarkGroup, "Sport", true, std::nullopt));
  ASSERT_OK(set_flag(db_, 1, kMarkGroup, "Music", std::nullopt, true));  // locked only
  ASSERT_OK(set_flag(db_, 2, kMarkGroup, "News", true, std::nullopt));
  auto items = list_hidden_items(db_, 1);
  ASSERT_OK(items);
  // Channels are sorted by the name shown, and a ref that matches no stored channel shows itself
  // as its name. That puts the padded ref, which starts with 0, before 9:gone, and Zulu TV last.
  EXPECT_EQ(*items, (std::vector<HiddenItem>{{"GROUP", "Sport", "Sport"},
                                             {"CHANNEL", padded, padded},
                                             {"CHANNEL", "9:gone", "9:gone"},
                                             {"CHANNEL", live, "Zulu TV"}}));
}

}  // namespace
}  // namespace kr

namespace kr {
namespace {

// The window's writers keep each list within what a backup carries: at a profile's cap, or the library's
// (a restore may put a backup's whole list in one profile), a new favourite, watch-later entry or flag is
// refused with the reason and the list is as it was; an entry already there may still change; a history
// forgets its oldest entry to take a new one.
TEST_F(MarksTest, EachListKeepsToItsCapsAtTheWindow) {
  // Holds the rows for the library-wide passes, so that profile 1 stays far below its own cap
  // there.
  exec("INSERT INTO profiles(id, name) VALUES (2, 'Other')");
  // Builds one statement that inserts n rows numbered from 1. n must be at least 1, because the
  // recursive query yields its first row before it tests the limit.
  const auto fill = [](CappedList list, int64_t profile, size_t n) {
    const std::string rows =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) + ") ";
    const std::string p = std::to_string(profile);
    switch (list) {
      case CappedList::Favourites:
        return rows + "INSERT INTO favorites SELECT " + p + ", 'MOVIE', '1:f' || i, i, 1 FROM n";
      case CappedList::History:
        // The row number also serves as the time watched, which makes 1:h1 the oldest entry and
        // the one expected to go.
        return rows + "INSERT INTO history SELECT " + p + ", 'MOVIE', '1:h' || i, 'T', i, 0, 0, 0 FROM n";
      case CappedList::WatchLater:
        // All rows share one channel ref and differ only in their times, so each programme counts
        // as an entry of its own.
        return rows + "INSERT INTO watch_later SELECT " + p + ", '1:c', i, i + 10, 'T', 'C', NULL, NULL, 1 FROM n";
      case CappedList::ChannelFlags:
        return rows + "INSERT INTO flags SELECT " + p + ", 'CHANNEL', '1:c' || i, 1, 0 FROM n";
      case CappedList::GroupFlags:
        return rows + "INSERT INTO flags SELECT " + p + ", 'GROUP', 'g' || i, 1, 0 FROM n";
    }
    return std::string();
  };
  // Adds one entry for profile 1 through the function under test, reducing the different results
  // to a plain Status so that one loop can serve every list.
  const auto add = [this](CappedList list, const std::string& ref) -> Status {
    switch (list) {
      case CappedList::Favourites: {
        auto added = toggle_favorite(db_, 1, kMarkMovie, ref);
        if (!added) return fail(added.error());
        return {};
      }
      case CappedList::History:
        return save_history(db_, 1, kMarkMovie, ref, "T", 0, 0, 0);
      case CappedList::WatchLater:
        return add_watch_later(db_, 1, WatchLaterItem{ref, 5, 10, "T", "C", std::nullopt, std::nullopt});
      case CappedList::ChannelFlags:
        return set_flag(db_, 1, kMarkChannel, ref, true, std::nullopt);
      case CappedList::GroupFlags:
        return set_flag(db_, 1, kMarkGroup, ref, std::nullopt, true);
    }
    return {};
  };
  // Indexed by the numeric value of CappedList, so the order here must follow the enum. Some
  // entries bring their own WHERE clause, so nothing may be appended after the name in the count
  // query.
  const char* tables[] = {"favorites", "history", "watch_later", "flags WHERE kind = 'CHANNEL'",
                          "flags WHERE kind = 'GROUP'"};
  for (const CappedList list : {CappedList::Favourites, CappedList::History, CappedList::WatchLater,
                                CappedList::ChannelFlags, CappedList::GroupFlags}) {
    const ListCap& cap = list_cap(list);
    const std::string count = std::string("SELECT COUNT(*) FROM ") + tables[static_cast<size_t>(list)];
    for (const bool whole_library : {false, true}) {
      SCOPED_TRACE(std::string(cap.noun) + (whole_library ? " in the library" : " in a profile"));
      // The library cap counts rows across profiles, so anything left from the previous pass would
      // bring the refusal too early.
      exec("DELETE FROM favorites; DELETE FROM history; DELETE FROM watch_later; DELETE FROM flags");
      const size_t full = whole_library ? cap.in_library : cap.per_profile;
      // With a cap of 100, for example, this stores 99 rows, 1:last becomes the 100th and
      // 1:one-more would be the 101st.
      exec(fill(list, whole_library ? 2 : 1, full - 1));
      ASSERT_OK(add(list, "1:last"));
      const auto refused = add(list, "1:one-more");
      // History makes room instead of refusing. In the library pass the forgotten 1:h1 belongs to
      // profile 2, although the write is for profile 1.
      if (list == CappedList::History) {
        ASSERT_OK(refused);
        EXPECT_EQ(query_int(count), int64_t(full));
        EXPECT_EQ(query_int("SELECT COUNT(*) FROM history WHERE ref = '1:h1'"), 0);  // the oldest is forgotten
        EXPECT_EQ(query_int("SELECT COUNT(*) FROM history WHERE ref = '1:one-more'"), 1);
        continue;
      }
      // An accepted entry carries no error to read, so the failure is recorded and the message
      // checks are skipped.
      if (refused) {
        ADD_FAILURE() << "taken past the cap";
        continue;
      }
      const std::string text = display_core_error(refused.error());
      // The wording tells which of the two caps refused, so a refusal by the wrong one fails here.
      EXPECT_NE(text.find(whole_library ? "the library already holds " : "this profile already has "),
                std::string::npos)
          << text;
      EXPECT_NE(text.find(" " + std::string(cap.noun) + ", the most "), std::string::npos) << text;
      // The refused entry left nothing behind. Favourites are left out of the change that follows,
      // since toggling 1:last again would remove it.
      EXPECT_EQ(query_int(count), int64_t(full));
      // What is there already may still be changed.
      if (list == CappedList::WatchLater)
        EXPECT_OK(add(list, "1:last"));
      else if (list != CappedList::Favourites)
        EXPECT_OK(
            set_flag(db_, 1, list == CappedList::GroupFlags ? kMarkGroup : kMarkChannel, "1:last", std::nullopt, true));
    }
  }
}

TEST_F(MarksTest, PlaylistsKeepToTheirCap) {
  // Stores one playlist fewer than the limit, so that the next call still succeeds and the one
  // after it is refused.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kMaxPlaylists - 1) +
       ") INSERT INTO playlists(name, kind, url, position) SELECT 'P', 'M3U', 'http://p.test/' || i, i FROM n");
  ASSERT_OK(add_playlist(db_, "Last", PlaylistKind::M3U, "http://p.test/last", std::nullopt));
  auto refused = add_playlist(db_, "More", PlaylistKind::M3U, "http://p.test/more", std::nullopt);
  ASSERT_FALSE(refused);
  // The number is spelled out in the expected text, so a change to kMaxPlaylists has to be made
  // here as well.
  EXPECT_EQ(display_core_error(refused.error()),
            "The library already has 10,000 playlists, the most it keeps. Remove one to add another.");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists"), int64_t(kMaxPlaylists));
}

}  // namespace
}  // namespace kr
