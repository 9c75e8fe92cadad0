/*
 * Builds the link that plays a past programme from a live stream's link and the programme's times.
 * build_catchup_url is the entry: it checks the length, shifts both ends by the request's offset,
 * and picks a link style by mode. Template modes expand placeholders through
 * expand_catchup_template, while the Flussonic and Xtream modes put the times into fixed path
 * layouts. Times are Unix seconds throughout and are split into calendar parts only when written
 * out, in UTC except for Xtream links, which use the account's time zone. Failures a caller can
 * show come back as CoreError messages.
 */
#include "catchup/catchup.h"

#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <vector>

#include "base/text.h"
#include "http/url.h"
#include "xtream/links.h"

namespace kr {

namespace {

// Provider times come from outside: wrap instead of overflowing.
int64_t add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
// The subtraction is done on unsigned values, where wrapping is defined; signed overflow would be
// undefined behaviour.
int64_t sub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }

// The date library's years run from -32767 to 32767.
constexpr int64_t kMinSeconds = -1096193779200;  // -32767-01-01
constexpr int64_t kMaxSeconds = 971890963199;    // 32767-12-31 23:59:59

DateParts parts_of(int64_t secs) {
  // Beyond these limits the year would not fit the date library's type, so empty parts are
  // returned instead of a wrong date.
  if (secs < kMinSeconds || secs > kMaxSeconds) return {};
  const date::sys_seconds t{std::chrono::seconds(secs)};
  // Floor rounds towards the past, so times before 1970 land on the right day: -1 second is
  // 23:59:59 on 1969-12-31, not a negative time on 1970-01-01.
  const auto day = date::floor<date::days>(t);
  const date::year_month_day ymd(day);
  if (!ymd.ok()) return {};
  const date::hh_mm_ss hms(t - day);
  return {static_cast<int>(ymd.year()),
          static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()),
          static_cast<unsigned>(hms.hours().count()),
          static_cast<unsigned>(hms.minutes().count()),
          static_cast<unsigned>(hms.seconds().count())};
}

// Letters are case-sensitive: m is the month and M the minute. Everything else is copied, so
// "Y-m-d" gives text like "2024-03-05". There is no way to escape a letter, so literal words in a
// format that contain these letters are changed too.
std::string letter_pattern(std::string_view format, int64_t secs) {
  const DateParts p = utc_parts(secs);
  std::string out;
  for (char c : format) {
    switch (c) {
      case 'Y':
        out += std::to_string(p.year);
        break;
      case 'm':
        out += two_digits(p.month);
        break;
      case 'd':
        out += two_digits(p.day);
        break;
      case 'H':
        out += two_digits(p.hour);
        break;
      case 'M':
        out += two_digits(p.minute);
        break;
      case 'S':
        out += two_digits(p.second);
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// An optional sign, then digits only; none on anything else or overflow.
std::optional<int64_t> format_number(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tests for overflow before multiplying. The magnitude is gathered as a positive number, so
    // INT64_MIN itself is refused, and the negation below cannot overflow.
    if (n > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// The format of a duration or offset is a divisor: 5400 with "60" gives 90. The division drops the
// remainder, and a missing, non-numeric, zero or negative divisor leaves the plain seconds.
std::string divided(int64_t value, const std::optional<std::string_view>& format) {
  if (format) {
    if (auto d = format_number(*format); d && *d > 0) return std::to_string(value / *d);
  }
  return std::to_string(value);
}

// The expansion of one placeholder, or none for a name it does not know.
std::optional<std::string> placeholder_value(std::string_view name, const std::optional<std::string_view>& format,
                                             int64_t start, int64_t end, int64_t now) {
  // The single-letter names always describe the programme's start in UTC. For the end or the
  // current time a template uses a named value with a format, such as {end:H}.
  const DateParts p = utc_parts(start);
  if (name == "Y") return std::to_string(p.year);
  if (name == "m") return two_digits(p.month);
  if (name == "d") return two_digits(p.day);
  if (name == "H") return two_digits(p.hour);
  if (name == "M") return two_digits(p.minute);
  if (name == "S") return two_digits(p.second);
  // Without a format the value is written as Unix seconds; with one, as UTC calendar text.
  auto time_value = [&](int64_t secs) { return format ? letter_pattern(*format, secs) : std::to_string(secs); };
  if (name == "utc" || name == "start") return time_value(start);
  if (name == "end" || name == "utcend") return time_value(end);
  if (name == "now" || name == "lutc" || name == "timestamp") return time_value(now);
  // How long ago the programme started, measured from the already shifted start.
  if (name == "offset") return divided(sub(now, start), format);
  if (name == "duration") return divided(sub(end, start), format);
  return std::nullopt;
}

std::string resolve_against(std::string_view t, std::string_view live) {
  if (t.find("://") != std::string_view::npos) return std::string(t);
  if (t.starts_with('?') || t.starts_with('&')) return std::string(live) + std::string(t);
  const size_t scheme = live.find("://");
  if (t.starts_with('/') && scheme != std::string_view::npos && scheme > 0) {
    // The search starts behind "://" so that its slashes are not taken for the path. With no path
    // at all, npos makes substr keep the whole live link.
    const size_t path = live.find('/', scheme + 3);
    return std::string(live.substr(0, path)) + std::string(t);
  }
  const size_t last = live.rfind('/');
  return std::string(live.substr(0, last)) + "/" + std::string(t);
}

bool is_blank(const std::optional<std::string>& s) { return !s || trim(*s).empty(); }

}  // namespace

std::string two_digits(uint64_t n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

DateParts utc_parts(int64_t unix_seconds) { return parts_of(unix_seconds); }

DateParts zone_parts(int64_t unix_seconds, std::optional<std::string_view> zone) {
  // The range is tested before the zone lookup, so the date library never gets a time outside its
  // calendar.
  if (!zone || trim(*zone).empty() || unix_seconds < kMinSeconds || unix_seconds > kMaxSeconds) {
    return utc_parts(unix_seconds);
  }
  try {
    const date::time_zone* tz = date::locate_zone(trim(*zone));
    const auto info = tz->get_info(date::sys_seconds{std::chrono::seconds(unix_seconds)});
    // Adding the zone's offset at that moment, daylight saving included, lets the UTC splitter
    // produce local parts. parts_of checks the range again, as the sum can cross a limit.
    return parts_of(add(unix_seconds, info.offset.count()));
  } catch (const std::exception&) {
    return utc_parts(unix_seconds);  // not a zone the system knows
  }
}

// Accepts both {name} and ${name}, each with an optional :format. The text is read once from left
// to right, so braces inside an expanded value are not expanded again.
std::string expand_catchup_template(std::string_view t, int64_t start, int64_t end, int64_t now) {
  std::string out;
  size_t i = 0;
  while (i < t.size()) {
    size_t brace;
    if (t[i] == '{') {
      brace = i;
    } else if (t[i] == '$' && i + 1 < t.size() && t[i + 1] == '{') {
      brace = i + 1;
    } else {
      out.push_back(t[i++]);
      continue;
    }
    const size_t close = t.find('}', brace + 1);
    if (close == std::string_view::npos) {
      // An opening brace without a closing one ends the expansion; the rest is copied as it
      // stands.
      out.append(t.substr(i));
      break;
    }
    const std::string_view inner = t.substr(brace + 1, close - brace - 1);
    // Only the first colon separates, so {utc:H:M} has the format "H:M" and gives text like
    // "20:30".
    const size_t colon = inner.find(':');
    const std::string_view name = inner.substr(0, colon);
    std::optional<std::string_view> format;
    if (colon != std::string_view::npos) format = inner.substr(colon + 1);
    if (auto value = placeholder_value(name, format, start, end, now)) {
      out += *value;
    } else {
      // Copying from i rather than from the brace keeps the leading '$' of an unknown ${name}.
      out.append(t.substr(i, close + 1 - i));
    }
    i = close + 1;
  }
  return out;
}

std::string xtream_timeshift_url(const XtreamArchiveAccount& account, int64_t start, int64_t end) {
  // Rounds up to whole minutes so the end is not cut off: 3600 seconds give 60 and 3601 give 61.
  const int64_t minutes = add(sub(end, start), 59) / 60;
  const DateParts p = zone_parts(start, account.timezone);
  // The layout is "2024-03-05:20-30", with a colon between date and time and a dash between hour
  // and minute.
  const std::string date_text = std::to_string(p.year) + "-" + two_digits(p.month) + "-" + two_digits(p.day) + ":" +
                                two_digits(p.hour) + "-" + two_digits(p.minute);
  std::string server = account.server;
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server + "/timeshift/" + http::percent_encode(account.username) + "/" +
         http::percent_encode(account.password) + "/" + std::to_string(minutes) + "/" + date_text + "/" +
         account.stream_id + ".ts";
}

// The query is set aside first and put back at the end, so a token in it survives and a slash in
// it cannot confuse the path. The last path segment then decides the form of the link.
Result<std::string> flussonic_archive_url(std::string_view live_url, int64_t start, int64_t duration) {
  const size_t q = live_url.find('?');
  const std::string_view base = live_url.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view() : live_url.substr(q + 1);
  const size_t slash = base.rfind('/');
  if (slash == std::string_view::npos) return fail(CoreError::message("Not a Flussonic link"));
  const std::string_view dir = base.substr(0, slash);
  const std::string_view file = base.substr(slash + 1);
  // Lower-cased only for comparison; the link itself keeps the original spelling.
  const std::string lower = to_lower(file);
  std::string url;
  if (lower.ends_with(".m3u8")) {
    // For example, "/ch/index.m3u8" with start 1700000000 and duration 3600 becomes
    // "/ch/index-1700000000-3600.m3u8".
    url = std::string(dir) + "/" + std::string(file.substr(0, file.rfind('.'))) + "-" + std::to_string(start) + "-" +
          std::to_string(duration) + ".m3u8";
  } else if (lower == "mpegts" || lower.ends_with(".ts")) {
    // This form replaces the file name and carries only the start; the duration is not used.
    url = std::string(dir) + "/timeshift_abs-" + std::to_string(start) + ".ts";
  } else {
    // A last segment of another kind is taken as part of the stream's path, so it stays in the
    // link.
    url = std::string(base) + "/timeshift_abs-" + std::to_string(start) + ".ts";
  }
  if (!query.empty()) url += "?" + std::string(query);
  return url;
}

std::optional<XtreamUrlParts> xtream_parts_from_url(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  const size_t slash = url.find('/');
  // Removes the host. A link without a path leaves an empty text, which splits into one empty
  // piece and is refused by the count below.
  url = slash == std::string_view::npos ? std::string_view() : url.substr(slash + 1);
  url = url.substr(0, url.find('?'));
  auto segments = split(url, '/');
  // Dropped before counting, so "live" cannot stand in for a missing user name.
  if (!segments.empty() && segments.front() == "live") segments.erase(segments.begin());
  if (segments.size() < 3) return std::nullopt;
  const size_t n = segments.size();
  const std::string_view last = segments[n - 1];
  // Links we build carry the credentials percent-encoded; the archive link encodes them again.
  return XtreamUrlParts{xtream::percent_decode(segments[n - 3]), xtream::percent_decode(segments[n - 2]),
                        std::string(last.substr(0, last.find('.')))};
}

Result<std::string> build_catchup_url(const CatchupRequest& r) {
  // Checked on the unshifted times; the link builders below rely on a positive length.
  if (r.end <= r.start) return fail(CoreError::message("The programme has no length"));
  // The offset moves both ends alike and leaves the length unchanged. The current time is not
  // shifted.
  const int64_t start = add(r.start, r.offset);
  const int64_t end = add(r.end, r.offset);
  switch (r.mode) {
    case CatchupMode::Default:
      // Also guards the dereference of template_text in the next statement.
      if (is_blank(r.template_text)) return fail(CoreError::message("The playlist gives no catch-up link"));
      return resolve_against(expand_catchup_template(*r.template_text, start, end, r.now), r.live_url);
    case CatchupMode::Append:
      if (is_blank(r.template_text)) return fail(CoreError::message("The playlist gives no catch-up link"));
      return r.live_url + expand_catchup_template(*r.template_text, start, end, r.now);
    case CatchupMode::Shift:
      // Joins with "&" when the live link already has a query, so its own parameters are kept.
      return r.live_url + (r.live_url.find('?') != std::string::npos ? "&" : "?") + "utc=" + std::to_string(start) +
             "&lutc=" + std::to_string(r.now);
    case CatchupMode::Flussonic:
      return flussonic_archive_url(r.live_url, start, sub(end, start));
    case CatchupMode::Xtream:
      if (!r.account) return fail(CoreError::message("No Xtream account for the archive"));
      return xtream_timeshift_url(*r.account, start, end);
    case CatchupMode::Stalker:
      return fail(CoreError::message("The portal makes this archive link"));
  }
  // Reached only when the mode holds a value that none of the cases names.
  return fail(CoreError::message("The playlist gives no catch-up link"));
}

}  // namespace kr
