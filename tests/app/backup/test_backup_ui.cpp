/*
 * Saves a library to a backup file and restores it through the window's own callbacks, against a
 * real database in a temporary folder. KR_TEST_BACKUP_PATH stands in for the file dialogs, so
 * saving and choosing meet at the same file. A save finishes within its call, while choosing and
 * restoring read the file on a worker and answer through the event loop, which a test has to run
 * before it looks at the window. The tests without the fixture compare finished sentences and the
 * default file name.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "backup/backup_ui.h"
#include "backup/import.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "live/row_builders.h"
#include "main_window.h"
#include "profiles/profile_actions.h"
#include "settings_sections.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/password_store.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "support/fake_player.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/test_app_state.h"

namespace kr::test {
namespace {

class BackupUiTest : public ::testing::Test {
 protected:
  // Passwords are kept in memory, so the tests stay away from the computer's password store. Both
  // environment variables are set before register_backup_ui, and the password cache, shared by the
  // process, is emptied so that nothing from an earlier test is found under the same playlist ids.
  void SetUp() override {
    ::setenv("KR_SECRETS", "memory", 1);
    clear_password_cache_for_tests();
    backup_path_ = dir_.file("backup.json").string();
    ::setenv("KR_TEST_BACKUP_PATH", backup_path_.c_str(), 1);
    state_ = open_test_state(dir_.file("library.db"));
    // The one window fills every role RestoreScreens asks for, so results that belong to different
    // pages are all read from window_.
    register_backup_ui(RestoreScreens{window_, window_, window_, window_, window_, window_, window_}, state_,
                       std::make_shared<ProfilesState>(), std::make_shared<PlaylistsState>());
    set_main_player(player_);
    handback_ = HandBack::create(&window_);
    set_main_handback(handback_);
    set_main_workers(&workers_);
  }
  void TearDown() override {
    // The order matters: the workers end while the event loop still runs, then the way back to the
    // window is closed so that no late answer arrives, and then the threads are joined. The shared
    // slots are cleared before the members they point to are destroyed.
    wait_until([this] { return workers_.running() == 0; });
    handback_->switch_off();
    workers_.join_all(std::chrono::seconds(10));
    clear_worker_slots();
    ::unsetenv("KR_TEST_BACKUP_PATH");
    clear_password_cache_for_tests();
    clear_ui_slots();
  }

  int64_t add(const std::string& name, PlaylistKind kind, const std::string& url,
              std::optional<std::string> user = std::nullopt) {
    auto id = add_playlist(state_->write()->db, name, kind, url, user);
    EXPECT_TRUE(id);
    // A failed insert is recorded as a test failure and gives id 0; the test itself goes on.
    return id ? *id : 0;
  }
  std::string status() const { return window_.get_backup_status_text().toStdString(); }
  // Runs the event loop until `done` holds or the time is up; true when it held.
  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // The condition is tested first, so one that already holds returns true without running a
    // single event. A caller that needs posted work delivered in that case has to run the loop
    // itself, as wait_for_backup does.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  // The file is read and checked on a worker; the answer comes back through the event loop.
  bool wait_for_backup(const MainWindow& window) {
    // Waits for both the busy flag and the worker count, then runs the loop once more for anything
    // posted just before the worker ended. The comma makes that extra step part of the condition
    // and always yields true.
    return wait_until([&] { return !window.get_backup_busy() && workers_.running() == 0; }) &&
           (QCoreApplication::processEvents(), true);
  }
  void restore_and_wait(MainWindow& window) {
    // The assertion below leaves this helper alone, so the caller goes on to its own checks even
    // after a time-out.
    window.invoke_restore_backup_clicked();
    ASSERT_TRUE(wait_for_backup(window));
  }
  // A missing file reads as an empty string, so comparing with an older backup proves something
  // only if that older text was not empty.
  std::string file_text() const {
    std::ifstream in(backup_path_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Declared first and so destroyed last: the folder outlives the fixture's hold on the database
  // inside it.
  TempDir dir_;
  std::string backup_path_;
  MainWindow window_{nullptr};
  AppStateBox state_;
  std::shared_ptr<FakePlayer> player_ = std::make_shared<FakePlayer>();
  std::shared_ptr<HandBack> handback_;
  WorkerRegistry workers_;
};

// Without the test switch the real dialog is asked for; one that cannot open says so in the status line
// (this window has no Quick window to open it over) and nothing is saved or chosen.
TEST_F(BackupUiTest, ADialogThatCannotOpenSaysSoInTheStatusLine) {
  ::unsetenv("KR_TEST_BACKUP_PATH");
  add("Account", PlaylistKind::M3U, "http://lists.example/a.m3u");
  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "restore");
    // Text and error flag are wiped in each round; otherwise the restore round would pass on what
    // the save round left.
    window_.set_backup_status_text(QString());
    window_.set_backup_status_is_error(false);
    if (save)
      save_backup(window_, window_, state_);
    else
      choose_backup_file(window_, window_);
    EXPECT_TRUE(status().starts_with("The file dialog could not open on this computer")) << status();
    EXPECT_TRUE(window_.get_backup_status_is_error());
    EXPECT_TRUE(window_.get_restore_file_path().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(backup_path_));
  }
}

// The file is read on a worker; a window closed before the answer lands is left alone.
TEST_F(BackupUiTest, AFileCheckedAfterItsWindowHasGoneTouchesNothing) {
  auto gone = std::make_unique<MainWindow>(nullptr);
  choose_backup_file(*gone, *gone);
  // No events run between the choice and the reset below, so the answer cannot have been delivered
  // while the window was still there.
  ASSERT_TRUE(gone->get_backup_busy());
  gone.reset();
  ASSERT_TRUE(wait_until([this] { return workers_.running() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_.get_restore_file_path().isEmpty());
}

TEST_F(BackupUiTest, ARestoreCheckedAfterItsWindowHasGoneTouchesNothing) {
  add("Saved", PlaylistKind::M3U, "http://lists.example/saved.m3u");
  window_.invoke_save_backup_clicked();
  ASSERT_FALSE(window_.get_backup_status_is_error()) << status();
  // Added after the save, so it is in the library but not in the file: a restore that went through
  // would leave 1 playlist, an untouched library has 2.
  add("Later", PlaylistKind::M3U, "http://lists.example/later.m3u");
  auto gone = std::make_unique<MainWindow>(nullptr);
  gone->set_restore_file_path(QString::fromStdString(backup_path_));
  restore_backup(RestoreScreens{*gone, *gone, *gone, *gone, *gone, *gone, *gone}, state_,
                 std::make_shared<ProfilesState>(), std::make_shared<PlaylistsState>());
  ASSERT_TRUE(gone->get_backup_busy());
  gone.reset();
  ASSERT_TRUE(wait_until([this] { return workers_.running() == 0; }));
  QCoreApplication::processEvents();
  auto kept = list_playlists(state_->write()->db);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 2u);
}

TEST_F(BackupUiTest, ThePassphraseNeedsEightCharactersOrNone) {
  constexpr const char* kShort = "The passphrase needs 8 characters or more (or leave it empty).";
  struct Case {
    const char* passphrase;
    bool with_password;  // an Xtream playlist whose password can be sealed
    bool error;
    const char* text;
  } cases[] = {
      {"seven77", true, true, kShort},
      {"sevenl\xC3\xA9", true, true, kShort},
      {"sevenle\xC3\xA9", true, false, ", with the passwords (encrypted)"},
      {"        ", true, false, ", with the passwords (encrypted)"},
      {"", true, false, ", without the passwords"},
      // Nothing to seal: the file holds no password, whatever was typed.
      {"long enough", false, false, ", without the passwords"},
  };
  // Length is counted in characters, not bytes: six letters and an é are 7 characters in 8 bytes
  // and refused, seven letters and an é are 8 characters in 9 bytes and accepted. Eight spaces
  // pass as well, since the text is not trimmed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passphrase);
    // Each case starts with no playlist, so the account of an earlier case cannot give the last
    // one a password to seal.
    ASSERT_TRUE(state_->write()->db.exec("DELETE FROM playlists"));
    if (c.with_password) {
      const int64_t id = add("Account", PlaylistKind::Xtream, "http://panel.example", "anna");
      ASSERT_TRUE(save_playlist_password(id, "pw", true));
    }
    window_.set_backup_passphrase(QString::fromUtf8(c.passphrase));
    window_.invoke_save_backup_clicked();
    EXPECT_EQ(window_.get_backup_status_is_error(), c.error);
    if (c.error) {
      EXPECT_EQ(status(), c.text);
      EXPECT_EQ(window_.get_backup_passphrase(), QString::fromUtf8(c.passphrase)) << "kept to be corrected";
    } else {
      EXPECT_EQ(status(), "Saved to " + backup_path_ + c.text);
      EXPECT_EQ(window_.get_backup_passphrase(), QString()) << "emptied once it has sealed the file";
    }
  }
}

TEST_F(BackupUiTest, CancelOnTheRestorePanelForgetsFileAndPassphrase) {
  window_.invoke_save_backup_clicked();
  window_.invoke_pick_backup_file();
  window_.set_backup_passphrase("correct horse");
  window_.invoke_clear_restore_choice();
  EXPECT_EQ(window_.get_restore_file_path(), QString());
  EXPECT_EQ(window_.get_backup_passphrase(), QString());
}

TEST_F(BackupUiTest, AFailedSaveLeavesTheOlderFileWhole) {
  window_.invoke_save_backup_clicked();
  const std::string older = file_text();
  ASSERT_FALSE(older.empty());
  // Without this table the library cannot be read out in full, so the second save fails and the
  // file from the first has to stay as it was.
  ASSERT_TRUE(state_->write()->db.exec("DROP TABLE history"));
  window_.invoke_save_backup_clicked();
  EXPECT_TRUE(window_.get_backup_status_is_error());
  EXPECT_TRUE(status().starts_with("Could not save the backup: ")) << status();
  EXPECT_EQ(file_text(), older);
  // A failed save may not leave a half-written .part file beside the target either.
  EXPECT_FALSE(std::filesystem::exists(backup_path_ + ".part"));
  auto written = write_file_replacing(dir_.file("missing/folder/b.json"), "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, "the folder \u201c" + dir_.file("missing/folder").string() + "\u201d does not exist");
}

// A disk with no room is said in the one full-disk sentence, and the older file there stays whole.
TEST_F(BackupUiTest, ASaveOntoAFullDiskSaysSoAndLeavesTheOlderFileWhole) {
  const auto folder = dir_.file("disk");
  std::filesystem::create_directories(folder);
  SmallDisk disk(folder, 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "a small file system needs root here";
  // The fixture's path and the environment variable have to change together: the save follows the
  // variable, file_text() and the checks follow the field.
  backup_path_ = (folder / "backup.json").string();
  ::setenv("KR_TEST_BACKUP_PATH", backup_path_.c_str(), 1);
  window_.invoke_save_backup_clicked();
  ASSERT_FALSE(window_.get_backup_status_is_error()) << status();
  const std::string older = file_text();
  {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    // Each block is flushed at once, so that a full disk shows in the stream here and not later in
    // a buffer. The loop ends with the first block that finds no room.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  // Makes the library differ from the first backup; had the second save replaced the file, its
  // text could not equal the older one.
  ASSERT_TRUE(
      add_playlist(state_->write()->db, "One more", PlaylistKind::M3U, "http://127.0.0.1:9/more.m3u", std::nullopt));
  window_.invoke_save_backup_clicked();
  EXPECT_TRUE(window_.get_backup_status_is_error());
  EXPECT_EQ(status(), "The disk is full, so the backup could not be saved; any file already there is as it was.");
  EXPECT_EQ(file_text(), older);
  EXPECT_FALSE(std::filesystem::exists(backup_path_ + ".part"));
}

TEST_F(BackupUiTest, RestoreBringsThePasswordsBackAndDropsTheReplacedOnes) {
  const int64_t xtream = add("Account", PlaylistKind::Xtream, "http://panel.example", "anna");
  ASSERT_TRUE(save_playlist_password(xtream, "pw|1", true));
  window_.set_backup_passphrase("long enough");
  window_.invoke_save_backup_clicked();
  ASSERT_FALSE(window_.get_backup_status_is_error()) << status();
  // Sealed means that neither the password nor the user name can be found in the file's text.
  EXPECT_EQ(file_text().find("pw|1"), std::string::npos);
  EXPECT_EQ(file_text().find("anna"), std::string::npos);

  // Another computer: one M3U playlist whose id 1 would otherwise keep serving the old secret.
  TempDir other;
  AppStateBox fresh = open_test_state(other.file("library.db"));
  MainWindow window{nullptr};
  const auto profiles = std::make_shared<ProfilesState>();
  register_backup_ui(RestoreScreens{window, window, window, window, window, window, window}, fresh, profiles,
                     std::make_shared<PlaylistsState>());
  register_profiles_ui(window, fresh, profiles);
  // Both libraries run in one process and share the password cache, so it is emptied to make the
  // second one start without the first one's secret.
  clear_password_cache_for_tests();
  ASSERT_TRUE(add_playlist(fresh->write()->db, "Old", PlaylistKind::M3U, "http://old.example/a.m3u", std::nullopt));
  const int64_t old_id = list_playlists(fresh->write()->db)->front().id;
  ASSERT_TRUE(save_playlist_password(old_id, "someone else's", true));
  ASSERT_TRUE(add_playlist(fresh->write()->db, "Old 2", PlaylistKind::M3U, "http://old.example/b.m3u", std::nullopt));
  // The second old playlist has the next id, old_id + 1. The restored library holds one playlist,
  // so none takes over that id, and its password has to be dropped rather than overwritten.
  ASSERT_TRUE(save_playlist_password(old_id + 1, "another one", true));
  window.set_sign_in_needed(true);

  window.invoke_pick_backup_file();
  EXPECT_EQ(window.get_restore_file_path().toStdString(), backup_path_);
  ASSERT_TRUE(wait_for_backup(window));
  window.set_backup_passphrase("wrong passphrase");
  restore_and_wait(window);
  EXPECT_EQ(window.get_backup_status_text().toStdString(), "Wrong passphrase for the saved passwords.");
  EXPECT_TRUE(window.get_backup_status_is_error());
  EXPECT_EQ(window.get_restore_file_path().toStdString(), backup_path_) << "kept for another try";
  EXPECT_EQ(window.get_backup_passphrase(), "wrong passphrase") << "kept to be corrected";
  EXPECT_EQ(get_playlist_password(old_id + 1), "another one") << "a refused restore changes nothing";

  window.set_backup_passphrase("long enough");
  restore_and_wait(window);
  EXPECT_EQ(window.get_backup_status_text().toStdString(), "Restored 1 playlist. Downloading its channels…");
  EXPECT_FALSE(window.get_backup_status_is_error());
  EXPECT_EQ(window.get_restore_file_path(), QString());
  EXPECT_EQ(window.get_backup_passphrase(), QString()) << "never reused by a later save unasked";
  auto restored = list_playlists(fresh->write()->db);
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->size(), 1u);
  EXPECT_EQ(restored->front().username, "anna");
  // The restored playlist can get the id an old one had; the password read here must be the one
  // from the backup, not the one saved under that id before.
  EXPECT_EQ(get_playlist_password(restored->front().id), "pw|1");
  EXPECT_EQ(get_playlist_password(old_id + 1), std::nullopt);
  EXPECT_FALSE(window.get_sign_in_needed());
  EXPECT_EQ(window.get_current_page().toStdString(), "live");
}

// On the sign-in screen, a restore that leaves something to type lands where it is typed; one that leaves
// nothing (a plain link carries no secret) lands on live TV, passphrase or not.
TEST_F(BackupUiTest, RestoreWithoutPasswordsLandsOnPlaylistSettings) {
  // No passphrase is set, so the backup carries neither user name nor password and the restore
  // leaves both to be typed.
  add("Account", PlaylistKind::Xtream, "http://panel.example", "anna");
  window_.invoke_save_backup_clicked();
  window_.set_sign_in_needed(true);
  window_.invoke_pick_backup_file();
  ASSERT_TRUE(wait_for_backup(window_));
  restore_and_wait(window_);
  EXPECT_EQ(status(),
            "Restored 1 playlist (its Xtream username and password were not in the backup: type them in the playlist's "
            "editor). "
            "Downloading its channels…");
  EXPECT_EQ(window_.get_current_page().toStdString(), "settings");
  EXPECT_EQ(window_.get_settings_section_index(), settings_section("playlists"));
  EXPECT_EQ(window_.get_playlists_restore_text().toStdString(), status()) << "said where it lands";

  {
    // The write access ends with this block, before add() asks for its own.
    auto s = state_->write();
    for (const Playlist& p : list_playlists(s->db).value_or(std::vector<Playlist>{}))
      ASSERT_TRUE(remove_playlist(s->db, p.id));
  }
  add("Plain", PlaylistKind::M3U, "http://lists.example/plain.m3u");
  window_.invoke_save_backup_clicked();
  window_.set_sign_in_needed(true);
  window_.set_current_page(QStringLiteral("live"));
  window_.invoke_pick_backup_file();
  ASSERT_TRUE(wait_for_backup(window_));
  restore_and_wait(window_);
  EXPECT_EQ(status(), "Restored 1 playlist. Downloading its channels…");
  EXPECT_FALSE(window_.get_sign_in_needed());
  EXPECT_EQ(window_.get_current_page().toStdString(), "live");
  EXPECT_TRUE(window_.get_playlists_restore_text().isEmpty());
}

// After a restore without a passphrase each playlist that lacks its secret says on its own row what to type
// and where; a plain link lacks nothing and shows its counts.
TEST_F(BackupUiTest, EachRestoredRowSaysWhatItNeedsTyped) {
  const int64_t home = add("Home", PlaylistKind::Xtream, "http://panel.example", "anna");
  ASSERT_TRUE(save_playlist_password(home, "pw-1", false));
  const int64_t away = add("Away", PlaylistKind::Xtream, "http://other.example", "bo");
  ASSERT_TRUE(save_playlist_password(away, "pw-2", false));
  // For a portal the user name is its MAC address, and that is what a backup without a passphrase
  // leaves out.
  add("Box", PlaylistKind::Stalker, "http://portal.example/c/", "00:1A:79:12:34:56");
  add("Sport", PlaylistKind::M3U, "http://lists.example/sport.m3u");
  // The user name inside the link makes it an account link, so the whole link is withheld and has
  // to be typed again, unlike the plain one above.
  const int64_t links = add("Links", PlaylistKind::M3U, "http://panel.example/get.php?username=anna&type=m3u");
  ASSERT_TRUE(save_playlist_password(links, "pw-3", false));
  window_.invoke_save_backup_clicked();
  window_.invoke_pick_backup_file();
  ASSERT_TRUE(wait_for_backup(window_));
  restore_and_wait(window_);
  ASSERT_FALSE(window_.get_backup_status_is_error()) << status();
  std::vector<PlaylistRowData> rows;
  {
    auto s = state_->write();
    rows = build_playlist_rows(list_playlists(s->db).value_or(std::vector<Playlist>{}), s->db);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Home", "Type the username and password in Options"},
      {"Away", "Type the username and password in Options"},
      {"Box", "Type the MAC address in Options"},
      {"Sport", ""},  // its update to a made-up address may fail, but nothing is to be typed
      {"Links", "Type the playlist link in Options"},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name.toStdString(), expected[i].first);
    const std::string error = rows[i].error.toStdString();
    if (expected[i].second.empty()) {
      EXPECT_EQ(error.find("Options"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, expected[i].second) << expected[i].first;
    }
  }
}

TEST(BackupTexts, RestoredCountsReadAsWords) {
  const SecretsToType none;
  // The three lists hold the names of accounts, portals and account links, in that order.
  const SecretsToType home{{"Home"}, {}, {}};
  struct Case {
    size_t playlists;
    SecretsToType to_type;
    const char* text;
  };
  // The words follow the counts. When all restored playlists lack something the text says "its" or
  // "their"; when one of three does, it says "the playlist link" and "type it". Four playlists
  // with 1 account, 2 portals and 1 link are all affected, as 1 + 2 + 1 = 4. With 0 playlists the
  // names are ignored.
  for (const Case& c : std::vector<Case>{
           {1, none, "Restored 1 playlist. Downloading its channels…"},
           {1, home,
            "Restored 1 playlist (its Xtream username and password were not in the backup: type them in the playlist's "
            "editor). "
            "Downloading its channels…"},
           {3, none, "Restored 3 playlists. Downloading their channels…"},
           // Nothing to download and nothing to type, whether the backup carried passwords or not.
           {0, none, "Restored the backup, which holds no playlists: the library now has none."},
           {0, home, "Restored the backup, which holds no playlists: the library now has none."},
           {2,
            {{"A", "B"}, {}, {}},
            "Restored 2 playlists (their Xtream usernames and passwords were not in the backup: type each one in its "
            "playlist's editor). Downloading their channels…"},
           {1,
            {{}, {"Box"}, {}},
            "Restored 1 playlist (its MAC address was not in the backup: type it in the playlist's editor). "
            "Downloading its channels…"},
           {4,
            {{"A"}, {"Box", "Hall"}, {"Links"}},
            "Restored 4 playlists (their Xtream username and password, MAC addresses and playlist link were not in the "
            "backup: "
            "type each one in its playlist's editor). Downloading their channels…"},
           // A plain link lacks nothing; of three playlists, one is to be typed.
           {3,
            {{}, {}, {"Links"}},
            "Restored 3 playlists (the playlist link was not in the backup: type it in the playlist's editor). "
            "Downloading their channels…"},
       })
    EXPECT_EQ(restored_text(c.playlists, c.to_type), c.text);
}

TEST_F(BackupUiTest, AFileThatCannotBeReadIsReported) {
  // The path is set directly, without the check that choosing a file runs, so the restore itself
  // meets the missing file.
  window_.set_restore_file_path(QString::fromStdString(dir_.file("none.json").string()));
  restore_and_wait(window_);
  EXPECT_EQ(status(), "Could not read the file: No such file or directory");
  EXPECT_TRUE(window_.get_backup_status_is_error());
  window_.invoke_clear_restore_choice();
  EXPECT_EQ(window_.get_restore_file_path(), QString());
}

// Holds each check where it begins until the test lets it go, or for a while at most: a check run on the
// UI thread holds the click that long instead.
class CheckGate {
 public:
  // Has to be finite: a check that ran on the UI thread would wait for an open() that the same
  // thread can no longer call. After this time it goes on and the time-out is remembered.
  static constexpr auto kPatience = std::chrono::seconds(10);
  void hold() {
    std::unique_lock lock(mutex_);
    // Counted under the lock and before the wait, so a test that sees the number rise knows the
    // check is under way.
    ++entered_;
    // The predicate lets a check pass straight through an open gate and ignores a wake-up while it
    // is closed.
    if (!changed_.wait_for(lock, kPatience, [this] { return open_; })) timed_out_ = true;
  }
  // Called before each click, as the gate stays open after a round; it also forgets an earlier
  // time-out, so the rounds are judged apart.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    timed_out_ = false;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    // Notified after the lock is released, so a woken check does not run into a mutex still held
    // here. The flag was changed under the lock, so a check about to wait cannot miss it.
    changed_.notify_all();
  }
  // Grows over the whole test and is never reset; compare it with a number taken before the click.
  int entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  bool timed_out() {
    std::lock_guard lock(mutex_);
    return timed_out_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false, timed_out_ = false;
};

// A file made to crash the program, one larger than any backup and one holding next to nothing: each is
// read and checked on a worker while the window goes on, and refused with the library kept.
TEST_F(BackupUiTest, ACraftedFileIsCheckedOffTheUiThreadAndRefusedWithTheLibraryKept) {
  CheckGate gate;
  set_backup_check_hook_for_tests([&gate] { gate.hold(); });
  // Declared after the gate and so destroyed before it, also when an assertion leaves the test
  // early: the hook, which refers to the gate, is taken out first.
  struct Unhook {
    ~Unhook() { set_backup_check_hook_for_tests(nullptr); }
  } unhook;
  add("Mine", PlaylistKind::M3U, "http://lists.example/mine.m3u");
  const auto write = [&](const std::string& text) { std::ofstream(backup_path_, std::ios::binary) << text; };
  const std::pair<const char*, std::function<void()>> files[] = {
      {"a million levels",
       [&] {
         // A parser that calls itself for each level would need a million nested calls for this
         // text and could run out of stack.
         write(R"({"format":"korvante-backup","playlists":)" + std::string(1'000'000, '[') +
               std::string(1'000'000, ']') + "}");
       }},
      {"larger than any backup",
       [&] {
         write(R"({"format":"korvante-backup","playlists":[],"profiles":[]})");
         std::filesystem::resize_file(backup_path_, kMaxBackupBytes + 1);
       }},
      {"the format alone", [&] { write(R"({"format":"korvante-backup"})"); }},
      {"nested lists for playlists", [&] { write(R"({"format":"korvante-backup","playlists":[[[]]]})"); }},
  };
  for (const auto& [name, make] : files) {
    SCOPED_TRACE(name);
    make();
    window_.set_restore_file_path(QString::fromStdString(backup_path_));
    gate.close();
    const int checks = gate.entered();
    window_.invoke_restore_backup_clicked();
    EXPECT_FALSE(gate.timed_out()) << "the click waited for the check";
    EXPECT_EQ(status(), "Reading the backup…") << "the click returns at once";
    EXPECT_TRUE(window_.get_backup_busy());
    // While the check is held, the window's own events still run.
    ASSERT_TRUE(wait_until([&] { return gate.entered() > checks; }));
    bool turned = false;
    QMetaObject::invokeMethod(
        &window_, [&turned] { turned = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(wait_until([&] { return turned; }, std::chrono::seconds(5)));
    EXPECT_TRUE(window_.get_backup_busy());
    // The gate must open before the wait, since the check cannot finish and the busy flag cannot
    // clear while it is held.
    gate.open();
    ASSERT_TRUE(wait_for_backup(window_));
    EXPECT_EQ(status(), "This file is not a KORVANTE backup, or it is damaged.");
    EXPECT_TRUE(window_.get_backup_status_is_error());
    EXPECT_EQ(window_.get_restore_file_path().toStdString(), backup_path_) << "kept, to cancel or try again";
    auto kept = list_playlists(state_->write()->db);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().name, "Mine");
  }
}

TEST_F(BackupUiTest, TheConfirmationNamesThePlaylistsThatReplaceTheLibrary) {
  add("Home", PlaylistKind::M3U, "http://lists.example/home.m3u");
  add("Sport", PlaylistKind::M3U, "http://lists.example/sport.m3u");
  window_.invoke_save_backup_clicked();
  // The library no longer holds Home and Sport, so the names in the warning can have come from the
  // file alone.
  ASSERT_TRUE(state_->write()->db.exec("DELETE FROM playlists"));
  add("Mine", PlaylistKind::M3U, "http://lists.example/mine.m3u");

  window_.invoke_pick_backup_file();
  EXPECT_EQ(window_.get_restore_warning_text().toStdString(), kRestoreWarningText) << "until the file is read";
  ASSERT_TRUE(wait_for_backup(window_));
  EXPECT_EQ(window_.get_restore_warning_text().toStdString(),
            "This replaces the playlists, profiles, favourites and history on this computer with the backup's 2 "
            "playlists: Home and Sport. Recordings stay.");
  EXPECT_EQ(status(), "");
  window_.invoke_clear_restore_choice();
  EXPECT_EQ(window_.get_restore_warning_text().toStdString(), kRestoreWarningText);

  // A file refused at the check says so as soon as it is picked.
  std::ofstream(backup_path_, std::ios::binary) << R"({"format":"korvante-backup"})";
  window_.invoke_pick_backup_file();
  ASSERT_TRUE(wait_for_backup(window_));
  EXPECT_EQ(status(), "This file is not a KORVANTE backup, or it is damaged.");
  EXPECT_TRUE(window_.get_backup_status_is_error());
  EXPECT_EQ(window_.get_restore_warning_text().toStdString(), kRestoreWarningText);
}

// Before Restore, a backup saved without a passphrase says what its restore leaves to be typed again (an
// account's user name and password, a portal's MAC address, an account link) on the settings panel and, alone,
// for the first-run card; one saved with a passphrase says nothing, nor does a plain link.
TEST_F(BackupUiTest, TheConfirmationSaysWhatABackupWithoutPasswordsLeavesToType) {
  const std::string warning =
      "This replaces the playlists, profiles, favourites and history on this computer with the backup's 4 "
      "playlists: Home, Sport, Box and Links. Recordings stay.";
  const int64_t home = add("Home", PlaylistKind::Xtream, "http://panel.example", "anna");
  ASSERT_TRUE(save_playlist_password(home, "pw-1", false));
  add("Sport", PlaylistKind::M3U, "http://lists.example/sport.m3u");
  add("Box", PlaylistKind::Stalker, "http://portal.example/c/", "00:1A:79:12:34:56");
  const int64_t links = add("Links", PlaylistKind::M3U, "http://panel.example/get.php?username=anna&type=m3u");
  ASSERT_TRUE(save_playlist_password(links, "pw-2", false));
  // Sport is left out: a plain link carries no secret, so three of the four playlists are named.
  const std::string note =
      "This backup was saved without a passphrase, so it carries no passwords: after the restore, type the username "
      "and password of “Home”, the MAC address of “Box” and the playlist link of “Links” again, each in its playlist "
      "editor (Settings › Playlists).";
  const struct {
    const char* passphrase;
    std::string text;
    std::string note;
  } cases[] = {
      {"", warning + " " + note, note},
      {"a long passphrase", warning, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passphrase);
    // Has to come before the save, which decides by this field whether to seal, and again in each
    // round, because a save that seals the file empties it.
    window_.set_backup_passphrase(QString::fromUtf8(c.passphrase));
    window_.invoke_save_backup_clicked();
    window_.invoke_pick_backup_file();
    ASSERT_TRUE(wait_for_backup(window_));
    EXPECT_EQ(window_.get_restore_warning_text().toStdString(), c.text);
    EXPECT_EQ(window_.get_restore_password_note().toStdString(), c.note);
    // Cancelling also has to take the note away, or the second round could show the first one's.
    window_.invoke_clear_restore_choice();
    EXPECT_TRUE(window_.get_restore_password_note().isEmpty());
  }
}

TEST(BackupTexts, TheNoteNamesWhatToTypeAgain) {
  const std::string head =
      "This backup was saved without a passphrase, so it carries no passwords: after the restore, type ";
  const std::string tail = " (Settings › Playlists).";
  struct Case {
    SecretsToType to_type;
    std::string text;
  };
  // The word "each" appears as soon as more than one playlist is named, whichever group the names
  // are in. Names inside a group and the groups themselves are joined alike, with commas and a
  // last "and"; an empty group is passed over.
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{{"Home"}, {}, {}}, head + "the username and password of “Home” again in its playlist editor" + tail},
           {{{"A", "B", "C"}, {}, {}},
            head + "the username and password of “A”, “B” and “C” again, each in its playlist editor" + tail},
           {{{}, {"Box"}, {}}, head + "the MAC address of “Box” again in its playlist editor" + tail},
           {{{}, {}, {"Links"}}, head + "the playlist link of “Links” again in its playlist editor" + tail},
           {{{"Home"}, {"Box", "Hall"}, {"Links"}},
            head +
                "the username and password of “Home”, the MAC address of “Box” and “Hall” and the playlist link of "
                "“Links” again, each in its playlist editor" +
                tail},
       })
    EXPECT_EQ(restore_password_note(c.to_type), c.text);
  // A backup that carries its passwords, or whose restore opened them, leaves nothing to type.
  CheckedBackup checked;
  checked.account_names = {"Home"};
  checked.portal_names = {"Box"};
  EXPECT_EQ(secrets_to_type(checked, true).size(), 0u);
  EXPECT_EQ(secrets_to_type(checked, false).portals, std::vector<std::string>{"Box"});
}

TEST(BackupTexts, TheWarningNamesTheBackupsPlaylists) {
  const std::string head = "This replaces the playlists, profiles, favourites and history on this computer with ";
  // Ten more than the 40 characters that a name keeps before it is cut with an ellipsis.
  const std::string long_name(50, 'n');
  struct Case {
    std::vector<std::string> names;
    std::string text;
  };
  // Of seven names five are written out and the rest are counted, 7 - 5 giving "2 more".
  for (const Case& c : std::vector<Case>{
           {{}, head + "a backup that holds no playlists. Recordings stay."},
           {{"Home"}, head + "the backup's 1 playlist: Home. Recordings stay."},
           {{"A", "B", "C"}, head + "the backup's 3 playlists: A, B and C. Recordings stay."},
           {{"A", "B", "C", "D", long_name, "F", "G"},
            head + "the backup's 7 playlists: A, B, C, D, " + std::string(40, 'n') + "… and 2 more. Recordings stay."},
       })
    EXPECT_EQ(restore_warning_text(c.names), c.text);
}

TEST(BackupFileName, UsesTheLocalTime) {
  const char* before = std::getenv("TZ");
  // Copied into a string, because the pointer from getenv need not stay valid once setenv changes
  // the variable. An empty optional remembers that TZ was not set at all.
  const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The argument is in milliseconds since the epoch; 210501 in the name is the time 21:05:01,
  // which holds for UTC, hence the fixed zone.
  EXPECT_EQ(default_backup_file_name(1772744701000), "korvante-backup-20260305-210501.json");
  // A zone that was not set is removed again rather than set to an empty text; tzset then makes
  // the C library read the variable anew for later tests.
  if (kept) {
    ::setenv("TZ", kept->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace kr::test
