// The 30-second row refresh and the 15-second reminder check.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/lists.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "guide/guide_model.h"
#include "guide/programme_times.h"
#include "list_records.h"
#include "live/channel_list.h"
#include "live/channel_model.h"
#include "record_model.h"
#include "support/db_fixture.h"
#include "wiring/main_ticks.h"

namespace kr {
namespace {

constexpr int64_t kSec = 1'000;
constexpr int64_t kMin = 60'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kNow = 1'705'345'200'000;

class MainTicksTest : public test::DbTest {
 protected:
  void SetUp() override {
    test::DbTest::SetUp();
    set_now_ms_for_tests(kNow);
    auto main_db = open_database(dir_.file("library.db"));
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(main_db && rows);
    auto s = state_->write();
    s->db = std::move(*main_db);
    s->rows_db = std::make_shared<Db>(std::move(*rows));
  }
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  void remind(int64_t start, const std::string& title) {
    ASSERT_OK(toggle_reminder(db_, Reminder{"1:a", start, start + kHour, title, "Alpha"}));
  }
  std::vector<std::string> queued() {
    std::vector<std::string> out;
    for (const Reminder& r : state_->read()->reminder_queue) out.push_back(r.title);
    return out;
  }
  // Counts the row-changed notices a model sends.
  static std::shared_ptr<int> count_changes(QAbstractItemModel& model) {
    auto count = std::make_shared<int>(0);
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [count](const QModelIndex& from, const QModelIndex& to) { *count += to.row() - from.row() + 1; });
    return count;
  }
  static SharedChannels channels(bool with_guide) {
    ChannelList list(3);
    for (size_t i = 0; i < list.size(); ++i) {
      list[i].playlist_id = 1;
      list[i].source_key = std::to_string(i);
      list[i].name = "Channel " + std::to_string(i);
    }
    if (with_guide) list[1].epg_id = "one";
    return std::make_shared<const ChannelList>(std::move(list));
  }

  AppStateBox state_ = std::make_shared<BorrowCell<AppState>>();
  MainWindow window_{nullptr};
};

TEST_F(MainTicksTest, TheLeadComesFromRemindBeforeWithAtLeastOneTick) {
  struct Case {
    std::optional<std::string> setting;
    int64_t starts_in;
    bool announced;
  };
  const Case cases[] = {
      {std::nullopt, 60 * kSec, true},  // absent: one minute
      {std::nullopt, 61 * kSec, false},
      {"0", 15 * kSec, true},  // no lead: the tick's own 15 s
      {"0", 16 * kSec, false},
      {"+0", 16 * kSec, false},
      {"3", 5 * kMin, true},  // five minutes
      {"3", 5 * kMin + 1, false},
      {"5", 15 * kMin, true},
      {"6", 60 * kSec, true},  // past the table: the
                               // default
      {"6", 61 * kSec, false},
      {"ten", 60 * kSec, true},
      {"ten", 61 * kSec, false},
      {"-1", 61 * kSec, false},
      {std::nullopt, -10 * kMin, true},  // started and not yet ended
  };
  for (const Case& c : cases) {
    ASSERT_OK(set_setting(db_, "remind_before", c.setting));
    exec("DELETE FROM reminders");
    state_->write()->reminder_queue.clear();
    remind(kNow + c.starts_in, "Show");
    reminder_tick(QPointer<MainWindow>(&window_), state_);
    const std::string label = c.setting.value_or("<absent>") + " / " + std::to_string(c.starts_in);
    EXPECT_EQ(queued().size(), c.announced ? 1u : 0u) << label;
    // A reminder is announced once: it leaves the library when it is taken.
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM reminders"), c.announced ? 0 : 1) << label;
  }
}

TEST_F(MainTicksTest, DueRemindersJoinTheBackOfTheQueueInStartOrder) {
  state_->write()->reminder_queue.push_back(Reminder{"1:z", kNow - kMin, kNow + kHour, "Waiting", "Zeta"});
  remind(kNow + 30 * kSec, "Second");
  remind(kNow + 10 * kSec, "First");
  remind(kNow + 10 * kMin, "Later");
  remind(kNow - 2 * kHour, "Over");  // ended an hour ago: dropped unannounced
  auto guide = new_guide_model(channels(false), nullptr, state_->read()->rows_db, kNow, false, false);
  state_->write()->guide_model = guide;
  auto guide_changes = count_changes(*guide);

  reminder_tick(QPointer<MainWindow>(&window_), state_);
  EXPECT_EQ(queued(), (std::vector<std::string>{"Waiting", "First", "Second"}));
  EXPECT_EQ(window_.get_reminder_text(), "On now: Waiting on Zeta");
  EXPECT_EQ(*guide_changes, 3);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM reminders"), 1);

  // Nothing due: the queue and the guide stay as they are; the notice is written again from the clock.
  window_.set_reminder_text("unchanged");
  reminder_tick(QPointer<MainWindow>(&window_), state_);
  EXPECT_EQ(queued().size(), 3u);
  EXPECT_EQ(window_.get_reminder_text(), "On now: Waiting on Zeta");
  EXPECT_EQ(*guide_changes, 3);
}

// A notice put up before its programme starts says "On now" once it has begun, not "Starts at" a time past.
TEST_F(MainTicksTest, AReminderShownBeforeTheStartSaysOnNowOnceItHasBegun) {
  remind(kNow + 30 * kSec, "Soon");
  reminder_tick(QPointer<MainWindow>(&window_), state_);
  EXPECT_TRUE(window_.get_reminder_text().startsWith("Starts at ")) << window_.get_reminder_text().toStdString();
  set_now_ms_for_tests(kNow + 90 * kSec);
  reminder_tick(QPointer<MainWindow>(&window_), state_);
  EXPECT_EQ(window_.get_reminder_text(), "On now: Soon on Alpha");
}

TEST_F(MainTicksTest, TheStartUpCheckIsOneTick) {
  remind(kNow + 30 * kSec, "Soon");
  check_reminders_now(window_, state_);
  EXPECT_EQ(queued(), std::vector<std::string>{"Soon"});
  EXPECT_EQ(window_.get_reminder_text(),
            "Starts at " + QString::fromStdString(format_clock_time(kNow + 30 * kSec)) + ": Soon on Alpha");
}

TEST_F(MainTicksTest, AFailedReadIsLeftForTheNextTick) {
  exec("ALTER TABLE reminders RENAME TO reminders_away");
  reminder_tick(QPointer<MainWindow>(&window_), state_);
  EXPECT_TRUE(queued().empty());
  exec("ALTER TABLE reminders_away RENAME TO reminders");
  remind(kNow, "Now");
  reminder_tick(QPointer<MainWindow>(&window_), state_);
  EXPECT_EQ(queued(), std::vector<std::string>{"Now"});
}

TEST_F(MainTicksTest, TicksDoNothingOnceTheWindowIsGone) {
  remind(kNow, "Now");
  auto* closing = new MainWindow(nullptr);
  QPointer<MainWindow> gone(closing);
  delete closing;
  reminder_tick(gone, state_);
  refresh_rows_tick(gone, state_);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM reminders"), 1);
}

TEST_F(MainTicksTest, RowRefreshTouchesChannelRowsOnlyWithGuideData) {
  for (bool with_guide : {false, true}) {
    auto list = channels(with_guide);
    auto channel_model =
        new_channel_model(list, {}, {}, {}, true, false, false, std::nullopt, nullptr, state_->read()->rows_db);
    auto guide = new_guide_model(list, nullptr, state_->read()->rows_db, kNow, false, false);
    {
      auto s = state_->write();
      s->channel_model = channel_model;
      s->guide_model = guide;
      s->guide_start_ms = kNow - 90 * kMin;
    }
    auto channel_changes = count_changes(*channel_model);
    auto guide_changes = count_changes(*guide);
    window_.set_guide_now_offset(-1.0f);
    window_.set_guide_time_label("");
    window_.set_catchup_available(true);
    refresh_rows_tick(QPointer<MainWindow>(&window_), state_);
    EXPECT_EQ(*channel_changes, with_guide ? 3 : 0);
    EXPECT_EQ(*guide_changes, 3);
    // Then the guide header and the programme strip are renewed.
    EXPECT_FLOAT_EQ(window_.get_guide_now_offset(), 0.5f);
    EXPECT_NE(window_.get_guide_time_label(), "");
    EXPECT_FALSE(window_.get_catchup_available());
  }
}

// The age under each playlist follows the clock: nothing but the tick changes it, and it changes in the rows
// the window holds, so an editor open under a row stays open.
TEST_F(MainTicksTest, ThePlaylistsUpdateAgesMoveOnWithTheClock) {
  auto news = add_playlist(state_->write()->db, "News", PlaylistKind::M3U, "http://127.0.0.1:1/a.m3u", {});
  auto films = add_playlist(state_->write()->db, "Films", PlaylistKind::M3U, "http://127.0.0.1:1/b.m3u", {});
  ASSERT_OK(news);
  ASSERT_OK(films);
  ASSERT_OK(mark_playlist_updated(state_->write()->db, *news, kNow - 30 * kSec));
  refresh_playlist_rows(window_, state_);
  const auto model = window_.get_playlist_rows();
  auto details = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < model->rowCount(); ++i)
      out.push_back(model->data(model->index(i, 0), RecordListModel<PlaylistRowData>::kRowRole)
                        .value<PlaylistRowData>()
                        .detail.toStdString());
    return out;
  };
  const std::string counts = "0 channels in 0 groups";
  ASSERT_EQ(details(), (std::vector<std::string>{counts + " · updated just now", counts}));
  auto changes = count_changes(*model);

  struct Step {
    int64_t at;
    std::string age;
    int changed;
  };
  const Step steps[] = {
      {kNow + 29 * kSec, "just now", 0},  // not yet a minute: no row is touched
      {kNow + 30 * kSec, "1 min ago", 1},
      {kNow + 150 * kSec, "3 min ago", 2},
      {kNow + 2 * kHour, "2 h ago", 3},
  };
  for (const Step& step : steps) {
    set_now_ms_for_tests(step.at);
    refresh_rows_tick(QPointer<MainWindow>(&window_), state_);
    EXPECT_EQ(details(), (std::vector<std::string>{counts + " · updated " + step.age, counts})) << step.age;
    EXPECT_EQ(*changes, step.changed) << step.age;
  }
  EXPECT_EQ(window_.get_playlist_rows(), model);
}

}  // namespace
}  // namespace kr
