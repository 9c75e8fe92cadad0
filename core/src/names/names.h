#pragma once

// Display forms of provider names: channel names without country prefixes and quality
// marks, the year of a film title, the season and episode of an episode title, and the
// full-size form of a poster link.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The display name of a channel; the switches are the settings tidy_prefixes and tidy_suffixes.
std::string tidy_channel_name(std::string_view name, bool prefixes, bool suffixes);

// 'Inception (2010)' gives 2010; a title without a trailing year gives nothing.
std::optional<uint32_t> title_year(std::string_view title);

struct EpisodeTitle {
  std::string name;  // the series name
  uint32_t season = 1;
  uint32_t episode = 0;
  bool operator==(const EpisodeTitle&) const = default;
};

// 'Show S02E05 Title' gives {"Show", 2, 5}; a title without a season mark is its own series.
EpisodeTitle split_episode_title(std::string_view title);

// A poster of the public film database at a reduced size becomes the original-size image.
std::string full_size_poster_url(std::string_view url);

}  // namespace kr
