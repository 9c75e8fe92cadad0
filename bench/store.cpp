// korvante-bench store DIR: the library store's write and list timings on a generated library.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/commands.h"
#include "bench/library_gen.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/guide_match.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "profile/profile.h"

namespace {

constexpr int kChannels = 100'000;
constexpr int kGroups = 300;
constexpr int kGuideChannels = 10'000;
constexpr int kFilms = 150'000;
constexpr int kSeries = 30'000;
constexpr int kEpisodes = 300'000;
constexpr int kHidden = 200;
constexpr int kRuns = 5;

const auto& kWords = kr::bench::kLibraryWords;
std::string group_name(int g) { return kr::bench::store_group_name(g); }

bool check(const kr::Status& s, const char* what) {
  if (s) return true;
  std::fprintf(stderr, "%s: %s\n", what, kr::display_core_error(s.error()).c_str());
  return false;
}

template <class T>
bool check(const kr::Result<T>& r, const char* what) {
  if (r) return true;
  std::fprintf(stderr, "%s: %s\n", what, kr::display_core_error(r.error()).c_str());
  return false;
}

// Prints the median of several runs in milliseconds and the row count of the last run.
void measure(const std::string& name, const std::function<size_t()>& run) {
  std::vector<double> times;
  size_t rows = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    rows = run();
    times.push_back(kr::bench::seconds_since(start) * 1000.0);
  }
  std::sort(times.begin(), times.end());
  std::printf("%s_ms: %.2f\n%s_rows: %zu\n", name.c_str(), times[times.size() / 2], name.c_str(), rows);
}

int store(const std::vector<std::string>& args) {
  const bool writes_only = args.size() == 2 && args[1] == "--writes";
  if (args.size() != 1 && !writes_only) {
    std::fprintf(stderr, "usage: korvante-bench store DIR [--writes]\n");
    return 2;
  }
  const std::filesystem::path dir(args[0]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::remove(dir / "library.db", ec);
  auto opened = kr::open_database(dir / "library.db");
  if (!check(opened, "open")) return 1;
  kr::Db& db = *opened;

  auto pl = kr::add_playlist(db, "Bench", kr::PlaylistKind::Xtream, "http://bench.test", std::string("user"));
  if (!check(pl, "playlist")) return 1;
  const int64_t playlist = *pl;
  auto kids_id = kr::insert_profile(db, "Kids", "green", true);
  if (!check(kids_id, "profile")) return 1;
  const int64_t kids = *kids_id;

  // The guide: written the way the importer writes it, one row per display name.
  {
    auto tx = kr::sql::Transaction::begin(db);
    if (!check(tx, "begin")) return 1;
    for (int i = 0; i < kGuideChannels; ++i) {
      auto st = db.prepare("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (?1, ?2, ?3)");
      if (!check(st, "guide")) return 1;
      const std::string name = std::string(kWords[i % 10]) + " Channel " + std::to_string(i) + " HD";
      if (!check(st->bind_all(playlist, "ch" + std::to_string(i) + ".tv", kr::guide_name_key(name)).run(), "guide"))
        return 1;
    }
    if (!check(tx->commit(), "commit")) return 1;
  }

  std::vector<kr::Channel> channels;
  channels.reserve(kChannels);
  // A third with a guide id; names of the first 10,000 match the guide by name too.
  for (int i = 0; i < kChannels; ++i) channels.push_back(kr::bench::library_channel(i, group_name(i % kGroups)));
  {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = kr::bench::thread_cpu_seconds();
    if (!check(kr::replace_channels(db, playlist, channels), "replace_channels")) return 1;
    std::printf("replace_channels_100k_ms: %.1f\n", kr::bench::seconds_since(start) * 1000.0);
    std::printf("replace_channels_100k_cpu_ms: %.1f\n", (kr::bench::thread_cpu_seconds() - cpu) * 1000.0);
    auto matched = kr::count_matched_channels(db, playlist);
    if (!check(matched, "count")) return 1;
    std::printf("matched_channels: %u\n", *matched);
    // The usual case: a playlist update replaces channels that are already there.
    const auto again = std::chrono::steady_clock::now();
    if (!check(kr::replace_channels(db, playlist, channels), "replace_channels")) return 1;
    std::printf("replace_channels_100k_update_ms: %.1f\n", kr::bench::seconds_since(again) * 1000.0);
  }

  {
    std::vector<kr::VodTitle> films;
    films.reserve(kFilms);
    for (int i = 0; i < kFilms; ++i) films.push_back(kr::bench::store_film(i));
    std::vector<kr::SeriesTitle> series;
    for (int i = 0; i < kSeries; ++i) {
      kr::SeriesTitle t;
      t.source_key = std::to_string(i);
      t.name = std::string(kWords[(i * 3) % 10]) + " Series " + std::to_string(i);
      t.category = group_name(i % 100);
      t.poster = "http://img.bench.test/series/" + std::to_string(i) + ".jpg";
      t.added = 1'600'000'000'000 + static_cast<int64_t>(i) * 5000;
      t.position = static_cast<uint32_t>(i);
      series.push_back(std::move(t));
    }
    std::vector<kr::Episode> episodes;
    for (int i = 0; i < kEpisodes; ++i) {
      kr::Episode e;
      e.series_key = std::to_string(i % kSeries);
      e.source_key = "e" + std::to_string(i);
      e.season = static_cast<uint32_t>(1 + (i / kSeries) % 3);
      e.number = static_cast<uint32_t>(1 + i / (kSeries * 3));
      e.title = "Episode " + std::to_string(i);
      e.duration_secs = 2400;
      e.stream_url = "xtream:series:" + std::to_string(i) + ".mkv";
      episodes.push_back(std::move(e));
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpu = kr::bench::thread_cpu_seconds();
    if (!check(kr::replace_vod_titles(db, playlist, films, series, episodes), "replace_vod_titles")) return 1;
    std::printf("replace_vod_titles_ms: %.1f\n", kr::bench::seconds_since(start) * 1000.0);
    std::printf("replace_vod_titles_cpu_ms: %.1f\n", (kr::bench::thread_cpu_seconds() - cpu) * 1000.0);
  }

  // With --writes only the writes are timed (for profiles of the write path).
  if (writes_only) return 0;

  // Marks a user would have: hidden channels, favourites, history.
  for (int i = 0; i < kHidden; ++i) {
    if (!check(kr::set_flag(db, 1, kr::kMarkChannel, kr::channel_ref(playlist, std::to_string(100000 + i * 401)), true,
                            std::nullopt),
               "flag"))
      return 1;
  }
  for (int i = 0; i < 50; ++i) {
    const std::string ref = std::to_string(playlist) + ":" + std::to_string(i * 997);
    if (!check(kr::toggle_favorite(db, 1, kr::kMarkMovie, ref), "favourite")) return 1;
    if (!check(kr::toggle_favorite(db, kids, kr::kMarkMovie, ref), "favourite")) return 1;
    if (!check(kr::toggle_favorite(db, 1, kr::kMarkSeries, std::to_string(playlist) + ":" + std::to_string(i * 97)),
               "favourite"))
      return 1;
  }
  for (int i = 0; i < 100; ++i) {
    const std::string ref = std::to_string(playlist) + ":" + std::to_string(i * 1201);
    if (!check(kr::save_history(db, 1, kr::kMarkMovie, ref, "t", 1000, 5000, 1000), "history")) return 1;
    if (!check(kr::save_history(db, kids, kr::kMarkMovie, ref, "t", 1000, 5000, 1000), "history")) return 1;
    if (!check(kr::save_history(db, 1, kr::kMarkSeries, std::to_string(playlist) + ":" + std::to_string(i * 31), "t", 0,
                                0, 0),
               "history"))
      return 1;
  }

  bool ok = true;
  auto channel_list = [&](const kr::ChannelView& view, std::optional<std::string_view> search, int64_t profile) {
    return [&db, &ok, view, search, profile]() -> size_t {
      auto r = kr::list_channels(db, view, search, profile);
      ok = ok && check(r, "list_channels");
      return r ? r->size() : 0;
    };
  };
  const std::string first_group = group_name(0);
  for (const auto& [suffix, profile] : {std::pair<const char*, int64_t>{"", 1}, {"_kids", kids}}) {
    const std::string s(suffix);
    measure("channel_groups" + s, [&]() -> size_t {
      auto r = kr::list_channel_groups(db, profile);
      ok = ok && check(r, "list_channel_groups");
      return r ? r->size() : 0;
    });
    measure("channel_page_group" + s, channel_list(kr::ChannelView::group(first_group), std::nullopt, profile));
    measure("channel_list_all" + s, channel_list(kr::ChannelView::all(), std::nullopt, profile));
    measure("channel_search_news" + s, channel_list(kr::ChannelView::all(), "news", profile));
    measure("channel_search_a" + s, channel_list(kr::ChannelView::all(), "a", profile));
  }
  measure("hidden_items_200", [&]() -> size_t {
    auto r = kr::list_hidden_items(db, 1);
    ok = ok && check(r, "list_hidden_items");
    return r ? r->size() : 0;
  });

  const std::pair<const char*, kr::VodView> views[] = {
      {"all", kr::VodView::all()},
      {"my_list", kr::VodView::my_list()},
      {"continue_watching", kr::VodView::continue_watching()},
      {"recently_added", kr::VodView::recently_added()},
      {"category", kr::VodView::of_category(group_name(3))},
  };
  for (const auto& [kind_name, kind] :
       {std::pair<const char*, kr::VodKind>{"films", kr::VodKind::Movie}, {"series", kr::VodKind::Series}}) {
    for (const auto& [suffix, profile] : {std::pair<const char*, int64_t>{"", 1}, {"_kids", kids}}) {
      for (const auto& [view_name, view] : views) {
        const std::string name = std::string(kind_name) + "_" + view_name + suffix;
        measure(name, [&]() -> size_t {
          auto r = kr::query_vod_titles(db, kind, view, std::nullopt, profile);
          ok = ok && check(r, "query_vod_titles");
          return r ? r->size() : 0;
        });
      }
    }
  }
  for (const auto& [name, series] :
       {std::pair<const char*, bool>{"film_categories", false}, {"series_categories", true}}) {
    for (const auto& [suffix, profile] : {std::pair<const char*, int64_t>{"", 1}, {"_kids", kids}}) {
      measure(std::string(name) + suffix, [&]() -> size_t {
        auto r = kr::list_vod_categories(db, series, profile);
        ok = ok && check(r, "list_vod_categories");
        return r ? r->size() : 0;
      });
    }
  }
  return ok ? 0 : 1;
}

const kr::bench::Register reg("store", "DIR [--writes]", store);

}  // namespace
