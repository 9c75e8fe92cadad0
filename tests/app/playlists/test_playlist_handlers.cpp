// The playlist row handlers: update now (by kind, with the saved secret) and remove.
#include <gtest/gtest.h>

#include "db/channels.h"
#include "playlists/test_playlist_fixture.h"
#include "stalker/device.h"

namespace kr {
namespace {

using test::PlaylistUiTest;

// Sends clicks on playlist rows through the window's callbacks by row position, then reads the
// outcome from the library, the shared state, the password store and the fake player. An update
// only starts at the click and ends on a worker, so its bookkeeping is read at once and its end
// after wait_for_jobs; a removal is complete when the call returns. The addresses use a loopback
// port on which the tests start no server.
class PlaylistRows : public PlaylistUiTest {};

TEST_F(PlaylistRows, AnAccountWithoutItsPasswordCannotUpdateAndTheQueueMovesOn) {
  add_row("Mine", PlaylistKind::Xtream, "http://127.0.0.1:9", "bob");
  const int64_t next = add_row("Next", PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  // Filled by hand as if a round of updates were under way: refusing Mine must still start Next,
  // or the queue would stall.
  modules_.playlists->update_queue = {next};
  window_.invoke_refresh_playlist_clicked(0);
  // The queued playlist has started meanwhile.
  EXPECT_TRUE(modules_.playlists->update_queue.empty());
  EXPECT_TRUE(modules_.playlists->updating.contains(next));
  ASSERT_TRUE(wait_for_jobs());

  // Starting Next has written over the refusal, so it is provoked again with an empty queue, where
  // nothing follows it.
  modules_.playlists->update_queue.clear();
  window_.invoke_refresh_playlist_clicked(0);
  EXPECT_EQ(status(),
            "The password for “Mine” is not saved on this computer: open Options on the playlist and type its "
            "username and password there. Its favourites, locks and hidden items stay.");
  EXPECT_TRUE(window_.get_update_failed());
  EXPECT_FALSE(window_.get_update_running());
  EXPECT_EQ(playlist_jobs_running(*modules_.playlists), 0u);
}

TEST_F(PlaylistRows, APortalWithoutStoredDeviceDetailsStillUpdates) {
  const int64_t id = add_row("Box", PlaylistKind::Stalker, "http://127.0.0.1:9/c/", "00:1A:79:12:34:56");
  // A null session is enough here, since contains() looks at the key and not at the value.
  state_->write()->provider_sessions[id] = nullptr;
  window_.invoke_refresh_playlist_clicked(0);
  EXPECT_EQ(status(), "Starting…");
  EXPECT_TRUE(modules_.playlists->updating.contains(id));
  EXPECT_FALSE(state_->read()->provider_sessions.contains(id));
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_TRUE(modules_.playlists->updating.empty());
}

TEST_F(PlaylistRows, RowsPastTheEndDoNothing) {
  add_row("Only", PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  window_.set_update_status_text(QStringLiteral("before"));
  // With one row, 1 is just past the end and -1 lies before the start. The untouched status shows
  // that not even a refusal was written.
  for (int row : {1, -1}) {
    window_.invoke_refresh_playlist_clicked(row);
    window_.invoke_delete_playlist(row);
  }
  EXPECT_EQ(status(), "before");
  EXPECT_EQ(playlists().size(), 1u);
}

TEST_F(PlaylistRows, RemovingThePlayingPlaylistStopsItAndForgetsItsSecret) {
  const int64_t keep = add_row("Keep", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  const int64_t gone = add_row("Gone", PlaylistKind::Xtream, "http://127.0.0.1:9", "bob");
  ASSERT_TRUE(save_playlist_password(gone, "pw", false));
  Channel playing;
  playing.playlist_id = gone;
  playing.source_key = "1";
  playing.name = "News";
  state_->write()->current_channel = playing;
  // The playlist now has all that must go with it: a password, the playing channel and a provider
  // session.
  state_->write()->provider_sessions[gone] = nullptr;
  window_.set_current_channel_name(QStringLiteral("News"));
  window_.set_current_channel_number(QStringLiteral("1"));

  // Row 1 is Gone. Keep stays behind, so the sign-in screen must not come up.
  window_.invoke_delete_playlist(1);
  ASSERT_EQ(playlists().size(), 1u);
  EXPECT_EQ(playlists()[0].id, keep);
  EXPECT_FALSE(get_playlist_password(gone));
  EXPECT_FALSE(state_->read()->current_channel);
  EXPECT_FALSE(state_->read()->provider_sessions.contains(gone));
  // back() on an empty vector is undefined, so this has to stop the test first.
  ASSERT_FALSE(player_->commands.empty());
  EXPECT_EQ(player_->commands.back(), std::vector<std::string>{"stop"});
  EXPECT_TRUE(window_.get_current_channel_name().isEmpty());
  EXPECT_TRUE(window_.get_current_channel_number().isEmpty());
  EXPECT_EQ(status(), "Removed “Gone”.");
  EXPECT_FALSE(window_.get_sign_in_needed());
}

TEST_F(PlaylistRows, RemovingTheLastPlaylistShowsTheSignInScreen) {
  add_row("Last", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  window_.set_current_page(QStringLiteral("settings"));
  window_.invoke_delete_playlist(0);
  EXPECT_TRUE(playlists().empty());
  EXPECT_TRUE(player_->commands.empty()) << "nothing played";
  // Unlike a removal that leaves other playlists, this one writes no “Removed” text.
  EXPECT_EQ(status(), "");
  EXPECT_FALSE(window_.get_update_failed());
  EXPECT_TRUE(window_.get_sign_in_needed());
  EXPECT_EQ(window_.get_current_page(), QStringLiteral("live"));
}

}  // namespace
}  // namespace kr
