// korvante-bench-search DIR [5m]: the search page on the store benchmark's library (`korvante-bench store DIR`
// first, or `make-library`) with a guide of 2,500 channels over 10 days added, which every third of the first 7,500
// channels shows (channels_with_guide); with 5m, a lean guide of 15,000 channels over 7 days (5.04M programmes, each
// title of its own, as the import benchmarks' generated guides) that every third of the first 45,000 channels shows.
// Each query is typed at 80 ms a key through the real handlers, pause and
// worker: search_ms (the worker's search, p50/p95 of 7), results_ms (pause end to
// rows written, p50/p95), ui_stall_max_ms (the longest gap of a 1-ms UI-thread tick while typing and
// waiting), group_ms (each group alone, on the name lists and as a plain LIKE query), plain_search_ms (the
// whole search as plain LIKE queries) and rows_write_ms (the UI thread's work for one answer).
// name_lists_mb is what the name lists add to the process, guide_lists_mb the guide's part of them and guide_rows_mb
// what the guide's rows take in its file's pages (its indexes left out); first_answer_ms is the first query's answer
// after its pause, typed as the page opens 10 s after the window started; peak_rss_mb the process's peak from the
// window's start on (the worker's lists and searches, not the plain queries before).
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "bench/commands.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/guide_match.h"
#include "main_window.h"
#include "search/name_index.h"
#include "search/search_library.h"
#include "search/search_ui.h"
#include "spine/app_state.h"
#include "spine/handback.h"
#include "spine/worker_slots.h"

namespace {

using Clock = std::chrono::steady_clock;

// The store's guide, and the large one of 5m.
struct GuideSize {
  int channels = 2'500;
  int days = 10;
  bool own_titles = false;
};
constexpr GuideSize kStoreGuide{};
constexpr GuideSize kLargeGuide{15'000, 7, true};
constexpr int kRuns = 7;
const char* const kTitles[] = {"Evening News", "Match of the Day", "Cooking Live",  "World News Tonight",
                               "Late Movie",   "Kids Corner",      "50% Off Deals", "Nature Hour"};
const char* const kGenres[] = {"News", "Sport", "Movie", "Kids", "Music", "Documentary"};

// The process's resident memory now, MB.
double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// What the rows of playlist 1's guide take in its file's pages, its indexes left out, MB.
double guide_rows_mb(kr::Db& db) {
  auto table = kr::shown_guide_table(db, 1);
  if (!table || !*table) return 0;
  const std::string& name = **table;
  const size_t dot = name.find('.');
  const std::string schema = dot == std::string::npos ? "main" : name.substr(0, dot);
  const std::string tree = dot == std::string::npos ? name : name.substr(dot + 1);
  auto st = db.prepare("SELECT SUM(pgsize) FROM dbstat(?1) WHERE name = ?2");
  if (!st) return 0;
  st->bind_all(schema, tree);
  auto bytes = kr::sql::scalar<std::optional<int64_t>>(*st);
  st->reset();
  return bytes && *bytes ? static_cast<double>(**bytes) / 1048576.0 : 0;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Half-hour programmes from local midnight for the guide ids of every third channel ("ch<i>.tv"), and those guide
// channels, to which the channels are matched by their tvg ids, so that the channels show the guide and a search
// looks at its programmes.
bool add_guide(kr::Db& db, const GuideSize& size) {
  if (auto n = kr::count_guide_programmes(db, 1); !n || *n > 0) return static_cast<bool>(n);
  if (!kr::create_guide_file(db, 1)) return false;
  auto table = kr::shown_guide_table(db, 1);
  if (!table || !*table) return false;
  auto tx = kr::sql::Transaction::begin(db);
  if (!tx) return false;
  // The store benchmark's library has them already.
  auto stored = db.prepare("SELECT COUNT(*) FROM guide_channels WHERE playlist_id = 1");
  if (!stored) return false;
  auto guide_channels = kr::sql::scalar<int64_t>(*stored);
  stored->reset();
  if (!guide_channels) return false;
  if (*guide_channels == 0) {
    auto add = db.prepare("INSERT INTO guide_channels(playlist_id, epg_id, name_key) VALUES (1, ?1, ?2)");
    if (!add) return false;
    for (int k = 0; k < size.channels; ++k) {
      const std::string epg = "ch" + std::to_string(k * 3) + ".tv";
      add->reset();
      if (!add->bind_all(epg, kr::guide_name_key("Guide channel " + std::to_string(k))).run()) return false;
    }
  }
  auto st = db.prepare("INSERT INTO " + **table +
                       " (playlist_id, epg_id, start, stop, title, category) VALUES (1, ?1, ?2, ?3, ?4, ?5)");
  if (!st) return false;
  const int64_t day0 = kr::now_ms() / 86'400'000 * 86'400'000;
  const int per_channel = size.days * 48;
  for (int k = 0; k < size.channels; ++k) {
    const std::string epg = "ch" + std::to_string(k * 3) + ".tv";
    for (int slot = 0; slot < per_channel; ++slot) {
      const int64_t start = day0 + static_cast<int64_t>(slot) * 1'800'000;
      const int64_t serial = static_cast<int64_t>(k) * per_channel + slot;
      const std::string title =
          size.own_titles ? "Programme " + std::to_string(serial) : std::string(kTitles[(slot + k) % 8]);
      const std::optional<std::string> genre =
          size.own_titles ? std::optional<std::string>(kGenres[serial % 6]) : std::nullopt;
      if (!st->bind_all(epg, start, start + 1'800'000, title, genre).run()) return false;
    }
  }
  return tx->commit() && kr::match_guide_channels(db, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "5m")) {
    std::fprintf(stderr, "usage: korvante-bench-search DIR [5m] (after korvante-bench store DIR)\n");
    return 2;
  }
  const GuideSize& guide = argc == 3 ? kLargeGuide : kStoreGuide;
  const std::filesystem::path db_path = std::filesystem::path(argv[1]) / "library.db";
  if (!std::filesystem::exists(db_path)) {
    std::fprintf(stderr, "%s is missing: run korvante-bench store %s first\n", db_path.c_str(), argv[1]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  auto db = kr::open_database(db_path);
  if (!db || !add_guide(*db, guide)) {
    std::fprintf(stderr, "the guide could not be added\n");
    return 1;
  }
  if (auto shown = kr::count_channels_with_programmes(*db, 1)) {
    std::printf("channels_with_guide: %u\n", *shown);
  }
  if (auto programmes = kr::count_guide_programmes(*db, 1))
    std::printf("guide_programmes: %llu\n", static_cast<unsigned long long>(*programmes));
  std::printf("guide_rows_mb: %.1f\n", guide_rows_mb(*db));
  std::printf("rss_before_lists_mb: %.1f\n", rss_mb());
  const std::vector<std::string> queries = {"ne", "news", "zebrafish", "50%"};

  // The worker's search alone, on its own connection: on its name lists (read once, as the worker does
  // when it starts), and the plain LIKE queries over the tables for comparison.
  auto lists = std::make_unique<kr::NameIndex>();
  kr::NameIndex& names = *lists;
  {
    const double before_mb = rss_mb();
    const auto start = Clock::now();
    (void)names.renew(*db);
    std::printf("name_lists_read_ms: %.1f\n", ms_since(start));
    std::printf("name_lists_mb: %.1f\n", rss_mb() - before_mb);
    const double guide_mb = static_cast<double>(names.guide_bytes()) / 1048576.0;
    std::printf("guide_lists_mb: %.1f\n", guide_mb);
    if (const double rows_mb = guide_rows_mb(*db); rows_mb > 0)
      std::printf("guide_lists_over_rows: %.2f\n", guide_mb / rows_mb);
  }
  for (const std::string& q : queries) {
    for (const bool plain : {false, true}) {
      std::vector<double> times;
      size_t found = 0;
      for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        const kr::SearchRequest request{q, 1, 1};
        const kr::SearchResults r = plain ? kr::search_library(*db, request, kr::now_ms())
                                          : kr::search_library(*db, names, request, kr::now_ms());
        times.push_back(ms_since(start));
        found = r.channel_total + r.film_total + r.series_total + r.programmes.size();
      }
      std::printf("%s[%s]: p50 %.1f p95 %.1f (found %zu)\n", plain ? "plain_search_ms" : "search_ms", q.c_str(),
                  percentile(times, 0.5), percentile(times, 0.95), found);
    }
  }

  // Each group alone for "ne" (the most matches) and a word that matches nothing (a full pass over a table
  // for the plain queries).
  for (const std::string q : {"ne", "zebrafish"}) {
    const auto time = [&](const char* name, const std::function<void()>& run) {
      std::vector<double> times;
      for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(ms_since(start));
      }
      std::printf("group_ms[%s %s]: p50 %.1f\n", name, q.c_str(), percentile(times, 0.5));
    };
    time("channels", [&] { (void)names.channels(*db, q, 1, 60); });
    time("films", [&] { (void)names.films(*db, q, 1, 60); });
    time("series", [&] { (void)names.series(*db, q, 1, 60); });
    time("guide", [&] { (void)names.programmes(*db, q, kr::now_ms(), 60, 1); });
    time("plain channels", [&] { (void)kr::list_channels(*db, kr::ChannelView::all(), q, 1); });
    time("plain favourites", [&] { (void)kr::list_channels(*db, kr::ChannelView::favorites(), std::nullopt, 1); });
    time("plain films", [&] { (void)kr::query_vod_titles(*db, kr::VodKind::Movie, kr::VodView::all(), q, 1); });
    time("plain series", [&] { (void)kr::list_series(*db, kr::VodView::all(), q, 1); });
    time("plain guide", [&] { (void)kr::search_guide_programmes(*db, q, kr::now_ms(), 60, 1); });
  }

  lists.reset();
  // From here on the process does what the program does: the worker's lists and the searches typed.
  const bool peak_reset = kr::bench::reset_peak_rss();

  // The whole path on the UI thread: typed keys, the pause, the worker and the rows written.
  auto state = std::make_shared<kr::BorrowCell<kr::AppState>>();
  {
    auto s = state->write();
    s->db = std::move(*db);
    s->db_path = db_path;
  }
  kr::MainWindow window(nullptr);
  auto handback = kr::HandBack::create(&window);
  kr::WorkerRegistry workers;
  kr::set_main_handback(handback);
  kr::set_main_workers(&workers);
  auto session = std::make_shared<kr::SearchSession>();
  kr::register_search(window, state, nullptr, session);

  double stall_max = 0;
  QElapsedTimer tick_clock;
  tick_clock.start();
  qint64 last_tick = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = tick_clock.elapsed();
    stall_max = std::max(stall_max, static_cast<double>(now - last_tick));
    last_tick = now;
  });
  ticker.start(1);
  const auto run_for = [&](int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };

  Clock::time_point pause_end;
  std::vector<double> results;
  QObject::connect(&window, &kr::MainWindow::search_busy_changed, [&] {
    if (window.get_search_busy())
      pause_end = Clock::now();
    else
      results.push_back(ms_since(pause_end));
  });
  const auto type = [&](const std::string& q) {
    for (size_t n = 1; n <= q.size(); ++n) {
      window.invoke_search_text_changed(QString::fromStdString(q.substr(0, n)));
      run_for(80);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while ((window.get_search_busy() || session->debounce.isActive()) && Clock::now() < deadline) run_for(5);
  };
  // The page is opened ten seconds after the window started, and the first query typed at once.
  run_for(10'000);
  kr::search_page_opened(window, state, session);
  type(queries[1]);
  if (!results.empty()) std::printf("first_answer_ms: %.1f\n", results.front());
  results.clear();
  run_for(2000);
  for (int run = 0; run < kRuns; ++run) {
    for (const std::string& q : queries) {
      window.invoke_search_text_changed("");
      run_for(100);
      last_tick = tick_clock.elapsed();
      type(q);
      run_for(50);
    }
  }
  std::printf("results_ms: p50 %.1f p95 %.1f (%zu searches)\n", percentile(results, 0.5), percentile(results, 0.95),
              results.size());
  std::printf("ui_stall_max_ms: %.1f\n", stall_max);

  // The UI thread's own share of an answer: the rows, headings and models written for it.
  for (const std::string& q : queries) {
    kr::SearchResults r;
    {
      auto s = state->write();
      r = kr::search_library(s->db, kr::SearchRequest{q, 0, 1}, kr::now_ms());
    }
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      session->query = q;
      r.request_id = session->request_count;
      const auto start = Clock::now();
      kr::write_search_results(window, state, *session, r);
      times.push_back(ms_since(start));
    }
    std::printf("rows_write_ms[%s]: p50 %.2f p95 %.2f\n", q.c_str(), percentile(times, 0.5), percentile(times, 0.95));
  }

  if (peak_reset) std::printf("peak_rss_mb: %.1f\n", kr::bench::peak_since_reset_mb());
  if (session->worker) session->worker->close();
  handback->switch_off();
  workers.join_all(std::chrono::seconds(5));
  kr::clear_worker_slots();
  return 0;
}
