#pragma once

// A portal's films and series, listed category by category and page by page, and the
// seasons and episodes of one series.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "db/vod.h"
#include "stalker/session.h"

namespace kr {

// Called after each category with the number of rows read so far.
using StalkerProgress = std::function<void(size_t rows)>;

// Listings stop after this many pages, whatever the portal claims.
inline constexpr int64_t kStalkerMaxPages = 400;

// Every item of one category's listing, all pages.
Result<std::vector<nlohmann::json>> stalker_ordered_list(StalkerSession& session, std::string_view type,
                                                         std::string_view category);

// Texts within their caps (base/field_caps.h), counted in `cuts`.
Result<std::vector<VodTitle>> stalker_vod_titles(StalkerSession& session, int64_t playlist_id,
                                                 const StalkerProgress& progress = {}, TextCuts* cuts = nullptr);
Result<std::vector<SeriesTitle>> stalker_series_titles(StalkerSession& session, int64_t playlist_id,
                                                       const StalkerProgress& progress = {}, TextCuts* cuts = nullptr);

// The seasons of one series (first page only) as episode rows, by season then number.
Result<std::vector<Episode>> stalker_series_episodes(StalkerSession& session, int64_t playlist_id,
                                                     std::string_view series_id);

}  // namespace kr
