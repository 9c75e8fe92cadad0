/*
 * Feeds playlist entries built in memory to the VOD collector and checks the film, series and
 * episode rows it appends. A batch is carried through successive calls, because positions, repeat
 * suffixes and the choice to open a new series depend on what it already holds. The first test
 * also passes each entry to the channel builder: the two classify independently, so one entry may
 * land in both, in one or in neither.
 */
#include <gtest/gtest.h>

#include "m3u/parser.h"
#include "m3u/vod_entries.h"

namespace kr {
namespace {

// The tvg-type attribute is set just when a type is passed, so the default entry has no such
// attribute and is classified by its URL.
M3uEntry make(std::string title, std::string url, std::optional<std::string> group = std::nullopt,
              std::optional<std::string> type = std::nullopt) {
  M3uEntry e;
  e.title = std::move(title);
  e.url = std::move(url);
  e.group = std::move(group);
  if (type) e.attributes.set("tvg-type", *type);
  return e;
}

TEST(M3uVod, ClassifiesEntriesAgainstTheChannelBuilder) {
  struct Case {
    const char* label;
    M3uEntry entry;
    int films, episodes;
    bool channel;
  };
  // A recognised tvg-type outranks the URL on the VOD side, while the channel result in these rows
  // follows the URL. So "movie" on /live/1.ts gives a film and a channel, and "live" on
  // /movie/1.ts gives neither.
  const Case cases[] = {
      {"tvg-type movie on a live url", make("F", "http://h/live/1.ts", {}, "movie"), 1, 0, true},
      {"tvg-type MOVIES", make("F", "http://h/1.ts", {}, "MOVIES"), 1, 0, true},
      {"tvg-type vod on a film url", make("F", "http://h/f.mkv", {}, "vod"), 1, 0, false},
      {"flv", make("F", "http://h/f.flv"), 1, 0, true},
      {"webm", make("F", "http://h/f.webm"), 1, 0, true},
      {"upper-case extension before a query", make("F", "http://h/x/video.MP4?token=1"), 1, 0, false},
      {"live with a film url", make("F", "http://h/movie/1.ts", {}, "live"), 0, 0, false},
      {"series path", make("S S01E01", "http://h/series/u/p/1.mkv"), 0, 1, false},
      {"tvg-type episode", make("S S01E01", "http://h/1.ts", {}, "episode"), 0, 1, true},
      {"type with a leading space: the url decides", make("F", "http://h/1.ts", {}, " movie"), 0, 0, true},
      {"extension only in the query", make("F", "http://h/play?f=a.mp4"), 0, 0, true},
      {"dot in a folder, not the last segment", make("F", "http://h/a.mp4/stream"), 0, 0, true},
  };
  for (const auto& c : cases) {
    // Fresh batches for each row, so the sizes count this entry alone.
    M3uVodBatch vod;
    ChannelBatch ch;
    collect_m3u_vod_entry(vod, c.entry, 3);
    build_m3u_channel(ch, c.entry, {}, 3);
    EXPECT_EQ(vod.films.size(), size_t(c.films)) << c.label;
    EXPECT_EQ(vod.episodes.size(), size_t(c.episodes)) << c.label;
    EXPECT_EQ(ch.channels.size(), c.channel ? 1u : 0u) << c.label;
  }
}

TEST(M3uVod, FilmRows) {
  M3uVodBatch vod;
  M3uEntry a = make("Inception (2010)", "http://h/movie/1.mp4", "Films");
  a.attributes.set("tvg-logo", "http://l/p.jpg");
  collect_m3u_vod_entry(vod, a, 4);
  collect_m3u_vod_entry(vod, a, 4);
  collect_m3u_vod_entry(vod, make("Other", "http://h/2.mkv"), 4);
  ASSERT_EQ(vod.films.size(), 3u);
  const VodTitle& f = vod.films[0];
  EXPECT_EQ(f.playlist_id, 4);
  EXPECT_EQ(f.source_key, "movie|Inception (2010)|Films");
  EXPECT_EQ(f.name, "Inception (2010)");
  EXPECT_EQ(f.category, "Films");
  EXPECT_EQ(f.poster, "http://l/p.jpg");
  EXPECT_EQ(f.year, 2010u);
  EXPECT_EQ(f.stream_url, "http://h/movie/1.mp4");
  EXPECT_EQ(f.rating, std::nullopt);
  EXPECT_EQ(f.added, std::nullopt);
  // A repeated title and group keeps its row, and "#2" keeps the key distinct from the first one.
  EXPECT_EQ(vod.films[1].source_key, "movie|Inception (2010)|Films#2");
  EXPECT_EQ(vod.films[1].position, 1u);
  // Without a group the last key part is empty but its separator stays.
  EXPECT_EQ(vod.films[2].source_key, "movie|Other|");
  EXPECT_EQ(vod.films[2].year, std::nullopt);
}

TEST(M3uVod, SeriesAreCreatedByTheirFirstEpisode) {
  M3uVodBatch vod;
  M3uEntry e1 = make("Show S01E01", "http://h/series/1.mkv", "Drama");
  e1.attributes.set("tvg-logo", "http://l/1.jpg");
  M3uEntry e2 = make("Show S01E02", "http://h/series/2.mkv", "Drama");
  e2.attributes.set("tvg-logo", "http://l/2.jpg");
  collect_m3u_vod_entry(vod, e1, 1);
  collect_m3u_vod_entry(vod, e2, 1);
  // No season or episode marker: the title itself names the series, and the episode gets season 1,
  // number 0.
  collect_m3u_vod_entry(vod, make("Pilot", "http://h/series/p.mkv"), 1);
  collect_m3u_vod_entry(vod, e1, 1);  // the same episode twice
  ASSERT_EQ(vod.series.size(), 2u);
  EXPECT_EQ(vod.series[0].source_key, "series|Show|Drama");
  EXPECT_EQ(vod.series[0].name, "Show");
  EXPECT_EQ(vod.series[0].category, "Drama");
  // The logo of the episode that opened the series stays; the second episode's logo goes to its
  // own image.
  EXPECT_EQ(vod.series[0].poster, "http://l/1.jpg");
  EXPECT_EQ(vod.series[0].position, 0u);
  EXPECT_EQ(vod.series[1].source_key, "series|Pilot|");
  EXPECT_EQ(vod.series[1].position, 1u);
  ASSERT_EQ(vod.episodes.size(), 4u);
  const Episode& ep = vod.episodes[1];
  EXPECT_EQ(ep.series_key, "series|Show|Drama");
  // The key is "ep|", the series key, season 1, episode 2, then the full title.
  EXPECT_EQ(ep.source_key, "ep|series|Show|Drama|1|2|Show S01E02");
  EXPECT_EQ(ep.season, 1u);
  EXPECT_EQ(ep.number, 2u);
  EXPECT_EQ(ep.title, "Show S01E02");
  EXPECT_EQ(ep.image, "http://l/2.jpg");
  EXPECT_EQ(ep.stream_url, "http://h/series/2.mkv");
  EXPECT_EQ(vod.episodes[2].season, 1u);
  EXPECT_EQ(vod.episodes[2].number, 0u);
  EXPECT_EQ(vod.episodes[3].source_key, "ep|series|Show|Drama|1|1|Show S01E01#2");
}

}  // namespace
}  // namespace kr
