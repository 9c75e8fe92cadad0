#pragma once

// Film and series details and a series' episodes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "db/vod.h"
#include "xtream/client.h"

namespace kr {

// A title's provider details; every field optional.
struct VodInfo {
  std::optional<std::string> plot{};
  std::optional<std::string> cast{};
  std::optional<std::string> director{};
  std::optional<std::string> genre{};
  std::optional<std::string> release_date{};
  std::optional<std::string> country{};
  std::optional<std::string> age_rating{};
  std::optional<std::string> backdrop{};
  std::optional<std::string> image{};
  std::optional<std::string> trailer{};
  std::optional<uint32_t> duration_secs{};
  std::optional<float> rating{};  // 0 to 10
  bool operator==(const VodInfo&) const = default;
};

}  // namespace kr

namespace kr::xtream {

// No real series has more: the episodes and seasons past them are left out and counted.
inline constexpr size_t kMaxSeriesEpisodes = 50'000;
inline constexpr size_t kMaxSeriesSeasons = 1'000;

// The members read_vod_info reads.
inline constexpr std::string_view kVodInfoKeys[] = {"plot",          "description",   "cast",
                                                    "actors",        "director",      "genre",
                                                    "country",       "releasedate",   "releaseDate",
                                                    "release_date",  "age",           "mpaa_rating",
                                                    "certification", "backdrop_path", "movie_image",
                                                    "cover_big",     "cover",         "youtube_trailer",
                                                    "duration_secs", "duration",      "episode_run_time",
                                                    "rating",        "rating_5based"};

// What a get_series_info answer is read for by read_xtream_episodes: its members, and the episodes object's
// season names whatever they are.
const WantedMembers& series_episodes_members();

VodInfo read_vod_info(const Json& info);
// Every field from `first` where it has one, else from `second`.
VodInfo merge_vod_info(const VodInfo& first, const VodInfo& second);
// Episodes and seasons past their caps are left out, counted in `cuts`.
std::vector<Episode> read_xtream_episodes(const Json& answer, int64_t playlist_id, std::string_view series_id,
                                          TextCuts* cuts = nullptr);

Result<VodInfo> xtream_vod_info(const XtreamClient& client, std::string_view film_id);
Result<VodInfo> xtream_series_info(const XtreamClient& client, std::string_view series_id);
Result<std::vector<Episode>> xtream_series_episodes(const XtreamClient& client, int64_t playlist_id,
                                                    std::string_view series_id, TextCuts* cuts = nullptr);

}  // namespace kr::xtream
