// Playlist jobs run for real against loopback fakes: messages reach the window in order, each job keeps
// its own secret and id, a playlist is never updated twice at once, and the queue skips what is gone.
#include <gtest/gtest.h>

#include <map>

#include "db/settings.h"
#include "playlists/test_playlist_fixture.h"
#include "support/fake_stalker.h"
#include "support/fake_xtream.h"
#include "support/http_server.h"

namespace kr {
namespace {

using test::PlaylistUiTest;

// Starts real playlist jobs from the form, from a row's update click and from the update queue,
// against fake panels, portals and HTTP servers on this computer. A started update of an existing
// playlist is noted in updating at once, while the job works on a worker and its messages come
// back through the event loop, so their effects show only after a wait has turned it. Delays in
// the fakes hold a job open long enough for a second action to meet it. A test that swaps the main
// hand-back or worker registry puts the fixture's own back at its end.
constexpr const char* kTwoChannels =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1:9/one.ts\n"
    "#EXTINF:-1 group-title=\"News\",Two\nhttp://127.0.0.1:9/two.ts\n";

// A link nothing answers: its job fails at once.
std::string dead_link() { return "http://127.0.0.1:9/list.m3u"; }

class PlaylistJobs : public PlaylistUiTest {
 protected:
  // A text here means that the playlist's job ran and failed. Nothing is returned both for a
  // playlist without an error and for one that is gone, so it is asked about rows known to exist.
  // Each call reads the library afresh, which lets it serve as a wait condition.
  std::optional<std::string> last_error(int64_t id) {
    for (const Playlist& p : playlists())
      if (p.id == id) return p.last_error;
    return std::nullopt;
  }
};

TEST_F(PlaylistJobs, AddedLinkFillsTheListsAndTunesTheFirstChannel) {
  test::HttpServer server;
  server.route("/list.m3u", test::Reply::text(kTwoChannels, "audio/x-mpegurl"));
  window_.set_sign_in_needed(true);
  std::vector<std::string> seen;
  // After the wait only the last text is left, so each change is noted as it happens. The
  // connection must come before submit, which already sets “Starting…”.
  QObject::connect(&window_, &MainWindow::update_status_text_changed,
                   [&] { seen.push_back(window_.get_update_status_text().toStdString()); });

  submit("m3u", "", "", "", "", server.url("/list.m3u"));
  ASSERT_TRUE(wait_for_jobs());

  // Both entries carry the group News, hence 2 channels in 1 group.
  EXPECT_EQ(status(), "Ready: 2 channels in 1 group. No TV guide: the playlist names no TV guide.");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Starting…");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Saving 2 channels…"), seen.end());
  EXPECT_FALSE(window_.get_update_running());
  EXPECT_FALSE(window_.get_sign_in_needed());
  const auto rows = playlists();
  ASSERT_EQ(rows.size(), 1u);
  // The form's name was empty, so the host of the link is used, without the server's port.
  EXPECT_EQ(rows[0].name, "127.0.0.1");
  EXPECT_FALSE(get_playlist_password(rows[0].id));
  EXPECT_EQ(state_->read()->channels_shown->size(), 2u);
  ASSERT_TRUE(state_->read()->current_channel);
  EXPECT_EQ(state_->read()->current_channel->name, "One");
  EXPECT_TRUE(modules_.playlists->updating.empty());
}

TEST_F(PlaylistJobs, TwoAccountsAddedAtOnceEachSaveTheirOwnPassword) {
  test::FakeXtreamPanel alpha("alice", "alpha-secret");
  test::FakeXtreamPanel bravo("bob", "bravo-secret");
  // Both forms are sent before either job has said anything.
  submit("xtream", "Alpha", alpha.base_url(), "alice", "alpha-secret", "");
  // Each job must keep the secret it was submitted with. If the window held a single pending
  // secret, both rows would end up with the later one, bravo-secret.
  submit("xtream", "Bravo", bravo.base_url(), "bob", "bravo-secret", "");
  ASSERT_TRUE(wait_for_jobs());

  // Looked up by name, because either job may make its row first.
  std::map<std::string, int64_t> ids;
  for (const Playlist& p : playlists()) ids[p.name] = p.id;
  ASSERT_EQ(ids.size(), 2u) << status();
  EXPECT_EQ(get_playlist_password(ids["Alpha"]), std::optional<std::string>("alpha-secret"));
  EXPECT_EQ(get_playlist_password(ids["Bravo"]), std::optional<std::string>("bravo-secret"));
}

TEST_F(PlaylistJobs, AFailingJobOnTheSignInScreenLeavesAnotherJobsPlaylistAlone) {
  // Alpha's row exists early and its job goes on for a while; Bravo's login is refused in between.
  test::FakeXtreamPanel alpha("alice", "alpha-secret");
  alpha.set_delay(std::chrono::milliseconds(400));
  test::FakeXtreamPanel bravo("bob", "bravo-secret");
  bravo.set_refusal(test::FakeXtreamPanel::Refusal::AuthZero);
  // Alpha answers after 400 ms and Bravo after 1600 ms, so Alpha's row is there when Bravo fails
  // and could be removed by mistake.
  bravo.set_delay(std::chrono::milliseconds(1600));
  window_.set_sign_in_needed(true);

  submit("xtream", "Alpha", alpha.base_url(), "alice", "alpha-secret", "");
  submit("xtream", "Bravo", bravo.base_url(), "bob", "bravo-secret", "");
  ASSERT_TRUE(wait_for_jobs());

  const auto rows = playlists();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Alpha");
  EXPECT_EQ(get_playlist_password(rows[0].id), std::optional<std::string>("alpha-secret"));
}

// A job that fails once its row exists takes the row back only when the sign-in screen added it. The job's
// messages are handed in here; with no worker to run it, its own "could not start" comes after them and is
// dropped.
TEST_F(PlaylistJobs, AJobFailingAfterItsRowExistsTakesItBackOnlyOnTheSignInScreen) {
  set_main_workers(nullptr);
  for (const bool on_sign_in : {true, false}) {
    window_.set_sign_in_needed(on_sign_in);
    // No playlist id means a new playlist. The returned number ties the messages delivered below
    // to this job, with its secret and the screen it was added on.
    const uint64_t job =
        start_playlist_job(window_, window_, state_, modules_.playlists, std::nullopt, "Alpha",
                           jobs::XtreamSource{"http://127.0.0.1:1", "alice", "pw", std::nullopt}, "pw");
    // Stands in for the worker, which would have made the row before sending Created.
    const int64_t id = add_row("Alpha", PlaylistKind::Xtream, "http://127.0.0.1:1", "alice");
    deliver_job_message(window_, state_, *modules_.playlists, job, jobs::CreatedMessage{id, false});
    ASSERT_EQ(get_playlist_password(id), std::optional<std::string>("pw"));
    // The screen may change meanwhile: what counts is where the playlist was added.
    window_.set_sign_in_needed(!on_sign_in);
    deliver_job_message(window_, state_, *modules_.playlists, job,
                        jobs::FailedMessage{"The download stopped before the end."});
    // Lets the job's own late message arrive, so the status check below shows that it did not
    // replace the reason already given.
    QCoreApplication::processEvents();
    EXPECT_EQ(status(), "The download stopped before the end.");
    EXPECT_EQ(playlists().size(), on_sign_in ? 0u : 1u) << on_sign_in;
    EXPECT_EQ(get_playlist_password(id).has_value(), !on_sign_in) << on_sign_in;
    // The pass from the settings leaves its row, and a row count means something only when each
    // pass starts with an empty library.
    for (const Playlist& p : playlists()) ASSERT_TRUE(remove_playlist(state_->write()->db, p.id));
  }
  set_main_workers(&workers_);
}

TEST_F(PlaylistJobs, AccountLinkFallbackStoresTheLinkWithoutItsPassword) {
  test::FakeXtreamPanel panel("user", "s3cret-pw");
  // The login works but the channel list answers 500, so the job falls back to the link itself.
  // That is why the row below is of kind M3U and not an account.
  panel.set_action_reply("get_live_streams", test::Reply::status_only(500));
  submit("m3u", "", "", "", "", panel.url("/get.php?username=user&password=s3cret-pw&type=m3u_plus"));
  ASSERT_TRUE(wait_for_jobs());
  ASSERT_FALSE(window_.get_update_failed()) << status();

  auto rows = playlists();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, PlaylistKind::M3U);
  EXPECT_EQ(rows[0].url.find("s3cret-pw"), std::string::npos) << rows[0].url;
  EXPECT_EQ(get_playlist_password(rows[0].id), std::optional<std::string>("s3cret-pw"));

  // A refresh fetches the link with the saved password put back.
  const size_t fetched = panel.server().request_count("/get.php");
  window_.invoke_refresh_playlist_clicked(0);
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_FALSE(window_.get_update_failed()) << status();
  // rfind from position 0 can match only at the very start, so this checks how the text begins.
  EXPECT_EQ(status().rfind("Ready: ", 0), 0u) << status();
  EXPECT_EQ(panel.server().request_count("/get.php"), fetched + 1);
  EXPECT_EQ(status().find("s3cret-pw"), std::string::npos);
}

TEST_F(PlaylistJobs, APlaylistIsNotUpdatedTwiceAtOnce) {
  test::FakeXtreamPanel panel;
  // Keeps the first job open while the second click comes. The event loop is not turned between
  // the two, so the second click is refused from the bookkeeping alone.
  panel.set_delay(std::chrono::milliseconds(150));
  const int64_t id = add_row("Slow", PlaylistKind::Xtream, panel.base_url(), panel.username());
  ASSERT_TRUE(save_playlist_password(id, panel.password(), false));

  window_.invoke_refresh_playlist_clicked(0);
  EXPECT_EQ(status(), "Starting…");
  window_.invoke_refresh_playlist_clicked(0);
  EXPECT_EQ(status(), "An update of “Slow” is already running.");
  EXPECT_EQ(playlist_jobs_running(*modules_.playlists), 1u);
  ASSERT_TRUE(wait_for_jobs());
  const auto actions = panel.actions();
  // The login request names no action and is logged as an empty string; a second job would have
  // made it two.
  EXPECT_EQ(std::count(actions.begin(), actions.end(), ""), 1) << "one login";

  // Once it has finished it can be updated again.
  window_.invoke_refresh_playlist_clicked(0);
  EXPECT_EQ(status(), "Starting…");
  ASSERT_TRUE(wait_for_jobs());
}

TEST_F(PlaylistJobs, ARefusedDoubleUpdateMovesTheQueueOn) {
  test::FakeXtreamPanel panel;
  panel.set_delay(std::chrono::milliseconds(150));
  const int64_t slow = add_row("Slow", PlaylistKind::Xtream, panel.base_url(), panel.username());
  ASSERT_TRUE(save_playlist_password(slow, panel.password(), false));
  const int64_t next = add_row("Next", PlaylistKind::M3U, dead_link());

  window_.invoke_refresh_playlist_clicked(0);
  // Slow heads the queue while its job from the click still runs. It is refused, and the same call
  // must go on to Next, so two jobs run: Slow's and Next's.
  modules_.playlists->update_queue = {slow, next};
  start_next_queued_update(window_, window_, state_, modules_.playlists);
  EXPECT_TRUE(modules_.playlists->update_queue.empty());
  EXPECT_EQ(playlist_jobs_running(*modules_.playlists), 2u);
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_TRUE(last_error(next)) << "the next playlist's job ran";
}

TEST_F(PlaylistJobs, TheQueueSkipsPlaylistsRemovedMeanwhile) {
  window_.set_update_status_text(QStringLiteral("before"));
  // Neither id has a row. One call has to empty the queue without starting a job or touching the
  // status.
  modules_.playlists->update_queue = {777, 778};
  start_next_queued_update(window_, window_, state_, modules_.playlists);
  EXPECT_TRUE(modules_.playlists->update_queue.empty());
  EXPECT_EQ(playlist_jobs_running(*modules_.playlists), 0u);
  EXPECT_EQ(status(), "before");

  const int64_t id = add_row("Here", PlaylistKind::M3U, dead_link());
  // 777 is dropped, the real playlist starts and 778 stays: a call stops at the first playlist it
  // can start and leaves the rest for later.
  modules_.playlists->update_queue = {777, id, 778};
  start_next_queued_update(window_, window_, state_, modules_.playlists);
  EXPECT_EQ(modules_.playlists->update_queue, std::deque<int64_t>{778});
  EXPECT_TRUE(modules_.playlists->updating.contains(id));
  ASSERT_TRUE(wait_for_jobs());
}

TEST_F(PlaylistJobs, UpdateAllRunsEveryPlaylistOneAfterTheOther) {
  const int64_t on = add_row("On", PlaylistKind::M3U, dead_link());
  const int64_t off = add_row("Off", PlaylistKind::M3U, "http://127.0.0.1:9/other.m3u");
  // A switched-off playlist is queued all the same, as the next check shows.
  ASSERT_TRUE(set_playlist_enabled(state_->write()->db, off, false));

  queue_all_playlist_updates(window_, window_, state_, modules_.playlists);
  // Read before the event loop turns: On has left the queue and is running, while Off waits for
  // its turn.
  EXPECT_EQ(modules_.playlists->update_queue, std::deque<int64_t>{off});
  EXPECT_EQ(playlist_jobs_running(*modules_.playlists), 1u);
  // wait_for_jobs asks whether jobs run now, not whether the queue has been worked off. The error
  // on Off is the sign that its turn has come and gone.
  ASSERT_TRUE(wait_until([&] { return last_error(off).has_value(); }));
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_TRUE(last_error(on));
  EXPECT_TRUE(modules_.playlists->update_queue.empty());
  EXPECT_TRUE(window_.get_update_failed());
}

TEST_F(PlaylistJobs, AClosedWindowDropsTheMessagesButTheJobFinishes) {
  test::HttpServer server;
  test::Reply slow = test::Reply::text(kTwoChannels, "audio/x-mpegurl");
  // Holds the answer back for 300 ms, so the window below is gone before the list arrives.
  slow.head_delay = std::chrono::milliseconds(300);
  server.route("/list.m3u", slow);
  auto other = std::make_unique<MainWindow>(nullptr);
  // Ties the messages to the second window, so they lose their target with it. The worker registry
  // is left as it is, and the job can run to its end.
  set_main_handback(HandBack::create(other.get()));
  submit_playlist_form(*other, *other, state_, modules_.playlists, "m3u", "Gone", "", "", "",
                       QString::fromStdString(server.url("/list.m3u")));
  other.reset();
  // The worker count tells the end here, as the job's last message is not delivered.
  ASSERT_TRUE(wait_until([this] { return workers_.running() == 0; }));
  QCoreApplication::processEvents();

  const auto rows = playlists();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Gone");
  // The worker writes the row and this time itself, so both are there although no message reached
  // a window.
  EXPECT_TRUE(rows[0].last_updated);
  set_main_handback(handback_);
}

// The wiring binds the job events to its window: once that has gone, an event late from a worker does nothing.
TEST_F(PlaylistJobs, AnEventAfterTheWiredWindowHasGoneTouchesNothing) {
  auto other = std::make_unique<MainWindow>(nullptr);
  // Replaces the hook in the shared playlists state, so the event below goes to the handler bound
  // to the window that has gone. The fixture's window must not be touched in its place.
  install_playlist_job_events(*other, player_, modules_);
  other.reset();
  event(job_events::Failed{QStringLiteral("The playlist could not be loaded."), std::nullopt});
  EXPECT_FALSE(window_.get_update_failed());
  EXPECT_TRUE(window_.get_update_status_text().isEmpty());
}

class PortalJobs : public PlaylistJobs {
 protected:
  void SetUp() override {
    // The override replaces the fixture's own set-up, so it has to be called here; without it
    // there would be no library and no callbacks.
    PlaylistJobs::SetUp();
    // The box registers, then every call is refused: the row is made, the channel list fails.
    portal_.set_always_refuse(true);
  }
  // Goes before the fixture's members, but TearDown runs earlier still and waits for running jobs,
  // which may be talking to it.
  test::FakeStalkerPortal portal_;
};

TEST_F(PortalJobs, ANewPlaylistFailingFromTheSettingsKeepsItsRowWithTheReason) {
  window_.set_sign_in_needed(false);
  submit("stalker", "Box", portal_.base_url(), "00:1a:79:12:34:56", "SN1", "");
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_TRUE(window_.get_update_failed());
  const auto rows = playlists();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].username, std::optional<std::string>("00:1A:79:12:34:56"));
  ASSERT_TRUE(rows[0].last_error);
  // The row keeps the same reason as the window shows, so checking one for the MAC address covers
  // both.
  EXPECT_EQ(*rows[0].last_error, status());
  EXPECT_EQ(status().find("00:1A:79:12:34:56"), std::string::npos);
  const auto secret = get_playlist_password(rows[0].id);
  ASSERT_TRUE(secret);
  // The typed serial is saved as part of the device JSON and can be read back for a later update.
  EXPECT_EQ(read_device_json(*secret)->serial, "SN1");
}

TEST_F(PortalJobs, ANewPlaylistFailingFromTheSignInScreenIsRemovedWithItsSecret) {
  window_.set_sign_in_needed(true);
  submit("stalker", "Box", portal_.base_url(), "00:1A:79:12:34:56", "SN1", "");
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_TRUE(window_.get_update_failed());
  EXPECT_TRUE(window_.get_sign_in_needed());
  EXPECT_TRUE(playlists().empty());
  // The row is gone and can no longer give its id. The library began empty, so the first few ids
  // are tried for a secret left behind.
  for (int64_t id = 1; id < 4; ++id) EXPECT_FALSE(get_playlist_password(id));
}

// The hook lives in the playlists state: holding the module states strongly, it would keep them all, and
// the live module's handed-out playlist files, alive past the program's end.
TEST(PlaylistJobHook, KeepsNoModuleStateAlive) {
  // Weak pointers watch the states without owning them. Once the block has ended, a strong
  // reference held by the hook would form a cycle, as the hook is itself stored in the playlists
  // state, and neither pointer would expire.
  std::weak_ptr<PlaylistsState> playlists;
  std::weak_ptr<LiveState> live;
  {
    ModuleStates modules;
    playlists = modules.playlists;
    live = modules.live;
    MainWindow window(nullptr);
    install_playlist_job_events(window, nullptr, modules);
    // The hook must really be in place, or the expiry checked below would prove nothing.
    ASSERT_TRUE(modules.playlists->hooks.job_event);
  }
  EXPECT_TRUE(playlists.expired());
  EXPECT_TRUE(live.expired());
}

}  // namespace
}  // namespace kr
