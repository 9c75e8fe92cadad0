/*
 * Checks the guide queries against a small hand-made schedule: programmes in a time window, what
 * is on now and next, guide address and error per playlist, and title search across channels. The
 * base fixture makes two playlists that share the guide id "news" and writes programme rows
 * straight into each playlist's table. The search fixture builds on it, adding stored channels and
 * titles with wildcard characters. Times are milliseconds counted from one fixed midnight, and the
 * queries take the current time as an argument, so no clock is pinned here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/channels.h"
#include "db/guide.h"
#include "db/playlists.h"
#include "support/db_fixture.h"
#include "support/guide_table.h"

namespace kr {
namespace {

// 2024-01-01 00:00 UTC and one minute.
constexpr int64_t kJan1 = 1'704'067'200'000;
constexpr int64_t kMin = 60'000;

// Hours and minutes may be negative and are summed, so both need the sign for a time before
// midnight: at(-1, -30) is 90 minutes before, 22:30 on the previous day, while at(-1, 30) would be
// 23:30.
int64_t at(int hour, int minute = 0) { return kJan1 + (hour * 60 + minute) * kMin; }

std::vector<std::string> titles(const std::vector<Programme>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.title);
  return out;
}

// A dash stands for no programme, so the case tables can state absence as plain text.
std::string title_or_dash(const std::optional<Programme>& p) { return p ? p->title : "-"; }

class GuideQueries : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://example.test/p.m3u", std::nullopt);
    ASSERT_OK(id);
    p_ = *id;
    auto other = add_playlist(db_, "Q", PlaylistKind::M3U, "http://example.test/q.m3u", std::nullopt);
    ASSERT_OK(other);
    q_ = *other;
    // News runs across midnight, with a gap before Late.
    add(p_, "news", at(-2), at(-1, -30), "Evening", "Episode 1", "About the day", "News");
    // Each stop equals the next start up to 02:00, which lets the tests probe the exact boundary
    // between two programmes.
    add(p_, "news", at(-1, -30), at(0, 30), "Midnight");
    add(p_, "news", at(0, 30), at(2), "Night");
    add(p_, "news", at(3), at(4), "Late");
    // Same guide id and overlapping hours in the second playlist: a query that ignored the
    // playlist would return this title too.
    add(q_, "news", at(0), at(1), "Other playlist");
  }

  void add(int64_t playlist, const std::string& epg_id, int64_t start, int64_t stop, const std::string& title,
           std::optional<std::string> sub = {}, std::optional<std::string> desc = {},
           std::optional<std::string> category = {}) {
    // The table depends on the playlist, and SQL cannot bind a table name, so it is joined into
    // the text while the values are bound.
    auto st = db_.prepare("INSERT INTO " + test::programmes_of(db_, playlist) +
                          "(playlist_id, epg_id, start, stop, title, sub_title, description, category) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    ASSERT_OK(st);
    st->bind_all(playlist, epg_id, start, stop, title, sub, desc, category);
    ASSERT_OK(st->run());
  }

  Channel channel(std::string key, uint32_t position, std::optional<std::string> epg_id) {
    Channel c;
    c.playlist_id = p_;
    c.source_key = std::move(key);
    c.name = "Channel " + c.source_key;
    c.stream_url = "http://example.test/" + c.source_key;
    c.position = position;
    c.epg_id = std::move(epg_id);
    return c;
  }

  // Stores channels and sets their matched guide ids as given.
  void store_channels(int64_t playlist, std::vector<Channel> channels) {
    // channel() fills in p_, so the id is overwritten here to let the same helper serve either
    // playlist.
    for (auto& c : channels) c.playlist_id = playlist;
    ASSERT_OK(replace_channels(db_, playlist, channels));
    for (const auto& c : channels) {
      if (!c.epg_id) continue;
      // Rows are found by playlist and source key together, so a key needs to be distinct only
      // within its playlist.
      auto st = db_.prepare("UPDATE channels SET epg_id = ?3 WHERE playlist_id = ?1 AND source_key = ?2");
      ASSERT_OK(st);
      st->bind_all(playlist, c.source_key, *c.epg_id);
      ASSERT_OK(st->run());
    }
  }

  int64_t p_ = 0;
  int64_t q_ = 0;
};

TEST_F(GuideQueries, ProgrammesOverlappingTheWindow) {
  struct Case {
    int64_t from, to;
    std::vector<std::string> want;
  };
  // A programme belongs to the window when it starts before the end and stops after the start,
  // both strictly. For 00:00 to 02:00, Night (00:30 to 02:00) counts, while Late at 03:00 does
  // not.
  const Case cases[] = {
      {at(0), at(2), {"Midnight", "Night"}},   // across midnight; Night ends at the window end
      {at(-1, -30), at(0, 30), {"Midnight"}},  // ends at the start, starts at the end: left out
      {at(0, 10), at(0, 20), {"Midnight"}},    // covers the whole window
      {at(2), at(3), {}},                      // the gap
      {at(-3), at(5), {"Evening", "Midnight", "Night", "Late"}},
  };
  for (const Case& c : cases) {
    auto list = list_programmes_between(db_, p_, "news", c.from, c.to);
    ASSERT_OK(list);
    EXPECT_EQ(titles(*list), c.want) << (c.from - kJan1) / kMin << ".." << (c.to - kJan1) / kMin;
  }
  // Only Evening (22:00 to 22:30) overlaps 21:00 to 22:30. It is the one row with sub-title,
  // description and category, so comparing the whole struct checks that each column lands in its
  // field.
  auto full = list_programmes_between(db_, p_, "news", at(-3), at(-2, 30));
  ASSERT_OK(full);
  ASSERT_EQ(full->size(), 1u);
  EXPECT_EQ((*full)[0], (Programme{"news", at(-2), at(-1, -30), "Evening", "Episode 1", "About the day", "News"}));
  auto none = list_programmes_between(db_, p_, "nothing", at(-3), at(5));
  ASSERT_OK(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(GuideQueries, NowAndNext) {
  // This channel is not stored, so the lookup has to work from the playlist and guide id in the
  // struct alone.
  const Channel news = channel("1", 0, "news");
  struct Case {
    int64_t now;
    std::string current, next;
  };
  // Current means start <= now < stop, and next is the earliest start after now. Next does not
  // depend on there being a current programme: at 02:30 nothing is on, yet Late is found.
  const Case cases[] = {
      {at(-1, -30), "Midnight", "Night"},  // exactly at a start: on air
      {at(0, 29), "Midnight", "Night"},
      {at(0, 30), "Night", "Late"},  // exactly at a stop: the next one is on
      {at(2, 30), "-", "Late"},      // a gap
      {at(3, 30), "Late", "-"},      // the last one
      {at(4), "-", "-"},
      {at(-5), "-", "Evening"},
  };
  for (const Case& c : cases) {
    auto nn = now_next_programmes(db_, news, c.now);
    ASSERT_OK(nn);
    EXPECT_EQ(title_or_dash(nn->first), c.current) << (c.now - kJan1) / kMin;
    EXPECT_EQ(title_or_dash(nn->second), c.next) << (c.now - kJan1) / kMin;
  }
}

TEST_F(GuideQueries, ChannelWithoutGuideIdIsNotLookedUp) {
  Db closed;  // any query on it would fail
  auto nn = now_next_programmes(closed, channel("1", 0, std::nullopt), at(0));
  ASSERT_OK(nn);
  EXPECT_EQ(*nn, NowNext{});
}

TEST_F(GuideQueries, RowOfTheWrongTypeFailsTheQuery) {
  // SQLite keeps text that does not convert to a number as text and sorts it above any integer, so
  // 'later' passes as a stop after any time. With start 10 the row falls in the window and is also
  // the next programme at 0, so both queries have to read it.
  exec("INSERT INTO " + test::programmes_of(db_, p_) + "(playlist_id, epg_id, start, stop, title) VALUES (" +
       std::to_string(p_) + ", 'bad', 10, 'later', 'x')");
  EXPECT_FALSE(list_programmes_between(db_, p_, "bad", 0, at(9)));
  EXPECT_FALSE(now_next_programmes(db_, channel("1", 0, "bad"), 0));
}

TEST_F(GuideQueries, ClearProgrammesKeepsChannelsAndMatches) {
  exec("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (" + std::to_string(p_) + ", 'news', 'news')");
  store_channels(p_, {channel("1", 0, "news")});
  ASSERT_OK(clear_programmes(db_));
  EXPECT_EQ(test::count_all_programmes(db_), 0);
  // The programme tables themselves must be gone, not just emptied.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'programmes%'"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM guide_channels"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE epg_id = 'news'"), 1);
  // With the table dropped, the lookup still has to succeed with an empty result, as a channel can
  // keep its guide id when there is no guide.
  auto nn = now_next_programmes(db_, channel("1", 0, "news"), at(0));
  ASSERT_OK(nn);
  EXPECT_EQ(*nn, NowNext{});
}

TEST_F(GuideQueries, GuideAddressAndError) {
  auto url = get_epg_url(db_, p_);
  ASSERT_OK(url);
  EXPECT_EQ(*url, std::nullopt);
  ASSERT_OK(set_epg_url(db_, p_, "http://example.test/guide.xml.gz"));
  url = get_epg_url(db_, p_);
  ASSERT_OK(url);
  EXPECT_EQ(*url, "http://example.test/guide.xml.gz");
  EXPECT_EQ(*get_epg_url(db_, q_), std::nullopt);
  ASSERT_OK(set_epg_url(db_, p_, std::nullopt));
  EXPECT_EQ(*get_epg_url(db_, p_), std::nullopt);
  // Setup makes only two playlists, so 999 is unknown. That reads as success without an address,
  // the same as a playlist that has none set.
  auto missing = get_epg_url(db_, 999);
  ASSERT_OK(missing);
  EXPECT_EQ(*missing, std::nullopt);

  ASSERT_OK(set_epg_error(db_, p_, "network: timed out"));
  EXPECT_EQ(
      query_int("SELECT COUNT(*) FROM playlists WHERE epg_error = 'network: timed out' AND id = " + std::to_string(p_)),
      1);
  ASSERT_OK(set_epg_error(db_, p_, std::nullopt));
  // Clearing has to store NULL; an empty text would still be counted here.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE epg_error IS NOT NULL"), 0);
}

class ProgrammeSearch : public GuideQueries {
 protected:
  void SetUp() override {
    GuideQueries::SetUp();
    // Two channels share the guide id news; the one at position 1 comes first.
    store_channels(p_, {channel("b", 2, "news"), channel("a", 1, "news"), channel("s", 3, "sport")});
    store_channels(q_, {channel("n", 0, "news")});
    // The sport titles come in pairs that differ only where a LIKE wildcard would match: "50%"
    // against "500", and "_" against "x".
    add(p_, "sport", at(1), at(2), "Night 50% off");
    add(p_, "sport", at(2), at(3), "Night 500 off");
    add(p_, "sport", at(3), at(4), "Night_owl");
    add(p_, "sport", at(4), at(5), "Nightxowl");
    add(p_, "sport", at(5), at(6), "Back\\slash");
  }

  // Gives each hit as playlist, source key and title, with 0 for p_ and 1 otherwise, such as "0:a
  // Midnight". GoogleTest's fatal assertions need a void function, so a failed query is reported
  // with EXPECT_TRUE and an empty list is returned.
  std::vector<std::string> search(const std::string& text, int64_t now, uint32_t count = 60, int64_t profile = 1) {
    auto hits = query_channels(db_, text, now, count, profile);
    EXPECT_TRUE(hits) << (hits ? "" : display_core_error(hits.error()));
    std::vector<std::string> out;
    if (!hits) return out;
    for (const auto& h : *hits) {
      out.push_back(std::to_string(h.channel.playlist_id == p_ ? 0 : 1) + ":" + h.channel.source_key + " " +
                    h.programme.title);
    }
    return out;
  }
};

TEST_F(ProgrammeSearch, EachProgrammeOnceWithItsFirstChannel) {
  // The match ignores case and may sit inside a word, so "night" finds Midnight. Channel b shares
  // the guide id with a but adds no second row.
  EXPECT_EQ(search("night", at(0)), (std::vector<std::string>{"0:a Midnight", "0:a Night", "0:s Night 50% off",
                                                              "0:s Night 500 off", "0:s Night_owl", "0:s Nightxowl"}));
  // Ended programmes (stop at or before now) are left out; the search text is trimmed.
  EXPECT_EQ(search("  MIDNIGHT ", at(0, 30)), std::vector<std::string>{});
  EXPECT_EQ(search("Other", at(0)), (std::vector<std::string>{"1:n Other playlist"}));
  EXPECT_EQ(search("night", at(0), 2), (std::vector<std::string>{"0:a Midnight", "0:a Night"}));
  EXPECT_EQ(search("night", at(0), 0), std::vector<std::string>{});
}

TEST_F(ProgrammeSearch, WildcardsAreLiteral) {
  // Time 0 lies long before the schedule, so no programme counts as ended and only the text
  // decides. Unescaped, "50%" would also find "Night 500 off", and "t_o" would find "Nightxowl".
  EXPECT_EQ(search("50%", 0), (std::vector<std::string>{"0:s Night 50% off"}));
  EXPECT_EQ(search("t_o", 0), (std::vector<std::string>{"0:s Night_owl"}));
  EXPECT_EQ(search("k\\s", 0), (std::vector<std::string>{"0:s Back\\slash"}));
}

TEST_F(ProgrammeSearch, DisabledPlaylistsAndHiddenChannelsAreLeftOut) {
  ASSERT_OK(set_playlist_enabled(db_, q_, false));
  EXPECT_EQ(search("Other", at(0)), std::vector<std::string>{});
  // A channel flag refers to its channel as playlist id, colon, source key. Hiding a must make b
  // the first channel for Midnight, so hidden channels have to be dropped before the first one is
  // picked.
  exec("INSERT INTO flags(profile_id, kind, ref, hidden) VALUES (1, 'CHANNEL', '" + std::to_string(p_) + ":a', 1)");
  EXPECT_EQ(search("Midnight", at(0)), (std::vector<std::string>{"0:b Midnight"}));
  // Another profile still sees the first channel.
  EXPECT_EQ(search("Midnight", at(0), 60, 2), (std::vector<std::string>{"0:a Midnight"}));
}

}  // namespace
}  // namespace kr
