// The films and series pages' handlers: a poster click reaching the sponsored card or a title, and the
// player bar's skip, seek and pause reaching the player with the step settings.
#include "db/settings.h"
#include "vod/vod_fixture.h"

namespace kr::test {
namespace {

// CardAds puts its card in cell 3 and offers it only from three titles up, so nine are enough.
// Titles after the card sit one cell later than their own index.
TEST_F(VodTest, PosterClicksMapPastTheSponsoredCard) {
  auto ads = std::make_shared<CardAds>();
  install_ad_hooks(ads);
  const int64_t id = add_list(PlaylistKind::M3U, "http://127.0.0.1:9/list.m3u");
  std::vector<VodTitle> films;
  for (int i = 0; i < 9; ++i) films.push_back(film(std::to_string(i), "T" + std::to_string(i)));
  store(id, films);
  window_.invoke_vod_columns_changed(5);
  window_.invoke_show_page("films");

  struct Click {
    int row, column;
    std::optional<std::string> selected;  // none: the ad opened
  };
  // With five columns, row 1 column 0 is cell 5, less one for the card: T4. Cell 2 lies before the
  // card and stays T2. A click at -1, -1 falls back to the first title.
  const Click clicks[] = {{0, 3, std::nullopt}, {0, 4, "T3"}, {1, 0, "T4"}, {0, 2, "T2"}, {-1, -1, "T0"}};
  for (const Click& c : clicks) {
    const size_t opened = ads->opened.size();
    window_.invoke_select_poster(c.row, c.column);
    if (!c.selected) {
      EXPECT_EQ(ads->opened.size(), opened + 1);
      continue;
    }
    EXPECT_EQ(text(window_.get_vod_detail_title()), *c.selected) << c.row << "," << c.column;
  }
  EXPECT_EQ(ads->opened, std::vector<std::string>{"poster"});
}

TEST_F(VodTest, SeekHandlersUseTheStepSettingsAndClampTheFraction) {
  struct Case {
    std::optional<std::string> back, forward;
    int direction;
    std::string seek;
  };
  // Only the sign of the direction counts: -3 with a step of 60 seeks -60, not -180, and 0 goes
  // forward. Settings are choices, not seconds: "4" gives 60 and "5" gives 300, while "7" gives
  // the same 10 as no setting.
  const Case cases[] = {
      {std::nullopt, std::nullopt, -1, "-10"},        {std::nullopt, std::nullopt, 0, "30"},
      {std::string("4"), std::nullopt, -3, "-60"},    {std::string("7"), std::nullopt, -1, "-10"},
      {std::string("x"), std::string("5"), 1, "300"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_setting(state_->write()->db, "seek_back", c.back));
    ASSERT_TRUE(set_setting(state_->write()->db, "seek_forward", c.forward));
    player_->commands.clear();
    window_.invoke_skip_vod(c.direction);
    ASSERT_EQ(player_->commands.size(), 1u);
    EXPECT_EQ(player_->commands[0], (std::vector<std::string>{"seek", c.seek, "relative"})) << c.direction;
  }
  player_->commands.clear();
  // Fractions reach the player as percentages with three decimals, held between 0 and 100.
  window_.invoke_seek_to_fraction(1.5f);
  window_.invoke_seek_to_fraction(-0.2f);
  EXPECT_EQ(player_->commands[0][1], "100.000");
  EXPECT_EQ(player_->commands[1][1], "0.000");

  // The player's answer that it isn't paused is what makes the toggle end in a pause.
  player_->text["pause"] = "no";
  window_.invoke_toggle_vod_pause();
  EXPECT_TRUE(window_.get_vod_paused());
}

}  // namespace
}  // namespace kr::test
