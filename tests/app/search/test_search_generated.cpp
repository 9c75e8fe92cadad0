// The worker's name lists against the plain LIKE queries on a generated library: thousands of matches, many
// channels sharing a guide id (ties on the start), guide ids no channel shows, letter case beyond ASCII,
// LIKE's own characters, favourites, hidden items, a kids profile and a disabled playlist.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/channels.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "profile/profile.h"
#include "search/name_index.h"
#include "search/search_library.h"
#include "support/db_fixture.h"
#include "support/guide_table.h"

namespace kr::test {
namespace {

constexpr int64_t kNow = 1'749'837'600'000;
constexpr int64_t kHalfHour = 1'800'000;

const char* const kWords[] = {"News", "NEWS", "Névé", "NÉVÉ", "Straße", "STRASSE", "Ne_ws", "50% Ne", "Sport", "Kids"};
const char* const kTitles[] = {"Evening News", "NEWS at ten", "Névé live", "NÉVÉ late", "Straße",
                               "Kids Corner",  "50% Off",     "Ne_w",      "Nature",    "Late Movie"};

class SearchGeneratedTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    set_now_ms_for_tests(kNow);
    first_ = *add_playlist(db_, "First", PlaylistKind::M3U, "http://127.0.0.1:1/a.m3u", std::nullopt);
    second_ = *add_playlist(db_, "Second", PlaylistKind::M3U, "http://127.0.0.1:1/b.m3u", std::nullopt);
    off_ = *add_playlist(db_, "Off", PlaylistKind::M3U, "http://127.0.0.1:1/c.m3u", std::nullopt);
    ASSERT_OK(set_playlist_enabled(db_, off_, false));
    kids_ = *insert_profile(db_, "Kid", "silver", true);
    // Channel i of a playlist: a word, a group out of 12 (one adult, one hidden), every `guide_every`-th with
    // one of 40 guide ids, so that many channels show each guide channel.
    const auto channels = [&](int64_t playlist, int count, int guide_every) {
      std::vector<Channel> out;
      for (int i = 0; i < count; ++i) {
        Channel c;
        c.playlist_id = playlist;
        c.source_key = std::to_string(i);
        c.name = std::string(kWords[i % 10]) + " " + std::to_string(i % 97);
        c.group_name = i % 12 == 11 ? "Adult " + std::to_string(i % 3) : "Group " + std::to_string(i % 12);
        c.stream_url = "http://127.0.0.1:1/" + std::to_string(i) + ".ts";
        c.position = static_cast<uint32_t>(i / 2);  // two channels a position: ties on it too
        out.push_back(std::move(c));
      }
      ASSERT_OK(replace_channels(db_, playlist, out));
      exec("UPDATE channels SET epg_id = 'g' || (CAST(source_key AS INTEGER) % 40) WHERE playlist_id = " +
           std::to_string(playlist) + " AND CAST(source_key AS INTEGER) % " + std::to_string(guide_every) + " = 0");
    };
    channels(first_, 1500, 3);
    channels(second_, 400, 7);
    channels(off_, 200, 2);
    for (const char* key : {"5", "40", "81", "1201"})
      ASSERT_OK(toggle_favorite(db_, 1, "CHANNEL", channel_ref(first_, key)));
    ASSERT_OK(toggle_favorite(db_, kids_, "CHANNEL", channel_ref(second_, "14")));
    for (const char* key : {"0", "3", "6", "120"})
      ASSERT_OK(set_flag(db_, 1, "CHANNEL", channel_ref(first_, key), true, std::nullopt));
    ASSERT_OK(set_flag(db_, 1, "GROUP", "Group 4", true, std::nullopt));

    // Half-hour programmes on 120 guide ids of each playlist: g0 to g39 are shown by channels, from an hour
    // on; g40 to g119 by none, from two hours ago, so thousands of matches come first that no channel shows.
    for (const int64_t playlist : {first_, second_, off_}) {
      auto st = db_.prepare("INSERT INTO " + test::programmes_of(db_, playlist) +
                            " (playlist_id, epg_id, start, stop, title) VALUES (?1, ?2, ?3, ?4, ?5)");
      ASSERT_TRUE(st);
      for (int g = 0; g < 120; ++g) {
        const int64_t from = g < 40 ? kNow + 2 * kHalfHour : kNow - 4 * kHalfHour;
        for (int slot = 0; slot < 30; ++slot) {
          const int64_t start = from + slot * kHalfHour;
          ASSERT_OK(st->bind_all(playlist, "g" + std::to_string(g), start, start + kHalfHour,
                                 std::string(kTitles[(slot + g) % 10]))
                        .run());
        }
      }
    }
    std::vector<VodTitle> films;
    for (uint32_t i = 0; i < 600; ++i) {
      VodTitle t;
      t.source_key = "f" + std::to_string(i);
      t.name = std::string(kWords[(i * 7) % 10]) + " Film " + std::to_string(i % 50);
      t.category = i % 9 == 8 ? "Adult films" : "Films " + std::to_string(i % 5);
      t.position = i / 3;
      t.stream_url = "http://127.0.0.1:1/f.mp4";
      films.push_back(std::move(t));
    }
    std::vector<SeriesTitle> series;
    for (uint32_t i = 0; i < 90; ++i) {
      SeriesTitle t;
      t.source_key = "s" + std::to_string(i);
      t.name = std::string(kWords[(i * 3) % 10]) + " Series";
      t.category = "Series " + std::to_string(i % 4);
      t.position = i / 2;
      series.push_back(std::move(t));
    }
    ASSERT_OK(replace_vod_titles(db_, first_, films, series, {}));
  }

  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  // Every group and count of the worker's search, on a connection of its own, equals the plain queries'.
  void compare_all(const char* when) {
    if (!names_db_) names_db_ = open_database(dir_.file("library.db")).value();
    for (const std::string q : {"ne", "NE", "nE", "né", "NÉ", "é", "É", "news", "ß", "straße", "STRASSE", "strasse",
                                "%", "_", "50%", "e_w", "ne 1", "  ne  ", "late", "zebrafish",
                                // Only across the end of one name and the start of the next as the lists hold
                                // them; in every film's name and in runs of neighbouring channels' names.
                                "0news", "1névé", "film", "1"}) {
      for (const int64_t profile : {int64_t{1}, kids_}) {
        SCOPED_TRACE(std::string(when) + ": '" + q + "', profile " + std::to_string(profile));
        const SearchResults plain = search_library(db_, SearchRequest{q, 1, profile}, kNow);
        const SearchResults listed = search_library(*names_db_, names_, SearchRequest{q, 1, profile}, kNow);
        EXPECT_EQ(listed.channels, plain.channels);
        EXPECT_EQ(listed.channel_total, plain.channel_total);
        EXPECT_EQ(listed.films, plain.films);
        EXPECT_EQ(listed.film_total, plain.film_total);
        EXPECT_EQ(listed.series, plain.series);
        EXPECT_EQ(listed.series_total, plain.series_total);
        EXPECT_EQ(listed.programmes, plain.programmes);
        EXPECT_EQ(listed.channel_now_titles, plain.channel_now_titles);
        EXPECT_EQ(listed.programme_reminded, plain.programme_reminded);
        if (q == "ne" && profile == 1) {
          EXPECT_EQ(plain.programmes.size(), kSearchGroupLimit);
          EXPECT_GT(plain.channel_total, 500u);
        }
      }
    }
  }

  std::optional<Db> names_db_;
  NameIndex names_;
  int64_t first_ = 0, second_ = 0, off_ = 0, kids_ = 0;
};

TEST_F(SearchGeneratedTest, NameListsGiveThePlainQueriesResults) {
  compare_all("as made");
  // Guide ids given to channels without a new import or guide (as a guide match or a chosen guide channel
  // does): programmes that no channel showed are found at once.
  exec("UPDATE channels SET epg_id = 'g' || (40 + CAST(source_key AS INTEGER) % 80) WHERE playlist_id = " +
       std::to_string(first_) + " AND CAST(source_key AS INTEGER) % 3 = 1");
  compare_all("guide ids given");
  exec("UPDATE channels SET epg_id = NULL WHERE playlist_id = " + std::to_string(first_));
  compare_all("guide ids taken");
  exec("UPDATE playlists SET position = -1 WHERE id = " + std::to_string(second_));
  exec("UPDATE playlists SET enabled = 1 WHERE id = " + std::to_string(off_));
  compare_all("moved and enabled");
}

// Programmes the guide's lists keep in a form of their own: titles that spell the query only across the end of one and
// the start of the next as they were read, a row id past 32 bits, one lasting longer than 32 bits of milliseconds
// and one that stops before it starts.
TEST_F(SearchGeneratedTest, ProgrammesKeptApartGiveThePlainQueriesResults) {
  const std::string table = test::programmes_of(db_, first_);
  const auto add = [&](std::optional<int64_t> rowid, int64_t start, int64_t stop, const char* title) {
    exec("INSERT INTO " + table + " (" + (rowid ? "rowid, " : "") +
         "playlist_id, epg_id, start, stop, title) VALUES (" + (rowid ? std::to_string(*rowid) + ", " : "") +
         std::to_string(first_) + ", 'g2', " + std::to_string(start) + ", " + std::to_string(stop) + ", '" + title +
         "')");
  };
  const int64_t later = kNow + 100 * kHalfHour;
  // A shown guide's file never changes, so the rows are all there before the lists are first read.
  add(std::nullopt, later, later + kHalfHour, "Tales of the Zebr");
  add(std::nullopt, later + kHalfHour, later + 2 * kHalfHour, "afish and other tales");
  add(int64_t{5'000'000'000}, later + 2 * kHalfHour, later + 3 * kHalfHour, "Zebrafish at night");
  add(std::nullopt, kNow - kHalfHour, kNow + 60 * 48 * kHalfHour, "Zebrafish for sixty days");
  add(std::nullopt, later + 4 * kHalfHour, later + 3 * kHalfHour, "Zebrafish backwards");
  compare_all("as made");
  std::set<std::string> titles;
  for (const ProgrammeHit& hit : search_library(db_, SearchRequest{"zebrafish", 1, 1}, kNow).programmes)
    titles.insert(hit.programme.title);
  EXPECT_EQ(titles, (std::set<std::string>{"Zebrafish at night", "Zebrafish for sixty days", "Zebrafish backwards"}));
}

// Rows changed in place, which leave the guide's stamp as it was, so that the names still hold them as they were
// read: the first shown start's programmes of a few guide ids that many visible channels carry, whose hits
// lead the answer for "ne".
TEST_F(SearchGeneratedTest, ProgrammesChangedUnderTheNamesGiveTheRowsHits) {
  compare_all("as made");
  const std::string table = test::programmes_of(db_, first_);
  const std::string first_start = std::to_string(kNow + 2 * kHalfHour);
  const auto at_first_start = [&](const char* epg_id) {
    return " WHERE epg_id = '" + std::string(epg_id) + "' AND start = " + first_start;
  };
  const struct {
    const char* what;
    std::string sql;
  } changes[] = {
      {"a title that no longer holds the query",
       "UPDATE " + table + " SET title = 'Quiet hour'" + at_first_start("g1")},
      {"a programme over", "UPDATE " + table + " SET stop = " + std::to_string(kNow) + at_first_start("g0")},
      {"a programme gone", "DELETE FROM " + table + at_first_start("g5")},
      {"a programme starting later", "UPDATE " + table + " SET start = start + 1" + at_first_start("g7")},
  };
  for (const auto& change : changes) {
    exec(change.sql);
    ASSERT_EQ(db_.changes(), 1) << change.what;
    compare_all(change.what);
    EXPECT_EQ(names_.reads().guide, 1) << change.what << ": the names were read again";
  }
}

}  // namespace
}  // namespace kr::test
