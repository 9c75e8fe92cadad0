/*
 * Turns the bytes of an ad feed into an AdFeed, words its losses for the log, and reads and writes
 * whole files for the ads code. parse_feed has read_document hand the JSON tree to read_feed,
 * which fills the settings and takes each ad through read_ad and then cap_ad. A fault met on the
 * way ends the parse with an error, while an ad that is merely too long or too crowded is skipped
 * and counted. The counts travel inside the feed, where feed_cuts_note picks them up.
 */
#include "ads/ad_feed.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "ads/json_fields.h"
#include "base/text.h"

namespace kr::ads {

namespace {

using sync::JsonError;
using sync::JsonNode;
using sync::RecordReader;

// read_ad and crowded take these fields by position, so the order must match the numbers used
// there. A name put in the middle shifts the index of those after it.
const std::vector<const char*> kAdFields = {
    "id",        "kind",     "category", "placements", "platforms", "stores",   "countries",  "excludeCountries",
    "languages", "startsAt", "endsAt",   "weight",     "maxPerDay", "maxTotal", "advertiser", "headline",
    "body",      "cta",      "image",    "poster",     "video",     "seconds",  "linkUrl",    "linkLabel",
    "scanUrl"};

const std::vector<const char*> kFeedFields = {"version", "generatedAt", "checkEverySec", "paused", "graceHours", "ads"};

// Whether one of the ad's lists holds more codes than the feed's cap keeps.
bool crowded(const RecordReader& r) {
  // Positions 3 to 8 of kAdFields are the six code lists, from placements to languages.
  for (size_t i = 3; i <= 8; ++i)
    if (const JsonNode* list = r.field(i); list && list->left_out > 0) return true;
  return false;
}

// Only id is required; another field that is absent leaves the default set in Ad, such as weight 1
// or seconds 8.
bool read_ad(const JsonNode& node, Ad& ad, bool& too_many, JsonError& error) {
  if (node.type != JsonNode::Type::Object) return sync::json_type_error(node, "struct RawAd", error);
  RecordReader r(node, "RawAd", kAdFields, error);
  if (!r.ok()) return false;
  const auto f = [&](size_t i) { return given(r.field(i)); };
  // f(0) can be none although the field is there, when given() does not let it through. That case
  // is reported as a wrong type, a truly absent id as a missing field.
  if (!f(0)) {
    if (r.field(0)) return sync::json_type_error(*r.field(0), "a string", error);
    return r.require(0);
  }
  // Handed back apart from the return value, because a crowded ad is skipped while false rejects
  // the whole feed.
  too_many = crowded(r);
  // The chain stops at the first fault, so error describes that one and later fields stay unread.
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

bool code_too_long(const std::string& text, TextCuts& cuts) {
  return entry_part_too_long(text, kMaxAdCodeBytes, &cuts);
}

bool code_too_long(const std::optional<std::string>& text, TextCuts& cuts) {
  return entry_part_too_long(text, kMaxAdCodeBytes, &cuts);
}

bool codes_too_long(const std::vector<std::string>& list, TextCuts& cuts) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return code_too_long(s, cuts); });
}

bool address_too_long(const std::optional<std::string>& text, TextCuts& cuts) {
  return entry_part_too_long(text, kMaxAddressBytes, &cuts);
}

void cap_words(std::string& text, size_t cap, TextCuts& cuts) { text = *capped_text(std::move(text), cap, &cuts); }

void cap_words(std::optional<std::string>& text, size_t cap, TextCuts& cuts) {
  text = capped_text(std::move(text), cap, &cuts);
}

// The ad within its caps, or false when it is to be left out (counted once).
bool cap_ad(Ad& ad, TextCuts& cuts) {
  // The checks count into this throwaway tally and stop at the first part that is too long, so an
  // ad with three long codes still adds just one to cuts.dropped.
  TextCuts mine;
  const bool out =
      code_too_long(ad.id, mine) || code_too_long(ad.kind, mine) || code_too_long(ad.category, mine) ||
      codes_too_long(ad.placements, mine) || codes_too_long(ad.platforms, mine) || codes_too_long(ad.stores, mine) ||
      codes_too_long(ad.countries, mine) || codes_too_long(ad.exclude_countries, mine) ||
      codes_too_long(ad.languages, mine) || code_too_long(ad.starts_at, mine) || code_too_long(ad.ends_at, mine) ||
      address_too_long(ad.image, mine) || address_too_long(ad.poster, mine) || address_too_long(ad.video, mine) ||
      address_too_long(ad.link_url, mine) || address_too_long(ad.scan_url, mine);
  if (out) {
    ++cuts.dropped;
    return false;
  }
  // Words are cut only after the ad is known to stay, so a dropped ad adds nothing to the feed's
  // count of cut texts.
  cap_words(ad.advertiser, kMaxAdWordsBytes, cuts);
  cap_words(ad.headline, kMaxAdWordsBytes, cuts);
  cap_words(ad.body, kMaxAdBodyBytes, cuts);
  cap_words(ad.cta, kMaxAdWordsBytes, cuts);
  cap_words(ad.link_label, kMaxAdWordsBytes, cuts);
  return true;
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
    // Ads the reader left out of the array share one counter with ads skipped below for an
    // overlong list.
    feed.crowded += ads->left_out;
    for (const JsonNode& item : ads->items) {
      Ad ad;
      bool too_many = false;
      if (!read_ad(item, ad, too_many, error)) return false;
      // Tested before cap_ad, so that an ad which is both crowded and too long is counted once, as
      // crowded.
      if (too_many)
        ++feed.crowded;
      else if (cap_ad(ad, feed.cuts))
        feed.ads.push_back(std::move(ad));
    }
  }
  return true;
}

}  // namespace

std::expected<AdFeed, std::string> parse_feed(std::string_view bytes) {
  auto feed = read_document<AdFeed>(bytes, read_feed, {kMaxAdListItems, kMaxAdMembers});
  if (!feed) return std::unexpected("not an ads feed: " + feed.error());
  // An overlong time costs only the time: the feed and its ads stay.
  if (code_too_long(feed->generated_at, feed->cuts)) feed->generated_at.reset();
  return feed;
}

std::optional<std::string> feed_cuts_note(const AdFeed& feed) {
  const TextCuts& cuts = feed.cuts;
  if (cuts.cut == 0 && cuts.dropped == 0 && feed.crowded == 0) return std::nullopt;
  const auto count = [](uint64_t n, const char* one, const char* many) {
    return format_count(n) + " " + (n == 1 ? one : many);
  };
  // With 2 texts cut, 1 ad dropped and none crowded, the line reads "the feed held 2 texts too
  // long to show whole, cut short, and 1 ad or time with an id, a code or an address too long,
  // left out". Each ", and " is added only when something stands on both sides of it.
  std::string note = "the feed held ";
  if (cuts.cut > 0) note += count(cuts.cut, "text", "texts") + " too long to show whole, cut short";
  if (cuts.cut > 0 && cuts.dropped > 0) note += ", and ";
  if (cuts.dropped > 0)
    note += count(cuts.dropped, "ad or time", "ads or times") + " with an id, a code or an address too long, left out";
  if ((cuts.cut > 0 || cuts.dropped > 0) && feed.crowded > 0) note += ", and ";
  if (feed.crowded > 0)
    note += count(feed.crowded, "ad", "ads") + " left out as too many (a feed keeps " +
            std::to_string(kMaxAdListItems) + " ads, an ad " + std::to_string(kMaxAdListItems) + " codes in a list)";
  return note;
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary file sits beside the target, which keeps the rename within one folder. Its name
  // is fixed, so two writers of the same path must not overlap; AdsClient writes under its mutex.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("cannot write " + tmp.string() + ": " + std::generic_category().message(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the test, since a full disk may show only when the buffered bytes are written
    // out. The block then closes the stream ahead of the rename.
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

// An empty file gives an empty string, not none. The stream buffer iterators copy the bytes as
// they are, white space included.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace kr::ads
