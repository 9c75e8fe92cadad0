#include "search/search_texts.h"

#include <algorithm>

#include "guide/programme_times.h"
#include "images/logos.h"
#include "jobs/playlist_job.h"
#include "playback/status_text.h"
#include "spine/qt_text.h"

namespace kr {

std::string format_section_heading(std::string_view label, uint64_t shown, uint64_t total) {
  const std::string head = std::string(label) + " · ";
  if (total <= shown) return head + jobs::format_count(total);
  return head + std::to_string(shown) + " of " + jobs::format_count(total);
}

GuideResultCard build_search_programme_row(const Channel& channel, const Programme& programme, int64_t now,
                                           bool reminded) {
  GuideResultCard row;
  row.title = to_qstring(programme.title);
  row.channel_name = to_qstring(channel.name);
  row.on_now = now >= programme.start && now < programme.stop;
  if (row.on_now) {
    const int64_t left = programme.stop - now + 59'999;
    const std::string left_text =
        left > 3'599'999 ? std::to_string(left / 3'600'000) + " h " + std::to_string((left / 60'000) % 60) + " min left"
                         : std::to_string(left / 60'000) + " min left";
    row.time_line = to_qstring("On now · " + left_text);
    const float elapsed = static_cast<float>(now - programme.start);
    const float length = static_cast<float>(programme.stop - programme.start);
    row.progress = length > 0 ? std::clamp(elapsed / length, 0.0f, 1.0f) : 0.0f;
    row.reminder_set = false;
  } else {
    const std::string start_day = format_short_day(programme.start);
    const std::string day = start_day == format_short_day(now) ? std::string("Today") : start_day;
    row.time_line =
        to_qstring(day + " " + format_clock_time(programme.start) + " – " + format_clock_time(programme.stop));
    row.progress = 0;
    row.reminder_set = reminded;
  }
  return row;
}

std::string search_title_line(std::optional<uint32_t> year, const std::optional<std::string>& category) {
  std::string out = year ? std::to_string(*year) : std::string();
  if (category && !category->empty()) out += (out.empty() ? "" : " · ") + *category;
  return out;
}

PosterCard search_poster_card(std::string_view name, std::optional<uint32_t> year,
                              const std::optional<std::string>& category, const std::optional<std::string>& poster,
                              ImageCache* posters) {
  PosterCard card;
  card.title = to_qstring(name);
  card.meta_line = to_qstring(search_title_line(year, category));
  card.initials = to_qstring(channel_initials(name));
  card.has_poster = poster.has_value() && !poster->empty();
  if (card.has_poster && posters) {
    if (auto picture = posters->get(*poster)) card.poster_image = *picture;
  }
  return card;
}

}  // namespace kr
