#pragma once
// Which ad fills a placement: the feed's rules, caps, spacing of pause and full-screen ads, rotation and a
// weighted draw; and the counting of views and opens. Pure functions over values the caller hands in.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ads/ad_feed.h"
#include "ads/ad_state.h"

namespace kr::ads {

enum Placement : uint8_t { kPoster = 0, kChannel, kDetails, kPause, kPreroll, kMidroll, kPostroll };
inline constexpr std::array<std::string_view, 7> kPlacementNames = {"poster",  "channel", "details", "pause",
                                                                    "preroll", "midroll", "postroll"};
inline bool is_fullscreen(uint8_t placement) { return placement >= kPreroll && placement <= kPostroll; }

struct ChoiceContext {
  std::string country = "ZZ";
  std::string language;
  int64_t now_ms = 0;
  int64_t first_run_ms = 0;
  std::string store = "web";
  bool kids = false;
  bool test_mode = false;
  std::string platform = "desktop";
};

// A reference into the feed, or none. `rng` is advanced only when there is a candidate.
const Ad* choose_ad(const AdFeed* feed, uint8_t placement, const ChoiceContext& context, const AdState& state,
                    uint64_t& rng);
bool ad_eligible(const Ad& ad, uint8_t placement, const ChoiceContext& context, const AdState& state);

// The next SplitMix64 output's upper 32 bits scaled into 0..total-1.
uint32_t draw_below(uint64_t& rng, uint32_t total);

AdState count_ad_view(AdState state, const Ad& ad, uint8_t placement, int64_t now_ms);
AdState count_ad_open(AdState state, const Ad& ad, uint8_t placement, int64_t now_ms);
// Drops day entries that do not parse, lie ahead or are eight or more days back.
AdState prune_ad_counts(AdState state, int64_t now_ms);

int32_t views_on_day(const AdState& state, const std::string& id, const std::string& day);
int32_t total_views(const AdState& state, const std::string& id);

// "YYYY-MM-DD" of the UTC day of a time.
std::string day_string(int64_t ms);
std::optional<int64_t> days_between(std::string_view a, std::string_view b);
std::optional<int64_t> parse_utc_timestamp(std::string_view text);

bool eq_ignore_case(std::string_view a, std::string_view b);
bool allowed_url_scheme(std::string_view address, bool test_mode);
// The label when it is not blank, else the link without "https://", "www." and trailing slashes.
std::string ad_link_text(const Ad& ad);

// The tally key of an ad in a placement.
std::string tally_key(const Ad& ad, uint8_t placement);

}  // namespace kr::ads
