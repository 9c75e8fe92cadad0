// import-xtream: an Xtream account stored through the real client, then refreshed; serve-xtream: the fake
// panel with a generated account, for bench/run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/commands.h"
#include "bench/floor_copy.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "http/http.h"
#include "m3u/store.h"
#include "providers/xtream_lists.h"
#include "support/fake_xtream.h"
#include "xtream/client.h"

namespace {

// The generated account's credentials; the password holds a "/" on purpose.
constexpr const char* kBenchUser = "bench";
constexpr const char* kBenchPassword = "b3nch/pass";

using kr::bench::peak_rss_mb;

int fail_with(const std::string& what, const kr::CoreError& e, const std::vector<std::string>& secrets) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(),
               kr::http::mask_credentials(kr::display_core_error(e), secrets).c_str());
  return 1;
}

// import-xtream SERVER USER PASS DB [ROUNDS]: with ROUNDS, the first import and the refresh run that many times,
// each round on a new library, and each time printed is the median of its rounds (every round as a comment line).
// With --floor DIR TABLE... (last), the floor's copies of each round's rows follow that round, in DIR.
int import_xtream(const std::vector<std::string>& all_args) {
  std::vector<std::string> args = all_args;
  std::optional<kr::bench::FloorRounds> floor;
  if (!kr::bench::take_floor_option(args, {}, floor) || (floor && floor->tables().empty()) ||
      (args.size() != 4 && args.size() != 5)) {
    std::fprintf(stderr, "usage: korvante-bench import-xtream SERVER USER PASS DB [ROUNDS] [--floor DIR TABLE...]\n");
    return 2;
  }
  const std::vector<std::string> secrets = {args[1], args[2]};
  const std::filesystem::path path(args[3]);
  const int rounds = args.size() == 5 ? std::max(1, std::stoi(args[4])) : 1;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  const auto client = kr::xtream::new_xtream_client(args[0], args[1], args[2]);

  std::vector<double> all_secs, all_first, all_first_store, all_refresh, all_refresh_store;
  double first_peak_mb = 0, peak_mb = 0;
  size_t channel_count = 0, film_count = 0, series_count = 0;
  for (int round = 0; round < rounds; ++round) {
    std::error_code ec;
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + tail, ec);
    const auto start = std::chrono::steady_clock::now();
    auto db = kr::open_database(path);
    if (!db) return fail_with("database", db.error(), secrets);
    auto account = kr::xtream::xtream_login(client);
    if (!account) return fail_with("login", account.error(), secrets);
    auto id = kr::add_playlist(*db, "bench", kr::PlaylistKind::Xtream, client.server, args[1]);
    if (!id) return fail_with("playlist", id.error(), secrets);
    if (auto st = kr::set_playlist_timezone(*db, *id, account->timezone); !st)
      return fail_with("playlist", st.error(), secrets);

    double store_secs = 0;
    auto timed_store = [&](auto&& store) {
      const auto t = std::chrono::steady_clock::now();
      auto st = store();
      store_secs += kr::bench::seconds_since(t);
      return st;
    };
    // The lists stored as the playlist job stores them, while they download; the second time round it
    // is a refresh of the playlist. The store's time is that of landing each list once it is in.
    auto import = [&]() -> int {
      kr::M3uStore store(*db, [&]() -> kr::Result<int64_t> { return *id; });
      const auto channels_in = [&] { return timed_store([&] { return store.finish_channels(); }); };
      auto lists = kr::store_xtream_lists(store, client, channels_in, {});
      if (!lists) return fail_with("store", lists.error(), secrets);
      if (!lists->channels) return fail_with("live streams", lists->channels.error(), secrets);
      if (!lists->films) return fail_with("films", lists->films.error(), secrets);
      if (!lists->series) return fail_with("series", lists->series.error(), secrets);
      if (auto st = timed_store([&] { return store.finish_vod(); }); !st)
        return fail_with("films", st.error(), secrets);
      channel_count = store.channel_count();
      film_count = store.film_count();
      series_count = store.series_count();
      return 0;
    };
    const auto first = std::chrono::steady_clock::now();
    if (const int rc = import(); rc != 0) return rc;
    all_first.push_back(kr::bench::seconds_since(first));
    all_secs.push_back(kr::bench::seconds_since(start));
    all_first_store.push_back(std::exchange(store_secs, 0));
    if (round == 0) first_peak_mb = peak_rss_mb();
    const auto again = std::chrono::steady_clock::now();
    if (const int rc = import(); rc != 0) return rc;
    all_refresh.push_back(kr::bench::seconds_since(again));
    all_refresh_store.push_back(store_secs);
    // The memory figures are the first round's: a later round starts from what the ones before left.
    if (round == 0) peak_mb = peak_rss_mb();
    if (floor)
      if (const int rc = floor->add(path); rc != 0) return rc;
  }

  const double secs = kr::bench::median_of(all_secs), refresh_secs = kr::bench::median_of(all_refresh);
  std::printf(
      "channels: %zu\nfilms: %zu\nseries: %zu\nseconds: %.3f\nstore_seconds: %.3f\nrefresh_seconds: %.3f\n"
      "refresh_store_seconds: %.3f\nrefresh_over_first: %.2f\nfirst_peak_rss_mb: %.1f\npeak_rss_mb: %.1f\n",
      channel_count, film_count, series_count, secs, kr::bench::median_of(all_first_store), refresh_secs,
      kr::bench::median_of(all_refresh_store), refresh_secs / kr::bench::median_of(all_first), first_peak_mb, peak_mb);
  if (rounds > 1) {
    std::printf("# rounds (first, refresh seconds):");
    for (size_t i = 0; i < all_secs.size(); ++i) std::printf(" %.3f/%.3f", all_secs[i], all_refresh[i]);
    std::printf("\n");
  }
  if (floor) floor->print();
  return 0;
}

// Prints "panel: URL" once the generated account is ready, then serves until standard input
// closes or the process is stopped.
int serve_xtream(const std::vector<std::string>& args) {
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: korvante-bench serve-xtream DIR CHANNELS FILMS SERIES\n");
    return 2;
  }
  kr::test::FakeXtreamPanel panel(kBenchUser, kBenchPassword);
  panel.load_generated_catalogue(args[0], std::stoul(args[1]), std::stoul(args[2]), std::stoul(args[3]));
  std::printf("panel: %s\n", panel.base_url().c_str());
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}

const kr::bench::Register import_reg("import-xtream", "SERVER USER PASS DB [ROUNDS]", import_xtream);
const kr::bench::Register serve_reg("serve-xtream", "DIR CHANNELS FILMS SERIES", serve_xtream);

}  // namespace
