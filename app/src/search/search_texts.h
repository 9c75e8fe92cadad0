#pragma once
// The texts and rows the search page shows: section headings, a programme's tile, a title's poster card.

#include <cstdint>
#include <string>
#include <string_view>

#include "component_records.h"
#include "db/channels.h"
#include "db/guide.h"
#include "db/vod.h"
#include "guide_records.h"

namespace kr {

class ImageCache;

// "Channels · 60 of 1,234" when fewer are shown than found, else "Channels · 60".
std::string format_section_heading(std::string_view label, uint64_t shown, uint64_t total);

// A programme result at `now`: the time left while it is on ("On now · 1 h 1 min left"), else its day and
// times ("Today 21:00 – 22:00"). `reminded` is only taken for a programme not on now.
GuideResultCard build_search_programme_row(const Channel& channel, const Programme& programme, int64_t now,
                                           bool reminded);

// The year and the category, joined by " · ".
std::string search_title_line(std::optional<uint32_t> year, const std::optional<std::string>& category);
// A film or series result; the poster comes from `posters` when it has arrived.
PosterCard search_poster_card(std::string_view name, std::optional<uint32_t> year,
                              const std::optional<std::string>& category, const std::optional<std::string>& poster,
                              ImageCache* posters);

}  // namespace kr
