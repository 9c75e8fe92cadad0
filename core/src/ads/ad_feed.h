#pragma once
// The hosted ad feed: one JSON document of settings and ads, read strictly (one fault rejects the whole
// document) and kept on disk exactly as the service sent it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_caps.h"

namespace kr::ads {

// The caps of the feed's texts, as the provider readers' (base/field_caps.h): the words an ad shows are cut at
// a character, with an ellipsis; an ad whose id, code, time or address is past its cap is left out, since part
// of one is none. The feed's own time past its cap is dropped.
inline constexpr size_t kMaxAdCodeBytes = 256;  // ids, kinds, categories, placements, platform and place codes, times
inline constexpr size_t kMaxAdWordsBytes = kMaxTitleBytes;  // advertiser, headline, call to action, link label
inline constexpr size_t kMaxAdBodyBytes = kMaxPlotBytes;
// The count caps: a list of codes holds at most this many (every country there is fits), and so does the feed's
// list of ads; an ad whose list is longer is left out, as the ads past the feed's cap are. An object of more
// members refuses the feed: no real one has a tenth of them.
inline constexpr size_t kMaxAdListItems = 256;
inline constexpr size_t kMaxAdMembers = 256;

struct Ad {
  std::string id;
  std::string kind = "house";
  std::string category = "app";
  std::vector<std::string> placements;
  std::vector<std::string> platforms;
  std::vector<std::string> stores;
  std::vector<std::string> countries;
  std::vector<std::string> exclude_countries;
  std::vector<std::string> languages;
  std::optional<std::string> starts_at;
  std::optional<std::string> ends_at;
  int32_t weight = 1;
  int32_t max_per_day = 0;
  int32_t max_total = 0;
  std::string advertiser;
  std::string headline;
  std::string body;
  std::optional<std::string> cta;
  std::string image;
  std::optional<std::string> poster;
  std::optional<std::string> video;
  int32_t seconds = 8;
  std::string link_url;
  std::optional<std::string> link_label;
  std::optional<std::string> scan_url;
  bool operator==(const Ad&) const = default;
};

struct AdFeed {
  int32_t version = 1;
  std::optional<std::string> generated_at;
  int64_t check_every_sec = 21600;
  bool paused = false;
  int32_t grace_hours = 24;
  std::vector<Ad> ads;
  TextCuts cuts;         // what the caps took
  uint64_t crowded = 0;  // ads left out for a list past kMaxAdListItems, or past it in the feed's list
  bool operator==(const AdFeed&) const = default;
};

inline constexpr size_t kFeedBodyLimit = 10 * 1024 * 1024;

// The feed, or "not an ads feed: " and the reader's description of the first fault with its place. Its texts
// are within their caps, counted in `cuts`.
std::expected<AdFeed, std::string> parse_feed(std::string_view bytes);
// What the caps took from a feed, as a line of the ads log; none when they took nothing.
std::optional<std::string> feed_cuts_note(const AdFeed& feed);

// Writes `<path>.tmp` and renames it over `path`; on a failed rename the target is deleted and the rename
// tried once more. The error is the system's text.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or none when it is missing or unreadable.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace kr::ads
