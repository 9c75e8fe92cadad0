/*
 * Turns provider JSON about films and series into VodInfo and Episode values. The request
 * functions at the end fetch an answer with a set of wanted member names, then hand it to a reader
 * that works on the JSON alone. A name newly read here therefore also has to be in kVodInfoKeys or
 * in the list inside series_episodes_members, or it reads as absent. The readers report no errors:
 * a missing or mistyped member leaves its field empty or at a fallback, and an unusable episode is
 * skipped.
 */
#include "xtream/details.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "base/text.h"
#include "db/stream_ref.h"

namespace kr::xtream {

namespace {

// The first of the names whose member gives text.
std::optional<std::string> first_text(const Json& obj, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    // A blank text, null, list or object counts as absent, so a plot of " " still lets
    // "description" be tried. A number is taken as its text.
    if (auto t = xtream_trimmed_text(member(obj, name))) return t;
  }
  return std::nullopt;
}

std::optional<std::string> http_only(std::optional<std::string> link) {
  if (link && link->starts_with("http")) return link;
  return std::nullopt;
}

uint32_t low_32(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }

// "01:32:10", "95:00", "5400": every part an unsigned decimal, folded as base-60 digits.
std::optional<uint64_t> clock_seconds(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  std::string_view s = v.get_ref<const std::string&>();
  uint64_t total = 0;
  for (;;) {
    const size_t colon = s.find(':');
    // Without a colon the substr takes all that remains, so the last part goes through the same
    // checks. An empty part, as in "5:" or "1::2", refuses the whole text.
    const std::string_view part = trim(s.substr(0, colon));
    if (part.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // "01:32:10" goes 1, then 1 * 60 + 32 = 92, then 92 * 60 + 10 = 5530. Parts are not held below
    // 60, so "95:00" gives 5700.
    total = total * 60 + n;
    if (colon == std::string_view::npos) break;
    s.remove_prefix(colon + 1);
  }
  return total;
}

// Tries seconds, then a clock text, then minutes; a zero counts as unknown and falls through. A
// duration_secs of 0 beside a duration of "00:45:00" gives 2700.
std::optional<uint32_t> running_time(const Json& info) {
  if (auto secs = lenient_whole(member(info, "duration_secs")); secs && *secs >= 1) return low_32(*secs);
  if (auto clock = clock_seconds(member(info, "duration")); clock && *clock != 0) {
    return static_cast<uint32_t>(*clock);
  }
  if (auto mins = lenient_whole(member(info, "episode_run_time")); mins && *mins > 0) {
    // Multiplied unsigned because lenient_whole clamps huge input to the int64_t maximum, where a
    // signed product would overflow.
    return static_cast<uint32_t>(static_cast<uint64_t>(*mins) * 60);
  }
  return std::nullopt;
}

std::optional<float> rating_of(const Json& info) {
  // A rating above 10 is refused, not clamped, since its scale is unknown; the five-point value is
  // then tried, 4.2 becoming 8.4.
  if (auto r = lenient_float(member(info, "rating")); r && *r > 0 && *r <= 10) return r;
  if (auto r5 = lenient_float(member(info, "rating_5based")); r5 && *r5 > 0) return std::min(*r5 * 2, 10.0f);
  return std::nullopt;
}

// A season or episode number: a number or a decimal text, fraction cut off, within 32 bits.
std::optional<uint32_t> small_count(const Json& v) {
  auto n = lenient_whole(v);
  // Refusing, not wrapping, lets the caller's fallback apply: -1 and 4294967296 give nothing,
  // "2.7" gives 2.
  if (!n || *n < 0 || *n > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(*n);
}

// A member name read as an unsigned 32-bit decimal (an optional leading "+", no blanks).
std::optional<uint32_t> season_name(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so n is below 2^32 before the next multiplication and cannot
    // overflow 64 bits however long the name is.
    if (n > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(n);
}

// Points into the parsed answer, which has to outlive the group and stay unchanged.
struct Group {
  uint32_t season;
  const Json* episodes;  // null: none
};

// Accepts three shapes: an object keyed by season, a list of season lists, and one flat list taken
// as season 1. Anything else gives no groups.
std::vector<Group> episode_groups(const Json& episodes) {
  std::vector<Group> groups;
  if (episodes.is_object()) {
    // Member names compared byte by byte, as texts ("1", "10", "2").
    std::vector<const std::string*> names;
    for (auto it = episodes.begin(); it != episodes.end(); ++it) names.push_back(&it.key());
    // This order decides which seasons survive the cap in read_xtream_episodes.
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    for (const std::string* name : names) {
      const Json& list = episodes.at(*name);
      // A name that is not a number falls back to season 1. A member that is not a list still
      // makes a group, so it counts towards the season cap.
      groups.push_back({season_name(*name).value_or(1), list.is_array() ? &list : nullptr});
    }
  } else if (episodes.is_array()) {
    const bool nested = std::any_of(episodes.begin(), episodes.end(), [](const Json& e) { return e.is_array(); });
    if (!nested) {
      groups.push_back({1, &episodes});
    } else {
      uint32_t index = 0;
      // The index also advances over items that are not lists, so later seasons keep their
      // position: in [[...], null, [...]] the last list is season 3.
      for (const Json& e : episodes) groups.push_back({++index, e.is_array() ? &e : nullptr});
    }
  }
  return groups;
}

// The lists of a details answer besides its episodes (pictures) hold a few items: more are left out.
constexpr uint64_t kMaxDetailItems = 1'000;

// A details answer read for read_vod_info under "info".
const WantedMembers& info_members() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> k(std::begin(kVodInfoKeys), std::end(kVodInfoKeys));
    // The wanted names apply at every depth, so the enclosing object has to be listed too or its
    // contents are dropped with it.
    k.push_back("info");
    return k;
  }();
  static const WantedMembers wanted{keys, {}, kMaxDetailItems};
  return wanted;
}

}  // namespace

const WantedMembers& series_episodes_members() {
  static const std::vector<std::string_view> keys = {
      "id", "container_extension", "season", "episode_num", "title", "info", "plot", "duration_secs", "movie_image"};
  // Season names cannot be listed beforehand, so all members directly under "episodes" are kept;
  // the objects below are filtered by keys again. The item cap comes to 50,000 + 4 * 1,000 =
  // 54,000.
  static const std::vector<std::string_view> open = {"episodes"};
  // Each season's name and list are items of their own beside its episodes.
  static const WantedMembers wanted{keys, open, kMaxSeriesEpisodes + 4 * kMaxSeriesSeasons};
  return wanted;
}

VodInfo read_vod_info(const Json& info) {
  VodInfo v;
  if (!info.is_object()) return v;
  // A cut text shows its ellipsis on the page: the caps need no other note here.
  v.plot = xtream_capped_text(first_text(info, {"plot", "description"}), kMaxPlotBytes, nullptr);
  v.cast = xtream_capped_text(first_text(info, {"cast", "actors"}), kMaxPlotBytes, nullptr);
  v.director = xtream_capped_text(first_text(info, {"director"}), kMaxTitleBytes, nullptr);
  v.genre = xtream_capped_text(first_text(info, {"genre"}), kMaxTitleBytes, nullptr);
  v.release_date =
      xtream_capped_text(first_text(info, {"releasedate", "releaseDate", "release_date"}), kMaxTitleBytes, nullptr);
  v.country = xtream_capped_text(first_text(info, {"country"}), kMaxTitleBytes, nullptr);
  v.age_rating = xtream_capped_text(first_text(info, {"age", "mpaa_rating", "certification"}), kMaxTitleBytes, nullptr);
  // Numeric 0 arrives here as the text "0" as well, so both forms mean no age rating.
  if (v.age_rating == "0") v.age_rating.reset();
  const Json& backdrop = member(info, "backdrop_path");
  if (backdrop.is_array()) {
    // front() on an empty list is undefined, hence the check. Only the first picture is
    // considered.
    if (!backdrop.empty())
      v.backdrop = http_only(xtream_capped_address(xtream_trimmed_text(backdrop.front()), nullptr));
  } else {
    v.backdrop = http_only(xtream_capped_address(xtream_trimmed_text(backdrop), nullptr));
  }
  v.image = http_only(xtream_capped_address(first_text(info, {"movie_image", "cover_big", "cover"}), nullptr));
  // Not passed through http_only, so a value that is not a link is kept.
  v.trailer = xtream_capped_address(first_text(info, {"youtube_trailer"}), nullptr);
  v.duration_secs = running_time(info);
  v.rating = rating_of(info);
  return v;
}

VodInfo merge_vod_info(const VodInfo& first, const VodInfo& second) {
  VodInfo v = first;
  auto fill = [](auto& into, const auto& from) {
    // Works on one field at a time, so a field added to VodInfo needs its own call below or the
    // value from `second` is lost.
    if (!into) into = from;
  };
  fill(v.plot, second.plot);
  fill(v.cast, second.cast);
  fill(v.director, second.director);
  fill(v.genre, second.genre);
  fill(v.release_date, second.release_date);
  fill(v.country, second.country);
  fill(v.age_rating, second.age_rating);
  fill(v.backdrop, second.backdrop);
  fill(v.image, second.image);
  fill(v.trailer, second.trailer);
  fill(v.duration_secs, second.duration_secs);
  fill(v.rating, second.rating);
  return v;
}

std::vector<Episode> read_xtream_episodes(const Json& answer, int64_t playlist_id, std::string_view series_id,
                                          TextCuts* cuts) {
  std::vector<Episode> out;
  std::vector<Group> groups = episode_groups(member(answer, "episodes"));
  if (groups.size() > kMaxSeriesSeasons) {
    // Counts each dropped season as one, whatever number of episodes it holds.
    if (cuts) cuts->too_many += groups.size() - kMaxSeriesSeasons;
    groups.resize(kMaxSeriesSeasons);
  }
  for (const Group& group : groups) {
    if (!group.episodes) continue;
    for (const Json& e : *group.episodes) {
      if (!e.is_object() || e.empty()) continue;
      auto id = xtream_trimmed_text(member(e, "id"));
      auto extension = xtream_trimmed_text(member(e, "container_extension"));
      // Both go into the episode's link.
      if (!id || xtream_part_unusable(id, kMaxTitleBytes, nullptr) ||
          xtream_part_unusable(extension, kMaxTitleBytes, nullptr))
        continue;
      // Comes after the id and extension checks, so only usable episodes are counted, and the loop
      // runs on to count them all.
      if (out.size() == kMaxSeriesEpisodes) {
        if (cuts) ++cuts->too_many;
        continue;
      }
      Episode ep;
      ep.playlist_id = playlist_id;
      ep.series_key = std::string(series_id);
      // The episode's own season wins over its group's, so an episode listed under "1" with season
      // 2 ends up in season 2.
      ep.season = small_count(member(e, "season")).value_or(group.season);
      ep.number = small_count(member(e, "episode_num")).value_or(0);
      ep.title = xtream_capped_text(xtream_trimmed_text(member(e, "title")), kMaxTitleBytes, nullptr)
                     .value_or("Episode " + std::to_string(ep.number));
      const Json& info = member(e, "info");
      if (info.is_object()) {
        ep.plot = xtream_capped_text(xtream_trimmed_text(member(info, "plot")), kMaxPlotBytes, nullptr);
        if (auto d = lenient_whole(member(info, "duration_secs"))) ep.duration_secs = low_32(*d);
        ep.image = xtream_capped_address(xtream_trimmed_text(member(info, "movie_image")), nullptr);
      }
      // Reads the id before the next line moves it away. Id 812 without an extension gives
      // "812.mp4".
      ep.stream_url = StreamRef::make(StreamRefKind::XtreamEpisode, *id + "." + extension.value_or("mp4")).text();
      ep.source_key = std::move(*id);
      out.push_back(std::move(ep));
    }
  }
  // Stable, so episodes sharing season and number, such as several with the fallback number 0,
  // keep the order they were read in.
  std::stable_sort(out.begin(), out.end(), [](const Episode& a, const Episode& b) {
    return a.season != b.season ? a.season < b.season : a.number < b.number;
  });
  return out;
}

Result<VodInfo> xtream_vod_info(const XtreamClient& client, std::string_view film_id) {
  KR_TRY_ASSIGN(const Json answer,
                xtream_request_wanted(client, "get_vod_info", Extra{"vod_id", std::string(film_id)}, info_members()));
  // An answer without an "info" object gives a VodInfo with every field empty, not an error.
  return read_vod_info(member(answer, "info"));
}

// Sends the same action as xtream_series_episodes but keeps other members, so neither answer can
// serve for the other.
Result<VodInfo> xtream_series_info(const XtreamClient& client, std::string_view series_id) {
  KR_TRY_ASSIGN(const Json answer, xtream_request_wanted(client, "get_series_info",
                                                         Extra{"series_id", std::string(series_id)}, info_members()));
  return read_vod_info(member(answer, "info"));
}

Result<std::vector<Episode>> xtream_series_episodes(const XtreamClient& client, int64_t playlist_id,
                                                    std::string_view series_id, TextCuts* cuts) {
  uint64_t left_out = 0;
  KR_TRY_ASSIGN(const Json answer,
                xtream_request_wanted(client, "get_series_info", Extra{"series_id", std::string(series_id)},
                                      series_episodes_members(), &left_out));
  // Items dropped while parsing never reach read_xtream_episodes, so its own count cannot include
  // them and the two add up without overlap.
  if (cuts) cuts->too_many += left_out;
  return read_xtream_episodes(answer, playlist_id, series_id, cuts);
}

}  // namespace kr::xtream
