// What the Recordings page's buttons reach: indexes outside the lists, and the folder buttons with the
// real opener against a stand-in xdg-open on PATH.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "db/downloads.h"
#include "db/lists.h"
#include "downloads/downloads_ui.h"
#include "extras/extras_ui.h"
#include "recordings/folder_access.h"
#include "recordings/recording_rows.h"
#include "recordings_fixture.h"
#include "wiring/recordings_page.h"

namespace kr::test {
namespace {

// Joins downloads, extras and recordings to one window, so that the window's callbacks can be
// invoked as its buttons would. Tests that open a folder first put a script in place of the
// system's opener, and teardown restores PATH.
class RecordingsPageActions : public RecordingsTest {
 protected:
  void SetUp() override {
    RecordingsTest::SetUp();
    timers_.push_back(resume_downloads(window_, state_, player_, modules_.downloads));
    // The page and the fixture must share one recordings state, or the rows a test refreshes would
    // not be those the page works on.
    modules_.recordings = recordings_;
    timers_.push_back(register_extras(window_, state_, player_, modules_.extras, recordings_));
    timers_.push_back(recover_recordings(screens_, window_, window_, state_, recordings_, player_));
  }
  void TearDown() override {
    if (old_path_) setenv("PATH", old_path_->c_str(), 1);
    // The timers go before the base fixture is taken down, so none can fire into objects that are
    // already gone.
    timers_.clear();
    RecordingsTest::TearDown();
  }
  // A stand-in xdg-open first on PATH, running `body` with the folder as $1.
  void fake_opener(const std::string& body) {
    const auto bin = dir_.path() / "bin";
    std::filesystem::create_directories(bin);
    // The stream is a temporary that closes at the end of this statement, so the script is fully
    // written before it is made executable.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string before setenv, which may invalidate the pointer from getenv. Call this
    // once per test, as a second call would save the already changed PATH.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder is put in front and the old PATH kept, so this script is found first and other
    // programs are still found.
    setenv("PATH", (bin.string() + ":" + *old_path_).c_str(), 1);
  }
  // Runs the event loop while it waits, so that the end of a started process can be handled.
  // Returns false after 10 seconds.
  bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  std::filesystem::path rec_folder() { return dir_.path() / "rec"; }

  ModuleStates modules_;
  std::vector<std::unique_ptr<QTimer>> timers_;
  std::optional<std::string> old_path_;
};

TEST_F(RecordingsPageActions, IndexesOutsideTheListsChangeNothing) {
  // Each list gets exactly one row, so 0 is its only valid index and 1 is the first one past the
  // end.
  add(news_, now_ms() + 3'600'000, now_ms() + 7'200'000);
  ASSERT_TRUE(
      add_download(state_->write()->db, "1:f", "MOVIE", "Film", playlist_, "http://127.0.0.1:1/f.mp4", std::nullopt));
  {
    // The scope gives up the write access before the refreshes below ask for the state themselves.
    auto s = state_->write();
    // The item began a minute ago and ends in a minute, so it is on now.
    ASSERT_OK(add_watch_later(s->db, s->active_profile_id,
                              WatchLaterItem{channel_ref(news_), now_ms() - 60'000, now_ms() + 60'000, "Kept",
                                             "News One", std::nullopt, std::nullopt}));
  }
  // The rows were stored directly in the database, so the window's lists have to be filled from it
  // first.
  refresh_recordings(window_, window_, state_, *recordings_);
  refresh_watch_later(window_, state_, *modules_.extras);
  refresh_downloads(window_, state_, *modules_.downloads);
  const auto recordings_before = rows();
  const auto downloads_before = *list_downloads(state_->write()->db);
  const size_t commands_before = player_->commands.size();
  const std::vector<std::pair<const char*, std::function<void(int32_t)>>> callbacks = {
      {"play_recording", [&](int32_t i) { window_.invoke_play_recording(i); }},
      {"cancel_recording", [&](int32_t i) { window_.invoke_cancel_recording(i); }},
      {"delete_recording", [&](int32_t i) { window_.invoke_delete_recording(i); }},
      {"play_watch_later_item", [&](int32_t i) { window_.invoke_play_watch_later_item(i); }},
      {"remove_watch_later_item", [&](int32_t i) { window_.invoke_remove_watch_later_item(i); }},
      {"play_download", [&](int32_t i) { window_.invoke_play_download(i); }},
      {"retry_download", [&](int32_t i) { window_.invoke_retry_download(i); }},
      {"delete_download", [&](int32_t i) { window_.invoke_delete_download(i); }},
  };
  for (const auto& [name, invoke] : callbacks) {
    // Below the list, just past its end and far past it.
    for (int32_t index : {-1, 1, 1000}) {
      invoke(index);
      EXPECT_EQ(toast(), "") << name << " " << index;
      EXPECT_EQ(rows(), recordings_before) << name << " " << index;
      EXPECT_EQ(*list_downloads(state_->write()->db), downloads_before) << name << " " << index;
      EXPECT_EQ(window_.get_watch_later_rows()->rowCount(), 1) << name << " " << index;
      // An unchanged number of player commands shows that nothing was started or stopped.
      EXPECT_EQ(player_->commands.size(), commands_before) << name << " " << index;
    }
  }
}

TEST_F(RecordingsPageActions, FolderButtonsMakeAndOpenTheirFolders) {
  // The script adds its folder argument as one line. It appends because two openers write to the
  // same file.
  fake_opener("printf '%s\\n' \"$1\" >> '" + (dir_.path() / "opened.txt").string() + "'");
  window_.invoke_open_recordings_folder();
  window_.invoke_open_downloads_folder();
  // Reads the file anew on each call. Before the first opener has written, it yields no lines.
  const auto opened = [&] {
    std::ifstream in(dir_.path() / "opened.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  ASSERT_TRUE(wait_for([&] { return opened().size() == 2; }));
  // The two openers run side by side, so either may write first.
  auto lines = opened();
  // The recordings folder's path is the beginning of the other one, so it sorts first.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{rec_folder().string(), (rec_folder() / "Downloads").string()}));
  EXPECT_TRUE(std::filesystem::is_directory(rec_folder() / "Downloads"));
  EXPECT_EQ(toast(), "");
}

TEST_F(RecordingsPageActions, AFolderNoFileManagerCanShowSaysWhy) {
  fake_opener("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
  // The failure is known only once the opener process has ended, hence the wait for the toast.
  window_.invoke_open_recordings_folder();
  ASSERT_TRUE(wait_for([&] { return !toast().empty(); }));
  // A sentence for people, as the trailer's: no opener's wording, no home folder in full.
  EXPECT_EQ(toast(), "Could not open the folder: no file manager is set up to show folders on this computer.");
}

TEST_F(RecordingsPageActions, AFolderThatCannotBeMadeSaysWhy) {
  fake_opener("exit 0");
  // A plain file now has the recordings folder's name, so no Downloads folder can be made inside
  // it. The opener would succeed, which leaves making the folder as the only step that can fail.
  std::ofstream(rec_folder()) << "a file where the folder should be";
  window_.invoke_open_downloads_folder();
  // Checked without waiting, since the folder is made within the call, before any opener would
  // run.
  EXPECT_EQ(toast(), "Could not open the folder: it could not be made (not a directory).");
}

TEST_F(RecordingsPageActions, OpeningThePageRebuildsItsListsAtThatMoment) {
  install_recordings_page(window_, state_, modules_);
  const int64_t start = now_ms() + 3'600'000;
  {
    auto s = state_->write();
    ASSERT_OK(add_watch_later(
        s->db, s->active_profile_id,
        WatchLaterItem{channel_ref(news_), start, start + 3'600'000, "Later", "News One", std::nullopt, std::nullopt}));
  }
  refresh_watch_later(window_, state_, *modules_.extras);
  // Looks the row up again on each call, as a refresh may have replaced it.
  const auto status = [&] {
    return window_.get_watch_later_rows()->index(0, 0).data(Qt::UserRole + 1).value<WatchLaterRowData>().when;
  };
  EXPECT_TRUE(status().endsWith("Not on yet")) << status().toStdString();
  // One minute into the item's hour, so its text is out of date until the list is rebuilt.
  set_now_ms_for_tests(start + 60'000);
  window_.set_current_page("guide");
  EXPECT_TRUE(status().endsWith("Not on yet")) << "only the Recordings page rebuilds them";
  window_.set_current_page("recordings");
  EXPECT_TRUE(status().endsWith("On now")) << status().toStdString();
}

TEST(OpenerFailureReason, LastLineOrTheExitCode) {
  // With nothing but blanks in the output the exit code is named instead. Otherwise the last line
  // that is not blank is taken, so the earlier warning and the empty line at the end are passed
  // over.
  EXPECT_EQ(opener_failure_reason("", 4), "the file manager ended with code 4.");
  EXPECT_EQ(opener_failure_reason("  \n\n", 1), "the file manager ended with code 1.");
  EXPECT_EQ(opener_failure_reason("warning: x\nno handler for folders\n\n", 3), "no handler for folders");
}

}  // namespace
}  // namespace kr::test
