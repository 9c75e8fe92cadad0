/*
 * Reads film and series entries of an Xtream account into rows, and looks up the details of one
 * series by category and title. Categories come first, since a row finds its category name by id
 * in the map built from them. The same two element readers serve lists already parsed and lists
 * read during a request, so both paths drop entries and fill gaps alike. The series lookup instead
 * keeps at most two candidate elements while the list goes by.
 */
#include "xtream/lists.h"

#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "db/stream_ref.h"
#include "names/names.h"

namespace kr::xtream {

namespace {

// A rating of 0 counts as none.
std::optional<float> positive_rating(const Json& v) {
  if (auto r = lenient_float(v); r && *r > 0) return r;
  return std::nullopt;
}

std::optional<int64_t> added_ms(const Json& v) {
  auto secs = lenient_whole(v);
  if (!secs || *secs <= 0) return std::nullopt;
  // Tested before the multiplication, which could overflow: seconds past the maximum / 1000 give
  // the maximum itself. Otherwise 1700000000 becomes 1700000000000.
  if (*secs > std::numeric_limits<int64_t>::max() / 1000) return std::numeric_limits<int64_t>::max();
  return *secs * 1000;
}

std::optional<uint32_t> name_year(std::string_view name) { return kr::title_year(name); }

std::optional<uint32_t> film_year(const Json& v, std::string_view name) {
  // The upper bound keeps the cast from wrapping. A year such as 0 or 1900 counts as missing and
  // the title is tried instead; "2019.5" gives 2019.
  if (auto y = lenient_whole(v); y && *y >= 1901 && *y <= std::numeric_limits<uint32_t>::max()) {
    return static_cast<uint32_t>(*y);
  }
  return name_year(name);
}

std::optional<uint32_t> series_year(const Json& element, std::string_view name) {
  // The const operator[] needs the key to exist, so contains is asked first. member gives null for
  // a missing release_date, which then reads as no text.
  const Json& date = element.contains("releaseDate") ? element["releaseDate"] : member(element, "release_date");
  if (auto text = xtream_trimmed_text(date); text && text->size() >= 4) {
    const std::string_view head = std::string_view(*text).substr(0, 4);
    // Only the first four bytes count, so "2008-05" gives 2008. A leading "+" is one of those
    // four: "+199" gives 199.
    const size_t from = head[0] == '+' ? 1 : 0;
    uint32_t year = 0;
    bool digits = true;
    for (size_t i = from; i < 4; ++i) {
      if (head[i] < '0' || head[i] > '9') digits = false;
      // After a non-digit this sum means nothing, but unsigned arithmetic wraps rather than
      // overflows, and digits keeps the result from being returned.
      year = year * 10 + static_cast<uint32_t>(head[i] - '0');
    }
    if (digits) return year;
  }
  return name_year(name);
}

}  // namespace

// The streamed list is built with these members only, so whatever read_xtream_vod_stream looks up
// must be named here, or it reads as missing.
const std::vector<std::string_view> kVodStreamKeys = {
    "stream_id", "name", "category_id", "stream_icon", "rating", "year", "added", "container_extension", "plot"};
const std::vector<std::string_view> kSeriesKeys = {"series_id",   "name",         "category_id",   "cover", "rating",
                                                   "releaseDate", "release_date", "last_modified", "plot"};

CategoryMap vod_category_map(const Json& categories, TextCuts* cuts) {
  return build_category_map(categories, "category_id", "category_name", xtream_trimmed_text, cuts);
}

// Gives none for anything but a non-empty object, and when the id or the extension cannot go into
// a link. An unusable category or poster costs only that field.
std::optional<VodTitle> read_xtream_vod_stream(const Json& element, const CategoryMap& categories, int64_t playlist_id,
                                               uint32_t position, TextCuts* cuts) {
  if (!element.is_object() || element.empty()) return std::nullopt;
  auto id = xtream_trimmed_text(member(element, "stream_id"));
  if (!id) return std::nullopt;
  // The id goes into the film's link: one past a title's cap makes none.
  if (xtream_part_unusable(id, kMaxTitleBytes, cuts)) return std::nullopt;
  VodTitle t;
  t.playlist_id = playlist_id;
  // A missing or blank name falls back to the id, so there is a text to dereference. Set before
  // the year, which may be taken from the title.
  t.name =
      *xtream_capped_text(trimmed(xtream_trimmed_text(member(element, "name")).value_or(*id)), kMaxTitleBytes, cuts);
  if (auto cat = xtream_trimmed_text(member(element, "category_id"));
      !xtream_part_unusable(cat, kMaxTitleBytes, cuts) && cat && !categories.empty()) {
    if (auto it = categories.find(*cat); it != categories.end()) t.category = it->second;
  }
  t.poster = xtream_capped_address(xtream_trimmed_text(member(element, "stream_icon")), cuts);
  t.rating = positive_rating(member(element, "rating"));
  t.year = film_year(member(element, "year"), t.name);
  t.added = added_ms(member(element, "added"));
  auto extension = xtream_trimmed_text(member(element, "container_extension"));
  if (xtream_part_unusable(extension, kMaxTitleBytes, cuts)) return std::nullopt;
  // Id 42 without an extension makes 42.mp4, the part resolve_xtream_ref puts at the end of the
  // film's URL.
  t.stream_url = StreamRef::make(StreamRefKind::XtreamFilm, *id + "." + extension.value_or("mp4")).text();
  t.plot = xtream_capped_text(xtream_trimmed_text(member(element, "plot")), kMaxPlotBytes, cuts);
  t.position = position;
  // Moved last, because the name and the link above still read the id.
  t.source_key = std::move(*id);
  return t;
}

// Works as the film reader does, but builds no stream link, so there is no extension to refuse: a
// non-empty object with a usable series_id is kept.
std::optional<SeriesTitle> read_xtream_series_element(const Json& element, const CategoryMap& categories,
                                                      int64_t playlist_id, uint32_t position, TextCuts* cuts) {
  if (!element.is_object() || element.empty()) return std::nullopt;
  auto id = xtream_trimmed_text(member(element, "series_id"));
  if (!id) return std::nullopt;
  if (xtream_part_unusable(id, kMaxTitleBytes, cuts)) return std::nullopt;
  SeriesTitle t;
  t.playlist_id = playlist_id;
  t.name =
      *xtream_capped_text(trimmed(xtream_trimmed_text(member(element, "name")).value_or(*id)), kMaxTitleBytes, cuts);
  if (auto cat = xtream_trimmed_text(member(element, "category_id"));
      !xtream_part_unusable(cat, kMaxTitleBytes, cuts) && cat && !categories.empty()) {
    if (auto it = categories.find(*cat); it != categories.end()) t.category = it->second;
  }
  t.poster = xtream_capped_address(xtream_trimmed_text(member(element, "cover")), cuts);
  t.rating = positive_rating(member(element, "rating"));
  t.year = series_year(element, t.name);
  t.added = added_ms(member(element, "last_modified"));
  t.plot = xtream_capped_text(xtream_trimmed_text(member(element, "plot")), kMaxPlotBytes, cuts);
  t.position = position;
  t.source_key = std::move(*id);
  return t;
}

std::vector<VodTitle> read_xtream_vod_streams(const Json& categories, const Json& list, int64_t playlist_id) {
  const CategoryMap map = vod_category_map(categories);
  std::vector<VodTitle> out;
  if (!list.is_array()) return out;
  for (const Json& e : list) {
    // The position is the number of rows kept so far, so a dropped element leaves no gap: with the
    // second of three dropped, the others get 0 and 1.
    if (auto t = read_xtream_vod_stream(e, map, playlist_id, static_cast<uint32_t>(out.size()))) {
      out.push_back(std::move(*t));
    }
  }
  return out;
}

std::vector<SeriesTitle> read_xtream_series(const Json& categories, const Json& list, int64_t playlist_id) {
  const CategoryMap map = vod_category_map(categories);
  std::vector<SeriesTitle> out;
  if (!list.is_array()) return out;
  for (const Json& e : list) {
    if (auto t = read_xtream_series_element(e, map, playlist_id, static_cast<uint32_t>(out.size()))) {
      out.push_back(std::move(*t));
    }
  }
  return out;
}

Status xtream_vod_rows(const XtreamClient& client, int64_t playlist_id, const std::function<bool(VodTitle&&)>& on_film,
                       const std::function<void(size_t)>& on_size_hint, TextCuts* cuts) {
  KR_TRY_ASSIGN(const Json categories, xtream_request_wanted(client, "get_vod_categories", kCategoryKeys));
  const CategoryMap map = vod_category_map(categories, cuts);
  KeyCounter seen;
  // Holds map, seen and cuts by reference, so they must outlive the request. count_repeated is
  // handed the row even when it is none.
  const auto read = [&](const Json& element, uint32_t position) {
    auto row = read_xtream_vod_stream(element, map, playlist_id, position, cuts);
    count_repeated(seen, row, cuts);
    return row;
  };
  return xtream_request_rows(client, "get_vod_streams", kVodStreamKeys, read, on_film, on_size_hint);
}

Status xtream_series_rows(const XtreamClient& client, int64_t playlist_id,
                          const std::function<bool(SeriesTitle&&)>& on_series,
                          const std::function<void(size_t)>& on_size_hint, TextCuts* cuts) {
  KR_TRY_ASSIGN(const Json categories, xtream_request_wanted(client, "get_series_categories", kCategoryKeys));
  const CategoryMap map = vod_category_map(categories, cuts);
  KeyCounter seen;
  const auto read = [&](const Json& element, uint32_t position) {
    auto row = read_xtream_series_element(element, map, playlist_id, position, cuts);
    count_repeated(seen, row, cuts);
    return row;
  };
  return xtream_request_rows(client, "get_series", kSeriesKeys, read, on_series, on_size_hint);
}

Result<std::vector<VodTitle>> xtream_vod_list(const XtreamClient& client, int64_t playlist_id) {
  return gather_rows<VodTitle>([&](const auto& on_film, const auto& on_size_hint) {
    return xtream_vod_rows(client, playlist_id, on_film, on_size_hint);
  });
}

Result<std::vector<SeriesTitle>> xtream_series_list(const XtreamClient& client, int64_t playlist_id) {
  return gather_rows<SeriesTitle>([&](const auto& on_series, const auto& on_size_hint) {
    return xtream_series_rows(client, playlist_id, on_series, on_size_hint);
  });
}

std::string title_match_key(std::string_view text) {
  std::string kept;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (is_alphanumeric(c)) append_utf8(kept, c);
  }
  return to_lower(kept);
}

// Category names must be equal, case included, once trimmed, while series names are compared by
// title_match_key.
Result<std::optional<VodInfo>> xtream_find_series_info(const XtreamClient& client, std::string_view category_name,
                                                       std::string_view series_name) {
  KR_TRY_ASSIGN(const Json categories, xtream_request_wanted(client, "get_series_categories", kCategoryKeys));
  if (!categories.is_array()) return std::optional<VodInfo>();
  const std::string_view wanted = trim(category_name);
  const Json* found = nullptr;
  for (const Json& c : categories) {
    if (!c.is_object()) continue;
    auto name = xtream_text(member(c, "category_name"));
    if (name && trim(*name) == wanted) {
      // Points into categories, which must stay alive and unchanged while found is in use.
      found = &c;
      break;
    }
  }
  if (!found) return std::optional<VodInfo>();
  auto category_id = xtream_text(member(*found, "category_id"));
  if (!category_id) return std::optional<VodInfo>();

  // Only the first element of each kind is of use: the list is never held.
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> k(std::begin(kVodInfoKeys), std::end(kVodInfoKeys));
    // The name is needed for matching, and series_id for the details request at the end.
    k.insert(k.end(), {"name", "series_id"});
    return k;
  }();
  const std::string target = title_match_key(series_name);
  std::optional<Json> same_name;    // the first whose name is the series'
  std::optional<Json> same_prefix;  // else the first whose name begins the series' or begins with it
  // The request carries the id of the category found, to keep the search within that category.
  KR_TRY_VOID(xtream_request_elements(
      client, "get_series", keys,
      [&](Json&& e) {
        // An exact match settles the search, and later elements are passed over. A prefix match
        // stays provisional, since an exact one may still follow.
        if (same_name) return true;
        const std::string key = title_match_key(xtream_text(member(e, "name")).value_or(""));
        // For the target "theoffice", "theofficeus" is kept as a prefix match but gives way if
        // "theoffice" itself turns up later. A prefix match needs at least 4 bytes in both keys,
        // so "it" does not pick up "italianjob".
        if (key == target) {
          same_name = std::move(e);
        } else if (!same_prefix && target.size() >= 4 && key.size() >= 4 &&
                   (target.starts_with(key) || key.starts_with(target))) {
          same_prefix = std::move(e);
        }
        return true;
      },
      {}, Extra{"category_id", *category_id}));
  const Json* match = same_name ? &*same_name : same_prefix ? &*same_prefix : nullptr;
  if (!match) return std::optional<VodInfo>();

  VodInfo info = read_vod_info(*match);
  // The second request is made only when the list element lacks one of these three. If it fails,
  // or there is no series_id, the details from the list are returned as they are.
  if (!info.plot || !info.cast || !info.backdrop) {
    if (auto id = xtream_text(member(*match, "series_id"))) {
      if (auto fetched = xtream_series_info(client, *id)) info = merge_vod_info(info, *fetched);
    }
  }
  return std::optional<VodInfo>(std::move(info));
}

}  // namespace kr::xtream
