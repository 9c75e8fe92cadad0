// korvante-bench ads DIR: a 500-ad feed in DIR: the choice of an ad for a placement as the UI thread makes
// it, and one counted view with the state file written.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/ads_client.h"
#include "bench/commands.h"

namespace {

constexpr int kAds = 500;

// Every field follows from the index, so each run gets the same feed. Ad 5 is placed in "midroll"
// and "channel"; the step of 3 in a list of 7 keeps the two placements different. Ad 35 has both a
// country list and an exclusion, ad 1 has neither.
std::string feed_text() {
  const char* placements[] = {"poster", "channel", "details", "pause", "preroll", "midroll", "postroll"};
  nlohmann::json ads = nlohmann::json::array();
  for (int i = 0; i < kAds; ++i) {
    const std::string id = "ad" + std::to_string(i);
    nlohmann::json ad{{"id", id},
                      {"placements", {placements[i % 7], placements[(i + 3) % 7]}},
                      {"platforms", {"tv", "desktop"}},
                      {"stores", {"web"}},
                      {"headline", "Headline " + id},
                      {"advertiser", "Maker " + std::to_string(i % 40)},
                      {"image", "https://cdn.example/" + id + ".png"},
                      {"poster", "https://cdn.example/" + id + "-poster.png"},
                      {"linkUrl", "https://shop.example/" + id},
                      {"weight", i % 12},
                      {"maxPerDay", i % 3 == 0 ? 50 : 0}};
    if (i % 5 == 0) ad["countries"] = {"gb", "de", "fr", "us"};
    if (i % 7 == 0) ad["excludeCountries"] = {"CA"};
    // A start in 2020 and an end in 2099 give the client dates to parse and compare, in two
    // spellings of UTC.
    if (i % 4 == 0) ad["startsAt"] = "2020-01-01T00:00:00Z";
    if (i % 6 == 0) ad["endsAt"] = "2099-01-01T00:00:00.000+00:00";
    ads.push_back(std::move(ad));
  }
  return nlohmann::json{{"graceHours", 0}, {"ads", ads}}.dump();
}

// Sorts its own copy, so the caller's order stays. With an even count the result is the upper of
// the two middle values: index 1000 of 2000. An empty list must not be passed.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int ads_bench(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  const std::filesystem::path dir = args[0];
  std::filesystem::create_directories(dir / "ads");
  if (auto w = kr::ads::write_file_atomically(dir / "ads" / "feed.json", feed_text()); !w) {
    std::fprintf(stderr, "%s\n", w.error().c_str());
    return 1;
  }
  kr::ads::AdsConfig config{"https://ads.invalid/feed.json", "", "", false};
  // A name under .invalid does not resolve, so no feed can come from the network during the run.
  kr::ads::AdsClient client(config, dir, kr::ads::random_seed(), [] { return kr::ads::Locale{"GB", "en"}; });
  // The first call loads both files; a day of views gives the caps something to count.
  (void)client.ad_for_placement(0, false);
  std::vector<double> picks;
  std::optional<kr::ads::Ad> last;
  for (int i = 0; i < 2000; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto ad = client.ad_for_placement(static_cast<uint8_t>(i % 3), false);
    picks.push_back(kr::bench::seconds_since(start) * 1e6);
    // A call that chooses nothing keeps the earlier ad, which the view loop below counts.
    if (ad) last = std::move(ad);
  }
  // The loop below dereferences it, so a run without any ad ends here.
  if (!last) {
    std::fprintf(stderr, "no ad was chosen\n");
    return 1;
  }
  std::vector<double> views;
  for (int i = 0; i < 300; ++i) {
    const auto start = std::chrono::steady_clock::now();
    client.log_ad_view(*last, static_cast<uint8_t>(i % 3));
    // Milliseconds here; the picks above are in microseconds.
    views.push_back(kr::bench::seconds_since(start) * 1e3);
  }
  std::printf("pick_us: %.0f\ncount_view_ms: %.2f\n", median(picks), median(views));
  return 0;
}

const kr::bench::Register reg("ads", "DIR", ads_bench);

}  // namespace
