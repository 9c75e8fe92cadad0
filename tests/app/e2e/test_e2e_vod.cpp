// The films and series pages in the real program on the demo provider's catalogue: a part-watched film
// with its backdrop, rating chips, Resume and Start over opened from the grid, its trailer opened in a
// stand-in browser, then a series with two seasons, its second season's episodes and one played.
#include <filesystem>
#include <fstream>

#include "e2e/demo_panel.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

// "The Long Night" left at 0:20 of its 1:30 on the account that the run adds first (playlist 1).
void part_watched(kr::Db& db) {
  ASSERT_TRUE(kr::save_history(db, 1, "MOVIE", "1:2001", "The Long Night (2019)", 20'000, 90'000, 20'000));
}

// At 1440 x 900 the page starts at x 104 under the 40-px menu row; the detail column's parts start at
// x 1012, y 62; the grid's first poster spans x 350..500. The film's play pill lies at y 416..464 and the
// series' season chips at y 470..506, the second (chosen) from x 1116.
TEST(EndToEndVod, AFilmAndASeriesFromTheGrid) {
  kr::test::TempDir dir;
  const std::string path = with_fake_opener(dir);
  const std::string account = "xtream|" + demo().panel.base_url() + "|demo|demo";
  const Scenario s{
      "films: a part-watched film with its backdrop and trailer; series: the second season, an episode played",
      {kUntilEnd,
       {"KR_TEST_ADD", account},
       {"HOME", "{dir}"},
       {"PATH", path},
       {"KR_TEST_STEPS",
        "until:imported;import;rail:films;category:3;poster:0,1;until:shown:backdrop_picture;until:shown:poster_image;"
        "shot:films-detail;trailer;rail:series;poster:0,0;until:seasons;season:1;until:text:Storm Warning;"
        "shot:series-episodes;episode:0;until:picture;vodstate;playing;end"}},
      0,
      {"import: failed=false *", "step: poster:0,1", "frame saved: {dir}/films-detail.png (1440x900)", "step: trailer",
       "step: season:1", "frame saved: {dir}/series-episodes.png (1440x900)", "step: episode:0",
       "vod: title=Harbour Lights · S2 E1 · New Keeper mode=true*"},
      {},
      {"films-detail.png", "series-episodes.png"},
      {},
      part_watched,
      {{"films-detail.png", 110, 8, QColor("#0B0B0D")},
       {"films-detail.png", 425, 250, QColor("#1C1C20"), 6, true},
       {"films-detail.png", 1022, 440, QColor("#F2F2F0"), 10}},
      [](const std::filesystem::path& d) {
        std::ifstream in(d / "opened.txt");
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << "the trailer opened nothing";
        EXPECT_EQ(line, "https://www.youtube.com/watch?v=demo-trailer-1");
      }};
  run_scenario(s, dir);
}

}  // namespace
