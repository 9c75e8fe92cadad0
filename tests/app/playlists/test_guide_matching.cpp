// The guide-matching dialog's handlers on a real library: opening for a channel, narrowing as the user
// types, a manual choice, the way back to automatic matching, and clicks that land on no row.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "db/channels.h"
#include "db/guide_match.h"
#include "live/channel_list.h"
#include "live/test_tuning_support.h"
#include "live/tuning.h"
#include "playback/player_handlers.h"
#include "playlists/guide_matching.h"
#include "record_model.h"
#include "support/guide_table.h"

namespace kr {
namespace {

class GuideMatching : public test::TuningTest {
 protected:
  PlaybackState playback_;
  void SetUp() override {
    TuningTest::SetUp();
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    state_->write()->rows_db = std::make_shared<Db>(std::move(*rows));
    playlist_ = add_list(PlaylistKind::M3U, "http://127.0.0.1:1/list.m3u");
    Channel news = make_channel(playlist_, "news", "News One", "http://127.0.0.1:1/news.ts");
    news.tvg_id = "news.one";
    Channel plain = make_channel(playlist_, "plain", "Plain TV", "http://127.0.0.1:1/plain.ts");
    ASSERT_TRUE(replace_channels(state_->write()->db, playlist_, std::vector<Channel>{news, plain}));
    add_guide_ids({{"news.one", "newsone"}, {"news.two", "newstwo"}, {"sport.hd", "sporthd"}});
    ASSERT_TRUE(match_guide_channels(state_->write()->db, playlist_));
    refresh_channel_list(window_, window_, state_);
    install_guide_matching(window_, state_, std::make_shared<PlaylistsState>());
  }
  void add_guide_ids(const std::vector<std::pair<std::string, std::string>>& ids) {
    auto s = state_->write();
    auto st = s->db.prepare("INSERT INTO guide_channels (playlist_id, epg_id, name_key) VALUES (?1, ?2, ?3)");
    ASSERT_TRUE(st);
    for (const auto& [id, key] : ids) {
      st->bind_all(playlist_, id, key);
      ASSERT_TRUE(st->run());
      st->reset();
    }
  }
  std::vector<QString> rows() const {
    auto* model = dynamic_cast<RecordListModel<QString>*>(window_.get_matching_rows().get());
    return model ? model->rows() : std::vector<QString>{};
  }
  std::optional<std::string> matched(const std::string& key) {
    auto s = state_->write();
    auto found = find_channel_by_ref(s->db, std::to_string(playlist_) + ":" + key);
    if (!found || !*found) return std::nullopt;
    return (*found)->epg_id;
  }
  std::string current() const { return window_.get_matching_current_text().toStdString(); }
  // A programme on air now under the guide id.
  void on_air(const std::string& epg_id, const std::string& title, int64_t stop) {
    const int64_t now = now_ms();
    const std::string table = test::programmes_of(state_->write()->db, playlist_);
    ASSERT_TRUE(
        state_->write()->db.exec(("INSERT INTO " + table +
                                  " (playlist_id, epg_id, start, stop, title, "
                                  "description) VALUES (" +
                                  std::to_string(playlist_) + ", '" + epg_id + "', " + std::to_string(now - 60'000) +
                                  ", " + std::to_string(stop) + ", '" + title + "', 'About " + title + "')")
                                     .c_str()));
  }

  int64_t playlist_ = 0;
};

TEST_F(GuideMatching, OpensWithTheCurrentMatchAndEveryId) {
  window_.set_matching_filter_text("left over");
  window_.invoke_open_guide_matching(0);
  EXPECT_TRUE(window_.get_matching_open());
  EXPECT_EQ(window_.get_matching_channel_name(), "News One");
  EXPECT_EQ(current(), "Matched automatically to news.one");
  EXPECT_EQ(window_.get_matching_filter_text(), "");
  EXPECT_EQ(rows(), (std::vector<QString>{"news.one", "news.two", "sport.hd"}));

  window_.set_matching_open(false);
  window_.invoke_open_guide_matching(1);
  EXPECT_EQ(current(), "Not matched to the guide");

  // Past the end of the list: nothing changes.
  window_.set_matching_open(false);
  window_.invoke_open_guide_matching(2);
  window_.invoke_open_guide_matching(-1);
  EXPECT_FALSE(window_.get_matching_open());
  EXPECT_EQ(window_.get_matching_channel_name(), "Plain TV");
}

TEST_F(GuideMatching, EachKeystrokeNarrowsTheRows) {
  window_.invoke_open_guide_matching(0);
  window_.invoke_filter_guide_channels("s");
  EXPECT_EQ(rows(), (std::vector<QString>{"news.one", "news.two", "sport.hd"}));
  window_.invoke_filter_guide_channels("sp");
  EXPECT_EQ(rows(), std::vector<QString>{"sport.hd"});
  window_.invoke_filter_guide_channels(" NEWS_T% ");
  EXPECT_EQ(rows(), std::vector<QString>{"news.two"});
  window_.invoke_filter_guide_channels("nothing like it");
  EXPECT_TRUE(rows().empty());
}

TEST_F(GuideMatching, AChoiceIsStoredShownAndUndone) {
  window_.invoke_open_guide_matching(1);
  window_.invoke_filter_guide_channels("sport");
  window_.invoke_choose_guide_channel(0);
  settle();
  EXPECT_FALSE(window_.get_matching_open());
  EXPECT_EQ(window_.get_toast_text(), "Matched to sport.hd");
  EXPECT_EQ(matched("plain"), "sport.hd");
  // The list shown was rebuilt from the library.
  EXPECT_EQ((*state_->read()->channels_shown)[1].epg_id, std::optional<std::string>("sport.hd"));

  window_.invoke_open_guide_matching(1);
  EXPECT_EQ(current(), "Matched by hand to sport.hd");
  window_.invoke_choose_guide_channel(-1);
  EXPECT_EQ(window_.get_toast_text(), "Back to automatic matching");
  EXPECT_FALSE(window_.get_matching_open());
  EXPECT_EQ(matched("plain"), std::nullopt) << "automatic matching finds nothing for this name";
  auto manual = get_guide_override(state_->write()->db, playlist_, "plain");
  ASSERT_TRUE(manual);
  EXPECT_FALSE(*manual);
}

TEST_F(GuideMatching, ThePlayingChannelShowsItsNewGuideAtOnce) {
  set_now_ms_for_tests(1'800'000'000'000);
  const int64_t stop = now_ms() + 1'200'000;
  on_air("sport.hd", "Cup Final", stop);
  on_air("news.two", "Late News", stop + 60'000);
  tune_channel(window_, window_, window_, state_, *player_, 1);  // Plain TV, matched to nothing
  ASSERT_EQ(window_.get_now_programme_title(), "");

  // By hand: now/next, its description and the sleep-at-end choice follow without a new tune.
  window_.invoke_open_guide_matching(1);
  window_.invoke_filter_guide_channels("sport");
  window_.invoke_choose_guide_channel(0);
  settle();
  EXPECT_EQ(window_.get_now_programme_title(), "Cup Final");
  EXPECT_EQ(window_.get_now_programme_description(), "About Cup Final");
  choose_sleep_timer(window_, window_, state_, playback_, 6);
  EXPECT_EQ(playback_.sleep_until_ms, std::optional<int64_t>(stop));

  // A library change that matches the playing channel anew (as a playlist update does) shows too.
  ASSERT_TRUE(state_->write()->db.exec("UPDATE channels SET epg_id = 'news.two' WHERE source_key = 'plain'"));
  refresh_groups(window_, state_, true);
  refresh_channel_list(window_, window_, state_);
  EXPECT_EQ(window_.get_now_programme_title(), "Late News");
  EXPECT_EQ(loaded().size(), 1u) << "nothing was tuned again";
}

TEST_F(GuideMatching, AClickOnNoRowKeepsTheManualMatch) {
  window_.invoke_open_guide_matching(0);
  window_.invoke_choose_guide_channel(1);
  ASSERT_EQ(matched("news"), "news.two");
  window_.set_toast_text({});

  window_.invoke_open_guide_matching(0);
  window_.invoke_filter_guide_channels("sport");  // one row left
  window_.invoke_choose_guide_channel(1);
  EXPECT_TRUE(window_.get_matching_open()) << "the dialog stays open";
  EXPECT_EQ(window_.get_toast_text(), "");
  EXPECT_EQ(matched("news"), "news.two");
}

TEST_F(GuideMatching, WithoutAChannelAChoiceDoesNothing) {
  window_.set_matching_open(true);
  window_.invoke_choose_guide_channel(-1);
  EXPECT_TRUE(window_.get_matching_open());
  EXPECT_EQ(window_.get_toast_text(), "");
}

TEST_F(GuideMatching, AtMostThreeHundredRows) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 310; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ch%03d", i);
    many.emplace_back(id, id);
  }
  add_guide_ids(many);
  window_.invoke_open_guide_matching(0);
  window_.invoke_filter_guide_channels("ch");
  const auto listed = rows();
  ASSERT_EQ(listed.size(), 300u);
  EXPECT_EQ(listed.front(), "ch000");
  EXPECT_EQ(listed.back(), "ch299");
}

}  // namespace
}  // namespace kr
