/*
 * Turns titles, episodes, times and keys into the texts the films and series pages show, and holds
 * the small rules for stored positions, file names and trailer addresses. The functions share no
 * state, so the order of calls is free. Some feed each other: `stored_watch_position_ms` gives 0
 * for a title watched to its end, and `film_play_label` turns that 0 into "Play" instead of a
 * resume time.
 */
#include "vod/vod_texts.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/text.h"
#include "db/stream_ref.h"
#include "spine/opener.h"

namespace kr {

namespace {

// printf into a short text.
template <class... A>
std::string printed(const char* format, A... args) {
  // `snprintf` cuts at 127 characters and still ends the text, so only numbers go through here;
  // names and titles of unknown length are joined on as strings by the callers.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

std::string one_decimal(float value) { return printed("%.1f", static_cast<double>(value)); }

std::string vod_meta_line(const VodTitle& title) {
  std::string out;
  bool any = false;
  auto add_part = [&](const std::string& part) {
    if (any) out += " · ";
    out += part;
    any = true;
  };
  if (title.year) add_part(std::to_string(*title.year));
  if (title.rating) add_part("★ " + one_decimal(*title.rating));
  if (title.category) add_part(*title.category);
  return out;
}

std::string vod_time_text(double seconds) {
  // The test comes before the cast, as converting NaN or infinity to an integer is undefined. The
  // cast drops the fraction: 59.9 shows as "0:59".
  const int64_t s = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(seconds) : 0;
  // `int64_t` is `long` on some platforms, and `%lld` needs exactly `long long`.
  const auto n = [](int64_t v) { return static_cast<long long>(v); };
  if (s < 3600) return printed("%lld:%02lld", n(s / 60), n(s % 60));
  return printed("%lld:%02lld:%02lld", n(s / 3600), n((s / 60) % 60), n(s % 60));
}

std::string running_time_text(uint32_t seconds) {
  // Rounds up by the remainder rather than by adding 59 first, which would wrap near the top of
  // `uint32_t`. 3541 seconds give 59 + 1 = 60 minutes and so "1 h 00 min".
  const uint32_t minutes = seconds / 60 + (seconds % 60 ? 1 : 0);
  if (minutes < 60) return std::to_string(minutes) + " min";
  return printed("%u h %02u min", minutes / 60, minutes % 60);
}

std::string release_date_text(std::string_view text) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  // Ten bytes hold a full date, so a time after it is dropped: "2024-03-03 20:15" becomes "3 March
  // 2024". After a one-digit month and day the cut leaves "2024-3-3 2", and the text comes back
  // unchanged.
  const std::string_view head = text.substr(0, std::min<size_t>(text.size(), 10));
  // %Y-%m-%d: digits, "-", digits, "-", digits, nothing after.
  auto number = [](std::string_view s, size_t& pos, size_t max_digits) -> std::optional<int> {
    size_t start = pos;
    int v = 0;
    while (pos < s.size() && pos - start < max_digits && s[pos] >= '0' && s[pos] <= '9') v = v * 10 + (s[pos++] - '0');
    if (pos == start) return std::nullopt;
    return v;
  };
  size_t pos = 0;
  const auto y = number(head, pos, 4);
  if (!y || pos >= head.size() || head[pos++] != '-') return std::string(text);
  const auto m = number(head, pos, 2);
  if (!m || pos >= head.size() || head[pos++] != '-') return std::string(text);
  const auto d = number(head, pos, 2);
  if (!d || pos != head.size()) return std::string(text);
  const std::chrono::year_month_day date{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                         std::chrono::day(static_cast<unsigned>(*d))};
  // Also guards the month table below: month 0 or 13 would index outside it. 30 February is
  // refused here too.
  if (!date.ok()) return std::string(text);
  return std::to_string(*d) + " " + kMonths[*m - 1] + " " + std::to_string(*y);
}

std::optional<uint32_t> vod_year(const VodTitle& title, const std::optional<std::string>& release_date) {
  if (title.year) return title.year;
  if (!release_date || release_date->size() < 4) return std::nullopt;
  uint32_t y = 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = (*release_date)[i];
    if (c < '0' || c > '9') return std::nullopt;
    y = y * 10 + static_cast<uint32_t>(c - '0');
  }
  return y;
}

std::string season_count_text(size_t seasons) {
  return seasons == 1 ? std::string("1 season") : std::to_string(seasons) + " seasons";
}

std::string film_play_label(std::optional<int64_t> position_ms) {
  if (!position_ms || *position_ms <= 0) return "Play";
  return "Resume from " + vod_time_text(static_cast<double>(*position_ms / 1000));
}

std::string episode_play_label(const Episode& episode, int64_t position_ms) {
  return std::string(position_ms > 0 ? "Resume" : "Play") + " S" + std::to_string(episode.season) + " E" +
         std::to_string(episode.number);
}

std::string episode_duration_text(const std::optional<uint32_t>& seconds) {
  if (!seconds) return {};
  return std::to_string(*seconds / 60 + (*seconds % 60 ? 1 : 0)) + " min";
}

std::string episode_player_title(std::string_view series_name, const Episode& episode) {
  if (series_name.empty()) return episode.title;
  return std::string(series_name) + " · S" + std::to_string(episode.season) + " E" + std::to_string(episode.number) +
         " · " + episode.title;
}

std::string episode_download_title(std::string_view series_name, const Episode& episode) {
  return trimmed(std::string(series_name) + printed(" S%02uE%02u ", episode.season, episode.number) + episode.title);
}

std::string on_demand_failed_text(bool episode, bool idle) {
  const std::string what = episode ? "This episode" : "This film";
  if (idle) return what + " did not play: the provider may have removed it, or refused it.";
  return what + " did not start: no picture after 20 seconds. The provider may be slow or refusing it.";
}

int64_t whole_ms(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  return static_cast<int64_t>(seconds * 1000.0);
}

int64_t stored_watch_position_ms(double position_s, double duration_s) {
  // Over 20 minutes the 95 % mark comes first (6840 of 7200 s); for shorter titles the last minute
  // does (past 540 of 600 s). Under a minute long, even position 0 counts as watched to the end. A
  // duration of 0 or less counts as unknown and the position is kept.
  if (duration_s > 0 && (position_s >= 0.95 * duration_s || position_s > duration_s - 60)) return 0;
  return whole_ms(position_s);
}

std::string trailer_url(std::string_view key, std::string_view watch_page) {
  if (key.empty()) return {};
  // An http(s) link, its scheme in any case, opens as it is; "javascript:" and "file:" keys are ids.
  const std::string head = ascii_lower(key.substr(0, 8));
  // Only the lower-cased copy is compared; the key itself keeps its case. A link that
  // `is_openable_web_url` refuses falls through and is encoded like an id.
  if ((head.starts_with("http://") || head.starts_with("https://")) && is_openable_web_url(key))
    return std::string(key);
  // Unreserved characters stay; everything else is encoded so the key cannot change the address.
  std::string out(watch_page);
  static constexpr char kHex[] = "0123456789ABCDEF";
  // `c` must be unsigned: a byte above 127 in a signed `char` would give a negative index into
  // `kHex`. "é" is the bytes C3 A9 and becomes "%C3%A9".
  for (unsigned char c : key) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

bool is_portal_stream_ref(std::string_view ref) { return StreamRef::read(ref).road() == StreamRoad::Portal; }

namespace {

std::string sanitize_name(std::string_view name, size_t limit, std::string_view extra) {
  std::string out;
  size_t pos = 0;
  // `n` counts characters while `pos` walks bytes, so the limit does not cut a multi-byte
  // character in half.
  for (size_t n = 0; n < limit && pos < name.size(); ++n) {
    const size_t start = pos;
    const char32_t c = next_code_point(name, pos);
    // The `c < 0x80` test must precede the narrowing: "…" is U+2026, whose low byte 0x26 is "&"
    // and would otherwise pass as an allowed extra.
    const bool kept = is_alphanumeric(c) || (c < 0x80 && extra.find(static_cast<char>(c)) != std::string_view::npos);
    if (kept && c != 0xFFFD) {
      out.append(name.substr(start, pos - start));
    } else {
      out.push_back('_');
    }
  }
  return out;
}

}  // namespace

std::string sanitize_poster_name(std::string_view name, size_t limit) { return sanitize_name(name, limit, " .-()'&"); }

std::string proposed_poster_file_name(std::string_view title_name) {
  return trimmed(sanitize_poster_name(title_name, 80)) + " poster.jpg";
}

std::string title_reference(int64_t playlist_id, std::string_view source_key) {
  // The id holds no colon, so the first one marks where the source key starts, even when the key
  // contains more.
  return std::to_string(playlist_id) + ":" + std::string(source_key);
}

}  // namespace kr
