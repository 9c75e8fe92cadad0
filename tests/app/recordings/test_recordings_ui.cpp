/*
 * Runs the recordings module from end to end: rows are put into the library, a pass
 * (recover_recordings at start, run_recording afterwards) starts or settles them, and the outcome
 * is read back from the row, the file on disk, the window's list and the toast. The window, the
 * application state, the running jobs and the player come from the fixture and are shared by these
 * steps. Jobs go on while a test runs, so a test that starts one calls settle_jobs before it
 * checks the final state. Many tests hold the clock at kNow, which makes a row's place before,
 * inside or after its time exact.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/clock.h"
#include "guide/programme_times.h"
#include "main_window.h"
#include "record/record_files.h"
#include "record_model.h"
#include "recordings/recording_rows.h"
#include "recordings_fixture.h"
#include "support/small_disk.h"

namespace kr::test {
namespace {

constexpr int64_t kHour = 3'600'000;
// A fixed instant in milliseconds. Tests that compare times exactly hand it to
// set_now_ms_for_tests before the pass runs, so that kNow - 1000 is over by exactly one second
// however slow the machine is.
constexpr int64_t kNow = 1'740'859'200'000;

// The folders are made first because an ofstream does not create them. Binary mode keeps the bytes
// as given, and the temporary stream closes at the end of its statement, so the file is complete
// when the function returns.
void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST_F(RecordingsTest, StartUpSettlesRowsLeftRecordingByTheirFiles) {
  set_now_ms_for_tests(kNow);
  struct Case {
    std::optional<std::string> file;  // contents; none: no path at all
    // False together with a value in file means that the row names a path at which nothing exists,
    // which is a different case from a row that has no path.
    bool file_exists = true;
    RecordingState expected;
  };
  // Content alone does not settle a row as completed: 500 bytes of 'x' are a file too, yet they
  // count as failed, while three transport stream packets count as a recording.
  const Case cases[] = {
      {ts_packets(3, 'x'), true, RecordingState::Completed},
      {std::string(500, 'x'), true, RecordingState::Failed},
      {ts_packets(3, 'x'), false, RecordingState::Failed},
      {std::nullopt, false, RecordingState::Failed},
  };
  std::vector<int64_t> ids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The end lies one second before kNow, so no programme time is left to go on with and the pass
    // has to settle the row. The daily repeat is there for the row count below.
    const int64_t id = add(news_, kNow - kHour, kNow - 1000, RecordingState::Recording, "DAILY");
    if (cases[i].file) {
      const auto path = dir_.path() / ("left" + std::to_string(i) + ".ts");
      if (cases[i].file_exists) write_file(path, *cases[i].file);
      // The same byte count, 10, is stored whatever the file holds, so the different outcomes can
      // come only from looking at the file itself.
      ASSERT_OK(set_recording_output(state_->write()->db, id, path.string(), 10));
    }
    ids.push_back(id);
  }
  const int64_t waiting = add(news_, kNow + kHour, kNow + 2 * kHour);
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Recording r = row(ids[i]);
    EXPECT_EQ(r.state, cases[i].expected) << i;
    // A failed row carries one fixed sentence. A completed one carries a text that goes on after
    // the prefix, so its beginning alone is compared, and the optional is tested first because
    // reading an empty one is undefined.
    if (cases[i].expected == RecordingState::Failed)
      EXPECT_EQ(r.error, "Interrupted when the app closed") << i;
    else
      EXPECT_TRUE(r.error && r.error->starts_with("Interrupted at ")) << i;
  }
  EXPECT_EQ(row(waiting).state, RecordingState::Scheduled);
  // Four settled rows and the waiting one make five. Had settling a daily row also planned its
  // next occurrence, there would be more.
  EXPECT_EQ(rows().size(), std::size(cases) + 1);  // nothing re-armed
  // In milliseconds: the pass repeats every five seconds for as long as the returned timer lives,
  // which is why the tests keep it in a local variable.
  EXPECT_EQ(timer->interval(), 5000);
  EXPECT_EQ(window_.get_recording_rows()->rowCount(), static_cast<int>(std::size(cases) + 1));
}

// A recording cut short by a restart while its programme has time left records on in the same row and file, so
// that one programme stays one recording however often the program closed during it; its gap is noted beside
// its size.
TEST_F(RecordingsTest, AnInterruptedRecordingGoesOnInItsOwnRowAndFile) {
  set_now_ms_for_tests(kNow);
  const int64_t stopped_at = kNow - 20 * 60'000;
  const int64_t id = add(news_, kNow - kHour, kNow + kHour, RecordingState::Recording, std::nullopt, 0, 2);
  const auto path = dir_.path() / "cut.ts";
  const std::string before = ts_packets(3, 'x');
  write_file(path, before);
  // The file's own time of last change is the one place where stopped_at is stored, so the gap
  // expected below has to be read from there. It is set after the write, which would otherwise
  // replace it with the present, and is converted because the file clock may count from another
  // epoch than the system clock.
  std::filesystem::last_write_time(
      path, std::chrono::file_clock::from_sys(
                std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(stopped_at))));
  ASSERT_OK(set_recording_output(state_->write()->db, id, path.string(), 8 * 1'048'576));
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  // The gap runs from the last change of the file to the restart, here the twenty minutes from
  // stopped_at to kNow, and not from the start of the programme.
  const std::string gap =
      "Missing " + format_clock_time(stopped_at) + "\u2013" + format_clock_time(kNow) + " while KORVANTE was closed";
  ASSERT_EQ(rows().size(), 1u) << "no second row for the rest of the programme";
  // Copied before settle_jobs, because the state is Recording only while the job runs; the same
  // row is read again afterwards as done.
  const Recording going = row(id);
  EXPECT_EQ(going.state, RecordingState::Recording);  // the pass at start went on with it
  EXPECT_EQ(going.output_path, path.string());
  EXPECT_EQ(going.error, gap);
  EXPECT_EQ(going.padding_after_min, 2);
  settle_jobs();
  const Recording done = row(id);
  EXPECT_EQ(done.state, RecordingState::Completed);
  EXPECT_EQ(done.error, gap);
  std::ifstream file(path, std::ios::binary);
  // The stream buffer iterators take the bytes as they are, blanks included. The extra brackets
  // around the first argument keep the line from being read as the declaration of a function.
  const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(kept.starts_with(before)) << "what was recorded before is the file's beginning";
  bool listed = false;
  // The list is filled again from the settled rows before the model is read. One matching row is
  // enough, so the loop gathers its answer with |= rather than relying on a position.
  refresh_recordings(window_, window_, state_, *recordings_);
  QAbstractItemModel* model = window_.get_recording_rows().get();
  for (int r = 0; r < model->rowCount(); ++r)
    listed |= model->data(model->index(r, 0), RecordListModel<RecordingListRow>::kRowRole)
                  .value<RecordingListRow>()
                  .detail_text.endsWith(QString::fromStdString(" · " + gap));
  EXPECT_TRUE(listed);
}

// A recording whose file holds nothing playable is settled as failed, and the rest of its programme is
// recorded in a row of its own.
TEST_F(RecordingsTest, AnInterruptedRecordingWithoutAFileGoesOnInANewRow) {
  set_now_ms_for_tests(kNow);
  // No output is set for this row, so there is nothing to append to. An hour of the programme and
  // two minutes of padding are still to come, and both have to reach the new row.
  const int64_t id = add(news_, kNow - kHour, kNow + kHour, RecordingState::Recording, std::nullopt, 0, 2);
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  EXPECT_EQ(row(id).state, RecordingState::Failed);
  ASSERT_EQ(rows().size(), 2u);
  // Which of the two rows comes first is not assumed: the rest is the one whose id differs from
  // the interrupted row's.
  const Recording rest = rows()[0].id == id ? rows()[1] : rows()[0];
  EXPECT_EQ(rest.start_ms, kNow);
  EXPECT_EQ(rest.end_ms, kNow + kHour);
  EXPECT_EQ(rest.padding_after_min, 2);
  settle_jobs();
}

// A restart inside the minutes recorded after the programme's end goes on for those minutes only: the new
// row starts at the programme's end, never after it.
TEST_F(RecordingsTest, ARestartInTheAfterPaddingGoesOnFromTheEnd) {
  set_now_ms_for_tests(kNow);
  // The programme ended one minute ago and has five minutes of padding, so four minutes are left.
  // The new row starts and ends at kNow - 60'000 and keeps the padding of 5, which again gives an
  // end of kNow plus four minutes; starting it at kNow would put its start after its end.
  const int64_t id = add(news_, kNow - kHour, kNow - 60'000, RecordingState::Recording, std::nullopt, 0, 5);
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  ASSERT_EQ(rows().size(), 2u);
  const Recording rest = rows()[0].id == id ? rows()[1] : rows()[0];
  EXPECT_EQ(rest.start_ms, kNow - 60'000);
  EXPECT_EQ(rest.end_ms, kNow - 60'000);
  EXPECT_EQ(rest.padding_after_min, 5);
  settle_jobs();
}

// A recording just played is still the player's file: the player lets go of it and the delete goes through.
TEST_F(RecordingsTest, DeletingTheRecordingBeingPlayedStopsItAndRemovesTheFile) {
  const int64_t id = add(news_, kNow - kHour, kNow - 1000, RecordingState::Completed);
  const auto path = dir_.path() / "played.ts";
  write_file(path, ts_packets(3, 'x'));
  ASSERT_OK(set_recording_output(state_->write()->db, id, path.string(), 564));
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  window_.invoke_play_recording(0);
  ASSERT_TRUE(window_.get_vod_mode());
  // The test's player is told which file it has open, as a real one would report it. Its command
  // list is emptied after playback has begun, so a "stop" found later was sent by the delete.
  player_->text["path"] = path.string();
  player_->commands.clear();
  window_.invoke_delete_recording(0);
  EXPECT_EQ(toast(), "Recording deleted");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(window_.get_vod_mode());
  EXPECT_NE(std::find(player_->commands.begin(), player_->commands.end(), std::vector<std::string>{"stop"}),
            player_->commands.end());
}

TEST_F(RecordingsTest, ThePassAfterItsWindowHasGoneTouchesNothing) {
  auto gone = std::make_unique<MainWindow>(nullptr);
  // All five screens and both window arguments are the same window, so destroying it below takes
  // away everything on the screen that the pass was given, while the timer, the state and the jobs
  // live on.
  auto timer = recover_recordings(RecordingScreens{*gone, *gone, *gone, *gone, *gone}, *gone, *gone, state_,
                                  recordings_, player_);
  gone.reset();
  // Due since a second ago, so a pass that still did its work would start this row and the two
  // expectations at the end would fail.
  const int64_t id = add(news_, now_ms() - 1000, now_ms() + kHour);
  // The signal is raised by name through Qt's meta object, which runs the connected handlers at
  // once instead of after the timer's interval.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer.get(), "timeout"));
  EXPECT_EQ(row(id).state, RecordingState::Scheduled);
  EXPECT_TRUE(recordings_->jobs.empty());
}

// A file that will not go says why, and the row stays so that the user can try again.
TEST_F(RecordingsTest, ADeleteThatFailsSaysWhyAndKeepsTheRow) {
  const int64_t id = add(news_, kNow - kHour, kNow - 1000, RecordingState::Completed);
  // A folder with something in it where the file should be: removing it fails whoever runs the test.
  const auto path = dir_.path() / "stuck.ts";
  // write_file creates the parent folders, so this makes a folder named stuck.ts that is not
  // empty.
  write_file(path / "inside", "x");
  ASSERT_OK(set_recording_output(state_->write()->db, id, path.string(), 564));
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  window_.invoke_delete_recording(0);
  // The reason in the middle comes from the system and differs between platforms, so the fixed
  // beginning and the closing full stop are what is compared.
  EXPECT_TRUE(toast().starts_with("The recording could not be deleted: ")) << toast();
  EXPECT_TRUE(toast().ends_with(".")) << toast();
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(path / "inside"));
}

TEST_F(RecordingsTest, DueRowsThatCannotStartFailWithTheirReason) {
  set_now_ms_for_tests(kNow);
  // Made but not stored in the library, so the row added for it below refers to a channel that
  // cannot be found when the pass looks it up.
  const Channel gone = make_channel(playlist_, "gone", "Gone TV", "http://127.0.0.1:1/x.ts");
  const int64_t xtream = add_list(PlaylistKind::Xtream, "http://127.0.0.1:1", std::string("user"));
  Channel locked = make_channel(xtream, "9", "Locked", "xtream:live:9:ts");
  ASSERT_OK(replace_channels(state_->write()->db, xtream, std::vector<Channel>{locked}));
  const int64_t missing = add(gone, kNow - 1000, kNow + kHour, RecordingState::Scheduled, "DAILY");
  const int64_t no_password = add(locked, kNow - 1000, kNow + kHour);
  const int64_t over = add(news_, kNow - 2 * kHour, kNow - kHour);
  // Ended a minute ago like a missed programme, but its five minutes of padding keep it open until
  // four minutes after kNow, so it starts. The row before it ended an hour ago and fails.
  const int64_t padded = add(news_, kNow - 2 * kHour, kNow - 60'000, RecordingState::Scheduled, std::nullopt, 0, 5);
  run_recording(screens_, state_, recordings_);
  EXPECT_EQ(row(missing).error, "The channel is no longer in your playlists");
  EXPECT_EQ(row(no_password).error, "The playlist's password is missing");
  EXPECT_EQ(row(over).error, "The programme already ended");
  EXPECT_EQ(row(padded).state, RecordingState::Recording);  // still inside its padding after
  settle_jobs();
  EXPECT_EQ(rows().size(), 4u);  // a failed start is not re-armed
}

// A missed repeat fails and leaves its next occurrence as a new row, which the following pass
// looks at. Daily, the days -3, -2 and -1 fail in passes 1 to 3, leaving day 0. Weekly, the days
// -8 and -1 fail in passes 1 and 2, leaving day 6. That gives 2, then 4, then 5 failed rows.
TEST_F(RecordingsTest, MissedRepeatsFailOneOccurrencePerPass) {
  set_now_ms_for_tests(kNow);
  add(news_, kNow - 3 * 86'400'000 - kHour, kNow - 3 * 86'400'000 + kHour, RecordingState::Scheduled, "DAILY");
  add(news_, kNow - 8 * 86'400'000 - kHour, kNow - 8 * 86'400'000 - 1000, RecordingState::Scheduled, "WEEKLY");
  for (int pass = 1; pass <= 3; ++pass) {
    run_recording(screens_, state_, recordings_);
    size_t failed = 0;
    for (const Recording& r : rows()) failed += r.state == RecordingState::Failed;
    EXPECT_EQ(failed, pass == 1 ? 2u : (pass == 2 ? 4u : 5u)) << pass;
  }
  // Each occurrence moves by its own step from the old times: the daily one is under way now (the next
  // pass starts it), the weekly one is six days ahead.
  std::vector<int64_t> scheduled;
  for (const Recording& r : rows())
    if (r.state == RecordingState::Scheduled) scheduled.push_back(r.start_ms - kNow);
  std::sort(scheduled.begin(), scheduled.end());
  EXPECT_EQ(scheduled, (std::vector<int64_t>{-kHour, 6 * 86'400'000 - kHour}));
}

TEST_F(RecordingsTest, RecordingNowWritesTheStreamAndSettlesCompleted) {
  start_recording_now(screens_, state_, recordings_, news_, "Evening news", now_ms() + kHour);
  EXPECT_TRUE(toast().starts_with("Recording News One until ")) << toast();
  ASSERT_EQ(rows().size(), 1u);
  const Recording started = rows()[0];
  EXPECT_EQ(started.state, RecordingState::Recording);
  ASSERT_TRUE(started.output_path);
  EXPECT_TRUE(started.output_path->starts_with((dir_.path() / "rec" / "News One - Evening news ").string()));
  EXPECT_TRUE(active_recording_for_channel(state_, *recordings_, news_));
  settle_jobs();
  const Recording done = row(started.id);
  EXPECT_EQ(done.state, RecordingState::Completed);
  // The stream hands out the same segment twice, so both the count on the row and the bytes in the
  // file must be exactly two segments.
  EXPECT_EQ(done.bytes_written, static_cast<int64_t>(segment_.size() * 2));
  std::ifstream in(*done.output_path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, segment_ + segment_);
  EXPECT_EQ(toast(), "Recorded: Evening news");
  EXPECT_FALSE(active_recording_for_channel(state_, *recordings_, news_));
}

// A recording that fills the disk keeps what it wrote and says on its row that the disk stopped it, never that
// it was recorded whole.
TEST_F(RecordingsTest, ARecordingThatMeetsAFullDiskSaysSoAndKeepsWhatItWrote) {
  std::filesystem::create_directories(dir_.path() / "rec");
  // The folder has to exist before a file system of 65,536 bytes can be mounted on it. Mounting
  // needs rights that a test run may lack, in which case the test is skipped and not failed.
  SmallDisk disk(dir_.path() / "rec", 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "a small file system needs root here";
  const std::vector<std::string> many(40, "a.ts");  // 40 segments, far more than the disk holds
  server_.route("/live/long.m3u8",
                Reply::text(MediaPlaylist{.lines = many, .endlist = true}.text(), "application/vnd.apple.mpegurl"));
  const Recording done = record_until_done(store_channel("long", "Long", server_.url("/live/long.m3u8")), "Film");
  EXPECT_EQ(done.state, RecordingState::Completed);
  EXPECT_EQ(done.error, "Stopped: the disk is full");
  EXPECT_GT(done.bytes_written, 0);
  // Fewer bytes than the forty segments together show that the recording was cut short, although
  // its state is Completed; the error text is what tells it from a whole one.
  EXPECT_LT(done.bytes_written, static_cast<int64_t>(segment_.size() * many.size()));
  EXPECT_TRUE(std::filesystem::exists(*done.output_path));
  EXPECT_EQ(toast(), "The disk is full, so the recording of Film stopped; what it recorded is kept");
  QAbstractItemModel* model = window_.get_recording_rows().get();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->data(model->index(0, 0), RecordListModel<RecordingListRow>::kRowRole)
                .value<RecordingListRow>()
                .detail_text.toStdString(),
            recording_size_text(done.bytes_written) + " · Stopped: the disk is full");
}

TEST_F(RecordingsTest, AJobThatWroteNothingLeavesNoFileAndFails) {
  const Recording done = record_until_done(store_channel("empty", "Empty", server_.url("/live/empty.m3u8")), "Nothing");
  EXPECT_EQ(done.state, RecordingState::Failed);
  EXPECT_EQ(done.error, "Nothing playable was received");
  EXPECT_EQ(toast(), "Recording failed: Nothing playable was received");
  // The row keeps the path it was given even though the empty file has been removed, so the
  // optional can still be read here.
  EXPECT_FALSE(std::filesystem::exists(*done.output_path));
}

TEST_F(RecordingsTest, ANewJobNeverAppendsToAnEarlierFile) {
  set_now_ms_for_tests(kNow);
  const int64_t first = add(news_, kNow - 1000, kNow + kHour);
  run_recording(screens_, state_, recordings_);
  settle_jobs();
  const std::string path = *row(first).output_path;
  // Same channel, same times and the same held clock as the first row, so both recordings ask for
  // the same file name. The second gets " (2)" before its ending of three characters, and the
  // first file keeps its length of two segments.
  const int64_t second = add(news_, kNow - 1000, kNow + kHour);
  run_recording(screens_, state_, recordings_);
  settle_jobs();
  ASSERT_TRUE(row(second).output_path);
  EXPECT_EQ(*row(second).output_path, path.substr(0, path.size() - 3) + " (2).ts");
  EXPECT_EQ(std::filesystem::file_size(path), segment_.size() * 2);
}

TEST_F(RecordingsTest, SchedulingUsesThePaddingSettingsAndAskingAgainCancels) {
  set_now_ms_for_tests(kNow);
  // Stored settings are text and are not taken as they stand: 9 comes out as 15 minutes of padding
  // before, and x, which is no number, as 0 minutes after.
  ASSERT_OK(set_setting(state_->write()->db, "rec_pad_before", "9"));
  ASSERT_OK(set_setting(state_->write()->db, "rec_pad_after", "x"));
  const Programme later{"", kNow + 2 * kHour, kNow + 3 * kHour, "Film", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_TRUE(schedule_programme_recording(screens_, state_, recordings_, news_, later));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].padding_before_min, 15);
  EXPECT_EQ(rows()[0].padding_after_min, 0);
  EXPECT_TRUE(toast().starts_with("Film will be recorded at ")) << toast();
  EXPECT_EQ(find_programme_recording(state_, news_, later.start), rows()[0].id);

  // The same call works as a switch. True means that the programme is now scheduled, false that
  // its recording was cancelled; the cancelled row stays in the library but is not listed.
  EXPECT_FALSE(schedule_programme_recording(screens_, state_, recordings_, news_, later));
  EXPECT_EQ(toast(), "Recording cancelled");
  EXPECT_EQ(rows()[0].state, RecordingState::Cancelled);
  EXPECT_EQ(window_.get_recording_rows()->rowCount(), 0);
}

// A runs from hour 2 to hour 3 and B starts at the very millisecond at which A ends, which is no
// overlap. C lies in the second minute of A on another channel, which is one.
TEST_F(RecordingsTest, OverlapsAreNoticedButTouchingWindowsAreNot) {
  set_now_ms_for_tests(kNow);
  const Channel other = store_channel("other", "Other", server_.url("/live/news.m3u8"));
  const Programme a{"", kNow + 2 * kHour, kNow + 3 * kHour, "A", std::nullopt, std::nullopt, std::nullopt};
  const Programme touching{"", kNow + 3 * kHour, kNow + 4 * kHour, "B", std::nullopt, std::nullopt, std::nullopt};
  const Programme inside{
      "", kNow + 2 * kHour + 60'000, kNow + 2 * kHour + 120'000, "C", std::nullopt, std::nullopt, std::nullopt};
  schedule_programme_recording(screens_, state_, recordings_, news_, a);
  schedule_programme_recording(screens_, state_, recordings_, other, touching);
  EXPECT_TRUE(toast().starts_with("B will be recorded at ")) << toast();
  schedule_programme_recording(screens_, state_, recordings_, other, inside);
  EXPECT_EQ(toast(), "Scheduled. It overlaps another recording: your account may allow one stream at a time");
}

TEST_F(RecordingsTest, RecordingAnotherChannelOfTheWatchedPlaylistWarnsOfOneStream) {
  const Channel other = store_channel("other", "Other", server_.url("/live/news.m3u8"));
  state_->write()->current_channel = news_;
  start_recording_now(screens_, state_, recordings_, other, "X", now_ms() + kHour);
  EXPECT_EQ(toast(), "Recording Other — your account may allow one stream at a time");
  settle_jobs();
  // Recording the channel that is being watched gives the plain message, as no second channel of
  // the playlist is asked for. The first job is settled before, so it cannot affect this one.
  start_recording_now(screens_, state_, recordings_, news_, "Y", now_ms() + kHour);
  EXPECT_TRUE(toast().starts_with("Recording News One until ")) << toast();
  settle_jobs();
}

// Adds a channel whose playlist is not marked as ended, so a recorder goes on asking for more and
// a test can act on a job that is still running.
class LiveRecordingTest : public RecordingsTest {
 protected:
  // Until the job has written its first segment.
  void wait_for_bytes(int64_t id) {
    // Measured on the steady clock, which set_now_ms_for_tests does not touch. The job is looked
    // up again in every round because the events processed in between may remove it. Running out
    // of time records a failure but does not leave the calling test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      auto it = recordings_->jobs.find(id);
      if (it != recordings_->jobs.end() && it->second->bytes_written.load() > 0) return;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ADD_FAILURE() << "the recording wrote nothing";
  }
  void SetUp() override {
    RecordingsTest::SetUp();
    server_.route("/live/live.m3u8", Reply::text(MediaPlaylist{.lines = {"a.ts"}}.text()));
    live_ = store_channel("live", "Live TV", server_.url("/live/live.m3u8"));
  }
  Channel live_;
};

TEST_F(LiveRecordingTest, StoppingKeepsTheRowRecordingUntilTheJobEndsThenReArms) {
  const int64_t id = add(live_, now_ms() - 1000, now_ms() + kHour, RecordingState::Scheduled, "WEEKLY");
  run_recording(screens_, state_, recordings_);
  EXPECT_EQ(row(id).state, RecordingState::Recording);
  // Without a first segment the stopped job would have nothing to keep and would settle as failed
  // rather than completed.
  wait_for_bytes(id);
  stop_recording(window_, window_, window_, state_, *recordings_, id);
  EXPECT_EQ(toast(), "Stopping the recording…");
  EXPECT_EQ(row(id).state, RecordingState::Recording);
  EXPECT_EQ(row(id).padding_after_min, 0);
  settle_jobs();
  EXPECT_EQ(row(id).state, RecordingState::Completed);
  ASSERT_EQ(rows().size(), 2u);
  // 604'800'000 milliseconds are seven days: the next weekly occurrence is counted from the old
  // start and appears once the job has ended, not at the press.
  EXPECT_EQ(rows()[0].start_ms - row(id).start_ms, 604'800'000);
}

TEST_F(LiveRecordingTest, DeletingARunningRecordingStopsItsJobAndLeavesNoFile) {
  const int64_t id = add(live_, now_ms() - 1000, now_ms() + kHour);
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  ASSERT_EQ(row(id).state, RecordingState::Recording);
  // Taken now because the row, and the path with it, is gone after the delete. The list is then
  // refreshed so that index 0 stands for this recording.
  const std::string path = *row(id).output_path;
  refresh_recordings(window_, window_, state_, *recordings_);
  window_.invoke_delete_recording(0);
  EXPECT_EQ(toast(), "Recording deleted");
  settle_jobs();
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(window_.get_recording_rows()->rowCount(), 0);
}

// The live page's Record and, with no programme picked (a channel without a guide), the guide's Record
// both record the channel playing for an hour; each of their buttons reads as that recording does.
TEST_F(LiveRecordingTest, TheLiveToggleRecordsAnHourThenStops) {
  auto timer = recover_recordings(screens_, window_, window_, state_, recordings_, player_);
  struct Case {
    const char* what;
    std::function<void()> press;
  };
  const Case cases[] = {{"live page", [this] { window_.invoke_toggle_recording_current(); }},
                        {"guide with nothing picked", [this] { window_.invoke_record_guide_programme(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before leaves live_ as the current channel, so it is cleared to test the press
    // without a channel in both cases.
    state_->write()->current_channel.reset();
    c.press();
    EXPECT_EQ(toast(), "Pick a channel first");
    state_->write()->current_channel = live_;
    const size_t before_rows = rows().size();
    // Read before the press, so the recording's end is at least an hour later; the five seconds
    // allowed above that cover the time the press itself takes.
    const int64_t before = now_ms();
    c.press();
    ASSERT_EQ(rows().size(), before_rows + 1);
    EXPECT_EQ(rows()[0].title, "Live TV");
    EXPECT_GE(rows()[0].end_ms - before, kHour);
    EXPECT_LE(rows()[0].end_ms - before, kHour + 5000);
    EXPECT_TRUE(window_.get_current_channel_recording());
    EXPECT_TRUE(window_.get_guide_programme_recording());
    wait_for_bytes(rows()[0].id);
    c.press();
    EXPECT_EQ(toast(), "Stopping the recording…");
    // Both buttons say Record at the press, while the recorder still winds down.
    EXPECT_FALSE(window_.get_current_channel_recording());
    EXPECT_FALSE(window_.get_guide_programme_recording());
    EXPECT_FALSE(active_recording_for_channel(state_, *recordings_, live_));
    settle_jobs();
    EXPECT_EQ(rows()[0].state, RecordingState::Completed);
    EXPECT_FALSE(active_recording_for_channel(state_, *recordings_, live_));
    // Once it has ended, both buttons offer to record again.
    EXPECT_FALSE(window_.get_current_channel_recording());
    EXPECT_FALSE(window_.get_guide_programme_recording());
    // The next press records anew.
    c.press();
    EXPECT_EQ(rows().size(), before_rows + 2);
    EXPECT_TRUE(window_.get_current_channel_recording());
    // This stream does not end by itself, so the recorder is told to stop before settle_jobs waits
    // for it.
    stop_all_recorders(state_, *recordings_);
    settle_jobs();
  }
}

}  // namespace
}  // namespace kr::test
