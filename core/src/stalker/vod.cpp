#include "stalker/vod.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include "base/text.h"
#include "db/stream_ref.h"
#include "stalker/device.h"
#include "stalker/links.h"

namespace kr {

using nlohmann::json;

namespace {

constexpr int64_t kDefaultPageItems = 14;
constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();

// A number, or a text that reads wholly as a finite floating-point number.
std::optional<double> read_rating(const json& item, std::string_view name) {
  auto it = item.find(name);
  if (it == item.end()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return std::nullopt;
  const std::string_view t = trim(it->get_ref<const std::string&>());
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<float> positive(std::optional<double> v) {
  if (!v || !(*v > 0) || *v > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<uint32_t> read_year(const json& item) {
  auto y = json_int_field(item, "year");
  if (!y || *y <= 1800 || *y > kU32Max) return std::nullopt;
  return static_cast<uint32_t>(*y);
}

std::optional<int64_t> read_added_ms(const json& item) {
  auto text = json_text_field(item, "added");
  if (!text) return std::nullopt;
  auto s = parse_portal_time(*text);
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
  if (!s || *s > kLimit || *s < -kLimit) return std::nullopt;
  return *s * 1000;
}

std::optional<std::string> poster_of(const StalkerSession& session, const json& item, TextCuts* cuts) {
  auto path = capped_address(json_text_field(item, "screenshot_uri"), cuts);
  if (!path) return std::nullopt;
  return portal_absolute_url(session.portal_url, *path);
}

// Walks every real category of a kind and hands each listed object to `add` with the
// category's title.
template <class AddItem>
Status walk_categories(StalkerSession& session, std::string_view type, const StalkerProgress& progress,
                       const std::function<size_t()>& row_count, AddItem add, TextCuts* cuts) {
  KR_TRY_ASSIGN(const json categories, stalker_call(session, type, "get_categories"));
  if (!categories.is_array()) return {};
  for (const auto& category : categories) {
    auto id = json_text_field(category, "id");
    // The id goes into every page's request: past its cap the category is left out, counted.
    if (!id || *id == "*" || entry_part_too_long(id, kMaxTitleBytes, cuts)) continue;
    const auto title = capped_text(json_text_field(category, "title"), kMaxTitleBytes, cuts);
    KR_TRY_ASSIGN(const auto items, stalker_ordered_list(session, type, *id));
    for (const auto& item : items) {
      if (item.is_object()) add(item, title);
    }
    if (progress) progress(row_count());
  }
  return {};
}

std::optional<uint32_t> read_episode_number(const json& e) {
  if (e.is_number_unsigned()) {
    const uint64_t v = e.get<uint64_t>();
    if (v <= kU32Max) return static_cast<uint32_t>(v);
    return std::nullopt;
  }
  if (e.is_number_integer()) {
    const int64_t v = e.get<int64_t>();
    if (v >= 0 && v <= kU32Max) return static_cast<uint32_t>(v);
    return std::nullopt;
  }
  if (!e.is_string()) return std::nullopt;
  std::string_view t = trim(e.get_ref<const std::string&>());
  if (t.starts_with("+")) t.remove_prefix(1);
  if (t.empty() || t.front() == '+' || t.front() == '-') return std::nullopt;
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

namespace {

Result<json> ordered_list_page(StalkerSession& session, std::string_view type, std::string_view category,
                               int64_t page) {
  return stalker_call(session, type, "get_ordered_list",
                      {{"category", std::string(category)},
                       {"genre", std::string(category)},
                       {"sortby", "added"},
                       {"p", std::to_string(page)}});
}

int64_t page_count(const json& first) {
  int64_t per_page = json_int_field(first, "max_page_items").value_or(0);
  if (per_page <= 0) per_page = kDefaultPageItems;
  const int64_t total = std::max<int64_t>(json_int_field(first, "total_items").value_or(0), 0);
  return std::min(total / per_page + (total % per_page != 0 ? 1 : 0), kStalkerMaxPages);
}

void take_items(json& answer, std::vector<json>& items) {
  if (!answer.is_object()) return;
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_array()) return;
  for (auto& item : *data) items.push_back(std::move(item));
}

// Fetches `pages` side by side, at most `pages_in_flight` at once. Stops asking for more after a
// failure; what failed or was not asked for stays empty.
void fetch_round(StalkerSession& session, std::string_view type, std::string_view category,
                 const std::vector<int64_t>& pages, std::vector<std::optional<Result<json>>>& got) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&](int lane) {
    // A lane beyond the current width stops: a busy answer narrows the round as it runs.
    while (!failed.load() && lane < session.pages_in_flight.load()) {
      const size_t i = next.fetch_add(1);
      if (i >= pages.size()) return;
      got[i] = ordered_list_page(session, type, category, pages[i]);
      if (!*got[i]) failed.store(true);
    }
  };
  const int width = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(std::max(session.pages_in_flight.load(), 1)), pages.size()));
  std::vector<std::jthread> lanes;
  for (int lane = 1; lane < width; ++lane) lanes.emplace_back(work, lane);
  work(0);
}

}  // namespace

Result<std::vector<json>> stalker_ordered_list(StalkerSession& session, std::string_view type,
                                               std::string_view category) {
  KR_TRY_ASSIGN(json first, ordered_list_page(session, type, category, 1));
  const int64_t pages = page_count(first);
  std::vector<json> items;
  take_items(first, items);
  if (pages <= 1) return items;

  std::vector<std::optional<Result<json>>> got(static_cast<size_t>(pages - 1));
  std::vector<int64_t> todo;
  for (int64_t p = 2; p <= pages; ++p) todo.push_back(p);
  while (!todo.empty()) {
    const int width = session.pages_in_flight.load();
    std::vector<std::optional<Result<json>>> round(todo.size());
    fetch_round(session, type, category, todo, round);
    std::vector<int64_t> missing;
    std::optional<CoreError> first_failure;
    for (size_t i = 0; i < todo.size(); ++i) {
      if (round[i] && *round[i]) {
        got[static_cast<size_t>(todo[i] - 2)] = std::move(round[i]);
      } else {
        if (round[i] && !first_failure) first_failure = round[i]->error();
        missing.push_back(todo[i]);
      }
    }
    if (missing.empty()) break;
    // Pages are asked for again only when the portal said it was busy (the width dropped);
    // any other failure ends the listing as it did when pages came one by one.
    if (first_failure && (width <= 1 || session.pages_in_flight.load() >= width))
      return fail(std::move(*first_failure));
    todo = std::move(missing);
  }
  for (auto& page : got) take_items(**page, items);
  return items;
}

Result<std::vector<VodTitle>> stalker_vod_titles(StalkerSession& session, int64_t playlist_id,
                                                 const StalkerProgress& progress, TextCuts* cuts) {
  std::vector<VodTitle> rows;
  auto add = [&](const json& item, const std::optional<std::string>& category) {
    auto id = json_text_field(item, "id");
    auto cmd = json_text_field(item, "cmd");
    auto name = json_text_field(item, "name");
    if (!id || !cmd || !name || rows.size() >= kU32Max) return;
    if (entry_part_too_long(id, kMaxTitleBytes, cuts) || entry_part_too_long(cmd, kMaxAddressBytes, cuts)) return;
    VodTitle t;
    t.playlist_id = playlist_id;
    t.source_key = std::move(*id);
    t.name = *capped_text(std::move(name), kMaxTitleBytes, cuts);
    t.category = category;
    t.poster = poster_of(session, item, cuts);
    // An IMDb rating that is a number decides, even when it is 0; only a missing or
    // unreadable one falls back to the other rating.
    auto imdb = read_rating(item, "rating_imdb");
    t.rating = positive(imdb ? imdb : read_rating(item, "rating_kinopoisk"));
    t.year = read_year(item);
    t.added = read_added_ms(item);
    t.stream_url = StreamRef::make(StreamRefKind::PortalFilm, *cmd).text();
    t.plot = capped_text(json_text_field(item, "description"), kMaxPlotBytes, cuts);
    t.position = static_cast<uint32_t>(rows.size());
    rows.push_back(std::move(t));
  };
  KR_TRY_VOID(walk_categories(
      session, "vod", progress, [&] { return rows.size(); }, add, cuts));
  return rows;
}

Result<std::vector<SeriesTitle>> stalker_series_titles(StalkerSession& session, int64_t playlist_id,
                                                       const StalkerProgress& progress, TextCuts* cuts) {
  std::vector<SeriesTitle> rows;
  auto add = [&](const json& item, const std::optional<std::string>& category) {
    auto id = json_text_field(item, "id");
    auto name = json_text_field(item, "name");
    if (!id || !name || rows.size() >= kU32Max) return;
    if (entry_part_too_long(id, kMaxTitleBytes, cuts)) return;
    SeriesTitle t;
    t.playlist_id = playlist_id;
    t.source_key = std::move(*id);
    t.name = *capped_text(std::move(name), kMaxTitleBytes, cuts);
    t.category = category;
    t.poster = poster_of(session, item, cuts);
    t.rating = positive(read_rating(item, "rating_imdb"));
    t.year = read_year(item);
    t.added = read_added_ms(item);
    t.plot = capped_text(json_text_field(item, "description"), kMaxPlotBytes, cuts);
    t.position = static_cast<uint32_t>(rows.size());
    rows.push_back(std::move(t));
  };
  KR_TRY_VOID(walk_categories(
      session, "series", progress, [&] { return rows.size(); }, add, cuts));
  return rows;
}

Result<std::vector<Episode>> stalker_series_episodes(StalkerSession& session, int64_t playlist_id,
                                                     std::string_view series_id) {
  KR_TRY_ASSIGN(
      const json answer,
      stalker_call(session, "series", "get_ordered_list",
                   {{"movie_id", std::string(series_id)}, {"season_id", "0"}, {"episode_id", "0"}, {"p", "1"}}));
  std::vector<Episode> rows;
  if (!answer.is_object()) return rows;
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_array()) return rows;

  uint32_t counter = 0;
  for (const auto& season : *data) {
    if (!season.is_object()) continue;
    ++counter;
    auto cmd = json_text_field(season, "cmd");
    // It goes into every episode's key and link, as a panel's episode id does: past an address's cap, none.
    if (!cmd || entry_part_too_long(cmd, kMaxAddressBytes, nullptr)) continue;
    const auto given = json_int_field(season, "season_number");
    const uint32_t season_no = given && *given > 0 && *given <= kU32Max ? static_cast<uint32_t>(*given) : counter;
    auto list = season.find("series");
    if (list == season.end() || !list->is_array()) continue;
    for (const auto& e : *list) {
      auto number = read_episode_number(e);
      if (!number) continue;
      const std::string link = *cmd + "#" + std::to_string(*number);
      Episode ep;
      ep.playlist_id = playlist_id;
      ep.series_key = std::string(series_id);
      // Portals give two series' seasons one `cmd`: the key names the series too, so that neither the stored
      // episodes nor their watched marks cross from one series to the other.
      ep.source_key = portal_episode_key(series_id, link);
      ep.season = season_no;
      ep.number = *number;
      ep.title = "Episode " + std::to_string(*number);
      ep.stream_url = StreamRef::make(StreamRefKind::PortalFilm, link).text();
      rows.push_back(std::move(ep));
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Episode& a, const Episode& b) {
    return a.season != b.season ? a.season < b.season : a.number < b.number;
  });
  return rows;
}

}  // namespace kr
