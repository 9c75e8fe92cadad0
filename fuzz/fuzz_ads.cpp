// The ad feed and the ad engine's state file: whatever they hold, a feed that reads keeps its texts within
// their caps and its lists within their count caps, and every ad can be chosen, counted and shown; a state
// that reads writes back as itself. Long texts come from a few bytes (see kr::fuzz::expand_runs).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "ads/ad_choice.h"
#include "ads/ad_feed.h"
#include "ads/ad_state.h"
#include "base/field_caps.h"
#include "fuzz_input.h"

namespace {

void must(bool held) {
  if (!held) std::abort();
}

using kr::fuzz::within;

void check_ad(const kr::ads::Ad& ad) {
  using namespace kr::ads;
  must(within(ad.advertiser, kMaxAdWordsBytes) && within(ad.headline, kMaxAdWordsBytes) &&
       within(ad.cta, kMaxAdWordsBytes) && within(ad.link_label, kMaxAdWordsBytes) && within(ad.body, kMaxAdBodyBytes));
  must(within(ad.id, kMaxAdCodeBytes) && within(ad.kind, kMaxAdCodeBytes) && within(ad.starts_at, kMaxAdCodeBytes) &&
       within(ad.ends_at, kMaxAdCodeBytes));
  for (const auto* list :
       {&ad.placements, &ad.platforms, &ad.stores, &ad.countries, &ad.exclude_countries, &ad.languages}) {
    must(list->size() <= kMaxAdListItems);
    for (const auto& code : *list) must(within(code, kMaxAdCodeBytes));
  }
  must(within(ad.image, kr::kMaxAddressBytes) && within(ad.link_url, kr::kMaxAddressBytes) &&
       within(ad.poster, kr::kMaxAddressBytes) && within(ad.video, kr::kMaxAddressBytes) &&
       within(ad.scan_url, kr::kMaxAddressBytes));
  (void)kr::ads::ad_link_text(ad);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kr::ads;
  const std::string expanded = kr::fuzz::expand_runs(kr::fuzz::as_text(data, size));
  const std::string_view text = expanded;

  auto state = parse_state(text);
  if (state) {
    auto again = parse_state(state_json(*state));
    must(again.has_value() && *again == *state);
  }
  const AdState seen = state ? *state : AdState{};

  auto feed = parse_feed(text);
  if (!feed) return 0;
  (void)feed_cuts_note(*feed);
  must(feed->ads.size() <= kMaxAdListItems);
  for (const Ad& ad : feed->ads) check_ad(ad);
  ChoiceContext context;
  context.now_ms = 1'798'761'600'000;  // 2027-01-01
  uint64_t rng = size;
  AdState counted = seen;
  for (uint8_t placement = kPoster; placement <= kPostroll; ++placement) {
    const Ad* ad = choose_ad(&*feed, placement, context, counted, rng);
    if (ad == nullptr) continue;
    counted = count_ad_view(std::move(counted), *ad, placement, context.now_ms);
    counted = count_ad_open(std::move(counted), *ad, placement, context.now_ms);
  }
  (void)prune_ad_counts(std::move(counted), context.now_ms);
  return 0;
}
