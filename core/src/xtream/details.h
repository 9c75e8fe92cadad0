#pragma once

// Film and series details and a series' episodes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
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

VodInfo read_vod_info(const Json& info);
// Every field from `first` where it has one, else from `second`.
VodInfo merge_vod_info(const VodInfo& first, const VodInfo& second);
std::vector<Episode> read_xtream_episodes(const Json& answer, int64_t playlist_id, std::string_view series_id);

Result<VodInfo> xtream_vod_info(const XtreamClient& client, std::string_view film_id);
Result<VodInfo> xtream_series_info(const XtreamClient& client, std::string_view series_id);
Result<std::vector<Episode>> xtream_series_episodes(const XtreamClient& client, int64_t playlist_id,
                                                    std::string_view series_id);

}  // namespace kr::xtream
