// The search page in the real program: typed into from the rail, its results for channels, the guide,
// films and series, Escape back to the recent searches, and results picked to play or open.
#include <chrono>
#include <cstdlib>

#include "db/channels.h"
#include "e2e/e2e_harness.h"
#include "support/guide_table.h"

namespace {

using namespace kr::e2e;

// A library with one loopback playlist whose channels, guide, films and series all answer "news".
void news_library(kr::Db& db) {
  const std::string base = providers().m3u.base_url();
  auto id = kr::add_playlist(db, "Loopback", kr::PlaylistKind::M3U, base + "/list.m3u", std::nullopt);
  ASSERT_TRUE(id);
  const auto channel = [&](const char* key, const char* name, uint32_t position) {
    kr::Channel c;
    c.playlist_id = *id;
    c.source_key = key;
    c.name = name;
    c.group_name = "News";
    c.stream_url = base + "/clip.ts";
    c.position = position;
    return c;
  };
  ASSERT_TRUE(kr::replace_channels(db, *id,
                                   std::vector<kr::Channel>{channel("a", "Alpha News", 0), channel("b", "Beta News", 1),
                                                            channel("c", "Gamma Sport", 2)}));
  ASSERT_TRUE(db.exec("UPDATE channels SET epg_id = 'alpha' WHERE source_key = 'a'"));
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  for (const auto& [offset, title] : std::vector<std::pair<int64_t, std::string>>{
           {-1'800'000, "News at noon"}, {3'600'000, "Late news"}, {2 * 3'600'000, "Night news"}}) {
    const std::string sql = "INSERT INTO " + kr::test::programmes_of(db, *id) +
                            " (playlist_id, epg_id, start, stop, title) VALUES (" + std::to_string(*id) +
                            ", 'alpha', " + std::to_string(now + offset) + ", " +
                            std::to_string(now + offset + 3'600'000) + ", '" + title + "')";
    ASSERT_TRUE(db.exec(sql.c_str()));
  }
  const auto film = [&](const char* key, const char* name, uint32_t position) {
    kr::VodTitle t;
    t.source_key = key;
    t.name = name;
    t.year = 2024;
    t.category = "Documentary";
    t.stream_url = base + "/film.mp4";
    t.position = position;
    return t;
  };
  kr::SeriesTitle series;
  series.source_key = "s";
  series.name = "Newsroom";
  ASSERT_TRUE(kr::replace_vod_titles(
      db, *id, std::vector<kr::VodTitle>{film("f1", "Newsreel One", 0), film("f2", "The News Hour", 1)},
      std::vector<kr::SeriesTitle>{series}, {}));
}

// The page lies at x 104 under the 40-px menu row: the field box spans (118..878, 76..136), the first
// channel card's tile at (118..318, 224..336), the first film poster at (118..268, 686..).
const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> table = {
      {"typed from the rail: four result sections, then Escape back to the recent searches",
       {kUntilEnd,
        {"KR_TEST_STEPS",
         "rail:search;shot:search-empty;key:n;key:e;key:w;key:s;until:text:Films · 2;shot:search-results;"
         "key:enter;key:esc;until:text:Recent searches;shot:search-recent;state;end"}},
       0,
       {"step: rail:search", "frame saved: {dir}/search-empty.png (1440x900)", "step: key:s",
        "until: \"Films · 2\" on screen after *", "frame saved: {dir}/search-results.png (1440x900)", "step: key:esc",
        "frame saved: {dir}/search-recent.png (1440x900)",
        "state: page=search login=false muted=false fullscreen=false channel=* menu=false message=*"},
       {},
       {"search-empty.png", "search-results.png", "search-recent.png"},
       {},
       news_library,
       {{"search-empty.png", 498, 84, QColor("#1C1C1E")},
        {"search-results.png", 218, 280, QColor("#0B0B0D"), 6, true},
        {"search-results.png", 130, 700, QColor("#1C1C20")},
        {"search-results.png", 1400, 700, QColor("#0B0B0D")},
        {"search-recent.png", 498, 84, QColor("#1C1C1E")}}},
      {"typed after a poster of the films page: the keys are the query field's",
       {kUntilEnd,
        {"KR_TEST_STEPS",
         "rail:films;poster:0,0;until:details:News;rail:search;key:n;key:e;key:w;key:s;until:text:Films · 2;"
         "shot:search-after-films;state;end"}},
       0,
       {"step: rail:search", "until: \"Films · 2\" on screen after *",
        "frame saved: {dir}/search-after-films.png (1440x900)", "state: page=search *"},
       {},
       {"search-after-films.png"},
       {},
       news_library,
       {{"search-after-films.png", 218, 280, QColor("#0B0B0D"), 6, true},
        {"search-after-films.png", 130, 700, QColor("#1C1C20")}}},
      {"a channel result picked: live TV plays it",
       {kUntilEnd,
        {"KR_TEST_SEARCH", "news"},
        {"KR_TEST_SEARCH_PICK", "channels,0"},
        // The pick follows the results at once, so the search page may come and go between two looks of the
        // steps: they wait only for what the pick brings, the picture and then the live page.
        {"KR_TEST_STEPS", "until:picture;until:page:live;state;playing;end"}},
       0,
       {"state: page=live login=false muted=false fullscreen=false channel=Alpha News *",
        "playing: Alpha News [640×360*"},
       {},
       {"shot.png"},
       {},
       news_library},
      {"a film result picked: the films page opens on it",
       {kUntilEnd,
        {"KR_TEST_SEARCH", "news"},
        {"KR_TEST_SEARCH_PICK", "films,0"},
        {"KR_TEST_STEPS", "until:page:films;state;end"}},
       0,
       {"state: page=films *"},
       {},
       {"shot.png"},
       {},
       news_library},
  };
  return table;
}

class SearchEndToEnd : public ::testing::TestWithParam<size_t> {};

TEST_P(SearchEndToEnd, Scenario) {
  kr::test::TempDir dir;
  run_scenario(scenarios()[GetParam()], dir);
}

INSTANTIATE_TEST_SUITE_P(All, SearchEndToEnd, ::testing::Range<size_t>(0, scenarios().size()));

}  // namespace
