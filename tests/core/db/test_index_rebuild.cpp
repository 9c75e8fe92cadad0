#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "db/channels.h"
#include "db/index_rebuild.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

class IndexRebuildTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
    ASSERT_OK(id);
    playlist_ = *id;
  }

  // Every index we defined, by name and definition.
  std::vector<std::string> indexes() {
    auto st = db_.prepare(
        "SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
        "ORDER BY name");
    EXPECT_TRUE(st);
    auto rows = sql::collect<std::string>(*st, [](sql::Statement& s) { return s.column<std::string>(0); });
    EXPECT_TRUE(rows);
    return rows ? *rows : std::vector<std::string>{};
  }

  std::vector<VodTitle> films(size_t n) {
    std::vector<VodTitle> out(n);
    for (size_t i = 0; i < n; ++i) {
      out[i].playlist_id = playlist_;
      out[i].source_key = "f" + std::to_string(i);
      out[i].name = "Film " + std::to_string(i);
      out[i].category = "Cat " + std::to_string(i % 7);
      out[i].added = static_cast<int64_t>(i % 1000);
      out[i].stream_url = "xtream:movie:" + std::to_string(i) + ".mkv";
      out[i].position = static_cast<uint32_t>(i);
    }
    return out;
  }

  // `n` channels of the playlist, c0…, optionally spread over 30 groups.
  std::vector<Channel> numbered_channels(size_t n, bool grouped) const {
    std::vector<Channel> channels(n);
    for (size_t i = 0; i < n; ++i) {
      channels[i].playlist_id = playlist_;
      channels[i].source_key = "c" + std::to_string(i);
      channels[i].name = "C " + std::to_string(i);
      if (grouped) channels[i].group_name = "G" + std::to_string(i % 30);
      channels[i].stream_url = "http://s/" + std::to_string(i);
      channels[i].position = static_cast<uint32_t>(i);
    }
    return channels;
  }

  int64_t playlist_ = 0;
};

TEST_F(IndexRebuildTest, LargeReplacementsEndWithTheSameIndexesAndUseThem) {
  const std::vector<std::string> before = indexes();
  ASSERT_FALSE(before.empty());
  const size_t n = IndexRebuild::kMinRows + 10;
  const std::vector<Channel> channels = numbered_channels(n, true);
  std::vector<Episode> episodes(n);
  for (size_t i = 0; i < n; ++i) {
    episodes[i] = Episode{playlist_,
                          "s" + std::to_string(i % 100),
                          "e" + std::to_string(i),
                          1,
                          static_cast<uint32_t>(i),
                          "E",
                          std::nullopt,
                          std::nullopt,
                          std::nullopt,
                          "x"};
  }
  ASSERT_OK(replace_channels(db_, playlist_, channels));
  ASSERT_OK(replace_vod_titles(db_, playlist_, films(n), {}, episodes));
  ASSERT_OK(replace_vod_titles(db_, playlist_, films(n), {}, episodes));  // a refresh over a full table
  EXPECT_EQ(indexes(), before);
  // How many of 0..n-1 leave remainder r by m.
  auto every = [&](size_t m, size_t r) { return static_cast<int64_t>((n - r + m - 1) / m); };
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies INDEXED BY movies_by_category WHERE category = 'Cat 3'"),
            every(7, 3));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels INDEXED BY channels_by_group WHERE group_name = 'G4'"),
            every(30, 4));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM episodes INDEXED BY episodes_by_series WHERE playlist_id = " +
                      std::to_string(playlist_) + " AND series_key = 's7'"),
            every(100, 7));
}

// The bulk cache is the replacement's alone: the connection keeps its own size after it, a
// smaller one grows for the write, and one set larger or in pages is left alone.
TEST_F(IndexRebuildTest, TheBulkCacheGivesTheConnectionItsSizeBack) {
  auto size = [&] { return query_int("PRAGMA cache_size"); };
  const int64_t bulk = -BulkWriteCache::kKibibytes;
  struct Case {
    int64_t own;
    int64_t during;
  };
  for (const Case c : {Case{-2000, bulk}, Case{bulk * 2, bulk * 2}, Case{500, 500}}) {
    ASSERT_OK(db_.exec(("PRAGMA cache_size = " + std::to_string(c.own)).c_str()));
    {
      BulkWriteCache cache(db_);
      EXPECT_EQ(size(), c.during) << c.own;
    }
    EXPECT_EQ(size(), c.own);
    ASSERT_OK(replace_channels(db_, playlist_, {}));
    ASSERT_OK(replace_vod_titles(db_, playlist_, films(3), {}, {}));
    EXPECT_EQ(size(), c.own);
  }
}

// A refresh's staged cache is raised to the bulk size when a first fill joins it, from whichever size the connection
// kept, and the connection gets its own size back after either.
TEST_F(IndexRebuildTest, AStagedCacheRaisedForAFirstFillStillGivesTheSizeBack) {
  auto size = [&] { return query_int("PRAGMA cache_size"); };
  const int64_t staged = -BulkWriteCache::kStagedKibibytes;
  const int64_t bulk = -BulkWriteCache::kKibibytes;
  struct Case {
    int64_t own;
    int64_t staged_size;
    int64_t raised;
  };
  const int64_t between = (staged + bulk) / 2;
  for (const Case c : {Case{-2000, staged, bulk}, Case{between, between, bulk}, Case{bulk * 2, bulk * 2, bulk * 2},
                       Case{500, 500, 500}}) {
    ASSERT_OK(db_.exec(("PRAGMA cache_size = " + std::to_string(c.own)).c_str()));
    {
      BulkWriteCache cache(db_, BulkWriteCache::kStagedKibibytes);
      EXPECT_EQ(size(), c.staged_size) << c.own;
      cache.raise_to(BulkWriteCache::kKibibytes);
      EXPECT_EQ(size(), c.raised) << c.own;
      cache.raise_to(BulkWriteCache::kStagedKibibytes);  // never lowered
      EXPECT_EQ(size(), c.raised) << c.own;
    }
    EXPECT_EQ(size(), c.own);
  }
}

// Indexes are dropped only for a table the transaction has emptied and only for a large
// batch; a transaction that rolls back brings them back by itself.
TEST_F(IndexRebuildTest, DropsOnlyWhenWorthwhileAndRollsBack) {
  const std::vector<std::string> before = indexes();
  auto has_film_indexes = [&] {
    return query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'movies_by_added'");
  };
  {
    auto tx = sql::Transaction::begin(db_);
    ASSERT_OK(tx);
    ASSERT_OK(IndexRebuild::drop_if_worthwhile(db_, "movies", playlist_, IndexRebuild::kMinRows - 1));
    EXPECT_EQ(has_film_indexes(), 1);
    auto dropped = IndexRebuild::drop_if_worthwhile(db_, "movies", playlist_, IndexRebuild::kMinRows);
    ASSERT_OK(dropped);
    EXPECT_EQ(has_film_indexes(), 0);
  }  // rolled back without a rebuild
  EXPECT_EQ(indexes(), before);

  ASSERT_OK(replace_vod_titles(db_, playlist_, films(1), {}, {}));
  auto other = add_playlist(db_, "Q", PlaylistKind::M3U, "http://s/q.m3u", std::nullopt);
  ASSERT_OK(other);
  auto playlists = {*other, playlist_ - 1};  // later and earlier ids than the stored row's
  for (const int64_t id : playlists) {
    auto tx = sql::Transaction::begin(db_);
    ASSERT_OK(tx);
    ASSERT_OK(IndexRebuild::drop_if_worthwhile(db_, "movies", id, IndexRebuild::kMinRows * 10));
    EXPECT_EQ(has_film_indexes(), 1) << id;  // another playlist's rows stay in the table
  }
  {
    auto tx = sql::Transaction::begin(db_);
    ASSERT_OK(tx);
    ASSERT_OK(IndexRebuild::drop_if_worthwhile(db_, "movies", playlist_, IndexRebuild::kMinRows * 10));
    EXPECT_EQ(has_film_indexes(), 0);  // only the playlist's own rows, about to be replaced
  }
}

// A replacement reads before it writes; while another connection holds the write lock (the UI saving a
// history row), it waits for its turn instead of failing with "database is locked".
TEST_F(IndexRebuildTest, AReplacementWaitsForAnotherWriterInsteadOfFailing) {
  const size_t n = IndexRebuild::kMinRows + 10;
  const std::vector<Channel> channels = numbered_channels(n, false);
  for (const bool films_too : {false, true}) {
    std::promise<void> locked;
    std::thread other([&] {
      auto db = open_database(dir_.file("library.db"));
      const bool began = db && db->exec(
                                   "BEGIN IMMEDIATE; INSERT INTO settings(key, value) VALUES ('k', 'v') "
                                   "ON CONFLICT(key) DO UPDATE SET value = value || 'v'");
      locked.set_value();
      ASSERT_TRUE(began);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_OK(db->exec("COMMIT"));
    });
    locked.get_future().wait();
    if (films_too) {
      EXPECT_OK(replace_vod_titles(db_, playlist_, films(n), {}, {}));
    } else {
      EXPECT_OK(replace_channels(db_, playlist_, channels));
    }
    other.join();
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), static_cast<int64_t>(n));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), static_cast<int64_t>(n));
  EXPECT_EQ(query_int("SELECT length(value) FROM settings WHERE key = 'k'"), 2);
}

}  // namespace
}  // namespace kr
