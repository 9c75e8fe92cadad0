// korvante-bench vod DIR: the store work of the films page over 150,000 films and 20,000 series in 300
// categories, as the page does it: opening the page (the category list, the continue-watching probe and the
// ids of "Recently added" with the history's watched fractions), a category click (the list itself is kept), one filter
// keystroke over every name, selecting a poster (the key lookup, the detail reads and "More like this"), the records of
// row 20,000 of "All films" at 5 columns, and the grid refresh after a stop. Each prints its p95 over 40 runs in ms.

#include "db/vod.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/commands.h"
#include "db/database.h"
#include "db/marks.h"
#include "db/playlists.h"

namespace {

constexpr int kFilms = 150'000;
constexpr int kSeries = 20'000;
constexpr int kCategories = 300;
constexpr int kRuns = 40;
constexpr size_t kPage = 64;

double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(v.size() - 1) + 0.5))];
}

template <class F>
void measure(const char* name, F body) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body(i);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("vod_%s_p95_ms: %.2f\n", name, p95(ms));
}

std::string category(int i) { return "Category " + std::to_string(i % kCategories); }

int vod(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  const std::filesystem::path dir = args[0];
  std::filesystem::create_directories(dir);
  auto opened = kr::open_database(dir / "library.db");
  if (!opened) return kr::bench::fail_with(opened.error());
  kr::Db& db = *opened;
  auto playlist = kr::add_playlist(db, "Bench", kr::PlaylistKind::Xtream, "http://bench.test", std::string("u"));
  if (!playlist) return kr::bench::fail_with(playlist.error());
  std::vector<kr::VodTitle> films;
  for (int i = 0; i < kFilms; ++i) {
    kr::VodTitle t;
    t.source_key = std::to_string(i);
    t.name = "Film " + std::to_string(i) + (i % 7 ? " of the night" : " at dawn");
    t.category = category(i);
    if (i % 5) t.poster = "http://img.bench.test/poster/" + std::to_string(i) + ".jpg";
    t.rating = static_cast<float>(i % 100) / 10.0f;
    t.year = static_cast<uint32_t>(1950 + i % 75);
    t.added = 1'600'000'000'000 + static_cast<int64_t>(i) * 1000;
    t.stream_url = "xtream:movie:" + std::to_string(i) + ".mp4";
    t.position = static_cast<uint32_t>(i);
    films.push_back(std::move(t));
  }
  std::vector<kr::SeriesTitle> series;
  for (int i = 0; i < kSeries; ++i) {
    kr::SeriesTitle t;
    t.source_key = std::to_string(i);
    t.name = "Series " + std::to_string(i);
    t.category = category(i);
    t.position = static_cast<uint32_t>(i);
    series.push_back(std::move(t));
  }
  if (auto r = kr::replace_vod_titles(db, *playlist, films, series, {}); !r) return kr::bench::fail_with(r.error());
  // A user's history: 500 films started.
  for (int i = 0; i < 500; ++i) {
    const std::string ref = std::to_string(*playlist) + ":" + std::to_string(i * 250);
    (void)kr::save_history(db, 1, kr::kMarkMovie, ref, "Film", 60'000, 5'400'000, 0);
  }

  const auto grid = [&](const kr::VodView& view, std::optional<std::string_view> search) {
    auto ids = kr::query_vod_ids(db, kr::VodKind::Movie, view, search, 1);
    auto fractions = kr::list_watch_positions(db, 1, kr::kMarkMovie);
    // The page counts the library only for an empty grid's text.
    auto count = ids && ids->empty() ? kr::count_vod_titles(db, kr::VodKind::Movie) : kr::Result<uint64_t>(1);
    // The first rows the view reads.
    if (ids && !ids->empty())
      (void)kr::fetch_vod_titles_by_ids(db, kr::VodKind::Movie,
                                        std::span<const int64_t>(ids->data(), std::min(kPage, ids->size())));
    return ids && fractions && count ? ids->size() : 0;
  };

  measure("open_page", [&](int) {
    (void)kr::list_vod_categories(db, false, 1);
    (void)kr::query_vod_ids(db, kr::VodKind::Movie, kr::VodView::continue_watching(), std::nullopt, 1);
    grid(kr::VodView::continue_watching(), std::nullopt);
  });
  measure("category_click", [&](int i) { grid(kr::VodView::of_category(category(i * 7)), std::nullopt); });
  measure("all_films", [&](int) { grid(kr::VodView::all(), std::nullopt); });
  measure("filter_keystroke", [&](int i) { grid(kr::VodView::all(), std::to_string(1000 + i)); });
  measure("select_poster", [&](int i) {
    const std::string key = std::to_string(i * 3001 % kFilms);
    auto id = kr::find_vod_id(db, kr::VodKind::Movie, *playlist, key);
    const std::string ref = std::to_string(*playlist) + ":" + key;
    (void)kr::get_watch_position(db, 1, kr::kMarkMovie, ref);
    (void)kr::is_favorite(db, 1, kr::kMarkMovie, ref);
    (void)kr::query_vod_titles(db, kr::VodKind::Movie, kr::VodView::of_category(category(i * 3001)), std::nullopt, 1,
                               13);
    (void)id;
  });
  auto all = kr::query_vod_ids(db, kr::VodKind::Movie, kr::VodView::all(), std::nullopt, 1);
  if (!all) return kr::bench::fail_with(all.error());
  measure("row_20000", [&](int) {
    const size_t first = 20'000 * 5;
    const size_t page_start = first / kPage * kPage;
    (void)kr::fetch_vod_titles_by_ids(db, kr::VodKind::Movie,
                                      std::span<const int64_t>(all->data() + page_start, kPage));
  });
  measure("refresh_after_stop", [&](int i) {
    (void)kr::save_history(db, 1, kr::kMarkMovie, std::to_string(*playlist) + ":" + std::to_string(i), "Film", 120'000,
                           5'400'000, 10'000);
    grid(kr::VodView::of_category(category(3)), std::nullopt);
  });
  measure("series_all",
          [&](int) { (void)kr::query_vod_ids(db, kr::VodKind::Series, kr::VodView::all(), std::nullopt, 1); });
  return 0;
}

const kr::bench::Register reg("vod", "DIR", vod);

}  // namespace
