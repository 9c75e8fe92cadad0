// The Recordings page in-process: its rows made by the application's own row builders, their parts and
// texts by state, the two-click delete, the callbacks with their row indexes, the column's geometry and
// what a screen reader sees.
#include <gtest/gtest.h>

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

#include "berlin_zone.h"
#include "component_harness.h"
#include "downloads/downloads_ui.h"
#include "extras/extras_ui.h"
#include "record_model.h"
#include "recording_records.h"
#include "recordings/recording_rows.h"
#include "tab_reach.h"

namespace kr::test {
namespace {

// Milliseconds since the epoch. The moment is 20:00 UTC, which Berlin's winter time shows as
// 21:00; the expected texts below are all worked out from it.
constexpr int64_t kSat2100 = 1'740'859'200'000;  // Sat 1 Mar 2025 21:00 in Berlin
constexpr int64_t kMin = 60'000;
constexpr int64_t kHour = 60 * kMin;
constexpr int64_t kDay = 24 * kHour;

// Runs for one hour, so the default start gives "21:00 – 22:00". Path, bytes, paddings and error
// keep their defaults; a test sets just the ones it is about. The id appears in the title, which
// lets a test tell rows apart after they are sorted.
Recording recording(int64_t id, RecordingState state, int64_t start = kSat2100) {
  Recording r;
  r.id = id;
  r.channel_name = "News One";
  r.title = "Show " + std::to_string(id);
  r.state = state;
  r.start_ms = start;
  r.end_ms = start + kHour;
  return r;
}

// The state is passed as the stored word and not as an enum, so tests can also hand in words the
// page does not know, such as "ARCHIVED".
Download download(int64_t id, std::string state, int64_t bytes = 0, int64_t total = 0) {
  Download d;
  d.id = id;
  d.title = "Film " + std::to_string(id);
  d.state = std::move(state);
  d.bytes = bytes;
  d.total = total;
  return d;
}

// The page in a harness whose main window holds the three models.
class RecordingsPageTest : public ::testing::Test {
 protected:
  // Each call gives the main window a new model instead of changing the old one. Row items found
  // earlier may belong to the old model, so look them up again afterwards.
  void set_recordings(std::vector<RecordingListRow> rows) {
    h_.main_window().set_recording_rows(std::make_shared<RecordListModel<RecordingListRow>>(std::move(rows)));
  }
  // Sorts the list as the application does before building the rows, so a row's index follows the
  // sorted order and not the order passed in. A scheduled recording given before a running one
  // ends up as row 1. By default every file is said to exist, but Play also needs an output path
  // on the recording.
  void set_recordings_from(
      const std::vector<Recording>& listed,
      const std::function<bool(const std::string&)>& exists = [](const std::string&) { return true; }) {
    const auto ordered = order_recordings_for_list(listed);
    set_recordings(build_recording_rows(
        ordered, [](int64_t) { return std::nullopt; }, exists));
  }
  void set_downloads(const std::vector<Download>& list) {
    h_.main_window().set_download_rows(
        std::make_shared<RecordListModel<DownloadRowData>>(build_download_rows(list, std::nullopt)));
  }
  void set_watch_later(std::vector<WatchLaterRowData> rows) {
    h_.main_window().set_watch_later_rows(std::make_shared<RecordListModel<WatchLaterRowData>>(std::move(rows)));
  }
  // The page as the main window places it in a window `window_width` wide.
  QQuickItem* load(double window_width = 1440, double height = 900) {
    // The page gets the window's width less 104, so a 1440 window gives a page of 1336. Tests pass
    // the window's width and leave the subtraction to this method.
    QQuickItem* page =
        h_.load("RecordingsPage", {{"width", window_width - 104}, {"height", height}}, {window_width - 104, height});
    settle();
    return page;
  }
  // Names look like "recording_row_0". Past the last row the result is null, which is how loops
  // over the rows know where to stop.
  QQuickItem* row(const char* kind, int i) { return h_.find(QString("%1_row_%2").arg(kind).arg(i)); }
  // The button a row's Loader holds, or null while it is absent.
  QQuickItem* part(QQuickItem* row, const char* name) { return row ? h_.loaded(name, row) : nullptr; }
  // An absent button reads as an empty label, so the case tables can write "" for a button that
  // must not be there.
  QString label(QQuickItem* pill) { return pill ? h_.get(pill, "text").toString() : QString(); }
  // New rows are placed by the column's polish, which runs with a frame.
  void settle() {
    h_.settle();
    h_.wait(30);
    h_.settle();
  }
  // The assertion leaves only this helper when the item is null: the failure is recorded, and the
  // calling test goes on with its next line.
  void click(const QQuickItem* item) {
    ASSERT_TRUE(item);
    h_.click_item(item);
    settle();
  }

  // Declared before the harness, so the time zone is set before the page exists and is still in
  // place while the harness is torn down.
  BerlinZone zone_;
  ComponentHarness h_;
};

// State, file, paddings, bytes and error give the dot, the buttons and the second line with its colour.
TEST_F(RecordingsPageTest, RecordingRowsByState) {
  struct Case {
    const char* name;
    std::function<Recording()> make;
    bool file;
    bool dot;
    bool play;
    QString cancel;
    bool del;
    QString second_line;
    QColor colour;
  };
  const QColor grey("#8E8E93"), red("#FF6B74");
  const QString base = "News One · Sat 1 Mar 21:00 – 22:00";
  // The file flag alone does not bring Play: the scheduled and failed cases have it set but no
  // output path, and show none. Only a recording with both a path and an existing file can be
  // played, whether it is running or completed.
  const std::vector<Case> cases = {
      {"scheduled, no paddings: no detail, no trailing separator",
       [] { return recording(1, RecordingState::Scheduled); }, true, false, false, "Cancel", false, base, grey},
      {"scheduled with paddings",
       [] {
         Recording r = recording(1, RecordingState::Scheduled);
         // Setting one padding is enough to show both halves of the text, so the untouched one
         // reads "ends 0 min late".
         r.padding_before_min = 2;
         return r;
       },
       true, false, false, "Cancel", false, base + " · Starts 2 min early, ends 0 min late", grey},
      {"running with a file",
       [] {
         Recording r = recording(1, RecordingState::Recording);
         r.output_path = "/rec/1.ts";
         // 3 * 1,048,576 bytes read as "3 MB". In the next case no bytes are written and the size
         // is left out altogether, not shown as zero.
         r.bytes_written = 3 * 1'048'576;
         return r;
       },
       true, true, true, "Stop", false, base + " · Recording · 3 MB", grey},
      {"running, nothing written yet", [] { return recording(1, RecordingState::Recording); }, false, true, false,
       "Stop", false, base + " · Recording", grey},
      {"recorded, file gone",
       [] {
         Recording r = recording(1, RecordingState::Completed);
         r.output_path = "/rec/1.ts";
         // 2048 bytes read as "2 KB". The size comes from the record, so it still shows when the
         // file is gone, while Play does not.
         r.bytes_written = 2048;
         return r;
       },
       false, false, false, "", true, base + " · 2 KB", grey},
      {"recorded with its file",
       [] {
         Recording r = recording(1, RecordingState::Completed);
         r.output_path = "/rec/1.ts";
         return r;
       },
       true, false, true, "", true, base, grey},
      {"failed with a reason",
       [] {
         Recording r = recording(1, RecordingState::Failed);
         r.error = "HTTP 403";
         return r;
       },
       true, false, false, "", true, base + " · HTTP 403", red},
      {"an unknown stored state counts as failed", [] { return recording(1, parse_recording_state("ARCHIVED")); }, true,
       false, false, "", true, base, red},
      {"a night recording shows its start day only",
       [] {
         // 150 minutes after 21:00 is 23:30, and the hour's length carries the end to 00:30 on
         // Sunday. The text still names Saturday only.
         Recording r = recording(1, RecordingState::Scheduled, kSat2100 + 150 * kMin);
         return r;
       },
       true, false, false, "Cancel", false, "News One · Sat 1 Mar 23:30 – 00:30", grey},
  };
  load();
  for (const Case& c : cases) {
    // The page is loaded once and its rows are replaced for every case, so parts of the previous
    // state must also disappear, not only new ones appear.
    set_recordings_from({c.make()}, [&](const std::string&) { return c.file; });
    settle();
    QQuickItem* r = row("recording", 0);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(part(r, "recording_dot") != nullptr, c.dot) << c.name;
    EXPECT_EQ(part(r, "recording_play") != nullptr, c.play) << c.name;
    EXPECT_EQ(label(part(r, "recording_cancel")), c.cancel) << c.name;
    EXPECT_EQ(part(r, "recording_delete") != nullptr, c.del) << c.name;
    QQuickItem* detail = h_.find("row_detail", r);
    EXPECT_EQ(h_.get(detail, "text").toString(), c.second_line) << c.name;
    EXPECT_EQ(h_.colour(detail, "color"), c.colour) << c.name;
    // 122 is the 76 of a plain row plus 46 for the group heading above it. Each case has one row,
    // which is always the first of its group.
    EXPECT_EQ(r->height(), 122) << "a single row opens its group";
  }
}

// The page compares state words exactly: "recording" shows only what the file flag gives.
TEST_F(RecordingsPageTest, AStateWordInLowerCaseShowsOnlyPlay) {
  // The row is filled by hand because the builder starts from the RecordingState enum, which
  // cannot carry a word in lower case. Without a heading it is 76 high.
  RecordingListRow odd;
  odd.state_text = "recording";
  odd.title = "Odd";
  odd.channel_name = "News";
  odd.when_text = "Sat 1 Mar 21:00 – 22:00";
  odd.has_file = true;
  set_recordings({odd});
  load();
  QQuickItem* r = row("recording", 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(part(r, "recording_play"));
  EXPECT_FALSE(part(r, "recording_dot"));
  EXPECT_FALSE(part(r, "recording_cancel"));
  EXPECT_FALSE(part(r, "recording_delete"));
  EXPECT_EQ(r->height(), 76);
}

TEST_F(RecordingsPageTest, GroupHeadingsInOrderAndRunningFirst) {
  using S = RecordingState;
  // Walks the rows until row() finds none. The rows of a group after its first have no heading,
  // which is noted as an empty string, so the list shows both the order and where each group
  // begins.
  const auto headings = [&] {
    std::vector<std::pair<QString, QString>> seen;  // title, heading ("" without one)
    for (int i = 0; QQuickItem* r = row("recording", i); ++i) {
      QQuickItem* heading = h_.loaded("group_heading", r);
      seen.emplace_back(h_.get(h_.find("row_title", r), "text").toString(),
                        heading ? h_.get(heading, "text").toString() : QString());
    }
    return seen;
  };
  // Given in the opposite order to the one expected: 4, 3, 2, 1 goes in, and the running,
  // scheduled, recorded and failed rows come out as 1, 2, 3, 4.
  set_recordings_from({recording(4, S::Failed, kSat2100 + 3 * kHour), recording(3, S::Completed, kSat2100 + 2 * kHour),
                       recording(2, S::Scheduled, kSat2100 + kHour), recording(1, S::Recording, kSat2100 - kHour)});
  load();
  EXPECT_EQ(headings(),
            (std::vector<std::pair<QString, QString>>{
                {"Show 1", "RECORDING NOW"}, {"Show 2", "SCHEDULED"}, {"Show 3", "RECORDED"}, {"Show 4", "FAILED"}}));
  // All three are in one group, so the start decides: Show 2 at 22:00, Show 3 at 23:00, Show 1 at
  // midnight. Only the first of them has the heading.
  set_recordings_from({recording(3, S::Scheduled, kSat2100 + 2 * kHour), recording(2, S::Scheduled, kSat2100 + kHour),
                       recording(1, S::Scheduled, kSat2100 + 3 * kHour)});
  settle();
  EXPECT_EQ(headings(),
            (std::vector<std::pair<QString, QString>>{{"Show 2", "SCHEDULED"}, {"Show 3", ""}, {"Show 1", ""}}));
  EXPECT_EQ(row("recording", 1)->height(), 76);
}

TEST_F(RecordingsPageTest, DeleteTakesTwoClicksAndARewriteDisarmsIt) {
  std::vector<int> deleted;
  h_.main_window().on_delete_recording([&](int i) { deleted.push_back(i); });
  set_recordings_from(
      {recording(2, RecordingState::Completed, kSat2100 + kHour), recording(1, RecordingState::Completed, kSat2100)});
  load();
  // Completed recordings are listed latest first: number 2 starts at 22:00 and is row 0, number 1
  // starts at 21:00 and is row 1. That is why the callback is expected to report index 1.
  QQuickItem* r = row("recording", 1);
  ASSERT_TRUE(r);
  QQuickItem* pill = part(r, "recording_delete");
  QQuickItem* texts = h_.find("recording_texts", r);
  ASSERT_TRUE(pill && texts);
  // Taken before the first press, to compare with the widths once the longer "Confirm delete" has
  // pushed the button wider.
  const double pill_width = pill->width(), texts_width = texts->width();
  EXPECT_EQ(pill_width, 20 + h_.loaded("pill_caption", pill)->implicitWidth() + 20);

  // A press released outside the pill neither arms nor deletes.
  const QPoint inside = h_.rect_in(pill).center().toPoint();
  // The release comes 60 px below the point of the press, which is off the pill, so it must not
  // count as a click.
  QTest::mousePress(h_.window(), Qt::LeftButton, {}, inside);
  QTest::mouseRelease(h_.window(), Qt::LeftButton, {}, inside + QPoint(0, 60));
  settle();
  EXPECT_EQ(label(pill), "Delete");

  click(pill);
  settle();
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(label(pill), "Confirm delete");
  const double growth = pill->width() - pill_width;
  EXPECT_GT(growth, 20);
  EXPECT_NEAR(texts->width(), texts_width - growth, 0.5) << "the text column gives up what the button takes";

  click(pill);
  settle();
  // The delete callback here only records, so the row stays after the second press, and its label
  // must have gone back to the unarmed text by itself.
  EXPECT_EQ(deleted, std::vector<int>{1});
  EXPECT_EQ(label(pill), "Delete");

  // Armed again, then the periodic refresh's new model: the armed row stays armed, so the second press
  // deletes (the application refreshes every few seconds, faster than some users press twice).
  click(pill);
  settle();
  EXPECT_EQ(label(pill), "Confirm delete");
  set_recordings_from(
      {recording(2, RecordingState::Completed, kSat2100 + kHour), recording(1, RecordingState::Completed, kSat2100)});
  settle();
  // Looked up again because the new model may have brought new row items. That row 1 is armed and
  // row 0 is not shows that the arming went with the recording and did not spread.
  QQuickItem* renewed = part(row("recording", 1), "recording_delete");
  EXPECT_EQ(label(renewed), "Confirm delete");
  EXPECT_EQ(label(part(row("recording", 0), "recording_delete")), "Delete");
  click(renewed);
  settle();
  EXPECT_EQ(deleted, (std::vector<int>{1, 1}));
  // A model without the armed recording leaves nothing armed, and neither does leaving the page.
  click(part(row("recording", 1), "recording_delete"));
  settle();
  // Recording 1 was armed and is now gone. Recording 2 remains as row 0 and must not take over the
  // armed state, or one press would delete the wrong recording.
  set_recordings_from({recording(2, RecordingState::Completed, kSat2100 + kHour)});
  settle();
  EXPECT_EQ(label(part(row("recording", 0), "recording_delete")), "Delete");
  click(part(row("recording", 0), "recording_delete"));
  settle();
  QQuickItem* page_item = h_.find("recordings_page");
  ASSERT_TRUE(page_item);
  // Recording 2 has just been armed. Hiding the page and showing it again must disarm it, and none
  // of this may add to the two deletions already counted.
  page_item->setVisible(false);
  page_item->setVisible(true);
  settle();
  EXPECT_EQ(label(part(row("recording", 0), "recording_delete")), "Delete");
  EXPECT_EQ(deleted, (std::vector<int>{1, 1}));
}

TEST_F(RecordingsPageTest, RecordingButtonsRaiseTheirCallbacksWithTheRowIndex) {
  std::vector<std::pair<std::string, int>> calls;
  h_.main_window().on_play_recording([&](int i) { calls.emplace_back("play", i); });
  h_.main_window().on_cancel_recording([&](int i) { calls.emplace_back("cancel", i); });
  // The running recording is passed second but sorted to row 0. There the cancel button is its
  // Stop, and on row 1 it is the scheduled one's Cancel; both raise the same callback and differ
  // in the index alone.
  Recording running = recording(1, RecordingState::Recording);
  running.output_path = "/rec/1.ts";
  set_recordings_from({recording(2, RecordingState::Scheduled, kSat2100 + kHour), running});
  load();
  click(part(row("recording", 0), "recording_play"));
  click(part(row("recording", 0), "recording_cancel"));
  click(part(row("recording", 1), "recording_cancel"));
  // A click on the card beside the buttons does nothing.
  click(h_.find("recording_texts", row("recording", 1)));
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"play", 0}, {"cancel", 0}, {"cancel", 1}}));
}

TEST_F(RecordingsPageTest, DownloadRowsByState) {
  struct Case {
    std::string state;
    bool bar;
    QString button;  // "Play", "Pause", "Resume", "Try again" or none
    QString detail;
    QColor colour;
  };
  const QColor grey("#8E8E93"), red("#FF6B74");
  const int64_t mb = 1'048'576;
  // States are matched exactly: "paused" in lower case is treated like the unknown "ARCHIVED",
  // with the text "Failed" and no button but Delete. Their text stays grey, and only the real
  // FAILED state turns it red and offers "Try again".
  const std::vector<Case> cases = {
      {"QUEUED", false, "", "Waiting", grey},
      {"DOWNLOADING", true, "Pause", "25 MB of 100 MB · 25 %", grey},
      {"PAUSED", true, "Resume", "Paused · 25 MB", grey},
      {"COMPLETED", false, "Play", "25 MB", grey},
      {"FAILED", false, "Try again", "Failed", red},
      {"ARCHIVED", false, "", "Failed", grey},
      {"paused", false, "", "Failed", grey},
  };
  load();
  for (const Case& c : cases) {
    set_downloads({download(1, c.state, 25 * mb, 100 * mb)});
    settle();
    QQuickItem* r = row("download", 0);
    ASSERT_TRUE(r) << c.state;
    QQuickItem* bar = part(r, "download_progress");
    EXPECT_EQ(bar != nullptr, c.bar) << c.state;
    // 25 of 100 MB fills a quarter of the bar, the same share the text gives as 25 %.
    if (bar) EXPECT_NEAR(h_.find("progress_fill", bar)->width(), bar->width() * 0.25, 0.5) << c.state;
    // Collects the label of whichever of the three buttons is present, or stays empty when none
    // is. The table therefore fixes the words on the button, not which item carries "Try again".
    QString shown;
    for (const char* name : {"download_play", "download_pause", "download_resume"})
      if (QQuickItem* b = part(r, name)) shown = label(b);
    EXPECT_EQ(shown, c.button) << c.state;
    EXPECT_EQ(label(h_.find("download_delete", r)), "Delete") << c.state;
    QQuickItem* detail = h_.find("row_detail", r);
    EXPECT_EQ(h_.get(detail, "text").toString(), c.detail) << c.state;
    EXPECT_EQ(h_.colour(detail, "color"), c.colour) << c.state;
    EXPECT_EQ(r->height(), 80);
  }
}

TEST_F(RecordingsPageTest, DownloadButtonsAllRaiseRetryWithTheRowIndexAndDeleteTakesTwoClicks) {
  std::vector<std::pair<std::string, int>> calls;
  h_.main_window().on_retry_download([&](int i) { calls.emplace_back("retry", i); });
  h_.main_window().on_delete_download([&](int i) { calls.emplace_back("delete", i); });
  h_.main_window().on_play_download([&](int i) { calls.emplace_back("play", i); });
  load();
  for (const char* state : {"DOWNLOADING", "PAUSED", "FAILED"}) {
    // The download under test is the third, so a callback that reported anything but the row's own
    // index would show. Pause, Resume and Try again must all arrive as a retry for index 2.
    set_downloads({download(1, "COMPLETED"), download(2, "QUEUED"), download(3, state)});
    settle();
    for (const char* name : {"download_pause", "download_resume"})
      if (QQuickItem* b = part(row("download", 2), name)) click(b);
  }
  // Delete asks as a recording's does: the first press arms it, the page's refresh keeps it armed, the second
  // deletes.
  QQuickItem* del = h_.find("download_delete", row("download", 2));
  click(del);
  settle();
  EXPECT_EQ(label(del), "Confirm delete");
  EXPECT_EQ(label(h_.find("download_delete", row("download", 0))), "Delete");
  set_downloads({download(1, "COMPLETED"), download(2, "QUEUED"), download(3, "FAILED")});
  settle();
  // The row is looked up again after the new model, as its button may be another item now. The
  // arming must be found on it all the same.
  del = h_.find("download_delete", row("download", 2));
  EXPECT_EQ(label(del), "Confirm delete");
  click(del);
  settle();
  EXPECT_EQ(label(del), "Delete");
  click(part(row("download", 0), "download_play"));
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{
                       {"retry", 2}, {"retry", 2}, {"retry", 2}, {"delete", 2}, {"play", 0}}));
}

TEST_F(RecordingsPageTest, WatchLaterRowsPlayWhileTheyCanAndRemoveByIndex) {
  Channel archive;
  archive.playlist_id = 1;
  archive.source_key = "a";
  archive.name = "Archive TV";
  archive.catchup = Catchup{CatchupMode::Default, 1, std::nullopt};
  const auto item = [](int64_t start, int64_t end, std::string title) {
    return WatchLaterItem{"1:a", start, end, std::move(title), "Archive TV", std::nullopt, std::nullopt};
  };
  // Saturday 21:00 less a day and an hour is Friday 20:00. The channel keeps one day of archive,
  // the middle value given to Catchup above.
  const int64_t window_start = kSat2100 - kDay - kHour;  // the oldest start still in the archive
  const std::vector<WatchLaterItem> items = {
      item(kSat2100 - 10 * kMin, kSat2100 + 50 * kMin, "Now"),
      item(kSat2100 - 3 * kHour, kSat2100 - 2 * kHour, "Earlier"),
      item(window_start, window_start + kHour, "Edge"),
      item(window_start - 1, window_start + kHour, "Gone"),
  };
  // The clock is passed in as Saturday 21:00, so "On now" and "In the archive" do not depend on
  // when the test runs. The lookup returns the same channel for any key.
  set_watch_later(build_watch_later_rows(items, kSat2100, [&](const std::string&) { return archive; }));
  std::vector<std::pair<std::string, int>> calls;
  h_.main_window().on_play_watch_later_item([&](int i) { calls.emplace_back("play", i); });
  h_.main_window().on_remove_watch_later_item([&](int i) { calls.emplace_back("remove", i); });
  load();
  // The last two rows end at the same time, Friday 21:00, so it is the start that decides. One
  // millisecond before the edge reads as 19:59, the text changes to "No longer in the archive" and
  // Play goes.
  const std::vector<std::pair<QString, bool>> expected = {
      {"Archive TV · Sat 1 Mar 20:50 – 21:50 · On now", true},
      {"Archive TV · Sat 1 Mar 18:00 – 19:00 · In the archive", true},
      {"Archive TV · Fri 28 Feb 20:00 – 21:00 · In the archive", true},
      {"Archive TV · Fri 28 Feb 19:59 – 21:00 · No longer in the archive", false},
  };
  for (int i = 0; i < 4; ++i) {
    QQuickItem* r = row("watch_later", i);
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(h_.get(h_.find("row_detail", r), "text").toString(), expected[size_t(i)].first) << i;
    EXPECT_EQ(part(r, "watch_later_play") != nullptr, expected[size_t(i)].second) << i;
    EXPECT_EQ(r->height(), 72);
  }
  // Without Play the texts reach 12 px short of Remove.
  QQuickItem* last = row("watch_later", 3);
  QQuickItem* remove = h_.find("watch_later_remove", last);
  const QRectF texts = h_.rect_in(h_.find("row_title", last), last);
  EXPECT_NEAR(texts.right(), h_.rect_in(remove, last).left() - 12, 0.5);
  EXPECT_EQ(h_.rect_in(remove, last).top(), 17);
  // Removal raises a callback that only records, so the list is unchanged and index 1 still means
  // "Earlier" for the click that follows.
  click(remove);
  click(part(row("watch_later", 1), "watch_later_play"));
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"remove", 3}, {"play", 1}}));
}

TEST_F(RecordingsPageTest, ColumnWidthsFollowTheWindow) {
  set_downloads({download(1, "QUEUED")});
  struct Case {
    double window;
    double column;
    double rows;
  };
  // A window of 1084 leaves 980 for the page, all of it used by the column. At 1500 the column
  // stays at 980. At 600 it shrinks to 496. Rows are always 50 narrower than the column: 14 on the
  // left and 36 on the right.
  for (const Case& c : {Case{1084, 980, 930}, Case{1500, 980, 930}, Case{600, 496, 446}}) {
    ComponentHarness& h = h_;
    QQuickItem* page = load(c.window);
    ASSERT_TRUE(page);
    EXPECT_EQ(h.num(page, "column_width"), c.column) << c.window;
    QQuickItem* r = row("download", 0);
    EXPECT_EQ(h.rect_in(r).left(), 14) << c.window;
    EXPECT_EQ(r->width(), c.rows) << c.window;
    // What lies right of the column shows the page's background only.
    EXPECT_EQ(page->width() - c.column, c.window - 104 - c.column);
    // The page goes before the next width is loaded, so the lookups by name cannot find rows of
    // the previous one.
    h.destroy_root();
  }
}

TEST_F(RecordingsPageTest, EmptyPageStacksItsHeadingsAndNotesEightApart) {
  QQuickItem* page = load(1084);
  ASSERT_TRUE(page);
  // A missing item is reported by its name and gives an empty rectangle, so the test carries on
  // and the other positions are still checked.
  const auto box = [&](const char* name) {
    QQuickItem* item = h_.find(name);
    EXPECT_TRUE(item) << name;
    return item ? h_.rect_in(item) : QRectF();
  };
  const QRectF header = box("recordings_header"), description = box("recordings_description"),
               recordings = box("recordings_empty"), watch_later = box("watch_later_empty"),
               downloads_header = box("downloads_header"), downloads = box("downloads_empty");
  EXPECT_EQ(header.top(), 36);
  // The header is at least 40 high and grows only when the title's font needs more. The expected
  // value is worked out the same way, since the font decides which of the two applies.
  EXPECT_EQ(header.height(), std::max(40.0, h_.find("recordings_title")->implicitHeight()));
  EXPECT_EQ(description.top(), header.bottom() + 8);
  EXPECT_EQ(recordings.top(), description.bottom() + 8);
  EXPECT_EQ(recordings.height(), 60);
  // "WATCH LATER" (44 high) stands between the first note and the second.
  EXPECT_EQ(watch_later.top(), recordings.bottom() + 8 + 44 + 8);
  EXPECT_EQ(downloads_header.top(), watch_later.bottom() + 8);
  EXPECT_EQ(downloads.top(), downloads_header.bottom() + 8);
  EXPECT_EQ(downloads.width(), 930);
  EXPECT_EQ(h_.colour(h_.loaded("recordings_empty"), "color"), QColor("#8E8E93"));
  EXPECT_EQ(h_.colour(h_.loaded("watch_later_empty"), "color"), QColor("#6E6E76"));
  // The button is 32 high and starts 12 down, which fills the heading's 44 to its lower edge.
  EXPECT_EQ(h_.rect_in(h_.find("downloads_folder_button")).top(), downloads_header.top() + 12);
  EXPECT_EQ(h_.find("downloads_folder_button")->height(), 32);
  EXPECT_EQ(h_.find("recordings_folder_button")->height(), 40);

  // A first row replaces its note in the same place; the last one gone brings it back.
  set_downloads({download(1, "QUEUED")});
  settle();
  EXPECT_FALSE(h_.loaded("downloads_empty"));
  EXPECT_EQ(h_.rect_in(row("download", 0)).top(), downloads.top());
  set_downloads({});
  settle();
  EXPECT_TRUE(h_.loaded("downloads_empty"));
}

TEST_F(RecordingsPageTest, LargerTextScalesTheTitleAndKeepsFixedHeights) {
  // Set before the page is loaded. At 1.15 the title goes from 36 to 41.4, the description from 14
  // to 16.1 and the empty notes from 15 to 17.25, while the heights of the downloads heading and
  // the note stay at 44 and 60.
  h_.theme().set_scale(1.15f);
  load(1084);
  QQuickItem* title = h_.find("recordings_title");
  EXPECT_NEAR(ComponentHarness::font_px(title), 41.4, 0.01);
  EXPECT_NEAR(ComponentHarness::font_px(h_.find("recordings_description")), 16.1, 0.01);
  EXPECT_EQ(h_.find("recordings_header")->height(), std::max(40.0, title->implicitHeight()));
  EXPECT_EQ(h_.find("downloads_header")->height(), 44);
  EXPECT_EQ(h_.find("downloads_folder_button")->y(), 12);
  EXPECT_NEAR(ComponentHarness::font_px(h_.loaded("recordings_empty")), 17.25, 0.01);
  EXPECT_EQ(h_.loaded("recordings_empty")->height(), 60);
}

// Labels grow with the text size and widen their pills; heights, paddings and the icon stay.
TEST_F(RecordingsPageTest, PillsFollowTheTextSize) {
  set_downloads({download(1, "COMPLETED")});
  for (float scale : {1.0f, 1.15f}) {
    h_.theme().set_scale(scale);
    load(1084);
    QQuickItem* play = part(row("download", 0), "download_play");
    QQuickItem* del = h_.find("download_delete", row("download", 0));
    ASSERT_TRUE(play && del);
    QQuickItem* play_caption = h_.loaded("pill_caption", play);
    QQuickItem* del_caption = h_.loaded("pill_caption", del);
    EXPECT_NEAR(ComponentHarness::font_px(del_caption), 14 * scale, 0.01);
    EXPECT_EQ(ComponentHarness::font_weight(del_caption), 600);
    EXPECT_EQ(ComponentHarness::font_weight(play_caption), 700);
    // A pill with an icon has 41 px before its caption and 20 after it, 61 in all; one without has
    // 20 on each side. Only the caption's own width changes with the scale.
    EXPECT_EQ(play->width(), 61 + play_caption->implicitWidth()) << scale;
    EXPECT_EQ(del->width(), 40 + del_caption->implicitWidth()) << scale;
    EXPECT_EQ(h_.rect_in(play_caption, play).left(), 41);
    EXPECT_EQ(h_.loaded("pill_icon", play)->width(), 17);
    EXPECT_EQ(h_.rect_in(play, row("download", 0)).top(), 21);
    EXPECT_EQ(h_.colour(play, "color"), h_.theme().accent());
    EXPECT_EQ(h_.colour(play_caption, "color"), h_.theme().accent_text());
    // Removes the page built at the first scale, so that the second round finds only its own row
    // and buttons.
    h_.destroy_root();
  }
}

// Each further download adds its 80 px and the 8 between rows; a column taller than the page scrolls.
TEST_F(RecordingsPageTest, LongTitlesAreCutOnOneLine) {
  // Eighteen characters twenty times over make 360, far more than a row of 930 px can show at this
  // text size.
  const QString long_title = QString("A very long title ").repeated(20);
  Recording r = recording(1, RecordingState::Completed);
  r.title = long_title.toStdString();
  set_recordings_from({r});
  Download d = download(1, "QUEUED");
  d.title = long_title.toStdString();
  set_downloads({d});
  set_watch_later({WatchLaterRowData{"News One", long_title, "Sat 1 Mar 21:00 – 22:00 · On now", true}});
  load(1084);
  // The heights are those of rows with short titles: 122 for a recording with its heading, 72 for
  // watch later, 80 for a download. A title that wrapped would make its row taller.
  for (const auto& [kind, height] : {std::pair{"recording", 122}, {"watch_later", 72}, {"download", 80}}) {
    QQuickItem* r = row(kind, 0);
    ASSERT_TRUE(r) << kind;
    QQuickItem* title = h_.find("row_title", r);
    EXPECT_TRUE(h_.get(title, "truncated").toBool()) << kind;
    EXPECT_EQ(h_.get(title, "lineCount").toInt(), 1) << kind;
    EXPECT_EQ(r->height(), height) << kind;
    EXPECT_LT(h_.rect_in(title, r).right(), r->width()) << kind;
  }
}

TEST_F(RecordingsPageTest, TallListsScroll) {
  QQuickItem* page = load(1084, 600);
  QQuickItem* scroller = h_.find("recordings_scroll");
  const double empty = h_.num(scroller, "contentHeight");
  std::vector<Download> list;
  for (int i = 0; i < 8; ++i) list.push_back(download(i + 1, "QUEUED"));
  // The first row is added on its own because it replaces the note, which changes the height by a
  // different amount than a further row does. From there each one adds 80 and the gap of 8, so
  // seven more add 616.
  set_downloads({list.front()});
  settle();
  const double one = h_.num(scroller, "contentHeight");
  set_downloads(list);
  settle();
  EXPECT_EQ(h_.num(scroller, "contentHeight"), one + 7 * 88);
  EXPECT_GT(h_.num(scroller, "contentHeight"), page->height());
  EXPECT_LT(one, empty + 80) << "the row takes the place of the note";
  EXPECT_TRUE(h_.get(scroller, "interactive").toBool());
}

// The page by keys alone: Tab walks the folder buttons and every row's buttons in reading order, the one
// with the keys shows its ring and is kept in view, Return presses it, and Escape hands the keys back.
TEST_F(RecordingsPageTest, TabReachesEveryButtonInReadingOrder) {
  std::vector<std::pair<std::string, int>> calls;
  h_.main_window().on_play_recording([&](int i) { calls.emplace_back("play", i); });
  h_.main_window().on_cancel_recording([&](int i) { calls.emplace_back("cancel", i); });
  Recording running = recording(1, RecordingState::Recording);
  running.output_path = "/rec/1.ts";
  set_recordings_from({recording(2, RecordingState::Scheduled, kSat2100 + kHour), running});
  // A queued download has no button but Delete, so each of these rows is one stop. Six of them
  // also make the list longer than the 600 px page, so Tab has to scroll it.
  std::vector<Download> list;
  for (int i = 0; i < 6; ++i) list.push_back(download(i + 1, "QUEUED"));
  set_downloads(list);
  QQuickItem* page = load(1084, 600);
  ASSERT_TRUE(page);
  QSignalSpy recordings(page, SIGNAL(open_recordings_folder()));
  // Key focus is given only in an active window, and the loop below reads the window's active
  // focus item.
  h_.window()->requestActivate();
  QQuickItem* scroller = h_.find("recordings_scroll");
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(h_.window(), k);
    settle();
  };
  std::vector<std::string> order;
  // Eleven stops in all: two folder buttons, Play and Stop on the running recording, Cancel on the
  // scheduled one, and six times Delete.
  for (int i = 0; i < 11; ++i) {
    key(Qt::Key_Tab);
    QQuickItem* at = h_.window()->activeFocusItem();
    ASSERT_TRUE(at);
    EXPECT_EQ(QQmlProperty::read(at, "border.width").toInt(), 2) << "the button with the keys shows its ring";
    QQuickItem* named = at;
    // Climbs from the focused button to the nearest item named as a row or a folder button, so
    // that equal labels such as "Delete" can be told apart. If there is none, the label stands
    // alone.
    while (named && !named->objectName().contains("_row_") && !named->objectName().endsWith("_button"))
      named = named->parentItem();
    order.push_back((named ? named->objectName().toStdString() + " " : std::string()) + label(at).toStdString());
    // Measured against the scroller and not the content, so the limits below say whether the
    // button can really be seen after scrolling.
    const QRectF r = h_.rect_in(at, scroller);
    EXPECT_GE(r.top(), 0) << order.back();
    EXPECT_LE(r.bottom(), scroller->height()) << order.back();
  }
  EXPECT_EQ(order[0], "recordings_folder_button Open the folder");
  EXPECT_EQ(order[1], "recording_row_0 Play");
  EXPECT_EQ(order[2], "recording_row_0 Stop");
  EXPECT_EQ(order[3], "recording_row_1 Cancel");
  EXPECT_EQ(order[4], "downloads_folder_button Open the folder");
  EXPECT_EQ(order[5].rfind("download_row_0 ", 0), 0u) << order[5];
  EXPECT_EQ(order[10].rfind("download_row_", 0), 0u) << order[10];
  EXPECT_GT(h_.num(scroller, "contentY"), 0) << "the page scrolled to the rows below its edge";
  // The loop stopped at order[10]; eight steps back lead to order[2], the Stop of the running
  // recording. Return there raises cancel for row 0, and the button stays because the callback
  // only records. Two more steps back reach the first folder button, which Space presses.
  for (int i = 0; i < 8; ++i) key(Qt::Key_Backtab);
  EXPECT_EQ(label(h_.window()->activeFocusItem()), "Stop");
  key(Qt::Key_Return);
  key(Qt::Key_Backtab);
  key(Qt::Key_Backtab);
  key(Qt::Key_Space);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"cancel", 0}}));
  EXPECT_EQ(recordings.count(), 1);
  EXPECT_GE(h_.rect_in(h_.window()->activeFocusItem(), scroller).top(), 0) << "scrolled back up to it";
  // Created only now, so the single call counted is the one Escape causes.
  QSignalSpy given_back(&h_.main_window(), &MainWindow::focus_key_handler_called);
  key(Qt::Key_Escape);
  EXPECT_EQ(given_back.count(), 1);
}

// A button with the keys that goes with its press (Stop, once the recording has stopped) leaves them to
// the next control of the page, its row's Delete, so Tab and Return go on from there.
TEST_F(RecordingsPageTest, TheKeysStayOnThePageWhenTheirButtonGoes) {
  Recording running = recording(1, RecordingState::Recording);
  running.output_path = "/rec/1.ts";
  set_recordings_from({running});
  std::vector<std::string> calls;
  // Replaces the model from inside the press, as happens when a recording really stops. The copy
  // keeps the path and changes only the state, so the row stays but its Stop button is replaced by
  // Delete.
  h_.main_window().on_cancel_recording([&](int) {
    calls.push_back("stop");
    Recording done = running;
    done.state = RecordingState::Completed;
    set_recordings_from({done});
  });
  h_.main_window().on_delete_recording([&](int) { calls.push_back("delete"); });
  ASSERT_TRUE(load(1084, 600));
  h_.window()->requestActivate();
  QQuickItem* stop = part(row("recording", 0), "recording_cancel");
  ASSERT_TRUE(stop);
  // One step back in the focus chain and one forward again ends on the very item Tab would stop
  // at, with the Tab reason given. The assertion below confirms that this is Stop.
  stop->nextItemInFocusChain(false)->nextItemInFocusChain(true)->forceActiveFocus(Qt::TabFocusReason);
  settle();
  ASSERT_EQ(label(h_.window()->activeFocusItem()), "Stop");
  QTest::keyClick(h_.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(label(h_.window()->activeFocusItem()), "Delete");
  // The key that stopped the recording has been used up: Delete is focused but not armed. This
  // second Return only arms it, so no "delete" appears among the calls.
  QTest::keyClick(h_.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(label(h_.window()->activeFocusItem()), "Confirm delete");
  EXPECT_EQ(calls, std::vector<std::string>{"stop"});
}

// Every control of the page is reached by Tab, on rows of every kind.
TEST_F(RecordingsPageTest, TabReachesEveryControl) {
  Recording done = recording(1, RecordingState::Completed);
  done.output_path = "/rec/1.ts";
  // The rows are chosen for the buttons they bring: Play and Delete on the finished recording,
  // Cancel on the scheduled one, then downloads that offer Pause, Try again and Play, and a watch
  // later row with both Play and Remove.
  set_recordings_from({done, recording(2, RecordingState::Scheduled, kSat2100 + kHour)});
  set_downloads({download(1, "DOWNLOADING", 10, 100), download(2, "FAILED"), download(3, "COMPLETED", 100, 100)});
  WatchLaterRowData later;
  later.title = "Later";
  later.playable = true;
  set_watch_later({later});
  QQuickItem* page = load();
  ASSERT_TRUE(page);
  // The names of controls that Tab did not reach are joined into one text, so a failure prints
  // which ones they are.
  EXPECT_EQ(controls_tab_misses(page).join(", ").toStdString(), "");
}

TEST_F(RecordingsPageTest, FolderButtonsRaiseTheirOwnCallbacks) {
  QQuickItem* page = load(1084);
  ASSERT_TRUE(page);
  // The two signals are watched separately; one click on each button must give one count on each,
  // which would not hold if both buttons raised the same signal.
  QSignalSpy recordings(page, SIGNAL(open_recordings_folder()));
  QSignalSpy downloads(page, SIGNAL(open_downloads_folder()));
  QQuickItem* with_icon = h_.find("recordings_folder_button");
  // A click on the folder icon counts as a click on its button.
  click(h_.loaded("pill_icon", with_icon));
  click(h_.find("downloads_folder_button"));
  EXPECT_EQ(recordings.count(), 1);
  EXPECT_EQ(downloads.count(), 1);
  // The same 61 px around the caption as on the Play pill, as this button has an icon too.
  EXPECT_EQ(with_icon->width(), 61 + h_.loaded("pill_caption", with_icon)->implicitWidth());
}

TEST_F(RecordingsPageTest, WhatAScreenReaderSees) {
  Recording running = recording(1, RecordingState::Recording);
  running.output_path = "/rec/1.ts";
  set_recordings_from({running});
  set_downloads({download(1, "PAUSED", 5, 10), download(2, "DOWNLOADING", 5, 10), download(3, "FAILED")});
  // This row cannot be played, so the "Play" found below comes from the running recording.
  set_watch_later({WatchLaterRowData{"News One", "Kept", "Sat 1 Mar 21:00 – 22:00 · Not on yet", false}});
  load(1084);
  const auto nodes = h_.accessible_nodes();
  // Looks for role and name together, anywhere in the list. The order is not checked, and a text
  // with the wrong role does not count.
  const auto has = [&](QAccessible::Role role, const QString& name) {
    return std::find(nodes.begin(), nodes.end(), AccessibleNode{role, name}) != nodes.end();
  };
  using A = QAccessible;
  for (const auto& [role, name] : std::vector<std::pair<A::Role, QString>>{
           {A::StaticText, "Recordings"},
           {A::Button, "Open the folder"},
           {A::StaticText, "WATCH LATER"},
           {A::StaticText, "DOWNLOADS"},
           {A::StaticText, "RECORDING NOW"},
           {A::StaticText, "Show 1"},
           {A::StaticText, "News One · Sat 1 Mar 21:00 – 22:00 · Recording"},
           {A::Button, "Play"},
           {A::Button, "Stop"},
           {A::Button, "Resume"},
           {A::Button, "Pause"},
           {A::Button, "Try again"},
           {A::Button, "Delete"},
           {A::StaticText, "Kept"},
           {A::StaticText, "News One · Sat 1 Mar 21:00 – 22:00 · Not on yet"},
           {A::Button, "Remove"},
       })
    EXPECT_TRUE(has(role, name)) << name.toStdString();
  // Both folder buttons have the same name, so finding it once would not show that the second is
  // announced too.
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), AccessibleNode{A::Button, "Open the folder"}), 2);
  // Lists with rows show no hint.
  for (const auto& node : nodes) EXPECT_FALSE(node.name.startsWith("Programmes you keep")) << "watch later hint";
}

TEST_F(RecordingsPageTest, TheEmptyPageReadsItsThreeHints) {
  load(1084);
  const auto nodes = h_.accessible_nodes();
  // Each text must match in full, as one static text node. The literals split over two lines are
  // joined by the compiler, so the space at the end of the first part belongs to the text.
  for (const QString& hint :
       {QString("Nothing recorded yet."),
        QString("Programmes you keep from the TV guide (Watch later) show here, to play from the channel's archive."),
        QString("Films and episodes you download (Download on a film, or right-click an episode) play here without "
                "the internet."),
        QString("Record the channel playing from the Live page, or any programme from the Guide. Recordings run "
                "while KORVANTE is open.")})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), AccessibleNode{QAccessible::StaticText, hint}), nodes.end())
        << hint.toStdString();
}

}  // namespace
}  // namespace kr::test
