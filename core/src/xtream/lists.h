#pragma once

// Films and series lists of an Xtream account, and a series found by category and title.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/vod.h"
#include "xtream/client.h"
#include "xtream/details.h"
#include "xtream/live.h"

namespace kr::xtream {

extern const std::vector<std::string_view> kVodStreamKeys;
extern const std::vector<std::string_view> kSeriesKeys;

// The film and series category maps (ids and names trimmed).
CategoryMap vod_category_map(const Json& categories, TextCuts* cuts = nullptr);

// Their texts within their caps (counted in `cuts`).
std::optional<VodTitle> read_xtream_vod_stream(const Json& element, const CategoryMap& categories, int64_t playlist_id,
                                               uint32_t position, TextCuts* cuts = nullptr);
std::optional<SeriesTitle> read_xtream_series_element(const Json& element, const CategoryMap& categories,
                                                      int64_t playlist_id, uint32_t position, TextCuts* cuts = nullptr);

std::vector<VodTitle> read_xtream_vod_streams(const Json& categories, const Json& list, int64_t playlist_id);
std::vector<SeriesTitle> read_xtream_series(const Json& categories, const Json& list, int64_t playlist_id);

// The films and the series as they download (see xtream_request_rows).
Status xtream_vod_rows(const XtreamClient& client, int64_t playlist_id, const std::function<bool(VodTitle&&)>& on_film,
                       const std::function<void(size_t)>& on_size_hint = {}, TextCuts* cuts = nullptr);
Status xtream_series_rows(const XtreamClient& client, int64_t playlist_id,
                          const std::function<bool(SeriesTitle&&)>& on_series,
                          const std::function<void(size_t)>& on_size_hint = {}, TextCuts* cuts = nullptr);
Result<std::vector<VodTitle>> xtream_vod_list(const XtreamClient& client, int64_t playlist_id);
Result<std::vector<SeriesTitle>> xtream_series_list(const XtreamClient& client, int64_t playlist_id);

// None when the category or the series is not there.
Result<std::optional<VodInfo>> xtream_find_series_info(const XtreamClient& client, std::string_view category_name,
                                                       std::string_view series_name);

// Letters and digits only, lower-cased: "The Office (US)" and "the office us" meet.
std::string title_match_key(std::string_view text);

}  // namespace kr::xtream
