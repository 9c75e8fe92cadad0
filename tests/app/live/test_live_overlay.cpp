// The live view's programme strip, the guide panel's mirror of it, the guide header and the reminder notice.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/clock.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "guide_fixture.h"
#include "live/live_overlay.h"
#include "main_window.h"
#include "record_model.h"
#include "support/guide_table.h"

namespace kr {
namespace {

using namespace test::guide_day;

class LiveOverlayTest : public test::GuideDbTest {
 protected:
  void SetUp() override {
    test::GuideDbTest::SetUp();
    state_->write()->rows_db = rows_db_;
  }

  static Channel channel(std::optional<std::string> epg_id, std::optional<uint32_t> catchup_days = std::nullopt) {
    Channel c = test::channel("a", "Alpha", std::move(epg_id));
    if (catchup_days) c.catchup = Catchup{CatchupMode::Shift, *catchup_days, std::nullopt};
    return c;
  }
  void tune(std::optional<Channel> c) { state_->write()->current_channel = std::move(c); }
  // Values no refresh writes, to see which properties a call leaves alone.
  void fill_guide_panel() {
    window_.set_guide_programme_title("kept title");
    window_.set_guide_programme_time("kept time");
    window_.set_guide_programme_description("kept description");
    window_.set_guide_programme_upcoming(true);
    window_.set_guide_programme_in_archive(true);
  }
  std::vector<std::pair<QString, QString>> next_rows() {
    auto* model = dynamic_cast<RecordListModel<NowNextRow>*>(window_.get_now_next_rows().get());
    EXPECT_NE(model, nullptr);
    std::vector<std::pair<QString, QString>> out;
    if (model)
      for (const auto& r : model->rows()) out.emplace_back(r.start_time, r.title);
    return out;
  }

  AppStateBox state_ = std::make_shared<BorrowCell<AppState>>();
  MainWindow window_{nullptr};
};

TEST_F(LiveOverlayTest, NoChannelEmptiesTheStripAndThePanel) {
  window_.set_now_programme_title("old");
  window_.set_now_programme_progress(0.7f);
  window_.set_current_channel_recording(true);
  window_.set_catchup_available(true);
  fill_guide_panel();
  refresh_now_next(window_, window_, state_);
  EXPECT_EQ(window_.get_now_programme_title(), "");
  EXPECT_EQ(window_.get_now_programme_time(), "");
  EXPECT_EQ(window_.get_now_programme_remaining(), "");
  EXPECT_EQ(window_.get_now_programme_progress(), 0.0f);
  EXPECT_TRUE(next_rows().empty());
  EXPECT_FALSE(window_.get_current_channel_recording());
  EXPECT_FALSE(window_.get_catchup_available());
  EXPECT_EQ(window_.get_guide_programme_title(), "");
  EXPECT_EQ(window_.get_guide_programme_time(), "");
  EXPECT_EQ(window_.get_guide_programme_description(), "");
  EXPECT_FALSE(window_.get_guide_programme_upcoming());
  EXPECT_FALSE(window_.get_guide_programme_in_archive());
}

TEST_F(LiveOverlayTest, AChannelWithoutGuideDataShowsItsNameInThePanel) {
  tune(channel(std::nullopt));
  fill_guide_panel();
  refresh_now_next(window_, window_, state_);
  EXPECT_EQ(window_.get_guide_programme_title(), "Alpha");
  EXPECT_EQ(window_.get_guide_programme_time(), "");
  EXPECT_EQ(window_.get_guide_programme_description(), "");
  EXPECT_EQ(window_.get_now_programme_title(), "");
}

TEST_F(LiveOverlayTest, TheProgrammeOnNowFillsTheStripAndMirrorsIntoThePanelUntilOneIsPicked) {
  add_programme("one", k2000, k2000 + 30 * kMin, "News", "Headlines");
  add_programme("one", k2000 + 30 * kMin, k2000 + kHour, "Film");
  add_programme("one", k2000 + kHour, k2000 + 2 * kHour, "Sport");
  tune(channel("one"));
  refresh_now_next(window_, window_, state_);
  EXPECT_EQ(window_.get_now_programme_title(), "News");
  EXPECT_EQ(window_.get_now_programme_time(), "20:00 – 20:30");
  EXPECT_EQ(window_.get_now_programme_description(), "Headlines");
  EXPECT_EQ(window_.get_now_programme_remaining(), "20 min left");
  EXPECT_FLOAT_EQ(window_.get_now_programme_progress(), 1.0f / 3.0f);
  EXPECT_EQ(next_rows(), (std::vector<std::pair<QString, QString>>{{"20:30", "Film"}, {"21:00", "Sport"}}));
  EXPECT_EQ(window_.get_guide_programme_title(), "News");
  EXPECT_EQ(window_.get_guide_programme_time(), "Now · 20:00 – 20:30 · Alpha");
  EXPECT_EQ(window_.get_guide_programme_description(), "Headlines");

  // A programme picked in the guide keeps the panel as the guide handlers wrote it.
  auto guide = new_guide_model(std::make_shared<const ChannelList>(ChannelList{channel("one")}), nullptr,
                               state_->read()->rows_db, k2000, false, false);
  guide->set_selected_programme(GuideSelection{0, k2000 + kHour});
  state_->write()->guide_model = guide;
  fill_guide_panel();
  refresh_now_next(window_, window_, state_);
  EXPECT_EQ(window_.get_guide_programme_title(), "kept title");
  EXPECT_EQ(window_.get_guide_programme_time(), "kept time");
  EXPECT_EQ(window_.get_guide_programme_description(), "kept description");
  EXPECT_TRUE(window_.get_guide_programme_upcoming());
  EXPECT_EQ(window_.get_now_programme_title(), "News");

  guide->set_selected_programme(std::nullopt);
  refresh_now_next(window_, window_, state_);
  EXPECT_EQ(window_.get_guide_programme_title(), "News");
  EXPECT_FALSE(window_.get_guide_programme_upcoming());
}

TEST_F(LiveOverlayTest, FromStartNeedsCatchupReachingTheStart) {
  struct Case {
    std::optional<uint32_t> days;
    int64_t started_ago;
    bool available;
  };
  const Case cases[] = {
      {1, 90 * kMin, true},          {std::nullopt, 90 * kMin, false},
      {1, 25 * kHour - kMin, true},                          // a day and the hour of grace
      {1, 25 * kHour + kMin, false}, {3, 0, false},          // starts this very moment: nothing to go back to
      {0, 50 * kMin, true},          {0, 70 * kMin, false},  // no archive days: the hour of grace only
      {2, 49 * kHour, true},         {2, 49 * kHour + kMin, false},
  };
  for (const Case& c : cases) {
    exec("DELETE FROM " + test::programmes_of(db_, 1));
    add_programme("one", kNow - c.started_ago, kNow + kHour, "Long");
    tune(channel("one", c.days));
    refresh_now_next(window_, window_, state_);
    EXPECT_EQ(window_.get_catchup_available(), c.available) << c.started_ago;
  }
  // A failed read counts as not available.
  exec(test::set_guide_table_aside(db_, 1));
  tune(channel("one", 1));
  window_.set_catchup_available(true);
  refresh_now_next(window_, window_, state_);
  EXPECT_FALSE(window_.get_catchup_available());
  EXPECT_EQ(window_.get_now_programme_title(), "");
}

TEST_F(LiveOverlayTest, GuideHeaderLabelsDayAndNowLine) {
  state_->write()->guide_start_ms = kNow - 90 * kMin;  // 18:40
  refresh_guide_timeline(window_, state_);
  auto* labels = window_.get_guide_time_labels().get();
  ASSERT_NE(labels, nullptr);
  QStringList texts;
  for (int i = 0; i < labels->rowCount(); ++i) texts << labels->data(labels->index(i, 0)).toString();
  EXPECT_EQ(texts, (QStringList{"18:40", "19:10", "19:40", "20:10", "20:40", "21:10"}));
  EXPECT_EQ(window_.get_guide_time_label(), "Mon 15 Jan");
  EXPECT_FLOAT_EQ(window_.get_guide_now_offset(), 0.5f);

  state_->write()->guide_start_ms += 3 * kHour;
  refresh_guide_timeline(window_, state_);
  EXPECT_FLOAT_EQ(window_.get_guide_now_offset(), -0.5f);
  state_->write()->guide_start_ms = kNow - 6 * kHour;
  refresh_guide_timeline(window_, state_);
  EXPECT_FLOAT_EQ(window_.get_guide_now_offset(), 2.0f);  // not clamped
}

TEST_F(LiveOverlayTest, ReminderNoticeSaysWhenTheFrontOneStarts) {
  const int64_t at_2030 = k2000 + 30 * kMin;
  state_->write()->reminder_queue.push_back(Reminder{"1:a", at_2030, at_2030 + kHour, "Film", "Alpha"});
  state_->write()->reminder_queue.push_back(Reminder{"1:b", at_2030, at_2030 + kHour, "Other", "Beta"});
  const std::pair<int64_t, const char*> cases[] = {
      {k2000 + 25 * kMin, "Starts at 20:30: Film on Alpha"},
      {at_2030, "On now: Film on Alpha"},
      {k2000 + 31 * kMin, "On now: Film on Alpha"},
  };
  for (const auto& [now, text] : cases) {
    set_now_ms_for_tests(now);
    show_reminder_toast(window_, state_);
    EXPECT_EQ(window_.get_reminder_text(), text) << now;
  }
  state_->write()->reminder_queue.clear();
  show_reminder_toast(window_, state_);
  EXPECT_EQ(window_.get_reminder_text(), "");
}

}  // namespace
}  // namespace kr
