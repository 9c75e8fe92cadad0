#pragma once
// The ad engine's one object: where the hosted service is, the cached feed and state behind one lock, the
// choice and counting of ads, and the refresh (feed check, then the daily report) that a worker runs.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ads/ad_choice.h"
#include "ads/ad_feed.h"
#include "ads/ad_locale.h"
#include "ads/ad_state.h"

namespace kr::ads {

struct AdsConfig {
  std::string feed_url;
  std::string report_url;
  std::string api_key;
  bool test_mode = false;
};

// The build's settings, each replaced by its variable when that is set (and trimmed).
std::string env_or(const LocaleLookup& env, const char* name, std::string_view fallback);
AdsConfig ads_config_from_env(const LocaleLookup& env);
AdsConfig ads_config_from_env();

// Eight bytes of the system's random source; the time and process id when it fails.
uint64_t random_seed();

struct FeedCheck {
  enum class Kind { Disabled, NotDue, NotModified, Updated, Status };
  Kind kind = Kind::Disabled;
  size_t ads = 0;       // Updated
  uint16_t status = 0;  // Status
  bool operator==(const FeedCheck&) const = default;
};

class AdsClient {
 public:
  AdsClient(
      AdsConfig config, const std::filesystem::path& data_folder, uint64_t seed,
      std::function<Locale()> locale_source = [] { return detect_country(); });

  bool ads_enabled() const { return !config_.feed_url.empty(); }
  bool test_mode() const { return config_.test_mode; }
  const std::filesystem::path& ads_dir() const { return ads_dir_; }

  std::optional<Ad> ad_for_placement(uint8_t placement, bool kids);
  void log_ad_view(const Ad& ad, uint8_t placement);
  void log_ad_open(const Ad& ad, uint8_t placement);

  std::expected<FeedCheck, std::string> fetch_ad_feed();
  // Days handled, or the transport failure that stopped the report.
  std::expected<size_t, std::string> send_ad_stats();
  // Feed check, then the report; failures become "ads: " lines on standard error.
  void refresh_ads();

  Locale locale();
  // A copy of the state as it stands (loading the files first when needed).
  AdState state_copy();

 private:
  void load_ad_files();
  void save_ad_state(const AdState& state);
  void mark_feed_checked(int64_t now, std::optional<std::string> etag);

  AdsConfig config_;
  std::filesystem::path ads_dir_;
  std::filesystem::path feed_path_;
  std::filesystem::path state_path_;
  std::function<Locale()> locale_source_;
  std::once_flag locale_once_;
  Locale locale_;

  std::mutex mutex_;
  std::optional<AdFeed> feed_;
  std::optional<AdState> state_;
  uint64_t rng_;
};

// The report's body for one day: compact, members in byte order, at most 50 rows of at most 1000 each.
std::string report_body(const std::string& day, const std::string& country,
                        const std::map<std::string, AdTally>& tallies);
// The pending days before today's, oldest first.
std::vector<std::string> report_days(const AdState& state, int64_t now_ms);

}  // namespace kr::ads
