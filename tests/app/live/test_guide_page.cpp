// The guide page's handlers through the real callback wiring: the time window, picking a programme (the
// panel, its flags, switching to what is on now elsewhere), a channel cell, and the panel's Watch later with
// nothing picked.
#include <gtest/gtest.h>

#include <QStringListModel>

#include "base/clock.h"
#include "db/lists.h"
#include "extras/extras_ui.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "live/guide_handlers.h"
#include "live/live_overlay.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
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

// Two channels are enough for every case: row 0, News, has no catch-up, and row 1, Archive TV, has
// two days of it. Tests address them by these rows.
class GuidePageTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    // Pins the clock at 21:00. Programme times below are offsets from this moment, and whether one
    // is over, on now or upcoming is judged against it.
    set_now_ms_for_tests(kSat2100);
    playlist_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:1/list.m3u");
    Channel news = make_channel(playlist_, "news", "News", "http://127.0.0.1:1/news.ts");
    news.epg_id = "news.de";
    Channel archive = make_channel(playlist_, "arc", "Archive TV", "http://127.0.0.1:1/arc.ts");
    archive.epg_id = "arc.de";
    archive.catchup = Catchup{CatchupMode::Shift, 2, std::nullopt};
    channels_ = {news, archive};
    ASSERT_OK(replace_channels(state_->write()->db, playlist_, channels_));
    // The guide model reads through a connection of its own, while the tests add programmes
    // through the state's.
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    show(channels_);
    {
      // The block ends this write access to the state before the handlers are installed.
      auto s = state_->write();
      s->rows_db = std::make_shared<Db>(std::move(*rows));
      // The window opens at 19:30, an hour and a half before the pinned time, so programmes
      // already over are also visible and can be picked.
      s->guide_start_ms = kSat2100 - 90 * kMin;
      s->guide_model = new_guide_model(s->channels_shown, nullptr, s->rows_db, s->guide_start_ms, false, false);
    }
    install_guide_page_callbacks(window_, state_, player_, std::make_shared<LiveState>());
    // The returned timer is owned by the fixture and so lives as long as the test.
    timer_ = register_extras(window_, state_, player_, extras_, recordings_);
  }

  // The values are pasted into the statement as text, so ids and titles must not contain a single
  // quote. The table name is fetched in a statement of its own, which ends that write access
  // before the next one begins.
  void add(const std::string& epg_id, int64_t start, int64_t stop, const std::string& title) {
    const std::string table = test::programmes_of(state_->write()->db, playlist_);
    ASSERT_OK(state_->write()->db.exec(("INSERT INTO " + table + " (playlist_id, epg_id, start, stop, title) VALUES (" +
                                        std::to_string(playlist_) + ", '" + epg_id + "', " + std::to_string(start) +
                                        ", " + std::to_string(stop) + ", '" + title + "')")
                                           .c_str()));
  }
  // Plays row `row` as the channel list would.
  void playing(uint32_t row) {
    tune_channel(window_, window_, window_, state_, *player_, row);
    // Drops the commands of this first tuning, so loaded() later reports only what the tested
    // action started.
    player_->commands.clear();
  }
  // The reference outlives the read access that fetched it, and is good only while the state keeps
  // this same model.
  GuideModel& guide() { return *state_->read()->guide_model; }
  std::vector<QString> labels() {
    auto* model = dynamic_cast<QStringListModel*>(window_.get_guide_time_labels().get());
    // A label model of another type gives an empty list, which fails the size check rather than
    // crashing the test.
    if (!model) return {};
    const QStringList list = model->stringList();
    return {list.begin(), list.end()};
  }
  std::string toast() const { return window_.get_toast_text().toStdString(); }
  // Counts the model's announcements of one kind from now on.
  template <class Signal>
  std::shared_ptr<int> count(Signal signal) {
    // The slot holds its own share of the counter, so it stays valid after the test's copy is
    // gone. The model is the context object, so the connection ends with it. The signal's
    // arguments are dropped: a notice counts once however many cells it covers.
    auto n = std::make_shared<int>(0);
    QObject::connect(&guide(), signal, &guide(), [n] { ++*n; });
    return n;
  }

  // Labels and panel times are checked as Berlin local time, whatever zone the machine is set to.
  BerlinZone zone_;
  int64_t playlist_ = 0;
  std::vector<Channel> channels_;
  ExtrasStatePtr extras_ = std::make_shared<ExtrasState>();
  RecordingsStatePtr recordings_ = std::make_shared<RecordingsState>();
  std::unique_ptr<QTimer> timer_;
};

TEST_F(GuidePageTest, TheWindowMovesByHoursAndNowGoesBackToTheHalfHourBefore) {
  set_now_ms_for_tests(kSat2100 - 13 * kMin);  // 20:47
  auto resets = count(&QAbstractItemModel::modelReset);
  struct Step {
    int step;
    int64_t start;
    const char* first_label;
  };
  // Order matters, as every step but 0 adds hours to the start left by the one before: 20:00,
  // 21:00, 19:00, 20:00, 21:00. Step 0 ignores that start and works from the clock, so 20:47 gives
  // 20:00 both times.
  const Step steps[] = {{0, kSat2100 - kHour, "20:00"}, {1, kSat2100, "21:00"}, {-2, kSat2100 - 2 * kHour, "19:00"},
                        {1, kSat2100 - kHour, "20:00"}, {1, kSat2100, "21:00"}, {0, kSat2100 - kHour, "20:00"}};
  for (const Step& s : steps) {
    window_.invoke_shift_guide_time(s.step);
    EXPECT_EQ(state_->read()->guide_start_ms, s.start) << s.step;
    EXPECT_EQ(guide().window_start(), s.start) << s.step;
    // Six labels for a window of 180 minutes, one each half hour. The check must stop the test,
    // since front() needs a filled vector.
    ASSERT_EQ(labels().size(), 6u);
    EXPECT_EQ(labels().front(), s.first_label);
    EXPECT_EQ(window_.get_guide_time_label(), "Sat 1 Mar");
  }
  // One reset per call: a move rebuilds the model once, not several times.
  EXPECT_EQ(*resets, 6);
  // At 20:47 in the window from 20:00: 47 of 180 minutes.
  EXPECT_NEAR(window_.get_guide_now_offset(), 47.0 / 180.0, 1e-6);
}

TEST_F(GuidePageTest, APickFillsThePanelByWhenItIsAndWhereItIs) {
  // News is tuned first, so that picking what is on now on Archive TV is a real change of channel.
  playing(0);
  // The window opens at 19:30; Archive TV keeps two days.
  add("arc.de", kSat2100 - 2 * kDay - kHour + kMin, kSat2100 - kHour, "Inside the reach");
  // The index counts a row's programmes that overlap the window from 19:30. This one runs 19:00 to
  // 20:00, so it still counts as index 0. On row 1 the long "Inside the reach", ending at 20:00,
  // is index 0, which puts "Ended" at 1, "On now" at 2 and "Later" at 3.
  add("news.de", kSat2100 - 2 * kHour, kSat2100 - kHour, "Past, no catch-up");
  add("arc.de", kSat2100 - kHour, kSat2100 - 30 * kMin, "Ended");
  add("arc.de", kSat2100 - 30 * kMin, kSat2100 + 30 * kMin, "On now");
  add("arc.de", kSat2100 + 30 * kMin, kSat2100 + kHour, "Later");
  struct Case {
    int row, index;
    const char* title;
    bool upcoming, archive, live;
  };
  // "On now" comes last because it alone switches the channel; the load check after the loop would
  // otherwise not show that the others left playback alone.
  const Case cases[] = {
      {0, 0, "Past, no catch-up", false, false, false},
      {1, 1, "Ended", false, true, false},
      {1, 3, "Later", true, false, false},
      {1, 2, "On now", false, false, true},
  };
  for (const Case& c : cases) {
    window_.invoke_select_guide_programme(c.row, c.index);
    EXPECT_EQ(window_.get_guide_programme_title(), c.title);
    EXPECT_EQ(window_.get_guide_programme_upcoming(), c.upcoming) << c.title;
    EXPECT_EQ(window_.get_guide_programme_in_archive(), c.archive) << c.title;
    EXPECT_EQ(window_.get_guide_programme_is_live(), c.live) << c.title;
    EXPECT_TRUE(window_.get_guide_programme_selected());
    EXPECT_EQ(guide().selected_programme()->row, static_cast<uint32_t>(c.row));
    // Every pick is kept here, even an upcoming one or one on a channel without catch-up, so its
    // presence does not mean that it can be played.
    ASSERT_TRUE(state_->read()->pending_catchup);
    EXPECT_EQ(state_->read()->pending_catchup->second.title, c.title);
  }
  // Only the programme on now elsewhere changed what plays.
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:1/arc.ts"});
  EXPECT_EQ(state_->read()->current_index, 1u);
  EXPECT_EQ(window_.get_guide_programme_time(), "Sat 1 Mar 20:30 – 21:30 · Archive TV");
  EXPECT_EQ(window_.get_guide_programme_description(), "");

  // The reach is the catch-up days and an hour: a minute older is over, but not in the archive.
  add("arc.de", kSat2100 - 2 * kDay - kHour - kMin, kSat2100 - 2 * kDay - kHour, "Outside the reach");
  // 49 hours back from 19:30 on Saturday is 18:30 on Thursday. The reach ends at 20:00 that day:
  // the programme from 19:59 is index 0 and just outside, the one from 20:01 is index 1 and just
  // inside.
  window_.invoke_shift_guide_time(-49);
  window_.invoke_select_guide_programme(1, 0);
  EXPECT_EQ(window_.get_guide_programme_title(), "Outside the reach");
  EXPECT_FALSE(window_.get_guide_programme_in_archive());
  window_.invoke_select_guide_programme(1, 1);
  EXPECT_EQ(window_.get_guide_programme_title(), "Inside the reach");
  EXPECT_TRUE(window_.get_guide_programme_in_archive());
  EXPECT_EQ(state_->read()->current_index, 1u);
}

TEST_F(GuidePageTest, AnIndexPastTheRowChangesNothing) {
  add("news.de", kSat2100 - 30 * kMin, kSat2100 + 30 * kMin, "Only one");
  // A marker text: any handler that fills the panel would overwrite it.
  window_.set_guide_programme_title("kept");
  auto changed = count(&QAbstractItemModel::dataChanged);
  // Three ways to miss: an index one past the row's only programme, a row beyond the two channels,
  // and a negative index. The programme is on now, so clamping to index 0 would show up as a
  // loaded channel.
  window_.invoke_select_guide_programme(0, 1);
  window_.invoke_select_guide_programme(5, 0);
  window_.invoke_select_guide_programme(0, -1);
  EXPECT_EQ(window_.get_guide_programme_title(), "kept");
  EXPECT_FALSE(guide().selected_programme());
  EXPECT_EQ(*changed, 0);
  EXPECT_TRUE(loaded().empty());
}

TEST_F(GuidePageTest, AChannelCellDropsThePickAndShowsWhatIsOnNow) {
  add("news.de", kSat2100 - 30 * kMin, kSat2100 + 30 * kMin, "News at nine");
  add("arc.de", kSat2100 + 30 * kMin, kSat2100 + kHour, "Later");
  playing(0);
  // "Later" has not started, so this pick fills the panel but leaves News tuned.
  window_.invoke_select_guide_programme(1, 0);
  window_.set_guide_programme_recording(true);
  window_.invoke_toggle_programme_reminder();
  ASSERT_TRUE(window_.get_guide_programme_reminder());
  // Connected after the pick, so only the channel cell's own notices are counted.
  auto changed = count(&QAbstractItemModel::dataChanged);

  window_.invoke_watch_guide_programme(0);
  EXPECT_FALSE(guide().selected_programme());
  EXPECT_GT(*changed, 0);  // the selected cell is drawn plain again
  EXPECT_FALSE(state_->read()->pending_catchup);
  EXPECT_FALSE(window_.get_guide_programme_selected());
  EXPECT_FALSE(window_.get_guide_programme_upcoming());
  EXPECT_FALSE(window_.get_guide_programme_in_archive());
  EXPECT_EQ(window_.get_guide_programme_title(), "News at nine");
  // Without a pick the line starts with "Now" and carries no date, unlike the line for a picked
  // programme.
  EXPECT_EQ(window_.get_guide_programme_time(), "Now · 20:30 – 21:30 · News");
  // The recording and reminder marks stay as they were.
  EXPECT_TRUE(window_.get_guide_programme_recording());
  EXPECT_TRUE(window_.get_guide_programme_reminder());
  // News was tuned already, yet the cell click loads it again.
  EXPECT_EQ(loaded(), std::vector<std::string>{"http://127.0.0.1:1/news.ts"});
}

// With nothing picked the panel shows the current channel's programme on now and offers Watch later for it.
TEST_F(GuidePageTest, WatchLaterWithNothingPickedKeepsTheProgrammeOnNow) {
  add("news.de", kSat2100 - 30 * kMin, kSat2100 + 30 * kMin, "News at nine");
  add("arc.de", kSat2100 - 30 * kMin, kSat2100 + 30 * kMin, "Archive now");
  playing(0);
  // A pick on the other channel left its mark set; a channel cell click drops the pick.
  window_.invoke_select_guide_programme(1, 0);
  window_.invoke_toggle_programme_watch_later();
  ASSERT_TRUE(window_.get_guide_programme_in_watch_later());
  playing(0);
  window_.invoke_watch_guide_programme(0);
  EXPECT_EQ(window_.get_guide_programme_title(), "News at nine");
  // Unlike the recording and reminder marks, this one is cleared along with the pick.
  EXPECT_FALSE(window_.get_guide_programme_in_watch_later());

  window_.invoke_toggle_programme_watch_later();
  EXPECT_EQ(toast(), "Saved to Watch later (on the Recordings page)");
  // The entry is found by channel and start time. Both programmes start at 20:30, so the channel
  // ref is what shows that the right one was saved.
  auto kept = is_in_watch_later(state_->write()->db, 1, channel_ref(channels_[0]), kSat2100 - 30 * kMin);
  // First that the lookup worked, then what it answered: a failed read is not the same as "not in
  // the list".
  ASSERT_TRUE(kept);
  EXPECT_TRUE(*kept);
  // The mark is checked after a refresh of the panel, so it has to survive one; the removal below
  // is checked the same way.
  refresh_now_next(window_, window_, state_);
  EXPECT_TRUE(window_.get_guide_programme_in_watch_later());
  window_.invoke_toggle_programme_watch_later();
  EXPECT_EQ(toast(), "Removed from Watch later");
  refresh_now_next(window_, window_, state_);
  EXPECT_FALSE(window_.get_guide_programme_in_watch_later());
}

TEST_F(GuidePageTest, WatchLaterWithoutAProgrammeSaysSo) {
  // A channel is tuned but no programme was added, so there is nothing to save: the toast explains
  // it and the list stays empty.
  playing(0);
  window_.invoke_toggle_programme_watch_later();
  EXPECT_EQ(toast(), "No programme information for this channel");
  auto listed = list_watch_later(state_->write()->db, 1);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

}  // namespace
}  // namespace kr::test
