/*
 * Runs tables of raw names, titles and poster URLs through the text helpers and compares the
 * results, with no state kept between rows. Input that a pattern does not fit comes back whole, as
 * nullopt or with default numbers, depending on the helper. One further test covers the length
 * limit that three of the helpers respect.
 */
#include <gtest/gtest.h>

#include "names/names.h"

namespace kr {
// Lets GoogleTest print readable values when a split fails. It must stay in kr, outside the
// unnamed namespace, because argument-dependent lookup searches the namespace of EpisodeTitle.
void PrintTo(const EpisodeTitle& t, std::ostream* os) {
  *os << "{" << t.name << ", " << t.season << ", " << t.episode << "}";
}

namespace {

TEST(TidyChannelName, Table) {
  struct Case {
    std::string name;
    bool prefixes, suffixes;
    std::string tidy;
  };
  // Tags come off repeatedly, as in "ESPN HD 1080P", which loses both. A removal that would leave
  // nothing is not made, so "HD" and "UK |" survive. Outer blanks go even with both flags off.
  const Case cases[] = {
      {"UK | BBC One HD", true, true, "BBC One"},
      {"FR: TF1 FHD", true, true, "TF1"},
      {"[VIP] Sky Sports 1 1080p", true, true, "Sky Sports 1"},
      {"ESPN HD 1080P", true, true, "ESPN"},
      {"CNN (720p)", true, true, "CNN"},
      {"UK - Channel 4 ᴴᴰ", true, true, "Channel 4"},
      {"(US) NBC", true, false, "NBC"},
      {"| VIP|| DE : Das Erste", true, false, "Das Erste"},
      {" UK | BBC One HD ", false, false, "UK | BBC One HD"},
      {"UK | BBC One HD", true, false, "BBC One HD"},
      {"UK | BBC One HD", false, true, "UK | BBC One"},
      {"HD", true, true, "HD"},
      {"UK |", true, false, "UK |"},
      {"News -", false, true, "News"},
      {"Sport |", false, true, "Sport"},
      {"uk | lower", true, false, "lower"},          // the first alternative takes lower case
      {"fr: lower", true, false, "fr: lower"},       // the colon form wants capitals
      {"A| B| C| D| Name", true, false, "D| Name"},  // at most three removals
      {"Film 4K HEVC 50 FPS UHD", false, true, "Film 4K"},
      {"   ", true, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tidy_channel_name(c.name, c.prefixes, c.suffixes), c.tidy)
        << "'" << c.name << "' " << c.prefixes << c.suffixes;
}

TEST(TidyChannelName, LongNamesAreNotFedToThePatterns) {
  // The suffix pattern backtracks quadratically on a long run of spaces: such names are shown whole.
  const std::string name = "A" + std::string(40000, ' ') + "B";
  EXPECT_EQ(tidy_channel_name(name, true, true), name);
  EXPECT_EQ(split_episode_title(name).name, name);
  // The same ending on a short title would give 2010; here the length rules it out.
  EXPECT_EQ(title_year(name + " 2010"), std::nullopt);
}

TEST(TitleYear, Table) {
  struct Case {
    std::string title;
    std::optional<uint32_t> year;
  };
  // The year must close the title, trailing blanks aside, and have a name before it: "Up (2009)
  // HD" and a bare "2010" give none.
  const Case cases[] = {{"Inception (2010)", 2010}, {"Blade Runner 2049", 2049}, {"Film (1899)", std::nullopt},
                        {"2010", std::nullopt},     {"Heat [1995]  ", 1995},     {"Up (2009) HD", std::nullopt},
                        {"Alien 1979 ", 1979}};
  for (const auto& c : cases) EXPECT_EQ(title_year(c.title), c.year) << c.title;
}

TEST(SplitEpisodeTitle, Table) {
  struct Case {
    std::string title;
    EpisodeTitle split;
  };
  // The name is what precedes the marker, minus separators: "Show - S1 E2" gives Show, 1, 2. With
  // nothing before the marker the whole title is the name, and with no marker the numbers are 1
  // and 0.
  const Case cases[] = {
      {"Show S02E05 Title", {"Show", 2, 5}},
      {"Show 1x03", {"Show", 1, 3}},
      {"S01E01", {"S01E01", 1, 1}},
      {"Pilot", {"Pilot", 1, 0}},
      {"The.Show.s10.e120", {"The.Show", 10, 120}},
      {"Show - S1 E2", {"Show", 1, 2}},
      {"Show 1x0345", {"Show 1x0345", 1, 0}},  // the x form needs a word end after the number
  };
  for (const auto& c : cases) EXPECT_EQ(split_episode_title(c.title), c.split) << c.title;
}

TEST(FullSizePosterUrl, Table) {
  struct Case {
    std::string url, full;
  };
  // The size segment changes just on this host and with a path after it; the last row ends at the
  // size and is left as it is.
  const Case cases[] = {
      {"https://image.tmdb.org/t/p/w342/x.jpg", "https://image.tmdb.org/t/p/original/x.jpg"},
      {"http://image.tmdb.org/t/p/w500/a/b.jpg", "http://image.tmdb.org/t/p/original/a/b.jpg"},
      {"https://other.host/t/p/w342/x.jpg", "https://other.host/t/p/w342/x.jpg"},
      {"https://image.tmdb.org/t/p/w342", "https://image.tmdb.org/t/p/w342"},
  };
  for (const auto& c : cases) EXPECT_EQ(full_size_poster_url(c.url), c.full) << c.url;
}

}  // namespace
}  // namespace kr
