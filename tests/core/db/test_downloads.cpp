/*
 * Runs the download functions against the fixture's database with the clock pinned, so creation
 * times are known. Rows go from queueing through progress and failure to removal, and the listing
 * must stay newest first even when times tie.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/downloads.h"
#include "db/playlists.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

class DownloadsTest : public test::DbTest {
 protected:
  // The pinned time is set through a free function and is not held by the fixture, so it is
  // dropped here; otherwise 2000 or 5000 would carry over into the next test.
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }
};

TEST_F(DownloadsTest, NewDownloadsQueueNewestFirstAndUpdate) {
  set_now_ms_for_tests(1000);
  auto first = add_download(db_, "1:m1", "MOVIE", "Film", 1, "xtream:movie:m1.mp4", std::string("/tmp/Film.mp4"));
  ASSERT_OK(first);
  set_now_ms_for_tests(2000);
  auto second = add_download(db_, "1:e1", "EPISODE", "Episode", 1, "xtream:series:e1.mkv", std::nullopt);
  ASSERT_OK(second);
  EXPECT_NE(*first, *second);

  auto listed = list_downloads(db_);
  ASSERT_OK(listed);
  const Download want_second{*second,      "1:e1", "EPISODE", "Episode", 1,           "xtream:series:e1.mkv",
                             std::nullopt, 0,      0,         "QUEUED",  std::nullopt};
  const Download want_first{*first,          "1:m1", "MOVIE", "Film",   1,           "xtream:movie:m1.mp4",
                            "/tmp/Film.mp4", 0,      0,       "QUEUED", std::nullopt};
  EXPECT_EQ(*listed, (std::vector<Download>{want_second, want_first}));

  // The list is newest first, so below index 1 is the first download and index 0 the second.
  ASSERT_OK(update_download(db_, *first, DownloadState::kFailed, 512, 4096, std::string("network: timed out")));
  ASSERT_OK(update_download(db_, *second, "ANY TEXT", 1, 2, std::nullopt));  // passed through unchecked
  listed = list_downloads(db_);
  ASSERT_OK(listed);
  EXPECT_EQ((*listed)[1].state, "FAILED");
  EXPECT_EQ((*listed)[1].bytes, 512);
  EXPECT_EQ((*listed)[1].total, 4096);
  EXPECT_EQ((*listed)[1].error, "network: timed out");
  EXPECT_EQ((*listed)[0].state, "ANY TEXT");

  // Downloads outlive their playlist.
  auto p = add_playlist(db_, "P", PlaylistKind::M3U, "http://p.test", std::nullopt);
  ASSERT_OK(p);
  ASSERT_OK(add_download(db_, std::to_string(*p) + ":x", "MOVIE", "X", *p, "http://x", std::nullopt));
  ASSERT_OK(remove_playlist(db_, *p));
  // The two rows from above plus the one whose playlist was just removed.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM downloads"), 3);

  ASSERT_OK(remove_download(db_, *first));
  listed = list_downloads(db_);
  ASSERT_OK(listed);
  EXPECT_EQ(listed->size(), 2u);
}

TEST_F(DownloadsTest, DownloadsQueuedInOneMillisecondStillListNewestFirst) {
  set_now_ms_for_tests(5000);
  std::vector<int64_t> ids;
  for (const char* ref : {"1:a", "1:b", "1:c"}) {
    auto id = add_download(db_, ref, "MOVIE", ref, 1, "http://x", std::nullopt);
    ASSERT_OK(id);
    // Inserting at the front gives the expected order c, b, a. With equal times, the order has to
    // come from something other than the clock.
    ids.insert(ids.begin(), *id);
  }
  auto listed = list_downloads(db_);
  ASSERT_OK(listed);
  std::vector<int64_t> order;
  for (const Download& d : *listed) order.push_back(d.id);
  EXPECT_EQ(order, ids);
}

}  // namespace
}  // namespace kr
