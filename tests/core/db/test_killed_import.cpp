// A process killed (kill -9) in the middle of an import leaves the last committed library,
// and the file opens again as it is after a restart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/sqlite.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "epg/guide_import.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

constexpr int kGuideChannels = 200;

// Generation g: its channel count tells it apart, and every name and title carries it.
int channel_count(int g) { return g == 0 ? 500 : 30'000 + g; }

std::vector<Channel> channels_of(int64_t playlist_id, int g) {
  std::vector<Channel> out(static_cast<size_t>(channel_count(g)));
  for (size_t i = 0; i < out.size(); ++i) {
    Channel& c = out[i];
    c.playlist_id = playlist_id;
    c.source_key = "k" + std::to_string(i);
    c.name = "g" + std::to_string(g) + " channel " + std::to_string(i);
    c.group_name = "Group " + std::to_string(i % 40);
    c.stream_url = "http://s/live/" + std::to_string(i) + ".ts";
    c.tvg_id = "c" + std::to_string(i % kGuideChannels);
    c.position = static_cast<uint32_t>(i);
  }
  return out;
}

std::string guide_of(int g) {
  std::string doc = "<tv>";
  for (int c = 0; c < kGuideChannels; ++c) doc += "<channel id=\"c" + std::to_string(c) + "\"/>";
  for (int c = 0; c < kGuideChannels; ++c) {
    for (int h = 0; h < 24; ++h) {
      doc += "<programme start=\"202401010" + std::to_string(h % 10) + "0000 +0000\" stop=\"202401010" +
             std::to_string(h % 10) + "3000 +0000\" channel=\"c" + std::to_string(c) + "\"><title>g" +
             std::to_string(g) + " show " + std::to_string(h) + "</title></programme>";
    }
  }
  return doc + "</tv>";
}

class KilledImport : public test::DbTest {
 protected:
  std::string text(const std::string& sql) {
    auto st = db_.prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return {};
    auto v = sql::scalar<std::string>(*st);
    return v ? *v : std::string();
  }

  // Runs `imports` (endless writes; false ends the child with a failure) in a child process on
  // the library file, kills it with SIGKILL after `after_ms`, and reopens the file as db_,
  // checking that it is intact.
  void kill_during(int after_ms, const std::function<bool(Db&)>& imports) {
    db_ = Db();  // the killed program was the only one holding the file
    const auto path = dir_.file("library.db");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(ready[0]);
      auto db = open_database(path);
      if (!db) _exit(2);
      if (write(ready[1], "r", 1) != 1) _exit(3);
      imports(*db);
      _exit(4);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the importing process did not start";
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the importing process stopped by itself: " << status;

    auto reopened = open_database(path);
    ASSERT_TRUE(reopened) << display_core_error(reopened.error());
    db_ = std::move(*reopened);
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok") << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0) << after_ms;
  }
};

TEST_F(KilledImport, LeavesTheLastCommittedLibraryAndOpens) {
  auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
  ASSERT_OK(id);
  ASSERT_OK(replace_channels(db_, *id, channels_of(*id, 0)));
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  ASSERT_OK(import_xmltv(db_, *id, guide_of(0), kMin, kMax));
  // Killed at several moments, so that some kills land inside a channel write and some inside
  // a guide import.
  for (const int after_ms : {0, 30, 120, 400}) {
    kill_during(after_ms, [&](Db& db) {
      for (int g = 1;; ++g) {
        if (!replace_channels(db, *id, channels_of(*id, g))) return false;
        if (!import_xmltv(db, *id, guide_of(g), kMin, kMax)) return false;
      }
    });
    if (HasFatalFailure()) return;

    // The channels are one whole generation: its count and every name agree.
    const std::string first = text("SELECT name FROM channels ORDER BY position LIMIT 1");
    ASSERT_TRUE(first.starts_with("g")) << first;
    const int g = std::stoi(first.substr(1));
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), channel_count(g)) << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE name NOT LIKE 'g" + std::to_string(g) + " %'"), 0);

    // The guide moves over whole channels at a time: each guide channel has one generation's
    // programmes, all of them.
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM (SELECT epg_id FROM programmes GROUP BY epg_id HAVING "
                        "COUNT(*) != 10 OR COUNT(DISTINCT substr(title, 1, instr(title, ' '))) != 1)"),
              0)
        << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(DISTINCT epg_id) FROM programmes"), kGuideChannels) << after_ms;
    db_ = Db();
  }
}

// A first fill of a large list commits in short transactions: a kill in the middle leaves an
// intact file with every index, and a playlist is stamped only once its whole list is in.
TEST_F(KilledImport, AKilledFirstFillLeavesAnIntactLibraryAndUnstampedRows) {
  for (const int after_ms : {20, 150}) {
    kill_during(after_ms, [](Db& db) {
      for (int g = 1;; ++g) {
        auto id = add_playlist(db, "P" + std::to_string(g), PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
        if (!id || !replace_channels(db, *id, channels_of(*id, g))) return false;
      }
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'channels' AND sql "
                        "IS NOT NULL"),
              2);
    // Generation g is playlist P<g>: stamped ones hold their whole list.
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists p WHERE p.last_updated IS NOT NULL AND (SELECT COUNT(*) "
                        "FROM channels c WHERE c.playlist_id = p.id) != 30000 + CAST(substr(p.name, 2) AS INTEGER)"),
              0)
        << after_ms;
    db_ = Db();
  }
}

}  // namespace
}  // namespace kr
