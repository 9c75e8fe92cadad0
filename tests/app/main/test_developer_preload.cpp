// The developer preload on a real library file against a loopback panel: what it stores, and that a
// playlist holding its channels only is not stamped as updated.
#include <gtest/gtest.h>

#include <map>

#include "db/playlists.h"
#include "main/main_app.h"
#include "spine/password_store.h"
#include "support/db_fixture.h"
#include "support/fake_xtream.h"

namespace kr::test {
namespace {

class DeveloperPreload : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ::setenv("KR_SECRETS", "memory", 1);
    panel_.load_sample_catalogue();
  }
  void TearDown() override { clear_password_cache_for_tests(); }
  void preload(std::map<std::string, std::string> vars) {
    run_developer_preload(db_, [&](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      return it == vars.end() ? std::nullopt : std::optional(it->second);
    });
  }
  FakeXtreamPanel panel_{"demo", "demo"};
};

// The demo account comes up with its channels; its films, series and guide wait for the update that
// finishes unfinished playlists, and until then nothing says it was updated.
TEST_F(DeveloperPreload, TheDemoAccountIsNotUpdatedUntilItsListsAreIn) {
  preload({{"KR_DEMO", "1"}, {"KR_XTREAM", panel_.base_url()}, {"KR_USER", "demo"}, {"KR_PASS", "demo"}});
  auto playlists = list_playlists(db_);
  ASSERT_TRUE(playlists);
  ASSERT_EQ(playlists->size(), 1u);
  const Playlist& demo = playlists->front();
  EXPECT_EQ(demo.name, kDemoAccountName);
  EXPECT_GT(query_int("SELECT COUNT(*) FROM channels"), 0);
  EXPECT_FALSE(demo.last_updated.has_value()) << "stamped updated with its channels only";
  auto unfinished = list_unfinished_playlists(db_);
  ASSERT_TRUE(unfinished);
  EXPECT_EQ(*unfinished, std::vector<int64_t>{demo.id});
  // Once an update has brought every list and the guide in, a later start does not mark it unfinished again.
  ASSERT_TRUE(mark_playlist_updated(db_, demo.id, 1'000));
  ASSERT_TRUE(mark_guide_landed(db_, demo.id));
  preload({{"KR_DEMO", "1"}, {"KR_XTREAM", panel_.base_url()}, {"KR_USER", "demo"}, {"KR_PASS", "demo"}});
  EXPECT_TRUE(list_unfinished_playlists(db_)->empty());
}

}  // namespace
}  // namespace kr::test
