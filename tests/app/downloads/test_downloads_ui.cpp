/*
 * Runs the download queue against a loopback HTTP server and checks what it leaves in three
 * places: the database rows, the files under rec/Downloads and the window's texts. Most tests
 * share a fixture that serves one patterned film both at full speed and in slow pieces. A test
 * starts the queue with resume_downloads, queues titles, then pumps events until a condition
 * holds, because the work is done by workers. The last test needs no fixture and checks
 * build_download_rows as a plain function over a table of cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "db/settings.h"
#include "downloads/downloads_ui.h"
#include "live/test_tuning_support.h"
#include "recording_records.h"
#include "support/db_fixture.h"
#include "support/http_server.h"
#include "support/run_events.h"

namespace kr::test {
namespace {

// A file that cannot be opened gives an empty string, so comparing it with film_ fails the test
// instead of throwing.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DownloadsTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    // queue() passes playlist_ with each title, so the playlist has to be added before anything is
    // queued.
    playlist_ = add_list(PlaylistKind::M3U, server_.url("/list.m3u"));
    ASSERT_OK(set_setting(state_->write()->db, "rec_folder", (dir_.path() / "rec").string()));
    film_.resize(2'000'000);
    // The pattern repeats every 253 bytes, which does not divide the usual power-of-two buffer
    // sizes, so a block that is lost, repeated or written at the wrong offset shows up when the
    // file is compared with film_.
    for (size_t i = 0; i < film_.size(); ++i) film_[i] = static_cast<char>(i % 253);
    std::ofstream(dir_.file("film.bin"), std::ios::binary) << film_;
    server_.route("/movie/1.mkv", Reply::from_file(dir_.file("film.bin"), "video/x-matroska"));
    Reply slow = Reply::from_file(dir_.file("film.bin"));
    // 2,000,000 bytes in pieces of 262,144 make eight pieces, so at 150 ms apart the transfer
    // lasts about a second: long enough to pause or delete it midway.
    slow.drip_bytes = 262'144;
    slow.drip_interval = std::chrono::milliseconds(150);
    server_.route("/movie/slow.mp4", slow);
  }
  void queue(const std::string& ref, const std::string& title, const std::string& path) {
    queue_download(window_, window_, state_, queue_state_, ref, "MOVIE", title, playlist_, server_.url(path));
  }
  std::vector<Download> downloads() {
    auto all = list_downloads(state_->write()->db);
    EXPECT_TRUE(all);
    return all ? *all : std::vector<Download>{};
  }
  bool wait_for(const std::function<bool()>& done) { return run_events_until(done); }
  // Waits for both conditions, so that no worker is still busy when a test goes on to read rows
  // and files.
  bool idle() {
    return wait_for([&] { return !state_->read()->active_download && workers_.running() == 0; });
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }

  HttpServer server_;
  int64_t playlist_ = 0;
  std::string film_;
  DownloadsStatePtr queue_state_ = std::make_shared<DownloadsState>();
};

TEST_F(DownloadsTest, AQueuedFilmDownloadsAndFinishes) {
  // The returned timer is held in a local so that it lives until the test ends.
  auto timer = resume_downloads(window_, state_, player_, queue_state_);
  queue("1:film", "Alien: Director/Cut", "/movie/1.mkv");
  ASSERT_TRUE(idle());
  ASSERT_EQ(downloads().size(), 1u);
  const Download d = downloads()[0];
  EXPECT_EQ(d.state, DownloadState::kCompleted);
  EXPECT_EQ(d.bytes, static_cast<int64_t>(film_.size()));
  EXPECT_EQ(d.total, d.bytes);
  // The colon and the slash of the title each become an underscore, the space stays, and the
  // extension matches the one in the address.
  EXPECT_EQ(*d.path, (dir_.path() / "rec" / "Downloads" / "Alien_ Director_Cut.mkv").string());
  EXPECT_EQ(read_all(*d.path), film_);
  EXPECT_EQ(toast(), "Download finished");
  auto* rows = window_.get_download_rows().get();
  ASSERT_EQ(rows->rowCount(), 1);
  const auto row = rows->data(rows->index(0, 0), Qt::UserRole + 1).value<DownloadRowData>();
  EXPECT_TRUE(row.completed);
  // 2,000,000 / 1,048,576 is about 1.9, which is shown rounded to a whole number.
  EXPECT_EQ(row.detail, "2 MB");
}

TEST_F(DownloadsTest, DuplicatesAreRefusedUnlessTheEarlierOneFailed) {
  // A download that never ends keeps the queue busy, so rows stay as queued.
  state_->write()->active_download = ActiveDownload{.id = -1};
  queue("1:a", "Same", "/movie/1.mkv");
  EXPECT_EQ(toast(), "Downloading “Same”: follow it on the Recordings page");
  // The single row is put into each state in turn and the same reference queued again: the notice
  // must change to the refusal and the row count stay at one.
  for (std::string_view st :
       {DownloadState::kQueued, DownloadState::kDownloading, DownloadState::kPaused, DownloadState::kCompleted}) {
    ASSERT_OK(update_download(state_->write()->db, downloads()[0].id, st, 0, 0, std::nullopt));
    queue("1:a", "Same", "/movie/1.mkv");
    EXPECT_EQ(toast(), "Already in Downloads (on the Recordings page)") << st;
    EXPECT_EQ(downloads().size(), 1u);
  }
  // A failed row no longer blocks its reference, but it stays in the list and keeps its path, so
  // the second try becomes a new row.
  ASSERT_OK(update_download(state_->write()->db, downloads()[0].id, DownloadState::kFailed, 0, 0, std::nullopt));
  queue("1:a", "Same", "/movie/1.mkv");
  // Two other titles of the same name queued before any of them starts get their own paths.
  queue("1:b", "Same", "/movie/1.mkv");
  // In the order they were queued: rows added within one millisecond have no list order of their own.
  auto all = downloads();
  std::sort(all.begin(), all.end(), [](const Download& a, const Download& b) { return a.id < b.id; });
  ASSERT_EQ(all.size(), 3u);
  const auto folder = dir_.path() / "rec" / "Downloads";
  // Nothing has started, so the names are told apart without finished files: the failed row holds
  // Same.mkv, its second try gets (2), and the other title 1:b gets (3).
  EXPECT_EQ(*all[0].path, (folder / "Same.mkv").string());
  EXPECT_EQ(*all[1].path, (folder / "Same (2).mkv").string());
  EXPECT_EQ(*all[2].path, (folder / "Same (3).mkv").string());
  state_->write()->active_download.reset();
}

TEST_F(DownloadsTest, PauseThenResumeContinuesFromTheFileSize) {
  auto timer = resume_downloads(window_, state_, player_, queue_state_);
  queue("1:slow", "Slow", "/movie/slow.mp4");
  ASSERT_TRUE(wait_for([&] {
    // The guard is kept in a local, so the test for an active download and the reading of its
    // bytes see the same state.
    auto s = state_->read();
    return s->active_download && s->active_download->bytes->load() >= 262'144;
  }));
  // The window's callbacks name a download by its row number, so the rows are brought up to date
  // before row 0 is used.
  refresh_downloads(window_, state_, *queue_state_);
  window_.invoke_retry_download(0);  // "Pause"
  ASSERT_TRUE(idle());
  Download d = downloads()[0];
  EXPECT_EQ(d.state, DownloadState::kPaused);
  EXPECT_GT(d.bytes, 0);
  EXPECT_LT(d.bytes, static_cast<int64_t>(film_.size()));
  // The stored count has to equal the size on disk, since resuming asks the server for the bytes
  // from there on.
  EXPECT_EQ(std::filesystem::file_size(*d.path), static_cast<uint64_t>(d.bytes));

  const int64_t paused_at = d.bytes;
  // The same address now answers without the slow pieces, so the rest arrives at once.
  server_.route("/movie/slow.mp4", Reply::from_file(dir_.file("film.bin")));
  window_.invoke_retry_download(0);  // "Resume"
  ASSERT_TRUE(idle());
  d = downloads()[0];
  EXPECT_EQ(d.state, DownloadState::kCompleted);
  EXPECT_EQ(server_.last_request()->header("Range"), "bytes=" + std::to_string(paused_at) + "-");
  // Comparing the whole file proves the join: no byte is missing or doubled where the second
  // request took over.
  EXPECT_EQ(read_all(*d.path), film_);
}

TEST_F(DownloadsTest, DeletingTheRunningDownloadRemovesItsFileAndStartsTheNext) {
  auto timer = resume_downloads(window_, state_, player_, queue_state_);
  queue("1:slow", "Slow", "/movie/slow.mp4");
  queue("1:next", "Next", "/movie/1.mkv");
  ASSERT_TRUE(wait_for([&] {
    auto s = state_->read();
    return s->active_download && s->active_download->bytes->load() > 0;
  }));
  // The path is read now because the row that holds it is about to be deleted.
  const std::string slow_path = *downloads()[1].path;
  refresh_downloads(window_, state_, *queue_state_);
  window_.invoke_delete_download(1);  // newest first: the running one is the second row
  EXPECT_EQ(toast(), "Download deleted");
  // Waits for the outcome itself: one row left and completed means the deleted one is gone and the
  // queue moved on by itself.
  ASSERT_TRUE(wait_for([&] {
    auto all = downloads();
    return all.size() == 1 && all[0].state == DownloadState::kCompleted;
  }));
  EXPECT_EQ(downloads()[0].title, "Next");
  EXPECT_FALSE(std::filesystem::exists(slow_path));
}

TEST_F(DownloadsTest, ARowLeftDownloadingIsResumedAtStart) {
  const auto path = dir_.path() / "rec" / "Downloads" / "Left.mkv";
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so all 700,000 bytes are on disk
  // before the queue looks at them.
  std::ofstream(path, std::ios::binary) << film_.substr(0, 700'000);
  auto id = add_download(state_->write()->db, "1:left", "MOVIE", "Left", playlist_, server_.url("/movie/1.mkv"),
                         path.string());
  ASSERT_TRUE(id);
  ASSERT_OK(update_download(state_->write()->db, *id, DownloadState::kDownloading, 700'000, 2'000'000, std::nullopt));
  // Called last here, unlike in the other tests: this call has to find the row marked as
  // downloading and take it up again.
  auto timer = resume_downloads(window_, state_, player_, queue_state_);
  ASSERT_TRUE(idle());
  EXPECT_EQ(server_.last_request()->header("Range"), "bytes=700000-");
  EXPECT_EQ(downloads()[0].state, DownloadState::kCompleted);
  EXPECT_EQ(read_all(path), film_);
}

TEST_F(DownloadsTest, FailuresKeepTheRowsCountsAndPlayingAMissingFileSaysSo) {
  auto timer = resume_downloads(window_, state_, player_, queue_state_);
  server_.route("/movie/gone.mp4", Reply::status_only(404));
  queue("1:gone", "Gone", "/movie/gone.mp4");
  ASSERT_TRUE(idle());
  EXPECT_EQ(downloads()[0].state, DownloadState::kFailed);
  EXPECT_EQ(downloads()[0].error, "The provider answered 404");
  refresh_downloads(window_, state_, *queue_state_);
  window_.invoke_play_download(0);
  EXPECT_EQ(toast(), "The file is no longer there");
  window_.invoke_play_download(5);  // past the rows: nothing
  EXPECT_EQ(toast(), "The file is no longer there");
}

TEST_F(DownloadsTest, TheProgressTimerAfterItsWindowHasGoneTouchesNothing) {
  // The test uses a window of its own, so it can be destroyed while the fixture's window_ and
  // state live on.
  auto gone = std::make_unique<MainWindow>(nullptr);
  auto timer = resume_downloads(*gone, state_, player_, queue_state_);
  gone->set_current_page("recordings");
  gone.reset();
  state_->write()->active_download = ActiveDownload{};
  // Fires the timer's signal by name, without waiting for its interval; the result is true only if
  // the call was made.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer.get(), "timeout"));
  // Row ids would be filled in by a refresh, so an empty list shows that none ran.
  EXPECT_TRUE(queue_state_->row_ids.empty());
  state_->write()->active_download.reset();
}

TEST(DownloadRows, StatusTextsAndSizes) {
  auto d = [](std::string state, int64_t bytes, int64_t total, std::optional<std::string> error = std::nullopt) {
    Download r;
    r.id = 1;
    r.title = "T";
    r.state = std::move(state);
    r.bytes = bytes;
    r.total = total;
    r.error = std::move(error);
    return r;
  };
  struct Case {
    Download download;
    // Progress counts only when its id matches the row, which is always 1 here; the case with id 2
    // falls back on the row's own bytes and total.
    std::optional<LiveProgress> live;
    std::string detail;
    float progress;
  };
  // One MB is 1,048,576 bytes. Exactly half of that, 524,288, still reads as less than 1 MB, and
  // one byte more rounds up to 1 MB. One byte short of a GB stays in MB and rounds to 1024.
  // Percentages are cut, not rounded: 1,835,008 of 2,097,152 is 87.5 % and reads 87, while the
  // progress value keeps the exact 0.875. With no total known, progress stays 0.
  const Case cases[] = {
      {d("QUEUED", 0, 0), std::nullopt, "Waiting", 0.0f},
      {d("PAUSED", 327'155'712, 0), std::nullopt, "Paused · 312 MB", 0.0f},
      {d("COMPLETED", 1'073'741'824, 1'073'741'824), std::nullopt, "1.0 GB", 1.0f},
      {d("COMPLETED", 1'073'741'823, 1'073'741'823), std::nullopt, "1024 MB", 1.0f},
      // A small file is never "0 MB"; only nothing at all is.
      {d("COMPLETED", 246'911, 246'911), std::nullopt, "less than 1 MB", 1.0f},
      {d("COMPLETED", 524'288, 524'288), std::nullopt, "less than 1 MB", 1.0f},
      {d("COMPLETED", 524'289, 524'289), std::nullopt, "1 MB", 1.0f},
      {d("DOWNLOADING", 0, 0), LiveProgress{1, 0, 10'485'760}, "0 MB of 10 MB · 0 %", 0.0f},
      {d("DOWNLOADING", 0, 0), LiveProgress{1, 1'000, 0}, "less than 1 MB so far", 0.0f},
      {d("DOWNLOADING", 0, 0), LiveProgress{1, 5'242'880, 0}, "5 MB so far", 0.0f},
      {d("DOWNLOADING", 0, 0), LiveProgress{1, 5'242'880, 10'485'760}, "5 MB of 10 MB · 50 %", 0.5f},
      {d("DOWNLOADING", 5'242'880, 10'485'760), LiveProgress{2, 1, 1}, "5 MB of 10 MB · 50 %", 0.5f},
      // Sizes that round alike are said to a tenth, and a download not done never reads 100 %.
      {d("DOWNLOADING", 0, 0), LiveProgress{1, 1'835'008, 2'097'152}, "1.8 MB of 2.0 MB · 87 %", 0.875f},
      {d("DOWNLOADING", 0, 0), LiveProgress{1, 8'380'416, 8'388'608}, "8.0 MB of 8.0 MB · 99 %", 1023.0f / 1024},
      {d("FAILED", 0, 0), std::nullopt, "Failed", 0.0f},
      {d("FAILED", 0, 0, "The provider answered 403"), std::nullopt, "The provider answered 403", 0.0f},
  };
  for (const Case& c : cases) {
    const auto rows = build_download_rows(std::span(&c.download, 1), c.live);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].detail.toStdString(), c.detail);
    EXPECT_FLOAT_EQ(rows[0].progress, c.progress) << c.detail;
    EXPECT_EQ(rows[0].completed, c.download.state == "COMPLETED");
  }
}

}  // namespace
}  // namespace kr::test
