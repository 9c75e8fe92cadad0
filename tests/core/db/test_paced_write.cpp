// A playlist's first large list goes in short transactions; what it stores must be what one
// transaction would have stored, and a failure must leave nothing of it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/sqlite.h"
#include "db/channels.h"
#include "db/guide_match.h"
#include "db/paced_write.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

class PacedWriteTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
    ASSERT_OK(id);
    playlist_ = *id;
    auto other = add_playlist(db_, "Q", PlaylistKind::M3U, "http://s/q.m3u", std::nullopt);
    ASSERT_OK(other);
    other_ = *other;
  }

  // The list has duplicate keys (the later row wins) and a manual guide choice applies.
  std::vector<Channel> channels(int64_t playlist_id) {
    const size_t n = PacedWrite::kMinRows + 500;
    std::vector<Channel> out(n);
    for (size_t i = 0; i < n; ++i) {
      Channel& c = out[i];
      c.playlist_id = playlist_id;
      c.source_key = "k" + std::to_string(i % (n - 100));
      c.name = "Channel " + std::to_string(i);
      c.group_name = "G" + std::to_string(i % 17);
      c.stream_url = "http://s/" + std::to_string(i);
      if (i % 3 == 0) c.catchup = Catchup{CatchupMode::Shift, 3, std::nullopt};
      c.position = static_cast<uint32_t>(i);
    }
    return out;
  }

  std::vector<VodTitle> films(int64_t playlist_id, size_t n) {
    std::vector<VodTitle> out(n);
    for (size_t i = 0; i < n; ++i) {
      out[i].playlist_id = playlist_id;
      out[i].source_key = "f" + std::to_string(i % (n - 50));
      out[i].name = "Film " + std::to_string(i);
      out[i].category = "Cat " + std::to_string(i % 7);
      out[i].stream_url = "xtream:movie:" + std::to_string(i) + ".mkv";
      out[i].position = static_cast<uint32_t>(i);
    }
    return out;
  }

  // Every stored column of the playlist's rows of `table`, in key order.
  std::string rows(const std::string& table, const std::string& columns, int64_t playlist_id) {
    std::string row = "''";
    for (size_t at = 0, next = 0; next != std::string::npos; at = next + 2) {
      next = columns.find(", ", at);
      row += " || '|' || ifnull(" + columns.substr(at, next == std::string::npos ? next : next - at) + ", '-')";
    }
    auto st = db_.prepare("SELECT group_concat(r, '\n') FROM (SELECT " + row + " AS r FROM " + table +
                          " WHERE playlist_id = " + std::to_string(playlist_id) + " ORDER BY source_key)");
    EXPECT_TRUE(st);
    if (!st) return {};
    auto v = sql::scalar<std::optional<std::string>>(*st);
    EXPECT_TRUE(v);
    return v && *v ? **v : std::string();
  }

  static constexpr const char* kChannelColumns =
      "source_key, name, number, group_name, logo, stream_url, tvg_id, position, epg_id, catchup_mode, catchup_days, "
      "catchup_source";
  static constexpr const char* kFilmColumns =
      "source_key, name, category, poster, rating, year, added, stream_url, plot, position";

  int64_t playlist_ = 0;
  int64_t other_ = 0;
};

TEST_F(PacedWriteTest, AFirstListStoresWhatOneTransactionStores) {
  ASSERT_OK(set_guide_override(db_, playlist_, "k7", std::string("manual.id")));
  ASSERT_OK(set_guide_override(db_, other_, "k7", std::string("manual.id")));
  // The first list of P is written in short transactions; Q's goes in one, over rows it already has.
  Channel old;
  old.playlist_id = other_;
  old.source_key = "old";
  old.name = "Old";
  old.stream_url = "u";
  ASSERT_OK(replace_channels(db_, other_, std::vector<Channel>{old}));
  ASSERT_OK(replace_channels(db_, playlist_, channels(playlist_)));
  ASSERT_OK(replace_channels(db_, other_, channels(other_)));
  const std::string first = rows("channels", kChannelColumns, playlist_);
  EXPECT_EQ(first, rows("channels", kChannelColumns, other_));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(playlist_)),
            static_cast<int64_t>(PacedWrite::kMinRows + 400));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE epg_id = 'manual.id'"), 2);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE last_updated IS NOT NULL"), 2);

  ASSERT_OK(replace_vod_titles(db_, other_, films(other_, 10), {}, {}));
  ASSERT_OK(replace_vod_titles(db_, playlist_, films(playlist_, PacedWrite::kMinRows), {}, {}));
  ASSERT_OK(replace_vod_titles(db_, other_, films(other_, PacedWrite::kMinRows), {}, {}));
  EXPECT_EQ(rows("movies", kFilmColumns, playlist_), rows("movies", kFilmColumns, other_));
  EXPECT_FALSE(rows("movies", kFilmColumns, playlist_).empty());
}

// The last row fails (a trigger stands in for a full disk): nothing of the new list stays, and
// the playlist keeps its stamp as it was.
TEST_F(PacedWriteTest, AFailedFirstListLeavesNothing) {
  exec(
      "CREATE TRIGGER boom BEFORE INSERT ON channels WHEN NEW.name = 'Channel 20499' BEGIN SELECT RAISE(ABORT, "
      "'disk full'); END");
  exec(
      "CREATE TRIGGER film_boom BEFORE INSERT ON movies WHEN NEW.name = 'Film 19999' BEGIN SELECT RAISE(ABORT, "
      "'disk full'); END");
  EXPECT_FALSE(replace_channels(db_, playlist_, channels(playlist_)));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE last_updated IS NOT NULL"), 0);
  EXPECT_FALSE(replace_vod_titles(db_, playlist_, films(playlist_, PacedWrite::kMinRows), {}, {}));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), 0);
  // The connection is free for the next write.
  const auto list = channels(playlist_);
  EXPECT_OK(replace_channels(db_, playlist_, std::span<const Channel>(list).first(10)));
}

// A paced write hands the lock over as soon as another connection of the process waits for it,
// however long its own transactions may run: the other write lands while the paced one goes on.
TEST_F(PacedWriteTest, AWaitingWriterGetsTheLockBeforeTheRunEnds) {
  std::atomic<bool> landed{false};
  std::atomic<bool> writing{false};
  std::string failure;
  std::thread other([&] {
    auto db = open_database(dir_.file("library.db"));
    if (!db) return;
    while (!writing) std::this_thread::yield();
    auto st = db->exec("INSERT INTO settings(key, value) VALUES ('k', 'v')");
    if (!st) failure = display_core_error(st.error());
    landed = true;
  });
  PacedWrite paced(db_, std::nullopt, std::chrono::hours(1));
  auto insert = db_.prepare("INSERT INTO search_history(profile_id, query, at) VALUES (1, ?1, 0)");
  ASSERT_OK(insert);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int64_t rows = 0;
  for (; !landed && std::chrono::steady_clock::now() < deadline; ++rows) {
    ASSERT_OK(paced.open());
    writing = true;
    insert->reset();
    ASSERT_OK(insert->bind(1, "q" + std::to_string(rows)).run());
    ASSERT_OK(paced.wrote());
  }
  const bool landed_during_run = landed;
  ASSERT_OK(paced.finish());
  other.join();
  EXPECT_TRUE(landed_during_run) << "the other write did not land while the paced one ran";
  EXPECT_EQ(failure, "");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key = 'k'"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM search_history"), rows);
}

// A paced run of rows with no time of its own to commit, beside other writers.
class PacedRun {
 public:
  explicit PacedRun(Db& db) : paced_(db, std::nullopt, std::chrono::hours(1)) {
    auto insert = db.prepare("INSERT INTO search_history(profile_id, query, at) VALUES (1, ?1, 0)");
    EXPECT_TRUE(insert);
    if (insert) insert_.emplace(std::move(*insert));
  }
  PacedWrite& paced() { return paced_; }
  Status row() {
    KR_TRY_VOID(paced_.open());
    insert_->reset();
    return insert_->bind(1, "q" + std::to_string(rows_++)).run();
  }
  // Rows until another connection's write, begun while the run holds the lock, lands; on a bulk writer's thread
  // when `bulk`.
  bool other_write_lands(const std::filesystem::path& file, bool bulk) {
    std::atomic<bool> landed{false};
    std::atomic<bool> writing{false};
    std::thread other([&] {
      auto db = open_database(file);
      if (!db) return;
      std::optional<BulkWritesOnThisThread> marked;
      if (bulk) marked.emplace();
      while (!writing) std::this_thread::yield();
      (void)db->exec("INSERT INTO settings(key, value) VALUES ('k', 'v')");
      landed = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ok = true;
    while (ok && !landed && std::chrono::steady_clock::now() < deadline) {
      ok = static_cast<bool>(row());
      writing = true;
      ok = ok && static_cast<bool>(paced_.wrote());
    }
    writing = true;
    other.join();
    return ok && landed;
  }
  // The commits of rows written a millisecond apart for 20 short transactions' time.
  int commits_over_a_while() {
    int commits = 0;
    const auto end = std::chrono::steady_clock::now() + 20 * PacedWrite::kBusyChunkTime;
    while (std::chrono::steady_clock::now() < end) {
      EXPECT_OK(row());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_OK(paced_.wrote());
      if (!paced_.holds()) ++commits;
    }
    return commits;
  }

 private:
  PacedWrite paced_;
  std::optional<sql::Statement> insert_;
  int rows_ = 0;
};

// Once another writer has waited, the run's transactions stay short for a while, however long they may be otherwise
// and though the run waited for a write itself since: the next write that comes waits for the open one's commit,
// which writes all that transaction wrote.
TEST_F(PacedWriteTest, AfterAWriterWaitedTheRunsTransactionsStayShort) {
  PacedRun run(db_);
  ASSERT_TRUE(run.other_write_lands(dir_.file("library.db"), false));
  // The run's own wait for another write since then hides the other's wait from it no more.
  ASSERT_OK(run.paced().finish());
  {
    auto holder = open_database(dir_.file("library.db"));
    ASSERT_OK(holder);
    ASSERT_OK(holder->exec("BEGIN IMMEDIATE"));
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (void)holder->exec("COMMIT");
    });
    ASSERT_OK(run.row());
    release.join();
  }
  const int commits = run.commits_over_a_while();
  ASSERT_OK(run.paced().finish());
  EXPECT_GE(commits, 2);
}

// Another bulk writer's wait (a second job's) leaves the run's transactions long: both jobs would only commit more.
TEST_F(PacedWriteTest, AnotherBulkWritersWaitLeavesTheRunsTransactionsLong) {
  // A window's wait of an earlier test in this process has passed.
  while (another_writer_waited_within(db_, PacedWrite::kBusyWhile))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  PacedRun run(db_);
  ASSERT_TRUE(run.other_write_lands(dir_.file("library.db"), true));
  const int commits = run.commits_over_a_while();
  ASSERT_OK(run.paced().finish());
  EXPECT_EQ(commits, 0);
}

// A large list over one the playlist has: its new rows stay unseen until they are all in, then
// replace the old ones whole, matched to the guide as the matching over the stored rows would.
TEST_F(PacedWriteTest, ARefreshShowsItsNewListWholeAndMatched) {
  // Guide ids for the channels' own ids (some in capitals) and display names for others.
  for (int i = 0; i < 300; ++i) {
    exec("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (" + std::to_string(playlist_) + ", 'id" +
         std::to_string(i) + "', 'channel" + std::to_string(1000 + i) + "')");
  }
  ASSERT_OK(set_guide_override(db_, playlist_, "k7", std::string("manual.id")));
  auto old_list = channels(playlist_);
  for (Channel& c : old_list) c.name = "Old " + c.name;
  ASSERT_OK(replace_channels(db_, playlist_, old_list));
  auto list = channels(playlist_);
  for (size_t i = 0; i < list.size(); i += 3) list[i].tvg_id = (i % 2 ? "ID" : "id") + std::to_string(i % 400);

  auto reader = open_database(dir_.file("library.db"));
  ASSERT_OK(reader);
  const auto shown_names = [&] {
    auto rows = list_channels(*reader, ChannelView::all(), std::nullopt, 1);
    EXPECT_TRUE(rows);
    std::set<std::string> prefixes;
    if (rows) {
      for (const Channel& c : *rows) prefixes.insert(c.name.substr(0, c.name.find(' ')));
    }
    return std::pair{rows ? rows->size() : 0, prefixes};
  };
  {
    PacedWrite paced(db_, playlist_);
    auto fill = ChannelFill::prepare_staged(db_, playlist_);
    ASSERT_OK(fill);
    ASSERT_OK(fill->add(paced, list));
    ASSERT_OK(paced.finish());
    // Written and committed, not yet shown.
    EXPECT_EQ(shown_names(), (std::pair{old_list.size() - 100, std::set<std::string>{"Old"}}));
    EXPECT_EQ(*count_channels(*reader, playlist_), old_list.size() - 100);
    ASSERT_OK(fill->finish(paced));
    EXPECT_EQ(shown_names(), (std::pair{list.size() - 100, std::set<std::string>{"Channel"}}));
    ASSERT_OK(fill->remove_old());
  }
  EXPECT_EQ(shown_names(), (std::pair{list.size() - 100, std::set<std::string>{"Channel"}}));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), static_cast<int64_t>(list.size() - 100));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE epg_id = 'manual.id'"), 1);

  // The matching over the stored rows finds what the staged one wrote.
  const std::string staged = rows("channels", kChannelColumns, playlist_);
  EXPECT_GT(query_int("SELECT COUNT(*) FROM channels WHERE epg_id LIKE 'id%'"), 1000);
  ASSERT_OK(match_guide_channels(db_, playlist_));
  EXPECT_EQ(rows("channels", kChannelColumns, playlist_), staged);
}

// A refresh that fails part way, or keeps a list, leaves the shown rows as they were and takes
// back what it wrote.
TEST_F(PacedWriteTest, AFailedOrKeptRefreshLeavesTheOldListWhole) {
  ASSERT_OK(replace_channels(db_, playlist_, channels(playlist_)));
  ASSERT_OK(replace_vod_titles(db_, playlist_, films(playlist_, PacedWrite::kMinRows), {}, {}));
  const std::string old_channels = rows("channels", kChannelColumns, playlist_);
  const std::string old_films = rows("movies", kFilmColumns, playlist_);
  const int64_t stamp = query_int("SELECT last_updated FROM playlists WHERE id = " + std::to_string(playlist_));

  exec(
      "CREATE TRIGGER boom BEFORE INSERT ON channels WHEN NEW.name = 'New 20499' BEGIN SELECT RAISE(ABORT, "
      "'disk full'); END");
  auto list = channels(playlist_);
  for (Channel& c : list) c.name = "New " + c.name.substr(8);
  EXPECT_FALSE(replace_channels(db_, playlist_, list));
  EXPECT_EQ(rows("channels", kChannelColumns, playlist_), old_channels);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), static_cast<int64_t>(PacedWrite::kMinRows + 400));
  EXPECT_EQ(query_int("SELECT last_updated FROM playlists WHERE id = " + std::to_string(playlist_)), stamp);

  // Kept films stay as they were while the series are replaced.
  std::vector<SeriesTitle> series(PacedWrite::kMinRows);
  for (size_t i = 0; i < series.size(); ++i) {
    series[i].playlist_id = playlist_;
    series[i].source_key = "s" + std::to_string(i);
    series[i].name = "Series " + std::to_string(i);
    series[i].position = static_cast<uint32_t>(i);
  }
  auto new_films = films(playlist_, PacedWrite::kMinRows);
  for (VodTitle& f : new_films) f.name = "New " + f.name;
  ASSERT_OK(replace_vod_titles(db_, playlist_, new_films, series, {}, KeptVod{true, false}));
  EXPECT_EQ(rows("movies", kFilmColumns, playlist_), old_films);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), static_cast<int64_t>(PacedWrite::kMinRows - 50));
  auto counts = count_playlist_vod_titles(db_, playlist_);
  ASSERT_OK(counts);
  EXPECT_EQ(counts->second, PacedWrite::kMinRows);
}

// The one text a query of a playlist (?1) gives, or none.
std::string playlist_text(Db& db, const char* sql, int64_t playlist_id) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st);
  if (!st) return {};
  st->bind(1, playlist_id);
  auto v = sql::scalar<std::optional<std::string>>(*st);
  EXPECT_TRUE(v);
  return v && *v ? **v : std::string();
}

// The films readers see of a playlist, every stored column but the playlist, in key order.
std::string shown_films(Db& db, int64_t playlist_id) {
  return playlist_text(
      db,
      "SELECT group_concat(r, '\n') FROM (SELECT v.source_key || '|' || v.name || '|' || ifnull(v.category, '-') || "
      "'|' || v.stream_url || '|' || v.position AS r FROM movies v JOIN playlists p ON p.id = v.playlist_id AND "
      "v.generation IN (-1, p.film_generation) WHERE v.playlist_id = ?1 ORDER BY v.source_key)",
      playlist_id);
}

// A refresh leaves the rows it finds unchanged where they are: they keep their ids, and what readers
// see before the switch is the old list and after it the new one, as a first fill of it would store it.
TEST_F(PacedWriteTest, ARefreshKeepsItsUnchangedRowsAndShowsTheNewListWhole) {
  const size_t n = PacedWrite::kMinRows + 1000;
  const auto old_list = films(playlist_, n);
  ASSERT_OK(replace_vod_titles(db_, playlist_, old_list, {}, {}));
  const std::string old_shown = shown_films(db_, playlist_);
  const auto id_of = [&](const std::string& key) {
    return query_int("SELECT rowid FROM movies WHERE playlist_id = " + std::to_string(playlist_) +
                     " AND source_key = '" + key + "'");
  };
  const int64_t unchanged_id = id_of("f51");

  // Changed, moved, dropped and new rows, and keys given twice: once as stored and then changed, and the other way.
  auto list = films(playlist_, n);
  for (size_t i = 0; i < n; i += 5) list[i].name = "Changed " + list[i].name;
  for (size_t i = 3; i < n; i += 50) list[i].position += 100000;
  list.resize(n - 300);
  for (size_t i = 0; i < 200; ++i) {
    VodTitle f = list[i + 1];
    f.source_key = "new" + std::to_string(i);
    list.push_back(f);
  }
  VodTitle twice = list[61];
  twice.name = "Later " + twice.name;
  list.push_back(twice);
  list.push_back(old_list[n - 50 + 5]);  // f5 as stored, after its changed row

  auto reader = open_database(dir_.file("library.db"));
  ASSERT_OK(reader);
  {
    PacedWrite paced(db_, playlist_);
    auto fill = VodFill::prepare_staged(db_, playlist_);
    ASSERT_OK(fill);
    ASSERT_OK(fill->add(paced, list, {}, {}));
    ASSERT_OK(paced.finish());
    EXPECT_EQ(shown_films(*reader, playlist_), old_shown);
    ASSERT_OK(fill->finish(paced));
  }
  ASSERT_OK(replace_vod_titles(db_, other_, list, {}, {}));
  const std::string fresh = shown_films(db_, other_);
  EXPECT_EQ(shown_films(*reader, playlist_), fresh);
  EXPECT_NE(fresh, old_shown);
  EXPECT_EQ(id_of("f51"), unchanged_id);
  // Nothing but the shown rows is left.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies WHERE playlist_id = " + std::to_string(playlist_)),
            query_int("SELECT COUNT(*) FROM movies WHERE playlist_id = " + std::to_string(other_)));
  auto listed = list_movies(db_, VodView::all(), std::nullopt, 1);
  ASSERT_OK(listed);
  EXPECT_EQ(listed->size(), 2 * static_cast<size_t>(query_int("SELECT COUNT(*) FROM movies WHERE playlist_id = " +
                                                              std::to_string(other_))));

  // The same list again rewrites no row, but for keys it gives twice whose first row differs from the last (f0 to f49,
  // f61).
  const auto ids = [&] {
    auto st = db_.prepare(
        "SELECT group_concat(rowid) FROM (SELECT rowid FROM movies WHERE source_key != 'f61' AND (source_key GLOB "
        "'new*' OR CAST(substr(source_key, 2) AS INTEGER) >= 50) ORDER BY rowid)");
    EXPECT_TRUE(st);
    auto v = st ? sql::scalar<std::string>(*st) : Result<std::string>(std::string());
    return v ? *v : std::string();
  };
  const std::string before = ids();
  ASSERT_OK(replace_vod_titles(db_, playlist_, list, {}, {}));
  EXPECT_EQ(shown_films(db_, playlist_), fresh);
  EXPECT_EQ(ids(), before);
}

// The channels readers see of a playlist, every stored column but the playlist, in key order.
std::string shown_channels(Db& db, int64_t playlist_id) {
  return playlist_text(
      db,
      "SELECT group_concat(r, '\n') FROM (SELECT c.source_key || '|' || c.name || '|' || ifnull(c.number, '-') || '|' "
      "|| ifnull(c.group_name, '-') || '|' || c.stream_url || '|' || ifnull(c.tvg_id, '-') || '|' || c.position || '|' "
      "|| ifnull(c.epg_id, '-') || '|' || ifnull(c.catchup_mode, '-') || '|' || ifnull(c.catchup_days, '-') AS r FROM "
      "channels c JOIN playlists p ON p.id = c.playlist_id AND c.generation IN (-1, p.channel_generation) WHERE "
      "c.playlist_id = ?1 ORDER BY c.source_key)",
      playlist_id);
}

// As for the films: a channel refresh leaves the rows it finds unchanged (guide match included) where they are, and
// readers see the old list until the switch and then the new one, matched as a first fill of it would be.
TEST_F(PacedWriteTest, ARefreshKeepsItsUnchangedChannelsAndShowsTheNewListWhole) {
  for (const int64_t p : {playlist_, other_}) {
    for (int i = 0; i < 300; ++i) {
      exec("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (" + std::to_string(p) + ", 'id" +
           std::to_string(i) + "', 'channel" + std::to_string(1000 + i) + "')");
    }
    ASSERT_OK(set_guide_override(db_, p, "k7", std::string("manual.id")));
  }
  const auto old_list = channels(playlist_);
  ASSERT_OK(replace_channels(db_, playlist_, old_list));
  const std::string old_shown = shown_channels(db_, playlist_);
  const auto id_of = [&](const std::string& key) {
    return query_int("SELECT rowid FROM channels WHERE playlist_id = " + std::to_string(playlist_) +
                     " AND source_key = '" + key + "'");
  };
  // Unchanged and matched to the guide by its name.
  const int64_t unchanged_id = id_of("k1052");

  // Changed, moved, dropped and new rows, new guide matches, and a key given twice, once as stored and then changed.
  auto list = old_list;
  for (size_t i = 0; i < list.size(); i += 5) list[i].name = "Changed " + list[i].name;
  for (size_t i = 3; i < list.size(); i += 50) list[i].position += 100000;
  for (size_t i = 9; i < list.size(); i += 40) list[i].tvg_id = "ID" + std::to_string(i % 300);
  for (size_t i = 11; i < list.size(); i += 40) list[i].catchup.reset();
  list.resize(list.size() - 700);
  for (size_t i = 0; i < 200; ++i) {
    Channel c = list[i + 1];
    c.source_key = "new" + std::to_string(i);
    list.push_back(c);
  }
  Channel twice = list[61];
  twice.group_name = "Later";
  list.push_back(twice);

  auto reader = open_database(dir_.file("library.db"));
  ASSERT_OK(reader);
  {
    PacedWrite paced(db_, playlist_);
    auto fill = ChannelFill::prepare_staged(db_, playlist_);
    ASSERT_OK(fill);
    ASSERT_OK(fill->add(paced, list));
    ASSERT_OK(paced.finish());
    EXPECT_EQ(shown_channels(*reader, playlist_), old_shown);
    ASSERT_OK(fill->finish(paced));
    ASSERT_OK(fill->remove_old());
  }
  ASSERT_OK(replace_channels(db_, other_, list));
  const std::string fresh = shown_channels(db_, other_);
  EXPECT_EQ(shown_channels(*reader, playlist_), fresh);
  EXPECT_NE(fresh, old_shown);
  EXPECT_EQ(id_of("k1052"), unchanged_id);
  EXPECT_EQ(query_int("SELECT epg_id = 'id52' FROM channels WHERE rowid = " + std::to_string(unchanged_id)), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(playlist_) +
                      " AND epg_id = 'manual.id'"),
            1);
  // Nothing but the shown rows is left, and the store's readers see them.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(playlist_)),
            query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = " + std::to_string(other_)));
  EXPECT_EQ(*count_channels(*reader, playlist_), *count_channels(*reader, other_));
  auto listed = list_channels(*reader, ChannelView::all(), std::nullopt, 1);
  ASSERT_OK(listed);
  EXPECT_EQ(listed->size(), 2 * static_cast<size_t>(*count_channels(*reader, other_)));

  // The same list again rewrites no row, not even the one whose manual guide choice differs from the guide's match,
  // but for the key given twice.
  const auto ids = [&] {
    auto st = db_.prepare("SELECT group_concat(rowid) FROM (SELECT rowid FROM channels WHERE playlist_id = " +
                          std::to_string(playlist_) + " AND source_key != 'k61' ORDER BY rowid)");
    EXPECT_TRUE(st);
    auto v = st ? sql::scalar<std::string>(*st) : Result<std::string>(std::string());
    return v ? *v : std::string();
  };
  const std::string before = ids();
  ASSERT_OK(replace_channels(db_, playlist_, list));
  EXPECT_EQ(shown_channels(db_, playlist_), fresh);
  EXPECT_EQ(ids(), before);
}

// A manual guide choice taken back while a refresh writes: the channel ends with the guide's own match, as after a
// refresh that began without the choice.
TEST_F(PacedWriteTest, AManualChoiceTakenBackDuringARefreshLeavesTheGuidesMatch) {
  exec("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (" + std::to_string(playlist_) +
       ", 'id7', 'new7')");
  ASSERT_OK(set_guide_override(db_, playlist_, "k7", std::string("manual.id")));
  auto list = channels(playlist_);
  ASSERT_OK(replace_channels(db_, playlist_, list));
  for (Channel& c : list) {
    if (c.source_key == "k7") c.name = "New 7";
  }
  auto window = open_database(dir_.file("library.db"));
  ASSERT_OK(window);
  {
    PacedWrite paced(db_, playlist_);
    auto fill = ChannelFill::prepare_staged(db_, playlist_);
    ASSERT_OK(fill);
    ASSERT_OK(fill->add(paced, list));
    ASSERT_OK(paced.finish());
    ASSERT_OK(set_guide_override(*window, playlist_, "k7", std::nullopt));
    ASSERT_OK(fill->finish(paced));
    ASSERT_OK(fill->remove_old());
  }
  auto k7 = find_channel_by_ref(db_, channel_ref(playlist_, "k7"));
  ASSERT_OK(k7);
  ASSERT_TRUE(k7->has_value());
  EXPECT_EQ((*k7)->epg_id, std::optional<std::string>("id7"));
}

// Stored row ids too far apart to mark: the refresh writes every row again, and shows the new list all the same.
TEST_F(PacedWriteTest, ARefreshOverRowIdsFarApartShowsTheNewListWhole) {
  auto list = films(playlist_, PacedWrite::kMinRows);
  ASSERT_OK(replace_vod_titles(db_, playlist_, list, {}, {}));
  exec("INSERT INTO movies(rowid, playlist_id, source_key, name, stream_url, position, generation) VALUES (" +
       std::to_string(LastingRows::kMaxSpan * 4) + ", " + std::to_string(playlist_) +
       ", 'gone', 'Gone', 'http://s/gone', 99999, -1)");
  for (size_t i = 0; i < list.size(); i += 7) list[i].name = "Changed " + list[i].name;
  ASSERT_OK(replace_vod_titles(db_, playlist_, list, {}, {}));
  ASSERT_OK(replace_vod_titles(db_, other_, list, {}, {}));
  EXPECT_EQ(shown_films(db_, playlist_), shown_films(db_, other_));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies WHERE playlist_id = " + std::to_string(playlist_)),
            query_int("SELECT COUNT(*) FROM movies WHERE playlist_id = " + std::to_string(other_)));
}

// Foreign keys are off for the bulk writes: rows of a playlist that is gone are still refused,
// in one transaction and in short ones alike.
TEST_F(PacedWriteTest, RowsOfAPlaylistThatIsGoneAreRefused) {
  constexpr int64_t kGone = 999;
  const auto many = channels(kGone);
  for (const size_t n : {size_t{3}, many.size()}) {
    EXPECT_FALSE(replace_channels(db_, kGone, std::span<const Channel>(many).first(n))) << n;
    EXPECT_FALSE(replace_vod_titles(db_, kGone, films(kGone, n + 50), {}, {})) << n;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels") + query_int("SELECT COUNT(*) FROM movies"), 0) << n;
  }
  EXPECT_EQ(query_int("PRAGMA foreign_keys"), 1);
  EXPECT_OK(replace_channels(db_, kGone, {}));  // nothing to refuse
}

// A take-back on a disk that a log of changes already in the file filled (the log is not
// limited by the library's page limit) cannot write its own changes; handing the log's space back
// lets it. Only a real file system shows this: the page-limit road never runs out of log space.
TEST_F(PacedWriteTest, ATakeBackOnADiskFullOfLogTriesAgainAfterACheckpoint) {
  const auto disk = library_on_small_disk(int64_t{12} << 20);
  if (!disk->mounted()) {
    db_ = Db();
    GTEST_SKIP() << "needs a tmpfs (root): the page-limit road never fills the log's disk";
  }
  exec("PRAGMA wal_autocheckpoint = 0");
  exec("CREATE TABLE filler(x BLOB)");
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
      "INSERT INTO filler SELECT zeroblob(2000) FROM n");
  exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // The pages are in the file; their new versions fill the log.
  exec("UPDATE filler SET x = randomblob(2000)");
  {
    // The rest of the disk goes to another file.
    std::FILE* f = std::fopen(dir_.file("other.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  int attempts = 0;
  const Status taken = take_back_write(db_, [&]() -> Status {
    ++attempts;
    return db_.exec("DELETE FROM filler WHERE rowid > 1400");
  });
  EXPECT_OK(taken);
  EXPECT_EQ(attempts, 2);  // the first met the full disk
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM filler"), 1400);
  db_ = Db();
}

}  // namespace
}  // namespace kr
