// The guide import writes in short transactions: other connections get their turn in between,
// and a guide that fails to read never reaches the library.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "db/bulk_writes.h"
#include "db/channels.h"
#include "db/guide.h"
#include "db/guide_match.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "epg/guide_import.h"
#include "stalker/links.h"
#include "support/db_fixture.h"
#include "support/failing_reader.h"
#include "support/guide_table.h"
#include "support/http_server.h"
#include "support/log_salt.h"

namespace kr {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kJan1 = 1'704'067'200'000;  // 2024-01-01 00:00 UTC
constexpr int64_t kHour = 3'600'000;

std::string xmltv_time(int64_t ms) { return format_xmltv_time(ms / 1000); }

std::string prog(const std::string& channel, int hour, const std::string& title) {
  return "<programme start=\"" + xmltv_time(kJan1 + hour * kHour) + "\" stop=\"" +
         xmltv_time(kJan1 + (hour + 1) * kHour) + "\" channel=\"" + channel + "\"><title>" + title +
         "</title></programme>";
}

// Guide channels c0..c<n-1> named `name` N, each with three programmes titled `title`, channel by channel.
std::string guide(int channels, const std::string& title, const std::string& name = "Channel") {
  std::string doc = "<tv>";
  for (int c = 0; c < channels; ++c) {
    doc += "<channel id=\"c" + std::to_string(c) + "\"><display-name>" + name + " " + std::to_string(c) +
           "</display-name></channel>";
  }
  // Each programme's text around its channel id, made once: a large guide made programme by programme took the
  // sanitizers' unoptimised build longer than its import.
  std::string before[3];
  std::string after[3];
  for (int h = 0; h < 3; ++h) {
    const std::string whole = prog("\x01", h, title);
    const size_t at = whole.find('\x01');
    before[h] = whole.substr(0, at);
    after[h] = whole.substr(at + 1);
  }
  for (int c = 0; c < channels; ++c) {
    const std::string id = "c" + std::to_string(c);
    for (int h = 0; h < 3; ++h) doc.append(before[h]).append(id).append(after[h]);
  }
  return doc + "</tv>";
}

using test::FailingReader;

// Gives the text in small pieces and runs `halfway` once, when half of it has been read.
class ProbingReader final : public ByteReader {
 public:
  ProbingReader(std::string data, std::function<void()> halfway) : data_(std::move(data)), halfway_(halfway) {}
  Result<size_t> read(std::span<char> out) override {
    if (pos_ >= data_.size() / 2 && halfway_) std::exchange(halfway_, nullptr)();
    const size_t n = std::min({out.size(), data_.size() - pos_, size_t{512}});
    std::memcpy(out.data(), data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string data_;
  std::function<void()> halfway_;
  size_t pos_ = 0;
};

// A refresh writes the playlist's new guide into a table of its own, which replaces the playlist's guide table;
// another playlist's guide, smaller or larger, stays as it was. The tests run alone and beside each.
enum class Road { Alone, BesideASmallerGuide, BesideALargerGuide };

class GuideImportChunks : public test::DbTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://example.test/p.m3u", std::nullopt);
    ASSERT_OK(id);
    playlist_ = *id;
    add_other_guide(db_);
    ASSERT_OK(replace_channels(db_, playlist_, channel_list()));
    synchronous_ = query_int("PRAGMA synchronous");
  }

  // Channels 0..5 named "Channel N", of guide id CN.
  static std::vector<Channel> channel_list() {
    std::vector<Channel> channels(6);
    for (uint32_t i = 0; i < channels.size(); ++i) {
      channels[i].source_key = std::to_string(i);
      channels[i].name = "Channel " + std::to_string(i);
      channels[i].tvg_id = "C" + std::to_string(i);
      channels[i].stream_url = "http://example.test/" + std::to_string(i);
      channels[i].position = i;
    }
    return channels;
  }

  // Beside another guide: a second playlist whose guide holds one programme or more than the tests' guides hold.
  void add_other_guide(Db& db) {
    if (GetParam() == Road::Alone) return;
    auto other = add_playlist(db, "Q", PlaylistKind::M3U, "http://example.test/q.m3u", std::nullopt);
    ASSERT_OK(other);
    other_ = *other;
    std::string doc = "<tv>";
    const int hours = GetParam() == Road::BesideALargerGuide ? 40 : 1;
    for (int h = 0; h < hours; ++h) doc += prog("c0", h, "Other");
    ASSERT_OK(import_xmltv(db, *other, doc + "</tv>", kMin, kMax));
    other_guide_ = hours;
  }

  // The other playlist's programmes, stored and shown, each once.
  void expect_other_guide_whole() {
    if (other_ == 0) return;
    const std::string of = " WHERE playlist_id = " + std::to_string(other_);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_) + of), other_guide_);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, other_) + " WHERE title = 'Other'"),
              other_guide_);
  }

  // The playlist's programmes, none left in a table beside its guide or in a file no row names, and the other
  // playlist's guide whole.
  int64_t stored_programmes() {
    expect_other_guide_whole();
    EXPECT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{});
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('" +
                        guide_table(playlist_) + "_next', '" + guide_table(playlist_) + "_old')"),
              0);
    return query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_) +
                     " WHERE playlist_id = " + std::to_string(playlist_));
  }

  // From the first time it runs, every insert of a programme of `channel` fails, whichever table it goes to.
  std::function<void()> fail_inserts_of(const std::string& channel) {
    return [this, channel, armed = false]() mutable {
      if (!std::exchange(armed, true)) fail_programme_inserts_when("NEW.epg_id = '" + channel + "'");
    };
  }

  // Another connection to the library that gives up at once when it is locked.
  Db impatient() {
    auto db = open_database(dir_.file("library.db"));
    EXPECT_TRUE(db);
    if (!db) return {};
    sqlite3_busy_timeout(db->raw(), 0);
    return std::move(*db);
  }

  // Each guide id with its titles and how many programmes have each, as readers see them.
  std::string by_channel(Db& db) {
    auto st = db.prepare("SELECT epg_id, title, COUNT(*) FROM " + test::all_programmes(db) +
                         " g WHERE g.playlist_id = ?1 GROUP BY epg_id, title ORDER BY epg_id, title");
    EXPECT_TRUE(st);
    if (!st) return {};
    st->bind(1, playlist_);
    std::string out;
    while (sqlite3_step(st->raw()) == SQLITE_ROW) {
      out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 0))) + "=" +
             reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 1)) + "*" +
             std::to_string(sqlite3_column_int64(st->raw(), 2)) + " ";
    }
    return out;
  }

  // The playlist's shown channels with their matches, as readers see them.
  std::string matches(Db& db) {
    auto st = db.prepare(
        "SELECT group_concat(x, ' ') FROM (SELECT c.source_key || ':' || ifnull(c.epg_id, '-') AS x FROM channels c "
        "JOIN playlists p ON p.id = c.playlist_id WHERE c.playlist_id = ?1 AND c.generation IN (-1, "
        "p.channel_generation) ORDER BY c.position)");
    EXPECT_TRUE(st);
    if (!st) return {};
    st->bind(1, playlist_);
    if (sqlite3_step(st->raw()) != SQLITE_ROW) return {};
    const auto* text = sqlite3_column_text(st->raw(), 0);
    return text ? reinterpret_cast<const char*>(text) : "";
  }

  // The matches, and whether matching the playlist again would change any.
  std::string matches_as_a_new_match_leaves_them() {
    const std::string now = matches(db_);
    EXPECT_OK(match_guide_channels(db_, playlist_));
    EXPECT_EQ(matches(db_), now);
    return now;
  }

  // Everything an import changes: programmes, guide channels, matches and the stamp.
  std::string state() {
    std::string out = by_channel(db_) + "|";
    auto st = db_.prepare(
        "SELECT group_concat(x, ' ') FROM (SELECT epg_id || ':' || name_key AS x FROM guide_channels ORDER BY rowid)\n"
        "UNION ALL SELECT group_concat(x, ' ') FROM\n"
        "  (SELECT source_key || ':' || ifnull(epg_id, '-') AS x FROM channels ORDER BY position)\n"
        "UNION ALL SELECT ifnull(epg_updated, '-') || ',' || ifnull(epg_error, '-') FROM playlists");
    EXPECT_TRUE(st);
    if (!st) return out;
    while (sqlite3_step(st->raw()) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(st->raw(), 0);
      out += (text ? reinterpret_cast<const char*>(text) : "-") + std::string("|");
    }
    return out;
  }

  // The connection is as the import found it: no staging database left (the shown guides' files it reads stay), its
  // checks, log copying and log syncing back as they were.
  void expect_connection_restored() {
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp') AND name NOT "
                        "GLOB 'kr_guide_*'"),
              0);
    EXPECT_EQ(query_int("PRAGMA foreign_keys"), 1);
    EXPECT_EQ(query_int("PRAGMA wal_autocheckpoint"), 1000);
    EXPECT_EQ(query_int("PRAGMA synchronous"), synchronous_);
  }

  // The smallest write transactions (a channel's programmes when moving them, a single row when
  // writing a first guide or emptying a replaced one), with `hook` between them.
  static GuideImportPacing tiny(std::function<void()> hook) {
    GuideImportPacing p;
    p.chunk_rows = 1;
    p.fixed_rows = true;
    p.drop_whole_rows = 2;
    p.between_chunks = std::move(hook);
    return p;
  }

  int64_t playlist_ = 0;
  int64_t other_ = 0;
  int64_t other_guide_ = 0;
  int64_t synchronous_ = 0;
};

// Other writers get their turn between the import's transactions, and readers see the old guide
// whole until the new one is shown whole.
TEST_P(GuideImportChunks, WritersGetTheirTurnAndSeeOneWholeGuide) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
  Db ui = impatient();
  std::vector<std::string> seen;
  int writes = 0;
  auto counts =
      import_xmltv(db_, playlist_, guide(6, "New"), kMin, kMax, tiny([&] {
                     EXPECT_OK(save_history(ui, 1, "channel", "1:" + std::to_string(writes++), "Channel", 0, 0, 0));
                     seen.push_back(by_channel(ui));
                   }));
  ASSERT_OK(counts);
  EXPECT_EQ(*counts, (GuideImportCounts{6, 18, 6}));
  const std::string old_guide = "c0=Old*3 c1=Old*3 c2=Old*3 c3=Old*3 c4=Old*3 c5=Old*3 ";
  const std::string new_guide = "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ";
  // Each new programme in its own transaction, then the old ones go in theirs.
  ASSERT_GE(seen.size(), 18u);
  size_t i = 0;
  while (i < seen.size() && seen[i] == old_guide) ++i;
  EXPECT_GE(i, 18u);
  while (i < seen.size() && seen[i] == new_guide) ++i;
  EXPECT_EQ(i, seen.size()) << ::testing::PrintToString(seen);
  EXPECT_EQ(by_channel(db_), new_guide);
  EXPECT_EQ(stored_programmes(), 18);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), writes);
  expect_connection_restored();
}

// While it writes the guide the import writes nothing into the library's log, so that the window's writes between
// its transactions never meet it there, nor begin the log again (the first write of a new round of the log syncs
// its header). A write that begins the log again gives its header a new salt.
TEST_P(GuideImportChunks, TheGuideIsWrittenApartFromTheLibrarysLog) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
  Db ui = impatient();
  leave_checkpoints_to_bulk_writes(ui);
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  int writes = 0;
  int begun_by_the_window = 0;
  int begun_by_the_import = 0;
  std::string last = salt();
  auto counts =
      import_xmltv(db_, playlist_, guide(6, "New"), kMin, kMax, tiny([&] {
                     const std::string before = salt();
                     if (before != last) ++begun_by_the_import;
                     EXPECT_OK(save_history(ui, 1, "channel", "1:" + std::to_string(writes++), "Channel", 0, 0, 0));
                     last = salt();
                     if (last != before) ++begun_by_the_window;
                   }));
  ASSERT_OK(counts);
  EXPECT_GE(writes, 18);
  EXPECT_EQ(begun_by_the_import, 0);
  EXPECT_EQ(begun_by_the_window, 0) << "of " << writes << " writes";
  EXPECT_EQ(by_channel(db_), "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ");
}

// A first guide writes its matches into the library ahead of the switch, a short transaction each, and the log is
// copied after each: the copies never begin the log again, so that neither those transactions nor the window's
// writes between them sync its header.
TEST_P(GuideImportChunks, AFirstGuidesMatchesWrittenAheadBeginNoRoundOfTheLog) {
  Db ui = impatient();
  leave_checkpoints_to_bulk_writes(ui);
  ASSERT_OK(save_history(ui, 1, "channel", "1:before", "Channel", 0, 0, 0));
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  int writes = 0;
  int begun = 0;
  std::string last = salt();
  auto counts =
      import_xmltv(db_, playlist_, guide(6, "New"), kMin, kMax, tiny([&] {
                     EXPECT_OK(save_history(ui, 1, "channel", "1:" + std::to_string(writes++), "Channel", 0, 0, 0));
                     if (salt() != last) ++begun;
                     last = salt();
                   }));
  ASSERT_OK(counts);
  EXPECT_GE(writes, 18);
  EXPECT_EQ(begun, 0) << "of " << writes << " writes";
  EXPECT_EQ(by_channel(db_), "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ");
}

// A first guide writes its guide channels ahead of the switch too, a few in each short transaction, so that the
// switch's own transaction leaves them as they are; a guide whose switch is refused takes them out again.
TEST_P(GuideImportChunks, AFirstGuidesGuideChannelsAreWrittenAheadAndTakenBackIfItDoesNotLand) {
  const auto rowids = [&](Db& db) {
    auto st = db.prepare(
        "SELECT IFNULL(group_concat(rowid || '=' || epg_id, ' '), '') FROM (SELECT rowid, epg_id "
        "FROM guide_channels WHERE playlist_id = ?1 ORDER BY rowid)");
    EXPECT_TRUE(st);
    if (!st) return std::string();
    st->bind(1, playlist_);
    if (sqlite3_step(st->raw()) != SQLITE_ROW) return std::string();
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 0)));
  };
  for (const bool lands : {true, false}) {
    SCOPED_TRACE(lands ? "landed" : "switch refused");
    ASSERT_OK(clear_programmes(db_));
    exec("DELETE FROM guide_channels");
    if (!lands)
      exec(
          "CREATE TRIGGER refuse BEFORE UPDATE OF guide_file ON playlists BEGIN SELECT RAISE(ABORT, 'disk "
          "I/O error'); END");
    Db ui = impatient();
    std::set<size_t> partial;  // how many were written at turns before the guide was shown
    std::string before_switch;
    auto counts = import_xmltv(db_, playlist_, guide(6, "New"), kMin, kMax, tiny([&] {
                                 if (!by_channel(ui).empty()) return;
                                 before_switch = rowids(ui);
                                 const auto n = std::count(before_switch.begin(), before_switch.end(), '=');
                                 if (n > 0 && n < 6) partial.insert(static_cast<size_t>(n));
                               }));
    ASSERT_EQ(counts.has_value(), lands);
    EXPECT_FALSE(partial.empty()) << "never seen part written";
    if (lands) {
      EXPECT_EQ(std::count(before_switch.begin(), before_switch.end(), '='), 6) << before_switch;
      EXPECT_EQ(rowids(db_), before_switch);
      EXPECT_EQ(by_channel(db_), "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ");
    } else {
      exec("DROP TRIGGER refuse");
      EXPECT_EQ(rowids(db_), "");
      EXPECT_EQ(by_channel(db_), "");
    }
  }
  expect_connection_restored();
}

// A library from before guide files keeps its guide in a table of its own. The refresh that replaces it with a file
// drops the table afterwards a few rows a transaction down to what is dropped whole, so that no transaction holds
// the lock to free a large table; other writers get their turn between them, and readers see the new guide whole.
// Its indexes go before its rows, which then go without a visit to them. A refresh that fails leaves the table
// shown, and its own file goes.
TEST_P(GuideImportChunks, ALibrarysOwnGuideTableGoesInShortTransactionsOnceAFileReplacesIt) {
  const std::string old_guide = "c0=Old*3 c1=Old*3 c2=Old*3 c3=Old*3 c4=Old*3 c5=Old*3 ";
  const std::string new_guide = "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ";
  const std::string left_table = guide_table(playlist_);
  int writes = 0;
  for (const bool lands : {false, true}) {
    SCOPED_TRACE(lands ? "landed" : "failed");
    ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
    test::move_guide_into_the_library(db_, playlist_);
    ASSERT_EQ(by_channel(db_), old_guide);
    Db ui = impatient();
    // At each turn: the rows of the table that goes (-1 once it has gone) and the guide readers see.
    std::vector<std::pair<int64_t, std::string>> turns;
    // The indexes the table that goes had left at each turn its rows went down.
    std::vector<int64_t> indexes_while_emptied;
    GuideImportPacing pacing = tiny([&] {
      EXPECT_OK(save_history(ui, 1, "channel", "1:" + std::to_string(writes++), "Channel", 0, 0, 0));
      const bool there = query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + left_table + "'") == 1;
      const int64_t rows = there ? query_int("SELECT COUNT(*) FROM " + left_table) : -1;
      if (there && !turns.empty() && rows < turns.back().first) {
        indexes_while_emptied.push_back(
            query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + left_table + "'"));
      }
      turns.emplace_back(rows, by_channel(ui));
    });
    const std::string doc = guide(6, "New");
    // The last programme is cut off by a connection reset.
    FailingReader cut(doc.substr(0, doc.size() - 20));
    auto counts = lands ? import_xmltv(db_, playlist_, doc, kMin, kMax, pacing)
                        : import_xmltv(db_, playlist_, cut, kMin, kMax, pacing);
    ASSERT_EQ(counts.has_value(), lands);
    EXPECT_EQ(by_channel(db_), lands ? new_guide : old_guide);
    EXPECT_EQ(stored_programmes(), 18);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), writes);
    ASSERT_FALSE(turns.empty());
    if (!lands) {
      for (const auto& turn : turns) EXPECT_EQ(turn, std::pair(int64_t{18}, old_guide));
      continue;
    }
    EXPECT_EQ(turns.back().first, -1);
    const auto peak = std::max_element(turns.begin(), turns.end());
    ASSERT_EQ(peak->first, 18);
    // From the most it held on: a row a turn, readers seeing the new guide, until the two rows left are dropped
    // with the table.
    std::vector<int64_t> seen;
    for (auto at = peak; at != turns.end(); ++at) {
      if (at->first < 18) EXPECT_EQ(at->second, new_guide) << at->first << " rows left";
      if (at->first >= 0 && (seen.empty() || seen.back() != at->first)) seen.push_back(at->first);
    }
    std::vector<int64_t> expected;
    for (int64_t n = peak->first; n >= 2; --n) expected.push_back(n);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(indexes_while_emptied, std::vector<int64_t>(indexes_while_emptied.size(), 0));
    EXPECT_EQ(indexes_while_emptied.size(), expected.size() - 1);
  }
  expect_connection_restored();
}

// A landed refresh whose replaced table cannot be emptied to its end stays landed; the next import takes what is
// left.
TEST_P(GuideImportChunks, AnOldGuideThatStopsGoingHalfwayGoesWithTheNextImport) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
  test::move_guide_into_the_library(db_, playlist_);
  const std::string old_table = guide_table(playlist_);
  bool refused = false;
  auto counts = import_xmltv(
      db_, playlist_, guide(6, "New"), kMin, kMax, tiny([&] {
        if (refused || query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + old_table + "'") == 0) return;
        if (query_int("SELECT COUNT(*) FROM " + old_table) > 9) return;
        exec("CREATE TRIGGER refuse BEFORE DELETE ON " + old_table +
             " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        refused = true;
      }));
  ASSERT_OK(counts);
  EXPECT_TRUE(refused);
  EXPECT_EQ(by_channel(db_), "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + old_table), 9);
  exec("DROP TRIGGER refuse");
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Newer"), kMin, kMax, tiny({})));
  EXPECT_EQ(by_channel(db_), "c0=Newer*3 c1=Newer*3 c2=Newer*3 c3=Newer*3 c4=Newer*3 c5=Newer*3 ");
  EXPECT_EQ(stored_programmes(), 18);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + old_table + "'"), 0);
  expect_connection_restored();
}

// A refresh that lists the same guide channels in the same order leaves their rows as they were; a change to
// their names, their order or their number replaces them.
TEST_P(GuideImportChunks, ARefreshRewritesTheGuideChannelsOnlyWhenTheyChange) {
  const auto listed = [&] {
    auto st = db_.prepare(
        "SELECT group_concat(x, ',') FROM (SELECT epg_id || '=' || name_key AS x FROM guide_channels WHERE "
        "playlist_id = " +
        std::to_string(playlist_) + " ORDER BY rowid)");
    EXPECT_TRUE(st);
    if (!st || sqlite3_step(st->raw()) != SQLITE_ROW) return std::string();
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 0)));
  };
  std::string reordered = "<tv>";
  for (int c = 2; c >= 0; --c)
    reordered += "<channel id=\"c" + std::to_string(c) + "\"><display-name>Channel " + std::to_string(c) +
                 "</display-name></channel>";
  reordered += prog("c0", 0, "New") + "</tv>";
  struct Case {
    const char* name;
    std::string doc;
    std::string channels;
    bool rewritten;
  };
  const Case cases[] = {
      {"same channels, new programmes", guide(3, "New"), "c0=channel0,c1=channel1,c2=channel2", false},
      {"renamed", guide(3, "New", "Renamed"), "c0=renamed0,c1=renamed1,c2=renamed2", true},
      {"reordered", reordered, "c2=channel2,c1=channel1,c0=channel0", true},
      {"one fewer", guide(2, "New"), "c0=channel0,c1=channel1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_OK(import_xmltv(db_, playlist_, guide(3, "Old"), kMin, kMax));
    ASSERT_EQ(listed(), "c0=channel0,c1=channel1,c2=channel2");
    exec(
        "CREATE TEMP TABLE removed(epg_id TEXT); CREATE TEMP TRIGGER count_removed AFTER DELETE ON "
        "main.guide_channels BEGIN INSERT INTO removed VALUES (OLD.epg_id); END");
    ASSERT_OK(import_xmltv(db_, playlist_, c.doc, kMin, kMax));
    EXPECT_EQ(listed(), c.channels);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM temp.removed") > 0, c.rewritten);
    exec("DROP TRIGGER count_removed; DROP TABLE temp.removed");
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE epg_id IS NOT NULL"), c.name[0] == 'o' ? 2 : 3);
  }
}

// A refresh that malformed XML ends early keeps what it did not reach, copied into its file before the switch: other
// writers get their turn between them, and readers see the old guide whole until the new one.
TEST_P(GuideImportChunks, ACutRefreshKeepsWhatItDidNotReachAndShowsOneWholeGuide) {
  std::string old_doc = "<tv>";
  for (int c = 0; c < 6; ++c)
    for (int h = 0; h < 400; ++h) old_doc += prog("c" + std::to_string(c), h, "Old");
  ASSERT_OK(import_xmltv(db_, playlist_, old_doc + "</tv>", kMin, kMax));
  const std::string old_guide = by_channel(db_);
  // Three hours of c0..c2, then c3's first title holds a bare ampersand.
  std::string cut = "<tv>";
  for (int c = 0; c < 3; ++c)
    for (int h = 0; h < 3; ++h) cut += prog("c" + std::to_string(c), h, "New");
  cut += prog("c3", 0, "Tom & Jerry") + prog("c3", 1, "New") + "</tv>";
  Db ui = impatient();
  std::vector<std::string> seen;
  int writes = 0;
  auto counts =
      import_xmltv(db_, playlist_, cut, kMin, kMax, tiny([&] {
                     EXPECT_OK(save_history(ui, 1, "channel", "1:" + std::to_string(writes++), "Channel", 0, 0, 0));
                     seen.push_back(by_channel(ui));
                   }));
  ASSERT_OK(counts);
  EXPECT_EQ(counts->programmes, 9u);
  EXPECT_TRUE(counts->cut);
  EXPECT_EQ(counts->kept_programmes, 3u * 397 + 3 * 400);
  const std::string new_guide =
      "c0=New*3 c0=Old*397 c1=New*3 c1=Old*397 c2=New*3 c2=Old*397 c3=Old*400 c4=Old*400 c5=Old*400 ";
  EXPECT_EQ(by_channel(db_), new_guide);
  // The nine programmes' transactions and the copy came before the switch.
  size_t i = 0;
  while (i < seen.size() && seen[i] == old_guide) ++i;
  EXPECT_GE(i, 9u);
  while (i < seen.size() && seen[i] == new_guide) ++i;
  EXPECT_EQ(i, seen.size());
  EXPECT_EQ(stored_programmes(), 2400);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), writes);
  expect_connection_restored();
}

// A first guide is written while it is read, and other connections get their turn all along.
TEST_P(GuideImportChunks, AFirstGuideGivesWritersTheirTurnWhileItIsRead) {
  Db ui = impatient();
  int writes = 0;
  auto counts = import_xmltv(
      db_, playlist_, guide(6, "New"), kMin, kMax,
      tiny([&] { EXPECT_OK(save_history(ui, 1, "channel", "1:" + std::to_string(writes++), "Channel", 0, 0, 0)); }));
  ASSERT_OK(counts);
  EXPECT_EQ(*counts, (GuideImportCounts{6, 18, 6}));
  EXPECT_GE(writes, 18);
  EXPECT_EQ(by_channel(db_), "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), writes);
  expect_connection_restored();
}

// A first guide that fails, after part of it was written, leaves the playlist as it was.
TEST_P(GuideImportChunks, AFailedFirstGuideIsRemovedAgain) {
  const std::string before = state();
  const std::string doc = guide(6, "New");
  int turns = 0;
  FailingReader dropped(doc.substr(0, doc.size() - 20));
  auto counts = import_xmltv(db_, playlist_, dropped, kMin, kMax, tiny([&] { ++turns; }));
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error(), CoreError::network("connection reset by peer"));
  EXPECT_GE(turns, 6);
  EXPECT_EQ(state(), before);

  turns = 0;
  counts = import_xmltv(db_, playlist_, doc, kMin, kMax, tiny([&, arm = fail_inserts_of("c3")]() mutable {
                          arm();
                          ++turns;
                        }));
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().kind(), CoreError::Kind::Database);
  EXPECT_GE(turns, 6);
  EXPECT_EQ(state(), before);
  expect_connection_restored();
}

// A first guide's matches are written before the switch, a channel a transaction here, with other writers' turns
// between them; the switch writes none. Readers see no programmes until they see them all, with every match.
TEST_P(GuideImportChunks, AFirstGuidesMatchesGoBeforeTheSwitch) {
  // The shown guide generation at each write of a match, on the import's connection: 0 before the switch.
  exec(
      "CREATE TEMP TABLE match_writes(generation INTEGER);\n"
      "CREATE TEMP TRIGGER count_match_writes AFTER UPDATE OF epg_id ON main.channels BEGIN INSERT INTO "
      "match_writes SELECT guide_generation FROM main.playlists WHERE id = NEW.playlist_id; END");
  Db ui = impatient();
  struct Turn {
    std::string programmes, matches;
    int64_t shown_channels;
  };
  std::vector<Turn> turns;
  int writes = 0;
  auto counts =
      import_xmltv(db_, playlist_, guide(6, "New"), kMin, kMax, tiny([&] {
                     EXPECT_OK(save_history(ui, 1, "channel", "1:" + std::to_string(writes++), "Channel", 0, 0, 0));
                     auto shown = count_channels_with_programmes(ui, playlist_);
                     EXPECT_OK(shown);
                     turns.push_back(Turn{by_channel(ui), matches(ui), shown.value_or(-1)});
                   }));
  ASSERT_OK(counts);
  EXPECT_EQ(counts->matched, 6u);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM temp.match_writes WHERE generation = 0"), 6);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM temp.match_writes WHERE generation != 0"), 0);
  exec("DROP TRIGGER count_match_writes; DROP TABLE temp.match_writes");

  const std::string all = "0:c0 1:c1 2:c2 3:c3 4:c4 5:c5";
  const std::string new_guide = "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ";
  std::vector<std::string> before_switch;
  for (const Turn& t : turns) {
    if (t.programmes.empty()) {
      EXPECT_EQ(t.shown_channels, 0) << t.matches;
      if (before_switch.empty() || before_switch.back() != t.matches) before_switch.push_back(t.matches);
    } else {
      EXPECT_EQ(t.programmes, new_guide);
      EXPECT_EQ(t.matches, all);
      EXPECT_EQ(t.shown_channels, 6);
    }
  }
  EXPECT_EQ(before_switch,
            (std::vector<std::string>{"0:- 1:- 2:- 3:- 4:- 5:-", "0:c0 1:- 2:- 3:- 4:- 5:-",
                                      "0:c0 1:c1 2:- 3:- 4:- 5:-", "0:c0 1:c1 2:c2 3:- 4:- 5:-",
                                      "0:c0 1:c1 2:c2 3:c3 4:- 5:-", "0:c0 1:c1 2:c2 3:c3 4:c4 5:-", all}));
  EXPECT_EQ(by_channel(db_), new_guide);
  EXPECT_EQ(matches_as_a_new_match_leaves_them(), all);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), writes);
  expect_connection_restored();
}

// A refresh whose matches change writes them in the switch only: readers see the old guide with its matches, then
// the new one with its own.
TEST_P(GuideImportChunks, ARefreshsNewMatchesComeWithItsProgrammes) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
  // The same channels under other guide ids, matched by name.
  std::string renamed = guide(6, "New");
  for (size_t at = 0; (at = renamed.find("\"c", at)) != std::string::npos; at += 2) renamed[at + 1] = 'd';
  Db ui = impatient();
  std::set<std::string> seen;
  ASSERT_OK(import_xmltv(db_, playlist_, renamed, kMin, kMax,
                         tiny([&] { seen.insert(by_channel(ui) + "| " + matches(ui)); })));
  seen.insert(by_channel(ui) + "| " + matches(ui));
  EXPECT_EQ(seen, (std::set<std::string>{
                      "c0=Old*3 c1=Old*3 c2=Old*3 c3=Old*3 c4=Old*3 c5=Old*3 | 0:c0 1:c1 2:c2 3:c3 4:c4 5:c5",
                      "d0=New*3 d1=New*3 d2=New*3 d3=New*3 d4=New*3 d5=New*3 | 0:d0 1:d1 2:d2 3:d3 4:d4 5:d5"}));
}

// A first guide whose switch is refused, or whose channel list or manual choices change while its matches are
// written ahead, leaves the matches as matching the playlist to the guide it then has would.
TEST_P(GuideImportChunks, MatchesWrittenAheadEndAsAMatchOfThePlaylist) {
  enum class Change { None, ManualChoice, ChannelList };
  struct Case {
    const char* name;
    Change change;
    bool lands;
    std::string expected;
  };
  const Case cases[] = {
      {"switch refused", Change::None, false, "0:- 1:- 2:- 3:- 4:- 5:-"},
      {"manual choice, landed", Change::ManualChoice, true, "0:c0 1:c4 2:c2 3:c3 4:c1 5:c5"},
      {"manual choice, switch refused", Change::ManualChoice, false, "0:- 1:c4 2:- 3:- 4:c1 5:-"},
      {"channel list, landed", Change::ChannelList, true, "0:c0 1:c1 2:c2 3:c3 4:c5 5:c5"},
      {"channel list, switch refused", Change::ChannelList, false, "0:- 1:- 2:- 3:- 4:- 5:-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_OK(clear_programmes(db_));
    exec("DELETE FROM guide_channels; DELETE FROM guide_overrides");
    ASSERT_OK(replace_channels(db_, playlist_, channel_list()));
    ASSERT_OK(match_guide_channels(db_, playlist_));
    const std::string before = state();
    if (!c.lands) {
      exec("CREATE TRIGGER refuse BEFORE INSERT ON guide_channels BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    }
    Db ui = impatient();
    bool changed = false;
    bool written_ahead = false;
    auto counts = import_xmltv(db_, playlist_, guide(6, "New"), kMin, kMax, tiny([&] {
                                 // Once two matches are written ahead.
                                 if (by_channel(ui).empty() && matches(ui).starts_with("0:c0 1:c1 2:-")) {
                                   written_ahead = true;
                                   if (std::exchange(changed, true)) return;
                                   if (c.change == Change::ManualChoice) {
                                     // One of a channel written ahead, one of a channel not yet.
                                     EXPECT_OK(set_guide_override(ui, playlist_, "1", "c4"));
                                     EXPECT_OK(set_guide_override(ui, playlist_, "4", "c1"));
                                   } else if (c.change == Change::ChannelList) {
                                     auto list = channel_list();
                                     list[4].tvg_id = "C5";
                                     EXPECT_OK(replace_channels(ui, playlist_, list));
                                   }
                                 }
                               }));
    EXPECT_TRUE(written_ahead);
    ASSERT_EQ(counts.has_value(), c.lands);
    if (!c.lands) {
      exec("DROP TRIGGER refuse");
      if (c.change == Change::None) EXPECT_EQ(state(), before);
    }
    EXPECT_EQ(matches_as_a_new_match_leaves_them(), c.expected);
  }
  expect_connection_restored();
}

// A guide that does not read to its end is never seen, however much of it was written, and what
// was written goes again.
TEST_P(GuideImportChunks, AGuideThatFailsToReadChangesNothing) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
  const std::string before = state();
  const std::string doc = guide(6, "New", "Renamed");
  const std::string packed = test::gzip_compress(doc);
  int turns = 0;
  const auto pacing = tiny([&] {
    ++turns;
    EXPECT_EQ(by_channel(db_), "c0=Old*3 c1=Old*3 c2=Old*3 c3=Old*3 c4=Old*3 c5=Old*3 ");
  });

  FailingReader dropped(doc.substr(0, doc.size() - 20));
  auto counts = import_xmltv(db_, playlist_, dropped, kMin, kMax, pacing);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error(), CoreError::network("connection reset by peer"));
  counts = import_xmltv(db_, playlist_, packed.substr(0, packed.size() - 4), kMin, kMax, pacing);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().kind(), CoreError::Kind::Network);

  EXPECT_GT(turns, 0);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(stored_programmes(), 18);
  expect_connection_restored();
}

// While a guide is read, however long it takes, other connections write and see the old guide.
TEST_P(GuideImportChunks, TheOldGuideStaysInViewWhileTheNewOneIsRead) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(3, "Old"), kMin, kMax));
  auto own = open_database(dir_.file("library.db"));
  ASSERT_OK(own);
  Status wrote = fail(CoreError::message("not run"));
  std::string seen;
  ProbingReader slow(guide(3, "New"), [&] {
    wrote = save_history(db_, 1, "channel", "1:0", "Channel", 0, 0, 0);
    seen = by_channel(db_);
  });
  ASSERT_OK(import_xmltv(*own, playlist_, slow, kMin, kMax));
  EXPECT_OK(wrote);
  EXPECT_EQ(seen, "c0=Old*3 c1=Old*3 c2=Old*3 ");
  EXPECT_EQ(by_channel(db_), "c0=New*3 c1=New*3 c2=New*3 ");
}

// The import copies its log into the library file itself and syncs the guide's file: by the time it returns, the
// library file and its guides folder alone hold the whole guide, a first one and a refresh, matches included.
TEST_P(GuideImportChunks, TheDatabaseFilesAloneHoldTheImportedGuide) {
  const auto files_alone = [&](const std::string& name) {
    const auto copy = dir_.file(name);
    std::filesystem::create_directories(copy);
    std::filesystem::copy_file(dir_.file("library.db"), copy / "library.db");
    std::filesystem::copy(dir_.file("guides"), copy / "guides");
    auto db = open_database(copy / "library.db");
    EXPECT_TRUE(db);
    if (!db) return std::string();
    auto st = db->prepare("SELECT COUNT(*) FROM guide_channels");
    EXPECT_TRUE(st);
    auto guide_channels = st ? sql::scalar<int64_t>(*st) : Result<int64_t>(-1);
    return by_channel(*db) + "| " + std::to_string(guide_channels.value_or(-1)) + " guide channels";
  };
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax, tiny({})));
  EXPECT_EQ(files_alone("first"), "c0=Old*3 c1=Old*3 c2=Old*3 c3=Old*3 c4=Old*3 c5=Old*3 | 6 guide channels");
  ASSERT_OK(import_xmltv(db_, playlist_, guide(5, "New"), kMin, kMax, tiny({})));
  EXPECT_EQ(files_alone("refresh"), "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 | 5 guide channels");
  expect_connection_restored();
}

// Channels the new guide lacks lose their programmes; a channel listed in two places keeps the
// later of two programmes with the same start, though they were moved in different transactions.
TEST_P(GuideImportChunks, StaleChannelsGoAndTheLaterDuplicateWins) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(4, "Old"), kMin, kMax));
  const std::string doc = "<tv><channel id=\"c1\"><display-name>Channel 1</display-name></channel>" +
                          prog("c1", 0, "first") + prog("c1", 1, "kept") + prog("c9", 0, "other") +
                          prog("c1", 0, "second") + "</tv>";
  int turns = 0;
  auto counts = import_xmltv(db_, playlist_, doc, kMin, kMax, tiny([&] { ++turns; }));
  ASSERT_OK(counts);
  EXPECT_EQ(*counts, (GuideImportCounts{1, 4, 1}));
  EXPECT_GE(turns, 3);
  EXPECT_EQ(by_channel(db_), "c1=kept*1 c1=second*1 c9=other*1 ");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE epg_id IS NOT NULL"), 1);
}

// The database refusing a write halfway leaves the old guide whole, with its guide channels,
// matches and stamp.
TEST_P(GuideImportChunks, ADatabaseFailureHalfwayKeepsTheWholeOldGuide) {
  set_now_ms_for_tests(kJan1);
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
  set_now_ms_for_tests(kJan1 + kHour);
  const std::string before = state();
  auto counts = import_xmltv(db_, playlist_, guide(6, "New", "Renamed"), kMin, kMax, tiny(fail_inserts_of("c3")));
  set_now_ms_for_tests(std::nullopt);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().kind(), CoreError::Kind::Database);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(stored_programmes(), 18);
  expect_connection_restored();
}

// A guide that fills the disk goes again whole: the old guide stays shown, and the disk keeps room for the
// small writes that follow.
TEST_P(GuideImportChunks, AGuideThatFillsTheDiskIsTakenBack) {
  const auto disk = library_on_small_disk(int64_t{24} << 20);
  auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://example.test/p.m3u", std::nullopt);
  ASSERT_OK(id);
  playlist_ = *id;
  add_other_guide(db_);
  set_now_ms_for_tests(kJan1);
  ASSERT_OK(import_xmltv(db_, *id, guide(6, "Old"), kMin, kMax));
  const std::string before = state();
  // About twice the channels whose guide fills what the disk's reserve leaves: 30,000 do not on either road, 40,000
  // do.
  auto counts = import_xmltv(db_, *id, guide(80'000, "New"), kMin, kMax);
  set_now_ms_for_tests(std::nullopt);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().db_code() & 0xff, SQLITE_FULL) << display_core_error(counts.error());
  EXPECT_EQ(state(), before);
  EXPECT_EQ(stored_programmes(), 18);
  EXPECT_GE(disk->free_bytes(), int64_t{8} << 20);
  EXPECT_OK(toggle_favorite(db_, 1, kMarkChannel, std::to_string(*id) + ":0"));
  db_ = Db();
}

// However many refreshes replaced it, the playlist's guide table has the columns, key, references and indexes
// it was made with.
TEST_P(GuideImportChunks, RefreshesKeepTheGuideTableAsItWasMade) {
  const auto shape = [&] {
    std::string out;
    const std::string shown = test::programmes_of(db_, playlist_);
    const std::string schema = shown.substr(0, shown.find('.'));
    auto st = db_.prepare(
        "SELECT 'column ' || name || ' ' || type || ' ' || \"notnull\" || ' ' || ifnull(dflt_value, '-') || ' ' || pk "
        "FROM pragma_table_info('programmes', ?1)\n"
        "UNION ALL SELECT 'reference ' || \"from\" || ' ' || \"table\" || '.' || \"to\" || ' ' || on_delete "
        "FROM pragma_foreign_key_list('programmes', ?1)\n"
        "UNION ALL SELECT 'index ' || l.origin || ' ' || l.\"unique\" || ' ' || (SELECT group_concat(name, ',') FROM "
        "(SELECT name FROM pragma_index_info(l.name, ?1) ORDER BY seqno)) FROM pragma_index_list('programmes', ?1) l");
    EXPECT_TRUE(st);
    if (!st) return out;
    st->bind(1, schema);
    std::vector<std::string> lines;
    while (sqlite3_step(st->raw()) == SQLITE_ROW)
      lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 0)));
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) out += line + "\n";
    return out;
  };
  test::programmes_of(db_, playlist_);
  const std::string made = shape();
  ASSERT_NE(made.find("index c 0 epg_id,stop"), std::string::npos) << made;
  ASSERT_NE(made.find("index c 1 epg_id,start"), std::string::npos) << made;
  for (const char* title : {"Old", "New", "Newer"}) {
    ASSERT_OK(import_xmltv(db_, playlist_, guide(6, title), kMin, kMax));
    EXPECT_EQ(shape(), made) << title;
    EXPECT_EQ(stored_programmes(), 18);
  }
  EXPECT_EQ(by_channel(db_), "c0=Newer*3 c1=Newer*3 c2=Newer*3 c3=Newer*3 c4=Newer*3 c5=Newer*3 ");
}

// The other playlist's guide changes while the refresh writes: the refresh lands, and the other guide is as that
// change left it.
TEST_P(GuideImportChunks, AnotherGuideChangedDuringTheRefreshIsLeftAsItWasChanged) {
  if (GetParam() == Road::Alone) GTEST_SKIP() << "no other guide";
  enum class Change { Replaced, Cleared, PlaylistRemoved };
  for (const Change change : {Change::Replaced, Change::Cleared, Change::PlaylistRemoved}) {
    SCOPED_TRACE(static_cast<int>(change));
    ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
    bool changed = false;
    GuideImportPacing pacing = tiny([&] {
      // Once part of the new guide is written.
      if (changed || !test::g_writing_guide_file) return;
      changed = true;
      // Another job of the process, on a connection of its own.
      std::thread job([&] {
        auto db = open_database(dir_.file("library.db"));
        ASSERT_OK(db);
        if (change == Change::Replaced) {
          ASSERT_OK(import_xmltv(*db, other_, "<tv>" + prog("c0", 5, "Other") + prog("c0", 6, "Other") + "</tv>", kMin,
                                 kMax));
        } else if (change == Change::Cleared) {
          ASSERT_OK(clear_programmes(*db));
        } else {
          ASSERT_OK(remove_playlist(*db, other_));
        }
      });
      job.join();
    });
    pacing.chunk_time = std::chrono::milliseconds(0);
    ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "New"), kMin, kMax, pacing));
    EXPECT_TRUE(changed);
    EXPECT_EQ(by_channel(db_), "c0=New*3 c1=New*3 c2=New*3 c3=New*3 c4=New*3 c5=New*3 ");
    const std::string of = " WHERE playlist_id = " + std::to_string(other_);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_) + of), change == Change::Replaced ? 2 : 0);
    EXPECT_EQ(test::named_files_of(db_).size(), change == Change::Replaced ? 2u : 1u);
    EXPECT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{});
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
    if (change == Change::PlaylistRemoved) break;
    // The next round starts from a whole guide of one programme again.
    ASSERT_OK(import_xmltv(db_, other_, "<tv>" + prog("c0", 0, "Other") + "</tv>", kMin, kMax));
  }
  expect_connection_restored();
}

// Programmes of channel c0, hour after hour, until `stop` is set (or a minute has gone by); sets `writing` once
// more have been given than the import holds unwritten, so that its transaction is open.
class EndlessGuide final : public ByteReader {
 public:
  EndlessGuide(std::atomic<bool>& stop, std::atomic<bool>& writing) : stop_(stop), writing_(writing) {}
  Result<size_t> read(std::span<char> out) override {
    if (pending_.empty() && !ended_) {
      if (hour_ == 0) pending_ = "<tv>";
      if (stop_ || std::chrono::steady_clock::now() > deadline_) {
        pending_ += "</tv>";
        ended_ = true;
        stopped_ = stop_;
      } else {
        for (int i = 0; i < 50; ++i) pending_ += prog("c0", hour_++, "Endless");
        if (hour_ >= 20'000) writing_ = true;
      }
    }
    const size_t n = std::min(out.size(), pending_.size());
    std::memcpy(out.data(), pending_.data(), n);
    pending_.erase(0, n);
    return n;
  }
  // Whether it ended because `stop` was set.
  bool stopped() const { return stopped_; }

 private:
  std::atomic<bool>& stop_;
  std::atomic<bool>& writing_;
  const std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::string pending_;
  int hour_ = 0;
  bool ended_ = false;
  bool stopped_ = false;
};

// The import hands the lock over as soon as another connection of the process waits for it, however long its
// transactions may run: the other write lands while the guide is still being written.
TEST_P(GuideImportChunks, AWaitingWriterGetsTheLockWhileTheGuideIsWritten) {
  ASSERT_OK(import_xmltv(db_, playlist_, guide(6, "Old"), kMin, kMax));
  std::atomic<bool> landed{false};
  std::atomic<bool> writing{false};
  std::string failure;
  std::thread other([&] {
    auto db = open_database(dir_.file("library.db"));
    if (!db) return;
    while (!writing) std::this_thread::yield();
    auto st = save_history(*db, 1, "channel", "1:0", "Channel", 0, 0, 0);
    if (!st) failure = display_core_error(st.error());
    landed = true;
  });
  GuideImportPacing pacing;
  pacing.chunk_time = std::chrono::hours(1);
  // More than it writes in the other connection's busy time-out.
  pacing.chunk_rows = 100'000'000;
  pacing.fixed_rows = true;
  EndlessGuide endless(landed, writing);
  auto counts = import_xmltv(db_, playlist_, endless, kMin, kMax, pacing);
  writing = true;
  other.join();
  ASSERT_OK(counts);
  EXPECT_TRUE(endless.stopped()) << "the other write did not land while the guide was written";
  EXPECT_EQ(failure, "");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), 1);
  EXPECT_EQ(stored_programmes(), counts->programmes);
}

INSTANTIATE_TEST_SUITE_P(Roads, GuideImportChunks,
                         ::testing::Values(Road::Alone, Road::BesideASmallerGuide, Road::BesideALargerGuide),
                         [](const auto& info) {
                           switch (info.param) {
                             case Road::Alone:
                               return "Alone";
                             case Road::BesideASmallerGuide:
                               return "BesideASmallerGuide";
                             case Road::BesideALargerGuide:
                               return "BesideALargerGuide";
                           }
                           return "";
                         });

}  // namespace
}  // namespace kr
