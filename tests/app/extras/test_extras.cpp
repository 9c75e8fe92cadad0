/*
 * Checks the extras around live viewing: reading a typed recording time, the state of kept
 * programmes, notices about followed series, and the window callbacks that `register_extras`
 * connects. The first tests call plain functions with the time or data handed in.
 * `FollowCheckTest` works on a database file, while `ExtrasTest` presses the window's callbacks
 * and reads back its texts, the stored rows and the addresses loaded into the player. Expected
 * times are Berlin wall-clock times around a fixed Saturday 21:00, so each test that depends on
 * them holds a `BerlinZone`.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "db/recordings.h"
#include "db/settings.h"
#include "db/vod.h"
#include "extras/extras_ui.h"
#include "guide/guide_model.h"
#include "live/test_tuning_support.h"
#include "support/berlin_zone.h"
#include "support/db_fixture.h"
#include "support/guide_table.h"

namespace kr::test {
namespace {

constexpr int64_t kMin = 60'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 86'400'000;
// Sat 1 Mar 2025 21:00 in Berlin.
constexpr int64_t kSat2100 = 1'740'859'200'000;

// A time already past means the next day, yet the minute now running still counts as today:
// "21:00" typed at 21:00:59 gives 21:00:00, and at 21:01:01 it gives tomorrow. Empty text and
// "now" in either case give the current instant unrounded, hence the odd 5 ms in those rows.
TEST(CustomStartTime, WrittenTimesAndTheirDay) {
  BerlinZone zone;
  struct Case {
    std::string text;
    int64_t now;
    std::optional<int64_t> start;
  };
  // 21:00 less 30 minutes is 20:30 today, and one day more is Sunday's 20:30. Adding a flat 24
  // hours is right here because Berlin's clocks don't change that night.
  const int64_t tomorrow_2030 = kSat2100 - 30 * kMin + kDay;
  const int64_t tomorrow_2000 = kSat2100 - kHour + kDay;
  // Hours and minutes may be parted by a colon, a dot or an h of either case, and minutes that are
  // missing or unreadable count as 0, so "+20:xx" is 20:00. A missing hour, hour 24 or minute 60
  // gives no time. A wall time that a clock change skips or repeats is refused too, while 3:30 on
  // the March night lies only 90 minutes after 01:00, since the hour from 2 to 3 doesn't exist.
  const Case cases[] = {
      {"20:30", kSat2100, tomorrow_2030},
      {"20.30", kSat2100, tomorrow_2030},
      {" 20H30 ", kSat2100, tomorrow_2030},
      {"20h", kSat2100, tomorrow_2000},
      {"20:", kSat2100, tomorrow_2000},
      {"20", kSat2100, tomorrow_2000},
      {"+20:xx", kSat2100, tomorrow_2000},
      {"22:15", kSat2100, kSat2100 + 75 * kMin},
      {"21:00", kSat2100 + 30'000, kSat2100},
      {"21:00", kSat2100 + 59'000, kSat2100},
      {"21:00", kSat2100 + 61'000, kSat2100 + kDay},
      {"", kSat2100 + 5, kSat2100 + 5},
      {"now", kSat2100 + 5, kSat2100 + 5},
      {"NOW", kSat2100 + 5, kSat2100 + 5},
      {"24:00", kSat2100, std::nullopt},
      {"20:60", kSat2100, std::nullopt},
      {":30", kSat2100, std::nullopt},
      {"half past", kSat2100, std::nullopt},
      {"-1", kSat2100, std::nullopt},
      // Sun 30 Mar 2025 at 01:00: 02:30 is skipped by the clock change.
      {"2:30", 1'743'292'800'000, std::nullopt},
      {"3:30", 1'743'292'800'000, 1'743'292'800'000 + 90 * kMin},
      // Sun 26 Oct 2025 at 00:30: 02:30 happens twice.
      {"2:30", 1'761'431'400'000, std::nullopt},
      {"1:30", 1'761'431'400'000, 1'761'431'400'000 + kHour},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_custom_start_time(c.text, c.now), c.start) << c.text << " at " << c.now;
}

// Without `days` the channel has no catch-up at all, which is different from an archive of some
// length.
Channel channel_with_archive(std::optional<uint32_t> days) {
  Channel c;
  c.playlist_id = 1;
  c.source_key = "k";
  c.name = "News";
  if (days) c.catchup = Catchup{CatchupMode::Default, *days, std::nullopt};
  return c;
}

// A programme is on now from its very start, and is then playable even without an archive. At the
// archive's edge, one that began 30 minutes before the 3-day limit and ended on it still counts as
// kept, while one that ended an hour before the limit doesn't.
TEST(WatchLaterRows, StatusByTimeAndArchive) {
  BerlinZone zone;
  const int64_t now = kSat2100;
  // The reference doubles as the key that `find` below understands, so a case picks its channel's
  // archive by the word it passes.
  const auto item = [](std::string ref, int64_t start, int64_t end) {
    return WatchLaterItem{std::move(ref), start, end, "Show", "News", std::nullopt, std::nullopt};
  };
  struct Case {
    WatchLaterItem item;
    std::string status;
    bool playable;
  };
  const Case cases[] = {
      {item("three", now - 3 * kDay - 30 * kMin, now - 3 * kDay), "In the archive", true},
      {item("three", now - 3 * kDay - 2 * kHour, now - 3 * kDay - kHour), "No longer in the archive", false},
      {item("none", now - 2 * kHour, now - kHour), "No longer in the archive", false},
      {item("one", now - 2 * kHour, now - kHour), "In the archive", true},
      {item("gone", now - 2 * kHour, now - kHour), "No longer in the archive", false},
      {item("none", now - kHour, now + kHour), "On now", true},
      {item("one", now - kHour, now + kHour), "On now", true},
      {item("one", now, now + kHour), "On now", true},
      {item("one", now + kHour, now + 2 * kHour), "Not on yet", false},
  };
  // "gone" matches nothing here and so plays the part of a channel that has left the playlists;
  // its row reads the same as one whose archive has run out.
  const auto find = [](const std::string& ref) -> std::optional<Channel> {
    if (ref == "three") return channel_with_archive(3);
    if (ref == "one") return channel_with_archive(1);
    if (ref == "none") return channel_with_archive(std::nullopt);
    return std::nullopt;
  };
  for (const Case& c : cases) {
    // Each item is built alone, so row 0 is surely the row of this case whatever order the rows
    // would take together.
    const auto rows = build_watch_later_rows(std::span(&c.item, 1), now, find);
    ASSERT_EQ(rows.size(), 1u);
    // Only the ending is compared, because the date and times before it differ from case to case;
    // the complete text is checked once after the loop.
    EXPECT_TRUE(rows[0].when.endsWith(QString::fromStdString(" · " + c.status)))
        << c.item.channel_ref << " " << rows[0].when.toStdString();
    EXPECT_EQ(rows[0].playable, c.playable) << c.item.channel_ref << " " << c.status;
  }
  const auto one = item("one", now + kHour, now + 2 * kHour);
  EXPECT_EQ(build_watch_later_rows(std::span(&one, 1), now, find)[0].when, "Sat 1 Mar 22:00 – 23:00 · Not on yet");
}

TEST(FollowNotices, NumberAndName) {
  EXPECT_EQ(follow_notice_text({"Dark", "1:s", 1}), "1 new episode of Dark");
  EXPECT_EQ(follow_notice_text({"Dark", "1:s", 2}), "2 new episodes of Dark");
}

// The check under test gets the library's path rather than `db_`, so what it stores is read back
// here through a separate handle on the same file.
class FollowCheckTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    exec("INSERT INTO playlists (id, name, kind, url) VALUES (1, 'Home', 'M3U', 'http://example.invalid/list')");
  }
  // Replaces the series' whole episode list with episodes 1 to `count`; the follow check compares
  // this number with the count stored in the settings.
  void store_episodes(const std::string& series, uint32_t count) {
    std::vector<Episode> eps;
    for (uint32_t i = 1; i <= count; ++i) {
      Episode e;
      e.playlist_id = 1;
      e.series_key = series;
      e.source_key = series + "-" + std::to_string(i);
      e.season = 1;
      e.number = i;
      eps.push_back(e);
    }
    ASSERT_OK(replace_episodes(db_, 1, series, eps));
  }
  // Settings are read anew on each call, so a second check starts from the counts that the first
  // one wrote.
  std::optional<FollowNotice> check() {
    auto settings = settings_with_prefix(db_, "follow:");
    EXPECT_TRUE(settings);
    FollowAccount m3u;
    m3u.playlist_id = 1;
    return run_follow_check(dir_.file("library.db"), *settings, {m3u});
  }
  std::string setting(const std::string& key) {
    auto v = get_setting(db_, key);
    return v && *v ? **v : "<none>";
  }
};

// s1 goes from 2 seen to 5 stored, so the notice says 3 and the setting becomes 5. s2's unreadable
// count is replaced by 1 without a notice of its own, and s3 keeps 4 although only 2 episodes are
// stored. The key with "x" for a playlist must not stop the others. No series titles are stored,
// so the notice falls back to a general name.
TEST_F(FollowCheckTest, OnlyTheFirstSeriesWithNewsIsAnnouncedAndCountsNeverGoDown) {
  store_episodes("s1", 5);
  store_episodes("s2", 1);
  store_episodes("s3", 2);
  ASSERT_OK(set_setting(db_, "follow:1:s1", "2"));
  ASSERT_OK(set_setting(db_, "follow:1:s2", "not a number"));
  ASSERT_OK(set_setting(db_, "follow:1:s3", "4"));
  ASSERT_OK(set_setting(db_, "follow:x:s4", "0"));
  const auto notice = check();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->reference, "1:s1");
  EXPECT_EQ(notice->count, 3u);
  EXPECT_EQ(notice->name, "A series you follow");
  EXPECT_EQ(setting("follow:1:s1"), "5");
  EXPECT_EQ(setting("follow:1:s2"), "1");
  EXPECT_EQ(setting("follow:1:s3"), "4");
  EXPECT_FALSE(check());  // s2 was counted already, so it is not announced later
}

// Runs the callbacks on two stored channels: `news_` has guide data but no archive, and `archive_`
// has a two-day archive.
class ExtrasTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    playlist_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:1/list.m3u");
    news_ = make_channel(playlist_, "news", "News", "http://127.0.0.1:1/news.ts");
    news_.epg_id = "news.de";
    archive_ = make_channel(playlist_, "arc", "Archive TV", "http://127.0.0.1:1/arc.ts?utc={utc}");
    // The appended part carries the programme's start in whole seconds, which lets a test tell an
    // archive address from the live one.
    archive_.catchup = Catchup{CatchupMode::Append, 2, std::string("&start={utc}")};
    ASSERT_OK(replace_channels(state_->write()->db, playlist_, std::vector<Channel>{news_, archive_}));
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    // A second connection to the same library file, held by shared pointer because the guide
    // models made below keep it as well.
    state_->write()->rows_db = std::make_shared<Db>(std::move(*rows));
    // Fixed before the callbacks are connected, so they and the test bodies agree that it is
    // Saturday 21:00.
    set_now_ms_for_tests(kSat2100);
    timer_ = register_extras(window_, state_, player_, extras_, recordings_);
  }
  // Stores one programme for `news_` and selects it in a new guide model, as the toggle callbacks
  // act on the guide's selection. The title goes into the SQL text as it is, so it must hold no
  // single quote.
  void select_programme(int64_t start, int64_t stop, const std::string& title) {
    auto& db = state_->write()->db;
    ASSERT_OK(db.exec(("INSERT INTO " + test::programmes_of(db, playlist_) +
                       " (playlist_id, epg_id, start, stop, title) VALUES (" + std::to_string(playlist_) +
                       ", 'news.de', " + std::to_string(start) + ", " + std::to_string(stop) + ", '" + title + "')")
                          .c_str()));
    auto s = state_->write();
    // The guide starts an hour before the programme, so that the programme lies inside it; `news_`
    // is its only channel and therefore row 0 of the selection.
    s->guide_model = new_guide_model(std::make_shared<const ChannelList>(ChannelList{news_}), nullptr, s->rows_db,
                                     start - kHour, false, false);
    s->guide_model->set_selected_programme(GuideSelection{0, start});
  }
  // The item is written straight to the database, so the window's list has to be refreshed before
  // a test can address it by row.
  void keep(const Channel& c, int64_t start, int64_t end) {
    ASSERT_OK(add_watch_later(state_->write()->db, 1,
                              WatchLaterItem{channel_ref(c), start, end, "Kept", c.name, std::nullopt, std::nullopt}));
    refresh_watch_later(window_, state_, *extras_);
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }

  int64_t playlist_ = 0;
  Channel news_, archive_;
  BerlinZone zone_;
  ExtrasStatePtr extras_ = std::make_shared<ExtrasState>();
  RecordingsStatePtr recordings_ = std::make_shared<RecordingsState>();
  // Declared last and so destroyed first, before the shared states that were handed to
  // `register_extras` along with it.
  std::unique_ptr<QTimer> timer_;
};

// The same callback saves and removes, and the window's flag has to follow each press. The
// programme starts an hour ahead, hence 22:00 in the reminder's text.
TEST_F(ExtrasTest, WatchLaterAndReminderToggleTwice) {
  select_programme(kSat2100 + kHour, kSat2100 + 2 * kHour, "Late show");
  window_.invoke_toggle_programme_watch_later();
  EXPECT_EQ(toast(), "Saved to Watch later (on the Recordings page)");
  EXPECT_TRUE(window_.get_guide_programme_in_watch_later());
  window_.invoke_toggle_programme_watch_later();
  EXPECT_EQ(toast(), "Removed from Watch later");
  EXPECT_FALSE(window_.get_guide_programme_in_watch_later());

  window_.invoke_toggle_programme_reminder();
  EXPECT_EQ(toast(), "Reminder set for Late show at 22:00");
  EXPECT_TRUE(window_.get_guide_programme_reminder());
  window_.invoke_toggle_programme_reminder();
  EXPECT_EQ(toast(), "Reminder removed");
  EXPECT_FALSE(window_.get_guide_programme_reminder());
}

TEST_F(ExtrasTest, QueuedRemindersAreShownOneAfterAnother) {
  {
    // The inner block gives up write access to the state before the callbacks run, since they need
    // the state themselves.
    auto s = state_->write();
    s->reminder_queue.push_back({"99:gone", kSat2100, kSat2100 + kHour, "First", "Gone TV"});
    s->reminder_queue.push_back({channel_ref(news_), kSat2100, kSat2100 + kHour, "Second", "News"});
    s->reminder_queue.push_back({channel_ref(news_), kSat2100, kSat2100 + kHour, "Third", "News"});
  }
  // Asking to watch the first reminder finds no channel for "99:gone", so it says so and moves on
  // to the second instead of leaving the queue stuck.
  window_.invoke_watch_reminded_programme();
  EXPECT_EQ(toast(), "Gone TV is no longer in your playlists");
  EXPECT_TRUE(window_.get_reminder_text().contains("Second")) << window_.get_reminder_text().toStdString();
  window_.invoke_dismiss_reminder();
  EXPECT_TRUE(window_.get_reminder_text().contains("Third"));
  window_.invoke_watch_reminded_programme();
  // Exactly one address was loaded: neither the missing channel nor the dismissed reminder started
  // anything.
  EXPECT_EQ(loaded(), std::vector<std::string>{news_.stream_url});
  EXPECT_TRUE(window_.get_reminder_text().isEmpty());
}

TEST_F(ExtrasTest, KeptProgrammesPlayLiveFromTheArchiveOrNotAtAll) {
  keep(news_, kSat2100 - 10 * kMin, kSat2100 + 50 * kMin);     // on now, no archive: live
  keep(archive_, kSat2100 - 20 * kMin, kSat2100 + 40 * kMin);  // on now with an archive: from its start
  // This channel is never stored in the playlist, so its reference leads nowhere when the row is
  // played.
  keep(make_channel(playlist_, "gone", "Gone", "x"), kSat2100 - kHour, kSat2100);
  ASSERT_EQ(window_.get_watch_later_rows()->rowCount(), 3);
  // Latest start first: news, archive, gone.
  window_.invoke_play_watch_later_item(0);
  EXPECT_EQ(loaded().back(), news_.stream_url);
  window_.invoke_play_watch_later_item(1);
  EXPECT_NE(loaded().back(), archive_.stream_url);
  // The start is 20:40, so the address must contain 1740859200 - 1200 = 1740858000 seconds.
  EXPECT_TRUE(loaded().back().find(std::to_string((kSat2100 - 20 * kMin) / 1000)) != std::string::npos)
      << loaded().back();
  EXPECT_EQ(window_.get_vod_player_title(), "Kept · Archive TV");
  window_.invoke_play_watch_later_item(2);
  EXPECT_EQ(toast(), "That channel is no longer in your playlists");
  window_.invoke_remove_watch_later_item(2);
  EXPECT_EQ(window_.get_watch_later_rows()->rowCount(), 2);
  // Only two rows are left, so index 7 is out of range and must be ignored; the two loads counted
  // next are those of rows 0 and 1.
  window_.invoke_play_watch_later_item(7);
  EXPECT_EQ(loaded().size(), 2u);
}

// Refused times come first, each leaving the dialog open, and then one accepted entry is followed
// into the stored recording.
TEST_F(ExtrasTest, CustomRecordingLengthTitleAndRefusedTimes) {
  open_custom_recording(window_, *extras_, news_);
  EXPECT_TRUE(window_.get_custom_recording_open());
  EXPECT_EQ(window_.get_custom_recording_title(), "News");
  // Said in the dialog, which stays open with the time as typed: numbers past a clock's are no time of day.
  const std::pair<const char*, const char*> refused[] = {
      {"25:00", "\u201c25:00\u201d is not a time of day: hours go from 0 to 23 and minutes from 0 to 59"},
      {"25:70", "\u201c25:70\u201d is not a time of day: hours go from 0 to 23 and minutes from 0 to 59"},
      {"12:60", "\u201c12:60\u201d is not a time of day: hours go from 0 to 23 and minutes from 0 to 59"},
      {"tea time", "Write the time as hours:minutes, for example 20:30"},
  };
  for (const auto& [typed, said] : refused) {
    window_.set_custom_recording_start_text(typed);
    window_.invoke_schedule_custom_recording();
    EXPECT_EQ(window_.get_custom_recording_error().toStdString(), said);
    EXPECT_TRUE(window_.get_custom_recording_open());
    EXPECT_EQ(window_.get_custom_recording_start_text().toStdString(), typed);
  }
  open_custom_recording(window_, *extras_, news_);
  EXPECT_EQ(window_.get_custom_recording_error(), "") << "a new dialog says nothing of the last one";

  window_.set_custom_recording_start_text("22:30");
  // A title of blanks counts as none, so the recording takes the channel's name.
  window_.set_custom_recording_title("  ");
  // The dialog hands over positions in its lists: here length 7 stands for one hour and repeat 2
  // for weekly, as the stored row shows. Reordering either list changes what these numbers mean.
  window_.set_custom_recording_length_index(7);
  window_.set_custom_recording_repeat_index(2);
  window_.invoke_schedule_custom_recording();
  EXPECT_EQ(toast(), "News will be recorded at 22:30");
  EXPECT_FALSE(window_.get_custom_recording_open());
  auto rows = list_recordings(state_->write()->db);
  ASSERT_TRUE(rows && rows->size() == 1);
  EXPECT_EQ((*rows)[0].title, "News");
  EXPECT_EQ((*rows)[0].start_ms, kSat2100 + 90 * kMin);
  EXPECT_EQ((*rows)[0].end_ms - (*rows)[0].start_ms, kHour);
  EXPECT_EQ((*rows)[0].repeat, "WEEKLY");
}

// Dismissing clears the text but keeps the target, so the notice can still be opened afterwards.
// Opening uses the target up.
TEST_F(ExtrasTest, TheFollowNoticeOpensItsSeriesOnce) {
  SeriesTitle dark;
  dark.playlist_id = playlist_;
  dark.source_key = "s1";
  dark.name = "Dark";
  ASSERT_OK(replace_vod_titles(state_->write()->db, playlist_, {}, std::vector<SeriesTitle>{dark}, {}));
  show_follow_notice(window_, window_, FollowNotice{"Dark", std::to_string(playlist_) + ":s1", 2});
  EXPECT_EQ(window_.get_notice_text(), "2 new episodes of Dark");
  window_.invoke_dismiss_notice();
  EXPECT_TRUE(window_.get_notice_text().isEmpty());
  window_.invoke_open_notice();
  EXPECT_EQ(window_.get_current_page(), "series");
  EXPECT_EQ(window_.get_vod_filter_text(), "Dark");
  // Moving to another page first makes a second jump visible, if one happened.
  window_.set_current_page("live");
  window_.invoke_open_notice();  // the target was taken
  EXPECT_EQ(window_.get_current_page(), "live");
}

// The timer outlives the window it was registered for, so its handler has to notice that the
// window is gone before doing any work.
TEST_F(ExtrasTest, AFollowCheckDueAfterItsWindowHasGoneTouchesNothing) {
  const std::string key = "follow:" + std::to_string(playlist_) + ":s1";
  {
    auto s = state_->write();
    Episode one;
    one.playlist_id = playlist_;
    one.series_key = "s1";
    one.source_key = "s1-1";
    ASSERT_OK(replace_episodes(s->db, playlist_, "s1", std::vector<Episode>{one}));
    // One episode is stored against a count of 0, so a check that did run would raise the setting
    // to 1 and be seen at the end.
    ASSERT_OK(set_setting(s->db, key, "0"));
  }
  // A window of its own, because the fixture's `window_` has to live until the fixture is torn
  // down.
  auto gone = std::make_unique<MainWindow>(nullptr);
  auto timer = register_extras(*gone, state_, player_, extras_, recordings_);
  gone.reset();
  // Started only after the window is destroyed; with a delay of 0 it is due as soon as events are
  // processed.
  timer->start(0);
  QCoreApplication::processEvents();
  settle();
  // Not counted: the check never ran.
  const auto stored = get_setting(state_->write()->db, key);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, "0");
}

}  // namespace
}  // namespace kr::test
