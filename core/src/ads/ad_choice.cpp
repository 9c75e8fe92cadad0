/*
 * Picks which ad to show in a placement and keeps the counts that limit how often ads appear.
 * choose_ad first applies the limits that hold for the whole placement, then filters the feed with
 * ad_eligible and draws one of the rest by weight. It does not change the counts: the caller
 * passes the state to count_ad_view after a view and must keep the returned copy, or the next
 * choice will not see it. Days are UTC dates as text, made by day_string and compared through
 * days_between.
 */
#include "ads/ad_choice.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "base/text.h"

namespace kr::ads {

namespace {

constexpr int64_t kDayMs = 86'400'000;
// Twenty minutes between fullscreen ads and, below, ten between pause ads.
constexpr int64_t kFullscreenGapMs = 1'200'000;
constexpr int64_t kPauseGapMs = 600'000;
constexpr int32_t kFullscreensPerDay = 6;
constexpr int32_t kPausesPerDay = 6;

// Stays at the nearest limit instead of overflowing: subtracting INT64_MIN from 5 gives INT64_MAX,
// which reads as "long ago" in the gap tests.
int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? INT64_MAX : INT64_MIN;
  return out;
}

int32_t bump(int32_t v) { return v == INT32_MAX ? v : v + 1; }

// A weight of 0 or less counts as 1 and 50 counts as 10, so each candidate can be drawn and the
// total is above zero.
int32_t clamped_weight(const Ad& ad) { return std::clamp(ad.weight, 1, 10); }

bool holds(const std::vector<std::string>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool holds_ignoring_case(const std::vector<std::string>& list, std::string_view word) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return eq_ignore_case(e, word); });
}

bool blank(std::string_view s) { return trim(s).empty(); }

// Days from 1970-01-01 of a proleptic Gregorian date (months from March, 400-year eras).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years start in March here, so that the leap day comes last. For 2024-03-01 the era is 5, the
  // year of era 24 and the day of year 0, which gives 8766 + 730485 - 719468 = 19783.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // (153 * n + 2) / 5 is the number of days before the n-th month from March: 0, 31, 61, 92 and so
  // on.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// `out` may hold a partial value after a failure, so it counts only when the result is true. Signs
// and spaces are refused.
bool digits(std::string_view s, size_t at, size_t n, int64_t& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// "YYYY-MM-DD" at the start of `s`; the fields are not range-tested.
bool read_date(std::string_view s, int64_t& y, int64_t& m, int64_t& d) {
  return s.size() >= 10 && digits(s, 0, 4, y) && s[4] == '-' && digits(s, 5, 2, m) && s[7] == '-' && digits(s, 8, 2, d);
}

// Keeps today and the seven days before it: on 2024-03-08 the oldest day kept is 2024-03-01.
// Future days and text that is no date are dropped.
bool keep_day(const std::string& day, const std::string& today) {
  const auto between = days_between(day, today);
  return between && *between >= 0 && *between <= 7;
}

// Creates the day and the entry when they are missing, so call it only to count something.
AdTally& tally_of(AdState& state, const Ad& ad, uint8_t placement, const std::string& today) {
  return state.pending[today][tally_key(ad, placement)];
}

}  // namespace

// `placement` indexes the name table unchecked; choose_ad tests the range before it goes on.
std::string tally_key(const Ad& ad, uint8_t placement) { return ad.id + "|" + std::string(kPlacementNames[placement]); }

// A SplitMix64 step: it advances `rng`, so the same seed gives the same series of picks.
uint32_t draw_below(uint64_t& rng, uint32_t total) {
  rng += 0x9E3779B97F4A7C15ull;
  uint64_t z = rng;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  const uint64_t r = (z ^ (z >> 31)) >> 32;
  // Scales the upper 32 bits to 0 up to total - 1 without a division: half the range (2^31) with a
  // total of 10 gives 5.
  return static_cast<uint32_t>((r * total) >> 32);
}

// The result points into `feed->ads` and is valid only as long as that list is unchanged. Null
// means no ad, and `rng` then has not moved.
const Ad* choose_ad(const AdFeed* feed, uint8_t placement, const ChoiceContext& c, const AdState& state,
                    uint64_t& rng) {
  if (!feed || c.kids || feed->paused || placement >= kPlacementNames.size()) return nullptr;
  // Test mode lifts only this waiting time after the first run; the gaps and daily limits below
  // still apply.
  if (!c.test_mode) {
    const int64_t grace = static_cast<int64_t>(std::clamp(feed->grace_hours, 0, 168)) * 3'600'000;
    if (saturating_sub(c.now_ms, c.first_run_ms) < grace) return nullptr;
  }
  const std::string today = day_string(c.now_ms);
  if (is_fullscreen(placement)) {
    // A last view later than now gives a negative difference, which also holds the ad back.
    if (saturating_sub(c.now_ms, state.last_fullscreen_ms) < kFullscreenGapMs) return nullptr;
    // The count belongs to fullscreen_day; on another day it is stale and does not limit anything.
    if (today == state.fullscreen_day && state.fullscreens_today >= kFullscreensPerDay) return nullptr;
  }
  if (placement == kPause) {
    if (saturating_sub(c.now_ms, state.last_pause_ms) < kPauseGapMs) return nullptr;
    if (today == state.pause_day && state.pauses_today >= kPausesPerDay) return nullptr;
  }
  std::vector<const Ad*> candidates;
  for (const Ad& ad : feed->ads) {
    // Only accepted ads are compared, so of several with one id the first eligible one is used,
    // even after an ineligible one.
    if (std::any_of(candidates.begin(), candidates.end(), [&](const Ad* k) { return k->id == ad.id; })) continue;
    if (ad_eligible(ad, placement, c, state)) candidates.push_back(&ad);
  }
  if (candidates.empty()) return nullptr;
  // Avoids showing the same ad twice running. Ids are unique among the candidates, so at most one
  // goes and at least one remains; a single candidate may repeat.
  if (candidates.size() >= 2) {
    if (auto last = state.last_shown.find(std::string(kPlacementNames[placement])); last != state.last_shown.end())
      std::erase_if(candidates, [&](const Ad* a) { return a->id == last->second; });
  }
  uint32_t total = 0;
  for (const Ad* a : candidates) total += static_cast<uint32_t>(clamped_weight(*a));
  // With weights 2, 5 and 3, a pick of 6 becomes 4 and then -1, so the second ad wins; it owns the
  // picks 2 to 6.
  int64_t pick = draw_below(rng, total);
  for (const Ad* a : candidates) {
    pick -= clamped_weight(*a);
    if (pick < 0) return a;
  }
  return candidates.back();
}

// Each test can only refuse. `placement` must be a valid index, as the name lookup does not check
// it.
bool ad_eligible(const Ad& ad, uint8_t placement, const ChoiceContext& c, const AdState& state) {
  const std::string_view name = kPlacementNames[placement];
  if (ad.placements.empty() || !holds(ad.placements, name)) return false;
  if (!holds(ad.platforms, c.platform) || !holds(ad.stores, c.store)) return false;
  if (!allowed_url_scheme(ad.image, c.test_mode) || !allowed_url_scheme(ad.link_url, c.test_mode)) return false;
  // A blank optional address counts as absent, but one that is filled in must pass the scheme
  // test. The poster is required in the poster placement and not looked at elsewhere.
  if (ad.scan_url && !blank(*ad.scan_url) && !allowed_url_scheme(*ad.scan_url, c.test_mode)) return false;
  if (placement == kPoster && (!ad.poster || blank(*ad.poster) || !allowed_url_scheme(*ad.poster, c.test_mode)))
    return false;
  if (ad.video && !blank(*ad.video) && !allowed_url_scheme(*ad.video, c.test_mode)) return false;
  if (blank(ad.headline)) return false;
  const std::string country = to_upper(c.country);
  if (!ad.countries.empty() && !holds_ignoring_case(ad.countries, country)) return false;
  // Exclusion wins when a country is in both lists.
  if (holds_ignoring_case(ad.exclude_countries, country)) return false;
  if (!ad.languages.empty() && !holds_ignoring_case(ad.languages, c.language)) return false;
  // A time that cannot be read hides the ad. The start is inclusive and the end exclusive.
  if (ad.starts_at) {
    const auto at = parse_utc_timestamp(*ad.starts_at);
    if (!at || c.now_ms < *at) return false;
  }
  if (ad.ends_at) {
    const auto at = parse_utc_timestamp(*ad.ends_at);
    if (!at || c.now_ms >= *at) return false;
  }
  // Zero or less means no limit. Views are counted by id across all placements.
  if (ad.max_per_day > 0 && views_on_day(state, ad.id, day_string(c.now_ms)) >= ad.max_per_day) return false;
  if (ad.max_total > 0 && total_views(state, ad.id) >= ad.max_total) return false;
  return true;
}

AdState count_ad_view(AdState state, const Ad& ad, uint8_t placement, int64_t now_ms) {
  const std::string today = day_string(now_ms);
  // Worked out before the day fields are overwritten below: the same day adds one, a new day
  // starts again at 1.
  const int32_t pauses = today == state.pause_day ? bump(state.pauses_today) : 1;
  const int32_t fullscreens = today == state.fullscreen_day ? bump(state.fullscreens_today) : 1;
  AdCount& count = state.counts[ad.id];
  count.total = bump(count.total);
  int32_t& day = count.days[today];
  day = bump(day);
  state.last_shown[std::string(kPlacementNames[placement])] = ad.id;
  AdTally& tally = tally_of(state, ad, placement, today);
  tally.views = bump(tally.views);
  if (is_fullscreen(placement)) {
    state.last_fullscreen_ms = now_ms;
    state.fullscreen_day = today;
    state.fullscreens_today = fullscreens;
  } else if (placement == kPause) {
    state.last_pause_ms = now_ms;
    state.pause_day = today;
    state.pauses_today = pauses;
  }
  return state;
}

// Touches only the pending tally, so an open does not use up view limits or restart a gap.
AdState count_ad_open(AdState state, const Ad& ad, uint8_t placement, int64_t now_ms) {
  AdTally& tally = tally_of(state, ad, placement, day_string(now_ms));
  tally.opens = bump(tally.opens);
  return state;
}

// Only the entries by day are dropped. Each ad's total stays, because max_total is measured
// against it.
AdState prune_ad_counts(AdState state, int64_t now_ms) {
  const std::string today = day_string(now_ms);
  for (auto& [id, count] : state.counts)
    std::erase_if(count.days, [&](const auto& e) { return !keep_day(e.first, today); });
  std::erase_if(state.pending, [&](const auto& e) { return !keep_day(e.first, today); });
  return state;
}

int32_t views_on_day(const AdState& state, const std::string& id, const std::string& day) {
  const auto it = state.counts.find(id);
  if (it == state.counts.end()) return 0;
  const auto d = it->second.days.find(day);
  return d == it->second.days.end() ? 0 : d->second;
}

int32_t total_views(const AdState& state, const std::string& id) {
  const auto it = state.counts.find(id);
  return it == state.counts.end() ? 0 : it->second.total;
}

std::string day_string(int64_t ms) {
  // Rounds down for times before 1970 too: -1 ms is day -1, so 1969-12-31, where plain division
  // would give day 0.
  int64_t z = (ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs)) + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Months count from March, so 10 and 11 are January and February, which belong to the next
  // calendar year; the line below adds it.
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[80];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return text;
}

// Positive when `b` is later: from 2024-02-28 to 2024-03-01 is 2. Both must be exactly ten
// characters long.
std::optional<int64_t> days_between(std::string_view a, std::string_view b) {
  int64_t ya, ma, da, yb, mb, db;
  if (a.size() != 10 || b.size() != 10 || !read_date(a, ya, ma, da) || !read_date(b, yb, mb, db)) return std::nullopt;
  return days_from_civil(yb, mb, db) - days_from_civil(ya, ma, da);
}

std::optional<int64_t> parse_utc_timestamp(std::string_view text) {
  const std::string_view s = trim(text);
  int64_t y, mo, d, h, mi, sec;
  if (!read_date(s, y, mo, d) || s.size() < 19 || s[10] != 'T' || !digits(s, 11, 2, h) || s[13] != ':' ||
      !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec))
    return std::nullopt;
  size_t at = 19;
  // A fraction of a second is accepted but dropped: 10.9 seconds count as 10,000 ms. A point
  // without digits is refused.
  if (at < s.size() && s[at] == '.') {
    size_t end = at + 1;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    if (end == at + 1) return std::nullopt;
    at = end;
  }
  const std::string_view zone = s.substr(at);
  // Other offsets are refused, not converted, and so is a missing zone.
  if (zone != "Z" && zone != "+00:00" && zone != "-00:00" && zone != "+0000" && zone != "-0000") return std::nullopt;
  return days_from_civil(y, mo, d) * kDayMs + h * 3'600'000 + mi * 60'000 + sec * 1000;
}

bool eq_ignore_case(std::string_view a, std::string_view b) { return a == b || to_lower(a) == to_lower(b); }

// The match is case-sensitive, and plain http passes only in test mode.
bool allowed_url_scheme(std::string_view address, bool test_mode) {
  if (address.size() > 7 && address.starts_with("https://")) return true;
  return test_mode && address.size() > 6 && address.starts_with("http://");
}

std::string ad_link_text(const Ad& ad) {
  if (ad.link_label && !blank(*ad.link_label)) return *ad.link_label;
  std::string_view s = ad.link_url;
  if (s.size() > 7 && s.starts_with("https://")) s.remove_prefix(8);
  if (s.starts_with("www.")) s.remove_prefix(4);
  while (s.ends_with('/')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace kr::ads
