#pragma once
// Clock and day texts of programme times, the time left of a programme and its progress, the half-hour
// grid of the guide window, and the placeholder colour shown where a channel has no logo.

#include <QColor>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/guide.h"

namespace kr {

// "%H:%M" in local time; the empty text outside the date library's years.
std::string format_clock_time(int64_t ms);
// "%a %-d %b" in local time with English names, e.g. "Tue 15 Dec"; the empty text out of range.
std::string format_short_day(int64_t ms);
// Rounded down (toward minus infinity) to a whole half hour.
int64_t floor_to_half_hour(int64_t ms);
// "N min left" or "H h M min left", the remaining time rounded up to whole minutes.
std::string time_left_text(const Programme& programme, int64_t now_ms);
// The part of the programme already past, 0 to 1; 0 for a programme without length.
float programme_progress(const Programme& programme, int64_t now_ms);
// One of eight opaque colours, chosen by a hash of the name's UTF-16 code units.
QColor placeholder_colour(std::string_view name);

}  // namespace kr
