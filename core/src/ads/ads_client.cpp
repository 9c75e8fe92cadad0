/*
 * Runs the ad engine against disk and network: it picks ads, counts views and opens, refreshes the
 * feed and reports finished days. Feed and state are loaded from the data folder on first use and
 * then live in memory under mutex_, with each change to the state saved at once. Network requests
 * run outside the lock on values copied beforehand, so picking and counting ads need not wait for
 * a server. refresh_ads ties the feed check and the report together and logs their failures.
 */
#include "ads/ads_client.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/clock.h"
#include "base/text.h"
#include "http/http.h"
#include "sync/json_reader.h"

#ifndef KR_ADS_BUILD_FEED_URL
// The build may define this and the two macros below; ads_config_from_env uses them only when the
// matching environment variable gives no usable value.
#define KR_ADS_BUILD_FEED_URL ""
#endif
#ifndef KR_ADS_BUILD_REPORT_URL
#define KR_ADS_BUILD_REPORT_URL ""
#endif
#ifndef KR_ADS_BUILD_KEY
#define KR_ADS_BUILD_KEY ""
#endif

namespace kr::ads {

namespace {

// The feed names its own check interval; these bounds keep it between one hour and one day.
constexpr int64_t kMinCheckSec = 3'600;
constexpr int64_t kMaxCheckSec = 86'400;
constexpr size_t kRowsPerDay = 50;
constexpr int32_t kMostPerRow = 1000;

void ads_line(const std::string& text) {
  const std::string line = "ads: " + text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// Used for the feed and for reports alike, so each request is limited to ten seconds and to a body
// of kFeedBodyLimit.
http::Client ad_http_client() {
  http::ClientOptions options;
  options.limits.total = std::chrono::seconds(10);
  options.limits.max_body = kFeedBodyLimit;
  options.limits.low_speed = http::list_low_speed();
  return http::Client(std::move(options));
}

// Bytes of 0x80 and up fail whether char is signed or not: they are either negative or above 0x7F.
// Empty text passes.
bool visible_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); });
}

// What libcurl would put into a header line unchanged.
bool header_safe(std::string_view s) {
  // Stricter than visible_ascii: blanks, tabs and empty text fail as well.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

std::string env_or(const LocaleLookup& env, const char* name, std::string_view fallback) {
  const auto value = env(name);
  // A variable that is set but empty still wins over the fallback, so a value from the build can
  // be blanked at run time. One that is not UTF-8 counts as unset.
  if (value && is_valid_utf8(*value)) return trimmed(*value);
  return trimmed(fallback);
}

AdsConfig ads_config_from_env(const LocaleLookup& env) {
  AdsConfig c;
  c.feed_url = env_or(env, "KR_ADS_FEED_URL", KR_ADS_BUILD_FEED_URL);
  c.report_url = env_or(env, "KR_ADS_REPORT_URL", KR_ADS_BUILD_REPORT_URL);
  c.api_key = env_or(env, "KR_ADS_KEY", KR_ADS_BUILD_KEY);
  const auto test = env("KR_ADS_TEST");
  if (test && is_valid_utf8(*test)) {
    const std::string t = trimmed(*test);
    // The match is exact after trimming, so "TRUE" or "yes" leaves test mode off.
    c.test_mode = t == "true" || t == "1";
  }
  return c;
}

AdsConfig ads_config_from_env() {
  return ads_config_from_env([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  });
}

uint64_t random_seed() {
  uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) return seed;
  // Used when the system gives no full eight bytes: the process id in the upper half keeps two
  // processes started in the same millisecond apart.
  return static_cast<uint64_t>(now_ms()) ^ (static_cast<uint64_t>(getpid()) << 32);
}

// Reads no file; load_ad_files does that on first use. ads_dir_ must be declared ahead of the two
// paths in the class, since members are initialised in declaration order.
AdsClient::AdsClient(AdsConfig config, const std::filesystem::path& data_folder, uint64_t seed,
                     std::function<Locale()> locale_source)
    : config_(std::move(config)),
      ads_dir_(data_folder / "ads"),
      feed_path_(ads_dir_ / "feed.json"),
      state_path_(ads_dir_ / "state.json"),
      locale_source_(std::move(locale_source)),
      rng_(seed) {}

// Asks the source once, even with several threads calling, and keeps the answer for the life of
// the client.
Locale AdsClient::locale() {
  std::call_once(locale_once_, [this] { locale_ = locale_source_(); });
  return locale_;
}

// Call with mutex_ held. A failed save is only logged, and the counts go on in memory.
void AdsClient::save_ad_state(const AdState& state) {
  std::error_code ec;
  std::filesystem::create_directories(ads_dir_, ec);
  if (ec) return ads_line("could not save the ad counts: cannot make " + ads_dir_.string() + " (" + ec.message() + ")");
  if (auto written = write_file_atomically(state_path_, state_json(state)); !written)
    ads_line("could not save the ad counts: " + written.error());
}

// Call with mutex_ held, before touching *state_. A set state_ marks the load as done, whereas
// feed_ may stay empty when its file is missing or does not parse, which makes a fetch due at
// once.
void AdsClient::load_ad_files() {
  if (state_) return;
  if (auto text = read_whole_file(feed_path_)) {
    if (auto feed = parse_feed(*text)) feed_ = std::move(*feed);
  }
  AdState state;
  if (auto text = read_whole_file(state_path_)) {
    if (auto read = parse_state(*text)) state = std::move(*read);
  }
  // Zero means no first run is recorded. The time is saved immediately so that later starts keep
  // the same one.
  if (state.first_run_ms == 0) {
    state.first_run_ms = now_ms();
    save_ad_state(state);
  }
  state_ = std::move(state);
}

std::optional<Ad> AdsClient::ad_for_placement(uint8_t placement, bool kids) {
  if (!ads_enabled()) return std::nullopt;
  // Resolved before the lock is taken, so a slow first lookup does not hold up other threads.
  const Locale where = locale();
  std::lock_guard lock(mutex_);
  load_ad_files();
  ChoiceContext context;
  context.country = where.country;
  context.language = where.language;
  context.now_ms = now_ms();
  context.first_run_ms = state_->first_run_ms;
  context.kids = kids;
  context.test_mode = config_.test_mode;
  const Ad* ad = choose_ad(feed_ ? &*feed_ : nullptr, placement, context, *state_, rng_);
  if (!ad) return std::nullopt;
  // A copy, because the pointer leads into feed_, which a later fetch may replace once the lock is
  // gone.
  return *ad;
}

void AdsClient::log_ad_view(const Ad& ad, uint8_t placement) {
  if (!ads_enabled()) return;
  std::lock_guard lock(mutex_);
  load_ad_files();
  // The state is moved out and the counted one put back under the same lock, so no other thread
  // meets the emptied value.
  state_ = count_ad_view(std::move(*state_), ad, placement, now_ms());
  save_ad_state(*state_);
}

void AdsClient::log_ad_open(const Ad& ad, uint8_t placement) {
  if (!ads_enabled()) return;
  std::lock_guard lock(mutex_);
  load_ad_files();
  state_ = count_ad_open(std::move(*state_), ad, placement, now_ms());
  save_ad_state(*state_);
}

AdState AdsClient::state_copy() {
  std::lock_guard lock(mutex_);
  load_ad_files();
  return *state_;
}

// Call with mutex_ held and the state loaded. Passing no tag clears the old one, and the next
// request then asks for the full feed.
void AdsClient::mark_feed_checked(int64_t now, std::optional<std::string> etag) {
  AdState state = std::move(*state_);
  state.last_check_ms = now;
  state.etag = std::move(etag);
  state_ = prune_ad_counts(std::move(state), now);
  save_ad_state(*state_);
}

// Only a 304 or a stored feed moves last_check_ms. After a failure the check stays due, and the
// next call tries again.
std::expected<FeedCheck, std::string> AdsClient::fetch_ad_feed() {
  if (!ads_enabled()) return FeedCheck{};
  std::optional<std::string> etag;
  bool have_feed = false;
  {
    std::lock_guard lock(mutex_);
    load_ad_files();
    const int64_t now = now_ms();
    have_feed = feed_.has_value();
    // A feed asking for 600 seconds is checked every 3600. The clamp also keeps the product with
    // 1000 below small, at most 86,400,000.
    const int64_t every = std::clamp<int64_t>(have_feed ? feed_->check_every_sec : 0, kMinCheckSec, kMaxCheckSec);
    const int64_t last = state_->last_check_ms;
    // A last check that lies in the future means the clock was set back; without this test no
    // check would come until the clock caught up.
    const bool due = !have_feed || now < last || now - last >= every * 1000;
    if (!due) return FeedCheck{FeedCheck::Kind::NotDue};
    etag = state_->etag;
  }
  http::Headers headers;
  // The tag is sent only while a feed is held. A 304 carries no feed, so with feed.json lost and
  // the tag still in the state there would be nothing to show.
  if (etag && have_feed) headers.emplace_back("If-None-Match", *etag);
  http::Client client = ad_http_client();
  auto response = client.get(config_.feed_url, headers);
  if (!response) {
    if (response.error().kind == http::Failure::Kind::Status)
      return FeedCheck{FeedCheck::Kind::Status, 0, response.error().status};
    return std::unexpected(response.error().description);
  }
  const uint16_t status = response->status;
  if (status == 304) {
    std::lock_guard lock(mutex_);
    mark_feed_checked(now_ms(), etag);
    return FeedCheck{FeedCheck::Kind::NotModified};
  }
  if (status < 200 || status > 299) return FeedCheck{FeedCheck::Kind::Status, 0, status};
  std::optional<std::string> new_etag = response->header("etag");
  // The tag goes back out in a request header later. Dropping an odd one costs just a full
  // download next time.
  if (new_etag && !visible_ascii(*new_etag)) new_etag.reset();
  if (!is_valid_utf8(response->body)) return std::unexpected("the feed is not UTF-8 text");
  auto feed = parse_feed(response->body);
  if (!feed) return std::unexpected(feed.error());
  if (auto note = feed_cuts_note(*feed)) ads_line(*note);
  std::lock_guard lock(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(ads_dir_, ec);
  if (ec) return std::unexpected("cannot make " + ads_dir_.string() + " (" + ec.message() + ")");
  // The file comes first, then memory, then the tag. If the save fails, the old feed and the old
  // tag stay together; a new tag beside an old feed would let a 304 keep the old feed in place.
  if (auto written = write_file_atomically(feed_path_, response->body); !written)
    return std::unexpected("cannot save the feed (" + written.error() + ")");
  const size_t count = feed->ads.size();
  feed_ = std::move(*feed);
  mark_feed_checked(now_ms(), std::move(new_etag));
  return FeedCheck{FeedCheck::Kind::Updated, count};
}

// Days are "YYYY-MM-DD", so comparing text compares dates. Today is held back because it is still
// being counted.
std::vector<std::string> report_days(const AdState& state, int64_t now) {
  const std::string today = day_string(now);
  std::vector<std::string> out;
  for (const auto& [day, tallies] : state.pending)
    if (day < today) out.push_back(day);
  return out;
}

std::string report_body(const std::string& day, const std::string& country,
                        const std::map<std::string, AdTally>& tallies) {
  std::string out = "{\"p\":{\"country\":";
  sync::append_json_string(out, country);
  out += ",\"day\":";
  sync::append_json_string(out, day);
  out += ",\"platform\":\"desktop\",\"rows\":[";
  size_t n = 0;
  for (const auto& [key, tally] : tallies) {
    if (n == kRowsPerDay) break;
    if (n++) out.push_back(',');
    // "a1|pause" splits into ad "a1" and placement "pause"; a key without a bar is used for both.
    // A tally of 1200 views is sent as 1000.
    const size_t bar = key.find('|');
    const std::string ad = bar == std::string::npos ? key : key.substr(0, bar);
    const std::string placement = bar == std::string::npos ? key : key.substr(bar + 1);
    out += "{\"ad\":";
    sync::append_json_string(out, ad);
    out += ",\"opens\":" + std::to_string(std::min(tally.opens, kMostPerRow)) + ",\"placement\":";
    sync::append_json_string(out, placement);
    out += ",\"views\":" + std::to_string(std::min(tally.views, kMostPerRow)) + "}";
  }
  out += "],\"store\":\"web\"}}";
  return out;
}

std::expected<size_t, std::string> AdsClient::send_ad_stats() {
  if (config_.feed_url.empty() || config_.report_url.empty() || config_.api_key.empty()) return 0;
  const int64_t now = now_ms();
  AdState copy;
  {
    std::lock_guard lock(mutex_);
    load_ad_files();
    // Only the copy is pruned here; the state in memory is left as it is.
    copy = prune_ad_counts(*state_, now);
  }
  const std::vector<std::string> days = report_days(copy, now);
  if (days.empty()) return 0;
  // The key is a secret of the build: it goes only to an https address (http only in test mode).
  if (!allowed_url_scheme(config_.report_url, config_.test_mode))
    return std::unexpected(std::string("the report address does not use https, so the key is not sent"));
  if (!header_safe(config_.api_key)) return std::unexpected(std::string("the report key cannot be sent in a header"));
  const std::string country = locale().country;
  http::Client client = ad_http_client();
  const http::Headers headers = {{"apikey", config_.api_key}, {"Authorization", "Bearer " + config_.api_key}};
  size_t handled = 0;
  for (const std::string& day : days) {
    auto response =
        client.post(config_.report_url, report_body(day, country, copy.pending[day]), "application/json", headers);
    if (!response) return std::unexpected(response.error().description);
    const uint16_t status = response->status;
    // A server fault keeps this day and those after it for a later call, while days already
    // answered are gone from the state.
    if (status >= 500 && status <= 599) return handled;
    // Any other refusal is logged and the day is still erased below, so that it is not sent again
    // on each refresh.
    if (status < 200 || status > 299) ads_line("report for " + day + " refused: HTTP " + std::to_string(status));
    std::lock_guard lock(mutex_);
    // Erases from the live state instead of storing the copy back, which would lose views counted
    // while the request ran.
    state_->pending.erase(day);
    save_ad_state(*state_);
    ++handled;
  }
  return handled;
}

void AdsClient::refresh_ads() {
  if (!ads_enabled()) return;
  (void)locale();
  // A failed feed check does not stop the report that follows. Both block the calling thread while
  // their requests run.
  if (auto check = fetch_ad_feed(); !check) ads_line("feed check failed: " + check.error());
  if (auto sent = send_ad_stats(); !sent) ads_line("report failed: " + sent.error());
}

}  // namespace kr::ads
