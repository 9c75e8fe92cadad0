/*
 * Pins down the film pages' helpers for texts, links, file names and picture types, each called
 * directly with no window, server or stored library. Most tests pair an input with the exact
 * result, so a change in rounding, separators or fallbacks shows up as a changed string. Inputs
 * that can't be understood are covered too: depending on the helper they come back unchanged, as
 * no value, or as an escaped id.
 */
#include <gtest/gtest.h>

#include "providers/films.h"
#include "vod/vod_posters.h"
#include "vod/vod_texts.h"

namespace kr {
namespace {

TEST(VodTexts, StoredPositionFollowsTheNinetyFivePercentAndLastMinuteRules) {
  struct Case {
    // Position and duration are in seconds, the stored value in milliseconds: 7200.5 becomes
    // 7200500. A stored 0 means there is nothing to resume.
    double position, duration;
    int64_t stored;
  };
  // Either rule alone gives 0. At 9:01 of 10:00 only 90 % has played, but 59 seconds remain; at
  // 28:30 of 30:00 a minute and a half remains, but exactly 95 % has played. The two rules meet at
  // 20 minutes, where 5 % is one minute.
  const Case cases[] = {
      {94 * 60 + 59, 100 * 60, (94 * 60 + 59) * 1000},  // a 100-minute film just under 95 %
      {95 * 60, 100 * 60, 0},                           // at 95 %
      {9 * 60 + 1, 10 * 60, 0},                         // less than a minute before the end
      {8 * 60 + 59, 10 * 60, (8 * 60 + 59) * 1000},
      {28 * 60 + 30, 30 * 60, 0},  // the 95 % rule comes first for longer items
      {3, 45, 0},                  // a 45-second item always counts as watched
      {7200.5, 0, 7200500},        // an unknown length keeps the position
  };
  for (const Case& c : cases)
    EXPECT_EQ(stored_watch_position_ms(c.position, c.duration), c.stored) << c.position << " of " << c.duration;
}

TEST(VodTexts, TimeAndRunningTimeTexts) {
  // Fractions of a second are cut, not rounded: 2527.9 seconds is 42:07. Hours appear only when
  // there are any, and a negative time reads as zero.
  EXPECT_EQ(vod_time_text(42 * 60 + 7.9), "42:07");
  EXPECT_EQ(vod_time_text(3723), "1:02:03");
  EXPECT_EQ(vod_time_text(-5), "0:00");
  EXPECT_EQ(running_time_text(3600), "1 h 00 min");
  EXPECT_EQ(running_time_text(59), "1 min");
  EXPECT_EQ(running_time_text(95 * 60), "1 h 35 min");
  EXPECT_EQ(running_time_text(65 * 60), "1 h 05 min");
  // Minutes round up here: 2701 seconds is one second past 45 minutes and gives 46, while 2700
  // stays at 45.
  EXPECT_EQ(episode_duration_text(2701), "46 min");
  EXPECT_EQ(episode_duration_text(2700), "45 min");
  EXPECT_EQ(episode_duration_text(std::nullopt), "");
  EXPECT_EQ(film_play_label(std::nullopt), "Play");
  // Takes milliseconds, and the spare 999 must not push the label on to 42:08.
  EXPECT_EQ(film_play_label((42 * 60 + 7) * 1000 + 999), "Resume from 42:07");
  EXPECT_EQ(film_play_label(3723000), "Resume from 1:02:03");
}

TEST(VodTexts, ReleaseDatesAndYears) {
  EXPECT_EQ(release_date_text("2024-03-03T00:00"), "3 March 2024");
  EXPECT_EQ(release_date_text("March 2024"), "March 2024");
  EXPECT_EQ(release_date_text("2024"), "2024");
  // The pattern fits but the day doesn't exist, so the text is returned as given instead of being
  // moved into March.
  EXPECT_EQ(release_date_text("2023-02-30"), "2023-02-30");
  VodTitle t;
  EXPECT_EQ(vod_year(t, std::string("2024")), 2024u);
  EXPECT_EQ(vod_year(t, std::string("20x4-01-01")), std::nullopt);
  // The title's own year wins over the release date; the date is used only while this is unset.
  t.year = 1999;
  EXPECT_EQ(vod_year(t, std::string("2024")), 1999u);
}

TEST(VodTexts, MetaLineKeepsPresentPartsInOrder) {
  VodTitle t;
  EXPECT_EQ(vod_meta_line(t), "");
  // 7.25 is exact in binary, so one decimal is a true tie and goes to the even digit: 7.2, not
  // 7.3.
  t.rating = 7.25f;
  EXPECT_EQ(vod_meta_line(t), "★ 7.2");
  t.year = 2020;
  // A category that is set but empty still counts as present, which leaves the trailing separator.
  // Only an unset part is left out.
  t.category = "";
  EXPECT_EQ(vod_meta_line(t), "2020 · ★ 7.2 · ");
}

TEST(VodTexts, EpisodeTitles) {
  Episode e;
  e.season = 2;
  e.number = 5;
  e.title = "The Return";
  EXPECT_EQ(episode_player_title("Lighthouse", e), "Lighthouse · S2 E5 · The Return");
  // Without a series name the player title drops the season and episode as well, while the
  // download title below keeps S02E05.
  EXPECT_EQ(episode_player_title("", e), "The Return");
  EXPECT_EQ(episode_download_title("Lighthouse", e), "Lighthouse S02E05 The Return");
  EXPECT_EQ(episode_download_title("", e), "S02E05 The Return");
  EXPECT_EQ(episode_play_label(e, 0), "Play S2 E5");
  EXPECT_EQ(episode_play_label(e, 10), "Resume S2 E5");
}

TEST(VodTexts, FileNamesKeepLettersOfAnyScript) {
  EXPECT_EQ(proposed_poster_file_name("Amélie: The Return?"), "Amélie_ The Return_ poster.jpg");
  EXPECT_EQ(sanitize_poster_name("Amélie: Part 2/3?", 80), "Amélie_ Part 2_3_");
  EXPECT_EQ(sanitize_poster_name("Tom & Jerry (1940)", 80), "Tom & Jerry (1940)");
  // Download names are stricter than poster names: the ampersand and both brackets become
  // underscores too, one for each character.
  EXPECT_EQ(sanitize_download_name("Tom & Jerry (1940)", 90), "Tom _ Jerry _1940_");
  EXPECT_EQ(sanitize_poster_name(std::string(100, 'a'), 80), std::string(80, 'a'));
  EXPECT_EQ(sanitize_poster_name("東京物語", 80), "東京物語");
  EXPECT_EQ(proposed_poster_file_name(""), " poster.jpg");
  // Spaces alone are trimmed to nothing, so the result equals that of an empty name; the space
  // before "poster" belongs to the suffix.
  EXPECT_EQ(proposed_poster_file_name("   "), " poster.jpg");
}

TEST(VodTexts, TrailerKeysOpenAsLinksOnlyWhenTheyAreWebAddresses) {
  const std::string watch(kTrailerWatchPrefix);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"abc", watch + "abc"},
      {"https://videos.example/t/1", "https://videos.example/t/1"},
      {"http://videos.example/t/2?x=1", "http://videos.example/t/2?x=1"},
      // A scheme compares without case, and the link opens as it was given.
      {"HTTPS://videos.example/t/1", "HTTPS://videos.example/t/1"},
      {"HTTP://videos.example/t/2", "HTTP://videos.example/t/2"},
      {"HtTpS://videos.example/t/3", "HtTpS://videos.example/t/3"},
      // A scheme without a host, other schemes and injected text stay ids on the watch page.
      {"HTTPS://", watch + "HTTPS%3A%2F%2F"},
      {"HTTPx", watch + "HTTPx"},
      {"http:", watch + "http%3A"},
      {"https://", watch + "https%3A%2F%2F"},
      {"javascript:alert(1)", watch + "javascript%3Aalert%281%29"},
      {"file:///etc/passwd", watch + "file%3A%2F%2F%2Fetc%2Fpasswd"},
      {"a b&c", watch + "a%20b%26c"},
      {" ", watch + "%20"},
  };
  // Anything that isn't http or https with a host is percent-encoded behind the prefix. In "a b&c"
  // the ampersand becomes %26, since left bare it would start a new query parameter and cut the id
  // short.
  for (const auto& [key, url] : cases) EXPECT_EQ(trailer_url(key), url) << key;
  EXPECT_EQ(trailer_url("a b", "https://trailers.example/watch?v="), "https://trailers.example/watch?v=a%20b");
}

TEST(VodTexts, StreamReferenceRules) {
  EXPECT_TRUE(is_portal_stream_ref("stalker-vod:12"));
  EXPECT_TRUE(is_portal_stream_ref("stalker-archive:3"));
  // Shares the letters of "stalker-vod" but not the colon after them, so the match has to include
  // the colon.
  EXPECT_FALSE(is_portal_stream_ref("stalker-vodka:1"));
  // The id ends before the file extension: 812.mkv gives 812. The last case shows that a plain web
  // address isn't searched for an id, even with the same file name.
  EXPECT_EQ(xtream_film_id("xtream:movie:812.mkv"), "812");
  EXPECT_EQ(xtream_film_id("xtream:movie:77"), "77");
  EXPECT_EQ(xtream_film_id("http://host/movie/u/p/812.mkv"), std::nullopt);
}

TEST(PosterFiles, TypeFromTheFirstBytes) {
  EXPECT_EQ(sniff_picture_type("\xFF\xD8\xFF\xE0"), "jpg");
  EXPECT_EQ(sniff_picture_type("\x89PNG\r\n"), "png");
  EXPECT_EQ(sniff_picture_type("GIF89a"), "gif");
  // The length is given because the text holds zero bytes and would otherwise end after RIFF,
  // before the WEBP mark that decides the type.
  EXPECT_EQ(sniff_picture_type(std::string("RIFF\0\0\0\0WEBPVP8 ", 16)), "webp");
  EXPECT_EQ(sniff_picture_type("RIFF\0\0\0\0WAVE"), std::nullopt);
  EXPECT_EQ(sniff_picture_type("\xFF\xD8"), std::nullopt);
  EXPECT_EQ(sniff_picture_type("<!DOCTYPE html>"), std::nullopt);
}

TEST(PosterFiles, SavedExtensionFollowsThePicture) {
  struct Case {
    const char* target;
    const char* type;
    const char* written;
  };
  // An ending of jpg, jpeg or png in any case is kept whatever the picture is. A gif ending on a
  // PNG picture is replaced, and a name without an ending gets the picture's type. The leading dot
  // of ".hidden" starts a name, not an extension, so .png is added after it.
  const Case cases[] = {
      // A typed name asking for a format that is written keeps it: the picture is converted.
      {"/tmp/Film poster.jpg", "png", "/tmp/Film poster.jpg"},
      {"/tmp/p.JPEG", "jpg", "/tmp/p.JPEG"},
      {"/tmp/p.JPEG", "webp", "/tmp/p.JPEG"},
      {"/tmp/p.png", "gif", "/tmp/p.png"},
      {"/tmp/p.gif", "png", "/tmp/p.png"},
      {"/tmp/p", "gif", "/tmp/p.gif"},
      {"/tmp/.hidden", "png", "/tmp/.hidden.png"},
      {"/tmp/a.b.Png", "png", "/tmp/a.b.Png"},
  };
  for (const Case& c : cases) EXPECT_EQ(final_poster_path(c.target, c.type).string(), c.written) << c.target;
}

}  // namespace
}  // namespace kr
