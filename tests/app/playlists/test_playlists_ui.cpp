// The playlists module: update settings and their switches, the schedule of automatic updates, the
// playlist editor, the account check on a worker, and the guide-matching rows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/sqlite.h"
#include "db/channels.h"
#include "db/guide.h"
#include "db/settings.h"
#include "playlists/playlists_ui.h"
#include "playlists/test_playlist_fixture.h"
#include "providers/account_lines.h"
#include "record_model.h"
#include "stalker/device.h"
#include "support/fake_stalker.h"
#include "support/fake_xtream.h"
#include "support/http_server.h"

namespace kr {
namespace {

using test::PlaylistUiTest;

constexpr int64_t kHour = 3'600'000;

class PlaylistsUi : public PlaylistUiTest {
 protected:
  PlaylistsStatePtr playlists_ = modules_.playlists;
  void SetUp() override {
    PlaylistUiTest::SetUp();
    timer_ = register_playlists_ui(window_, state_, playlists_);
  }
  void TearDown() override {
    set_now_ms_for_tests(std::nullopt);
    PlaylistUiTest::TearDown();
  }
  void store(const char* key, std::optional<std::string> value) {
    ASSERT_TRUE(set_setting(state_->write()->db, key, value));
  }
  std::optional<std::string> stored(const char* key) {
    auto v = get_setting(state_->write()->db, key);
    return v ? *v : std::nullopt;
  }
  void set_last_updated(int64_t id, std::optional<int64_t> at) {
    auto s = state_->write();
    auto st = s->db.prepare("UPDATE playlists SET last_updated = ?2 WHERE id = ?1");
    ASSERT_TRUE(st);
    st->bind_all(id, at);
    ASSERT_TRUE(st->run());
  }
  std::string account_text() const { return window_.get_playlist_account_text().toStdString(); }
  // "Sign in" in the editor with its fields in their order on screen, and the wait for the answer.
  bool sign_in(const char* first, const char* second = "", const char* third = "") {
    window_.invoke_sign_in_playlist(QString::fromUtf8(first), QString::fromUtf8(second), QString::fromUtf8(third));
    return wait_until([this] { return !account_text().starts_with("Checking "); });
  }
  std::string library_bytes() const {
    std::ifstream file(dir_.file("library.db"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // A favourite, a locked channel and a hidden group of the playlist, as a restore brings them back.
  void mark(int64_t id) {
    const std::string ref = "'" + std::to_string(id) + ":kept'";
    auto s = state_->write();
    for (const std::string& sql :
         std::vector<std::string>{"INSERT INTO favorites VALUES (1, 'CHANNEL', " + ref + ", 0, 1)",
                                  "INSERT INTO flags VALUES (1, 'CHANNEL', " + ref + ", 0, 1)",
                                  "INSERT INTO flags VALUES (1, 'GROUP', 'Kept', 1, 0)"}) {
      auto st = s->db.prepare(sql);
      ASSERT_TRUE(st);
      ASSERT_TRUE(st->run());
    }
  }
  // Once the update that follows a sign-in has run: it did not fail, the marks are still there, and the
  // playlist's channel count.
  uint64_t updated_in_place(int64_t id) {
    EXPECT_TRUE(wait_for_jobs());
    EXPECT_FALSE(window_.get_update_failed()) << status();
    EXPECT_EQ(marks(id), 3);
    auto channels = count_channels(state_->write()->db, id);
    return channels ? *channels : 0;
  }
  int64_t marks(int64_t id) {
    const std::string ref = std::to_string(id) + ":kept";
    auto s = state_->write();
    auto st = s->db.prepare(
        "SELECT (SELECT COUNT(*) FROM favorites WHERE ref = ?1) + (SELECT COUNT(*) FROM flags WHERE ref = ?1 AND "
        "locked = 1) + (SELECT COUNT(*) FROM flags WHERE ref = 'Kept' AND hidden = 1)");
    if (!st) return -1;
    st->bind_all(ref);
    return sql::scalar<int64_t>(*st).value_or(-1);
  }

  std::unique_ptr<QTimer> timer_;
};

TEST_F(PlaylistsUi, RegistrationReturnsTheFiveMinuteCheck) {
  ASSERT_TRUE(timer_);
  EXPECT_TRUE(timer_->isActive());
  EXPECT_EQ(timer_->interval(), 300'000);
  EXPECT_FALSE(timer_->isSingleShot());
}

// The check timer outlives a window it was registered on: a check after the window has gone queues nothing.
TEST_F(PlaylistsUi, ACheckAfterItsWindowHasGoneTouchesNothing) {
  store("update_every", "1");
  add_row("Never", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  auto other = std::make_unique<MainWindow>(nullptr);
  const auto timer = register_playlists_ui(*other, state_, playlists_);
  other.reset();
  int fired = 0;
  QObject::connect(timer.get(), &QTimer::timeout, [&fired] { ++fired; });
  timer->setInterval(1);
  ASSERT_TRUE(wait_until([&] { return fired > 0; }));
  EXPECT_TRUE(playlists_->update_queue.empty());
  EXPECT_TRUE(playlists_->updating.empty());
  EXPECT_EQ(playlist_jobs_running(*playlists_), 0u);
}

class PlaylistStartUpUpdate : public PlaylistUiTest {
 protected:
  PlaylistsStatePtr playlists_ = modules_.playlists;
  // Its update ran and failed (the addresses answer nothing).
  bool failed(int64_t id) {
    for (const Playlist& p : playlists())
      if (p.id == id) return p.last_error.has_value();
    return false;
  }
};

TEST_F(PlaylistStartUpUpdate, UpdatesEveryPlaylistFiveSecondsAfterStartWhenAsked) {
  const int64_t on = add_row("On", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  const int64_t off = add_row("Off", PlaylistKind::M3U, "http://127.0.0.1:9/b.m3u");
  ASSERT_TRUE(set_playlist_enabled(state_->write()->db, off, false));
  ASSERT_TRUE(set_setting(state_->write()->db, "update_on_start", std::string("1")));
  const auto timer = register_playlists_ui(window_, state_, playlists_);
  EXPECT_EQ(playlist_jobs_running(*playlists_), 0u);
  ASSERT_TRUE(wait_until([&] { return failed(on) && failed(off); }, std::chrono::seconds(15)));
  ASSERT_TRUE(wait_for_jobs());
}

// Without the switch, only the playlists whose last update did not finish are updated five
// seconds after start.
TEST_F(PlaylistStartUpUpdate, RunsAgainAnUpdateThatDidNotFinish) {
  const int64_t stopped = add_row("Stopped", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  const int64_t done = add_row("Done", PlaylistKind::M3U, "http://127.0.0.1:9/b.m3u");
  const int64_t never = add_row("Never", PlaylistKind::M3U, "http://127.0.0.1:9/c.m3u");
  const int64_t disabled = add_row("Off", PlaylistKind::M3U, "http://127.0.0.1:9/d.m3u");
  const int64_t unfinished = add_row("First", PlaylistKind::M3U, "http://127.0.0.1:9/e.m3u");
  {
    auto s = state_->write();
    ASSERT_TRUE(mark_playlist_updated(s->db, done, 1'000));
    ASSERT_TRUE(mark_guide_landed(s->db, done));
    ASSERT_TRUE(mark_playlist_updated(s->db, stopped, 1'000));
    ASSERT_TRUE(mark_lists_pending(s->db, stopped));
    ASSERT_TRUE(mark_lists_pending(s->db, disabled));
    ASSERT_TRUE(mark_lists_pending(s->db, unfinished));
    ASSERT_TRUE(set_playlist_enabled(s->db, disabled, false));
  }
  const auto timer = register_playlists_ui(window_, state_, playlists_);
  EXPECT_EQ(playlist_jobs_running(*playlists_), 0u);
  ASSERT_TRUE(wait_until([&] { return failed(stopped) && failed(unfinished); }, std::chrono::seconds(15)))
      << "the unfinished playlists were not updated";
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_FALSE(failed(done));
  EXPECT_FALSE(failed(never));
  EXPECT_FALSE(failed(disabled));
}

TEST_F(PlaylistsUi, UpdateIntervalReadsOnlyZeroToThree) {
  const std::pair<std::optional<std::string>, int32_t> cases[] = {
      {std::nullopt, 0}, {"0", 0}, {"1", 1}, {"3", 3}, {"+2", 2}, {"4", 0},   {"-1", 0},
      {"x", 0},          {"", 0},  {"+", 0}, {"-", 0}, {"2 ", 0}, {"++2", 0}, {"99999999999999999999999", 0}};
  for (const auto& [value, index] : cases) {
    store("update_every", value);
    EXPECT_EQ(load_update_every(state_), index) << value.value_or("absent");
  }
  const std::pair<int32_t, int64_t> hours[] = {{0, 0}, {1, 6}, {2, 12}, {3, 24}, {4, 0}, {-1, 0}};
  for (const auto& [index, h] : hours) EXPECT_EQ(update_interval_hours(index), h) << index;
}

TEST_F(PlaylistsUi, UpdateFlagsAreOnOnlyForOne) {
  const std::tuple<std::optional<std::string>, setting::Switch, bool> cases[] = {
      {std::nullopt, setting::kUpdateOnStart, false},
      {std::nullopt, setting::kDimPast, true},
      {"1", setting::kUpdateOnStart, true},
      {"true", setting::kDimPast, false},
      {"0", setting::kDimPast, false},
      {"", setting::kDimPast, false}};
  for (const auto& [value, key, on] : cases) {
    store(std::string(key.name).c_str(), value);
    EXPECT_EQ(load_update_flag(state_, key), on) << key.name << " = " << value.value_or("absent");
  }
}

TEST_F(PlaylistsUi, SwitchesAndTheIntervalChoiceAreStoredAndShown) {
  EXPECT_FALSE(window_.get_update_on_start_setting());
  EXPECT_TRUE(window_.get_dim_past_setting());
  EXPECT_TRUE(window_.get_guide_dim_past());

  window_.invoke_toggle_update_setting(QStringLiteral("dim_past"));  // on by default
  EXPECT_EQ(stored("dim_past"), std::optional<std::string>("0"));
  EXPECT_FALSE(window_.get_dim_past_setting());
  EXPECT_FALSE(window_.get_guide_dim_past());

  window_.invoke_toggle_update_setting(QStringLiteral("update_on_start"));  // off by default
  EXPECT_EQ(stored("update_on_start"), std::optional<std::string>("1"));
  EXPECT_TRUE(window_.get_update_on_start_setting());

  store("update_on_start", "true");  // not "1": reads as off, so the toggle turns it on
  window_.invoke_toggle_update_setting(QStringLiteral("update_on_start"));
  EXPECT_EQ(stored("update_on_start"), std::optional<std::string>("1"));

  window_.invoke_choose_update_every(2);
  EXPECT_EQ(stored("update_every"), std::optional<std::string>("2"));
  EXPECT_EQ(window_.get_update_every_index(), 2);
}

TEST(PlaylistSchedule, DueAreEnabledPlaylistsNeverUpdatedOrOlderThanTheInterval) {
  const int64_t now = 1'700'000'000'000;
  const auto playlist = [](int64_t id, bool enabled, std::optional<int64_t> last) {
    Playlist p;
    p.id = id;
    p.enabled = enabled;
    p.last_updated = last;
    return p;
  };
  const std::vector<Playlist> playlists = {
      playlist(1, true, now - 6 * kHour),      // exactly one interval ago: not yet
      playlist(2, true, now - 6 * kHour - 1),  // one millisecond more: due
      playlist(3, false, std::nullopt),        // disabled: never
      playlist(4, true, std::nullopt),         // never updated: due
      playlist(5, false, now - 100 * kHour),   // disabled: never
      playlist(6, true, now - kHour),          // recent
      // Stamped while the clock ran ahead: it can never be reached by waiting, so it is due at once.
      playlist(7, true, now + 10 * 365 * 24 * kHour), playlist(8, true, now + 1),
      playlist(9, true, now),  // stamped this very moment: recent
  };
  EXPECT_EQ(playlists_due_for_update(playlists, 6, now), (std::vector<int64_t>{2, 4, 7, 8}));
  EXPECT_EQ(playlists_due_for_update(playlists, 24, now), (std::vector<int64_t>{4, 7, 8}));
  EXPECT_EQ(playlists_due_for_update(playlists, 0, now), (std::vector<int64_t>{1, 2, 4, 6, 7, 8}));
}

TEST_F(PlaylistsUi, ThePeriodicCheckQueuesWhatIsDueUnlessBusy) {
  const int64_t now = 1'700'000'000'000;
  set_now_ms_for_tests(now);
  const int64_t fresh = add_row("Fresh", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  const int64_t stale = add_row("Stale", PlaylistKind::M3U, "http://127.0.0.1:9/b.m3u");
  const int64_t never = add_row("Never", PlaylistKind::M3U, "http://127.0.0.1:9/c.m3u");
  set_last_updated(fresh, now - 6 * kHour);
  set_last_updated(stale, now - 6 * kHour - 1);

  // No interval chosen, a job running, or updates still queued: nothing is queued.
  check_playlist_updates(window_, window_, state_, playlists_);
  EXPECT_TRUE(playlists_->update_queue.empty());
  store("update_every", "1");
  window_.set_update_running(true);
  check_playlist_updates(window_, window_, state_, playlists_);
  EXPECT_TRUE(playlists_->update_queue.empty());
  window_.set_update_running(false);
  playlists_->update_queue = {42};
  check_playlist_updates(window_, window_, state_, playlists_);
  EXPECT_EQ(playlists_->update_queue, std::deque<int64_t>{42});
  playlists_->update_queue.clear();

  check_playlist_updates(window_, window_, state_, playlists_);
  // The first due playlist runs, the second waits.
  EXPECT_TRUE(playlists_->updating.contains(stale));
  EXPECT_EQ(playlists_->update_queue, std::deque<int64_t>{never});
  ASSERT_TRUE(wait_for_jobs());
}

TEST_F(PlaylistsUi, UpdateNowIsRefusedWhileAJobRuns) {
  add_row("A", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  window_.set_update_running(true);
  window_.invoke_update_now();
  EXPECT_EQ(window_.get_toast_text().toStdString(), "An update is already running");
  EXPECT_EQ(playlist_jobs_running(*playlists_), 0u);

  window_.set_update_running(false);
  window_.invoke_update_now();
  EXPECT_EQ(window_.get_toast_text().toStdString(), "Updating playlists and guides…");
  EXPECT_EQ(playlist_jobs_running(*playlists_), 1u);
  ASSERT_TRUE(wait_for_jobs());
}

TEST(PlaylistEditorLabels, TimeShiftLabels) {
  const std::pair<int32_t, const char*> cases[] = {{0, "No shift"}, {60, "+1 h"},     {-60, "-1 h"},
                                                   {-120, "-2 h"},  {720, "+12 h"},   {30, "+30 min"},
                                                   {90, "+90 min"}, {-90, "-90 min"}, {-1, "-1 min"}};
  for (const auto& [minutes, label] : cases) EXPECT_EQ(time_shift_label(minutes), label) << minutes;
}

TEST_F(PlaylistsUi, TheEditorShowsThePlaylistAndClosesAgain) {
  add_row("First", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  const int64_t id = add_row("Second", PlaylistKind::Xtream, "http://127.0.0.1:9", "bob");
  {
    auto s = state_->write();
    ASSERT_TRUE(set_epg_url(s->db, id, std::string("http://127.0.0.1:9/guide.xml")));
    ASSERT_TRUE(set_playlist_offset_minutes(s->db, id, -90));
    ASSERT_TRUE(set_playlist_enabled(s->db, id, false));
  }
  window_.invoke_edit_playlist(1);
  EXPECT_EQ(window_.get_editing_playlist_index(), 1);
  EXPECT_EQ(window_.get_editing_playlist_name().toStdString(), "Second");
  EXPECT_FALSE(window_.get_editing_playlist_enabled());
  EXPECT_EQ(window_.get_editing_playlist_guide_link().toStdString(), "http://127.0.0.1:9/guide.xml");
  EXPECT_EQ(window_.get_editing_playlist_time_offset().toStdString(), "-90 min");
  EXPECT_TRUE(window_.get_editing_playlist_is_xtream());
  // No password saved: nothing to check, and no worker started; the editor asks for it instead.
  EXPECT_EQ(account_text(),
            "The password for “Second” is not saved on this computer: type the username and password below and "
            "press Sign in.");
  EXPECT_TRUE(window_.get_editing_playlist_needs_password());
  EXPECT_EQ(window_.get_editing_playlist_username().toStdString(), "bob");
  EXPECT_EQ(workers_.running(), 0u);
  ASSERT_TRUE(editing_playlist(window_, state_));
  EXPECT_EQ(editing_playlist(window_, state_)->id, id);

  window_.invoke_edit_playlist(2);  // past the end: nothing changes
  EXPECT_EQ(window_.get_editing_playlist_index(), 1);
  window_.invoke_close_playlist_editor();
  EXPECT_EQ(window_.get_editing_playlist_index(), -1);
  EXPECT_EQ(editing_playlist(window_, state_)->name, "First");  // a negative row counts as 0
}

TEST_F(PlaylistsUi, TheAccountCheckWritesThePanelsAnswer) {
  test::FakeXtreamPanel panel("bob", "pw-123");
  const int64_t id = add_row("Acc", PlaylistKind::Xtream, panel.base_url(), "bob");
  ASSERT_TRUE(save_playlist_password(id, "pw-123", false));
  window_.invoke_edit_playlist(0);
  EXPECT_EQ(account_text(), "Checking the account…");
  ASSERT_TRUE(wait_until([this] { return account_text() != "Checking the account…"; }));
  EXPECT_EQ(account_text(),
            "Active · expires " + account_date_text(1893456000).value() + " · 0 of 2 connections in use");

  // An account link stored without its password is checked with the saved one.
  const int64_t link = add_row("Link", PlaylistKind::M3U, panel.url("/get.php?username=bob&type=m3u_plus"));
  ASSERT_TRUE(save_playlist_password(link, "pw-123", false));
  window_.invoke_edit_playlist(1);
  EXPECT_EQ(account_text(), "Checking the account…");
  ASSERT_TRUE(wait_until([this] { return account_text() != "Checking the account…"; }));
  EXPECT_EQ(account_text().rfind("Active · expires ", 0), 0u) << account_text();

  panel.set_refusal(test::FakeXtreamPanel::Refusal::AuthZero);
  window_.invoke_check_playlist_account();
  ASSERT_TRUE(wait_until([this] { return account_text() != "Checking the account…"; }));
  EXPECT_EQ(account_text(), "The provider refused the username or password.");
}

// Only a playlist whose secret this computer does not hold asks for it: an account without its password, a
// portal without its MAC address, an M3U link a backup masked, an account link or a link keeping the place of
// its password whose password is not saved. A saved account, a plain link, a portal with its MAC address and a
// link with its saved password never do, and the editor moved to one of them stops asking.
TEST_F(PlaylistsUi, OnlyAPlaylistWithoutItsSecretAsksForIt) {
  const int64_t restored = add_row("Restored", PlaylistKind::Xtream, "http://127.0.0.1:9");
  const int64_t saved = add_row("Saved", PlaylistKind::Xtream, "http://127.0.0.1:9", "bob");
  ASSERT_TRUE(save_playlist_password(saved, "pw-123", false));
  add_row("Plain", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  add_row("Portal", PlaylistKind::Stalker, "http://127.0.0.1:9/c/", "00:1A:79:12:34:56");
  add_row("Box", PlaylistKind::Stalker, "http://127.0.0.1:9/c/");
  add_row("Masked", PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u?username=***&password=***");
  add_row("No password", PlaylistKind::M3U, "http://127.0.0.1:9/get.php?username=bob&type=m3u_plus");
  const int64_t link = add_row("Saved link", PlaylistKind::M3U, "http://127.0.0.1:9/get.php?username=bob&type=m3u");
  ASSERT_TRUE(save_playlist_password(link, "pw-123", false));
  // Plain links that keep the place of their password: one saved, one not.
  const int64_t kept = add_row("Kept", PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u?username=u&password=***");
  ASSERT_TRUE(save_playlist_password(kept, "pw-123", false));
  add_row("Kept, not saved", PlaylistKind::M3U, "http://u:***@127.0.0.1:9/list.m3u");
  const struct {
    int row;
    bool asks;
    const char* username;
    const char* kind;
  } cases[] = {{0, true, "", "xtream"},  {1, false, "bob", "xtream"},
               {2, false, "", "m3u"},    {3, false, "00:1A:79:12:34:56", "stalker"},
               {4, true, "", "stalker"}, {5, true, "", "m3u"},
               {6, true, "", "m3u"},     {7, false, "", "m3u"},
               {8, false, "", "m3u"},    {9, true, "", "m3u"},
               {0, true, "", "xtream"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    for (auto set : {&MainWindow::set_editing_playlist_password, &MainWindow::set_editing_playlist_serial,
                     &MainWindow::set_editing_playlist_device_id, &MainWindow::set_editing_playlist_link})
      (window_.*set)(QStringLiteral("typed before"));
    window_.invoke_edit_playlist(c.row);
    EXPECT_EQ(window_.get_editing_playlist_needs_password(), c.asks);
    EXPECT_EQ(window_.get_editing_playlist_username().toStdString(), c.username);
    EXPECT_EQ(window_.get_editing_playlist_kind().toStdString(), c.kind);
    // A secret typed for another playlist is not offered to this one.
    EXPECT_TRUE(window_.get_editing_playlist_password().isEmpty());
    EXPECT_TRUE(window_.get_editing_playlist_serial().isEmpty());
    EXPECT_TRUE(window_.get_editing_playlist_device_id().isEmpty());
    EXPECT_TRUE(window_.get_editing_playlist_link().isEmpty());
    ASSERT_TRUE(wait_for_jobs());
  }
  EXPECT_FALSE(get_playlist_password(restored));
  // Nor does one typed and left when the editor closes.
  window_.set_editing_playlist_password(QStringLiteral("left behind"));
  window_.set_editing_playlist_link(QStringLiteral("http://h/get.php?username=u&password=left"));
  window_.invoke_close_playlist_editor();
  EXPECT_TRUE(window_.get_editing_playlist_password().isEmpty());
  EXPECT_TRUE(window_.get_editing_playlist_link().isEmpty());
}

// A playlist restored without the backup's passphrase has neither user name nor password: they are typed
// again in its editor, checked as signing in checks them, and once the provider takes them the playlist
// updates in place, so what the restore brought back stays.
TEST_F(PlaylistsUi, TheEditorTakesThePasswordAgainAndThePlaylistUpdates) {
  test::FakeXtreamPanel panel("alice", "s3cret-pw");
  const int64_t id = add_row("Home", PlaylistKind::Xtream, panel.base_url());
  window_.invoke_edit_playlist(0);
  ASSERT_TRUE(window_.get_editing_playlist_needs_password());

  // What sign-in refuses, this refuses in the same words, and nothing is kept.
  const std::pair<const char*, const char*> refused[] = {{"", "s3cret-pw"}, {"alice", ""}};
  for (const auto& [user, password] : refused) {
    ASSERT_TRUE(sign_in(user, password));
    EXPECT_EQ(account_text(), "Fill in the server address, username and password.");
  }
  ASSERT_TRUE(sign_in("alice", "wrong"));
  EXPECT_EQ(account_text(), "The provider refused the username or password.");
  EXPECT_TRUE(window_.get_editing_playlist_needs_password());
  EXPECT_FALSE(get_playlist_password(id));
  EXPECT_FALSE(playlists()[0].username);
  EXPECT_TRUE(modules_.playlists->updating.empty());

  ASSERT_TRUE(sign_in(" alice ", "s3cret-pw"));
  EXPECT_EQ(account_text().rfind("Active · ", 0), 0u) << account_text();
  EXPECT_FALSE(window_.get_editing_playlist_needs_password());
  EXPECT_TRUE(window_.get_editing_playlist_password().isEmpty());
  EXPECT_EQ(get_playlist_password(id), "s3cret-pw");
  ASSERT_EQ(playlists().size(), 1u);
  EXPECT_EQ(playlists()[0].id, id);
  EXPECT_EQ(playlists()[0].username, "alice");
  EXPECT_EQ(window_.get_toast_text().toStdString(), "Password saved: updating the playlist…");
  EXPECT_TRUE(modules_.playlists->updating.contains(id));
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_FALSE(window_.get_update_failed()) << status();
  auto channels = count_channels(state_->write()->db, id);
  ASSERT_TRUE(channels);
  EXPECT_GT(*channels, 0u);

  // The password went to the credential store only: the library's file never holds it.
  EXPECT_EQ(library_bytes().find("s3cret-pw"), std::string::npos);
}

// A portal restored without the backup's passphrase has no MAC address: the editor takes what the portal
// sign-in form asks but the address, checks it as sign-in does (the form, then the handshake and profile on
// a worker) and, once the portal takes the box, keeps the MAC address in the library, the device record in
// the credential store only, and updates the playlist in place.
TEST_F(PlaylistsUi, APortalWithoutItsMacTakesItAgainAndUpdatesInPlace) {
  test::FakeStalkerPortal portal;
  portal.expect_mac("00:1A:79:12:34:56");
  portal.set_channels({nlohmann::json::parse(R"({"id":1,"name":"One","cmd":"ffmpeg http://cdn/1.ts"})")});
  const int64_t id = add_row("Box", PlaylistKind::Stalker, portal.base_url() + "/c/");
  mark(id);
  // An update points to the editor instead of asking the portal with no MAC address.
  window_.invoke_refresh_playlist_clicked(0);
  EXPECT_EQ(status(),
            "The MAC address of “Box” is not saved on this computer: open Options on the playlist and type it there. "
            "Its favourites, locks and hidden items stay.");
  EXPECT_TRUE(window_.get_update_failed());
  EXPECT_TRUE(modules_.playlists->updating.empty());
  window_.invoke_edit_playlist(0);
  ASSERT_TRUE(window_.get_editing_playlist_needs_password());
  EXPECT_EQ(account_text(), "The MAC address of “Box” is not saved on this computer: type it below and press Sign in.");

  const std::pair<const char*, const char*> refused[] = {
      {"", "Fill in the portal address and the MAC address."},
      {"00:1A:79", "The MAC address must look like 00:1A:79:12:34:56."}};
  for (const auto& [mac, sentence] : refused) {
    ASSERT_TRUE(sign_in(mac, "SN-7Q2Z91", "DEV-4XK83"));
    EXPECT_EQ(account_text(), sentence);
  }
  portal.set_profile(test::FakeStalkerPortal::Profile::Unregistered, "Box 00:1A:79:12:34:56 is not registered");
  ASSERT_TRUE(sign_in("00:1a:79:12:34:56", "SN-7Q2Z91", "DEV-4XK83"));
  EXPECT_NE(account_text().find("is not registered"), std::string::npos) << account_text();
  EXPECT_EQ(account_text().find("00:1A:79:12:34:56"), std::string::npos) << "the MAC address is masked";
  EXPECT_TRUE(window_.get_editing_playlist_needs_password());
  EXPECT_FALSE(playlists()[0].username);
  EXPECT_FALSE(get_playlist_password(id));
  EXPECT_TRUE(modules_.playlists->updating.empty());

  portal.set_profile(test::FakeStalkerPortal::Profile::Registered);
  ASSERT_TRUE(sign_in("00:1a:79:12:34:56", "SN-7Q2Z91", "DEV-4XK83"));
  EXPECT_EQ(account_text().rfind("Active · ", 0), 0u) << account_text();
  EXPECT_FALSE(window_.get_editing_playlist_needs_password());
  EXPECT_TRUE(window_.get_editing_playlist_serial().isEmpty());
  EXPECT_TRUE(window_.get_editing_playlist_device_id().isEmpty());
  ASSERT_EQ(playlists().size(), 1u);
  EXPECT_EQ(playlists()[0].id, id);
  EXPECT_EQ(playlists()[0].username, "00:1A:79:12:34:56");
  const auto secret = get_playlist_password(id);
  ASSERT_TRUE(secret);
  ASSERT_TRUE(read_device_json(*secret));
  EXPECT_EQ(read_device_json(*secret)->serial, "SN-7Q2Z91");
  EXPECT_EQ(read_device_json(*secret)->device_id, "DEV-4XK83");
  EXPECT_EQ(window_.get_toast_text().toStdString(), "MAC address saved: updating the playlist…");
  EXPECT_EQ(updated_in_place(id), 1u);
  EXPECT_TRUE(portal.problems().empty()) << portal.problems().front();
  const std::string bytes = library_bytes();
  EXPECT_EQ(bytes.find("SN-7Q2Z91"), std::string::npos);
  EXPECT_EQ(bytes.find("DEV-4XK83"), std::string::npos);
}

// An M3U account link restored without the passphrase is masked: the editor takes the link as the M3U
// sign-in form does, refuses a link still masked and an account the panel refuses, and once taken keeps the
// link without its password in the library and the password in the credential store only; the playlist
// stays an M3U playlist and updates in place.
TEST_F(PlaylistsUi, AMaskedLinkTakesItAgainAndUpdatesInPlace) {
  test::FakeXtreamPanel panel("alice", "s3cret-pw");
  const std::string base = panel.base_url() + "/get.php?username=";
  const int64_t id = add_row("Links", PlaylistKind::M3U, base + "***&password=***&type=m3u_plus");
  mark(id);
  window_.invoke_refresh_playlist_clicked(0);
  EXPECT_EQ(status(),
            "The playlist link of “Links” is not saved on this computer: open Options on the playlist and type it "
            "there. Its favourites, locks and hidden items stay.");
  EXPECT_TRUE(modules_.playlists->updating.empty());
  window_.invoke_edit_playlist(0);
  ASSERT_TRUE(window_.get_editing_playlist_needs_password());
  EXPECT_EQ(account_text(),
            "The playlist link of “Links” is not saved on this computer: type it below and press Sign in.");

  const std::pair<std::string, const char*> refused[] = {
      {"tv.example/list.m3u", "The playlist link starts with http:// or https://."},
      {base + "***&password=***&type=m3u_plus",
       "This link still holds “***” where the backup left out its secrets: type the link as your provider gave it."},
      {base + "alice&password=wrong&type=m3u_plus", "The provider refused the username or password."}};
  for (const auto& [link, sentence] : refused) {
    ASSERT_TRUE(sign_in(link.c_str()));
    EXPECT_EQ(account_text(), sentence);
  }
  EXPECT_TRUE(window_.get_editing_playlist_needs_password());
  EXPECT_FALSE(get_playlist_password(id));
  EXPECT_TRUE(modules_.playlists->updating.empty());

  window_.set_editing_playlist_link(QString::fromStdString(base + "alice&password=s3cret-pw&type=m3u_plus"));
  ASSERT_TRUE(sign_in((base + "alice&password=s3cret-pw&type=m3u_plus").c_str()));
  EXPECT_EQ(account_text().rfind("Active · ", 0), 0u) << account_text();
  EXPECT_FALSE(window_.get_editing_playlist_needs_password());
  EXPECT_TRUE(window_.get_editing_playlist_link().isEmpty());
  ASSERT_EQ(playlists().size(), 1u);
  EXPECT_EQ(playlists()[0].id, id);
  EXPECT_EQ(playlists()[0].kind, PlaylistKind::M3U);
  EXPECT_EQ(playlists()[0].url, base + "alice&type=m3u_plus");
  EXPECT_EQ(get_playlist_password(id), "s3cret-pw");
  EXPECT_EQ(window_.get_toast_text().toStdString(), "Playlist link saved: updating the playlist…");
  EXPECT_GT(updated_in_place(id), 0u);
  // The provider's own list names each stream with the account in its path, and the M3U road keeps those
  // addresses as given; the typed link's password is nowhere else in the library's file.
  const std::string bytes = library_bytes();
  for (size_t at = bytes.find("s3cret-pw"); at != std::string::npos; at = bytes.find("s3cret-pw", at + 1))
    EXPECT_EQ(bytes.compare(at - 7, 7, "/alice/"), 0) << bytes.substr(at - 40, 60);
}

// A plain link a backup masked, typed again with its password: the library keeps the link with "***" in the
// password's place and the credential store the password, with which the playlist updates in place.
TEST_F(PlaylistsUi, APlainLinkTypedAgainKeepsItsPasswordApart) {
  test::HttpServer server;
  server.route("/list.m3u", test::Reply::text("#EXTM3U\n#EXTINF:-1,One\nhttp://s.test/1.ts\n", "audio/x-mpegurl"));
  const int64_t id = add_row("Links", PlaylistKind::M3U, server.url("/list.m3u?username=***&password=***"));
  mark(id);
  window_.invoke_edit_playlist(0);
  ASSERT_TRUE(window_.get_editing_playlist_needs_password());
  ASSERT_TRUE(sign_in(server.url("/list.m3u?username=u&password=s3cret-pw").c_str()));
  EXPECT_FALSE(window_.get_editing_playlist_needs_password()) << account_text();
  EXPECT_EQ(playlists()[0].url, server.url("/list.m3u?username=u&password=***"));
  EXPECT_EQ(get_playlist_password(id), "s3cret-pw");
  EXPECT_EQ(updated_in_place(id), 1u);
  ASSERT_GE(server.request_count("/list.m3u"), 1u);
  EXPECT_EQ(server.last_request()->param("password"), "s3cret-pw");
  EXPECT_EQ(library_bytes().find("s3cret-pw"), std::string::npos);
}

// Two clicks while the provider is asked ask it once; a playlist removed meanwhile keeps no password.
TEST_F(PlaylistsUi, ASignInAsksOnceAndARemovedPlaylistKeepsNoPassword) {
  test::FakeXtreamPanel panel("alice", "s3cret-pw");
  panel.set_delay(std::chrono::milliseconds(300));
  const int64_t id = add_row("Home", PlaylistKind::Xtream, panel.base_url());
  window_.invoke_edit_playlist(0);
  window_.invoke_sign_in_playlist(QStringLiteral("alice"), QStringLiteral("s3cret-pw"), QString());
  window_.invoke_sign_in_playlist(QStringLiteral("alice"), QStringLiteral("s3cret-pw"), QString());
  window_.invoke_delete_playlist(0);
  ASSERT_TRUE(wait_for_jobs());
  EXPECT_TRUE(wait_until([&] { return modules_.playlists->signing_in.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(panel.actions(), std::vector<std::string>{""});
  EXPECT_FALSE(get_playlist_password(id));
  EXPECT_TRUE(playlists().empty());
}

// Neither offers "Check again"; an Xtream account whose password is not saved does, as a password saved
// later makes it checkable, and so does an account checked again.
TEST_F(PlaylistsUi, APlainLinkOrAPortalWithoutMacHasNothingToCheck) {
  test::FakeXtreamPanel panel("bob", "pw-123");
  add_row("Plain", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  add_row("Box", PlaylistKind::Stalker, "http://127.0.0.1:9/c/");
  add_row("No password", PlaylistKind::Xtream, panel.base_url(), "bob");
  const struct {
    int row;
    std::string text;
    bool checkable;
  } cases[] = {
      {0, "A plain M3U link: there is no account to check.", false},
      {1, "The MAC address of “Box” is not saved on this computer: type it below and press Sign in.", false},
      {2,
       "The password for “No password” is not saved on this computer: type the username and password below and press "
       "Sign in.",
       true},
      {0, "A plain M3U link: there is no account to check.", false},
  };
  for (const auto& c : cases) {
    window_.invoke_edit_playlist(c.row);
    EXPECT_EQ(account_text(), c.text);
    EXPECT_EQ(window_.get_playlist_account_checkable(), c.checkable) << c.text;
  }
  EXPECT_EQ(workers_.running(), 0u);
}

TEST(AccountLines, XtreamAccountLines) {
  const auto account = [](std::optional<std::string> status, std::optional<int64_t> exp, std::optional<int32_t> max,
                          std::optional<int32_t> active) {
    xtream::XtreamAccount a;
    a.status = std::move(status);
    a.exp_date = exp;
    a.max_connections = max;
    a.active_cons = active;
    return Result<xtream::XtreamAccount>(a);
  };
  const std::string date = account_date_text(1798761600).value();
  const std::pair<Result<xtream::XtreamAccount>, std::string> cases[] = {
      {account(std::nullopt, 1798761600, 1, 1), "Active · expires " + date + " · 1 of 1 connection in use"},
      {account("Active", std::nullopt, 2, std::nullopt), "Active · never expires · 2 connections allowed"},
      {account("Expired", std::nullopt, 2, 0), "Expired · never expires · 0 of 2 connections in use"},
      {account(std::nullopt, std::nullopt, std::nullopt, 3), "Active · never expires"},
      {std::unexpected(CoreError::login_refused()), "The provider refused the username or password."},
      {std::unexpected(CoreError::network("timeout: connect")),
       "Could not reach the provider (network: timeout: connect)."},
  };
  for (const auto& [result, line] : cases) EXPECT_EQ(xtream_account_line(result), line);
}

TEST(AccountLines, PortalAccountLines) {
  const std::string date = account_date_text(1798761600).value();
  const std::pair<Result<StalkerAccountInfo>, std::string> cases[] = {
      {StalkerAccountInfo{std::nullopt, std::nullopt}, "Active · no end date given"},
      {StalkerAccountInfo{"On", 1798761600}, "On · expires " + date},
      // A portal's bare status code says nothing to a person: the line reads as without one.
      {StalkerAccountInfo{"1", 1798761600}, "Active · expires " + date},
      {StalkerAccountInfo{"0", std::nullopt}, "Active · no end date given"},
      {StalkerAccountInfo{" 2 ", std::nullopt}, "Active · no end date given"},
      {StalkerAccountInfo{"", std::nullopt}, "Active · no end date given"},
      {StalkerAccountInfo{"Tariff 2", std::nullopt}, "Tariff 2 · no end date given"},
      {std::unexpected(CoreError::message("The portal has blocked this device")),
       "The portal has blocked this device."},
      {std::unexpected(CoreError::network("could not connect to the server")),
       "Could not reach the portal (network: could not connect to the server)."},
  };
  for (const auto& [result, line] : cases) EXPECT_EQ(stalker_account_line(result), line);
}

TEST(AccountLines, DatesAreWrittenInFull) {
  // Noon UTC is the same day in every zone within twelve hours.
  EXPECT_EQ(account_date_text(1772712000), std::optional<std::string>("5 March 2026"));
}

TEST_F(PlaylistsUi, GuideMatchingRowsFollowTheOpenDialog) {
  const int64_t id = add_row("P", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u");
  {
    auto s = state_->write();
    ASSERT_TRUE(
        s->db.exec("INSERT INTO guide_channels (playlist_id, epg_id, name_key) VALUES "
                   "(1, 'bbc.one', 'bbcone'), (1, 'bbc.two', 'bbctwo'), (1, 'cnn', 'cnn')"));
  }
  ASSERT_EQ(id, 1);
  const auto before = window_.get_matching_rows();
  fill_guide_matching_rows(window_, state_, *playlists_, "bbc");
  EXPECT_EQ(window_.get_matching_rows(), before) << "no dialog open";

  playlists_->guide_match_target = std::pair<int64_t, std::string>(id, "1");
  fill_guide_matching_rows(window_, state_, *playlists_, " BBC ");
  auto* rows = dynamic_cast<RecordListModel<QString>*>(window_.get_matching_rows().get());
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->rows(), (std::vector<QString>{"bbc.one", "bbc.two"}));
}

}  // namespace
}  // namespace kr
