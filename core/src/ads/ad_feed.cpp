#include "ads/ad_feed.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "ads/json_fields.h"

namespace kr::ads {

namespace {

using sync::JsonError;
using sync::JsonNode;
using sync::RecordReader;

const std::vector<const char*> kAdFields = {
    "id",        "kind",     "category", "placements", "platforms", "stores",   "countries",  "excludeCountries",
    "languages", "startsAt", "endsAt",   "weight",     "maxPerDay", "maxTotal", "advertiser", "headline",
    "body",      "cta",      "image",    "poster",     "video",     "seconds",  "linkUrl",    "linkLabel",
    "scanUrl"};

const std::vector<const char*> kFeedFields = {"version", "generatedAt", "checkEverySec", "paused", "graceHours", "ads"};

bool read_ad(const JsonNode& node, Ad& ad, JsonError& error) {
  if (node.type != JsonNode::Type::Object) return sync::json_type_error(node, "struct RawAd", error);
  RecordReader r(node, "RawAd", kAdFields, error);
  if (!r.ok()) return false;
  const auto f = [&](size_t i) { return given(r.field(i)); };
  if (!f(0)) {
    if (r.field(0)) return sync::json_type_error(*r.field(0), "a string", error);
    return r.require(0);
  }
  return sync::read_string(*f(0), ad.id, error) && opt_text(f(1), ad.kind, error) &&
         opt_text(f(2), ad.category, error) && opt_list(f(3), ad.placements, error) &&
         opt_list(f(4), ad.platforms, error) && opt_list(f(5), ad.stores, error) &&
         opt_list(f(6), ad.countries, error) && opt_list(f(7), ad.exclude_countries, error) &&
         opt_list(f(8), ad.languages, error) && sync::read_opt_string(f(9), ad.starts_at, error) &&
         sync::read_opt_string(f(10), ad.ends_at, error) && opt_i32(f(11), ad.weight, error) &&
         opt_i32(f(12), ad.max_per_day, error) && opt_i32(f(13), ad.max_total, error) &&
         opt_text(f(14), ad.advertiser, error) && opt_text(f(15), ad.headline, error) &&
         opt_text(f(16), ad.body, error) && sync::read_opt_string(f(17), ad.cta, error) &&
         opt_text(f(18), ad.image, error) && sync::read_opt_string(f(19), ad.poster, error) &&
         sync::read_opt_string(f(20), ad.video, error) && opt_i32(f(21), ad.seconds, error) &&
         opt_text(f(22), ad.link_url, error) && sync::read_opt_string(f(23), ad.link_label, error) &&
         sync::read_opt_string(f(24), ad.scan_url, error);
}

bool read_feed(const JsonNode& node, AdFeed& feed, JsonError& error) {
  if (node.type != JsonNode::Type::Object) return sync::json_type_error(node, "struct RawFeed", error);
  RecordReader r(node, "RawFeed", kFeedFields, error);
  if (!r.ok()) return false;
  const auto f = [&](size_t i) { return given(r.field(i)); };
  if (!opt_i32(f(0), feed.version, error) || !sync::read_opt_string(f(1), feed.generated_at, error) ||
      !opt_i64(f(2), feed.check_every_sec, error) || !opt_bool(f(3), feed.paused, error) ||
      !opt_i32(f(4), feed.grace_hours, error))
    return false;
  if (const JsonNode* ads = f(5)) {
    if (ads->type != JsonNode::Type::Array) return sync::json_type_error(*ads, "a sequence", error);
    feed.ads.reserve(ads->items.size());
    for (const JsonNode& item : ads->items) {
      Ad ad;
      if (!read_ad(item, ad, error)) return false;
      feed.ads.push_back(std::move(ad));
    }
  }
  return true;
}

}  // namespace

std::expected<AdFeed, std::string> parse_feed(std::string_view bytes) {
  auto feed = read_document<AdFeed>(bytes, read_feed);
  if (!feed) return std::unexpected("not an ads feed: " + feed.error());
  return feed;
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("cannot write " + tmp.string() + ": " + std::generic_category().message(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return std::unexpected("cannot write " + tmp.string() + ": " + std::generic_category().message(errno));
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (!ec) return {};
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::filesystem::rename(tmp, path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace kr::ads
