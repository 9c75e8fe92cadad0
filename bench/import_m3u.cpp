#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/commands.h"
#include "bench/floor_copy.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "http/fetch.h"
#include "m3u/import.h"
#include "m3u/store.h"
#include "names/names.h"
#include "support/http_server.h"

namespace {

using kr::bench::fail_with;
using kr::bench::peak_rss_mb;
using kr::bench::peak_since_reset_mb;
using kr::bench::reset_peak_rss;

// import-m3u [--serve|--refresh] FILE DB [ROUNDS]: adds an M3U playlist to DB and imports FILE into it. With
// --serve the file is served on 127.0.0.1 (gzip-encoded when it ends in .gz) and fetched; with
// --refresh the same file is imported again into that playlist once the first import is in. With ROUNDS, all of it
// runs that many times, each round on a new library, and each time printed is the median of its rounds (every
// round as a comment line), so that a ratio of two timed runs does not move with one run's noise; the memory
// figures are the first round's (a later round starts from what the ones before left). With --floor DIR TABLE...
// (last), the floor's copies of each round's rows follow that round, in DIR, and their figures are printed too.
int import_m3u(const std::vector<std::string>& all_args) {
  std::vector<std::string> args = all_args;
  std::optional<kr::bench::FloorRounds> floor;
  const bool floor_given = kr::bench::take_floor_option(args, {}, floor);
  const bool serve = !args.empty() && args[0] == "--serve";
  const bool refresh = !args.empty() && args[0] == "--refresh";
  const bool flag = serve || refresh;
  const size_t plain_args = flag ? 3u : 2u;
  if (!floor_given || (floor && floor->tables().empty()) ||
      (args.size() != plain_args && args.size() != plain_args + 1)) {
    std::fprintf(stderr,
                 "usage: korvante-bench import-m3u [--serve|--refresh] FILE DB [ROUNDS] [--floor DIR TABLE...]\n");
    return 2;
  }
  const std::filesystem::path file(args[flag ? 1 : 0]);
  const std::filesystem::path db_path(args[flag ? 2 : 1]);
  const int rounds = args.size() > plain_args ? std::max(1, std::stoi(args[plain_args])) : 1;
  if (db_path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(db_path.parent_path(), ec);
  }

  std::unique_ptr<kr::test::HttpServer> server;
  std::string url = "file://" + std::filesystem::absolute(file).string();
  if (serve) {
    server = std::make_unique<kr::test::HttpServer>();
    kr::test::Reply reply = kr::test::Reply::from_file(file, "audio/x-mpegurl");
    if (file.extension() == ".gz") reply.content_encoding = "gzip";
    server->route("/playlist.m3u", reply);
    url = server->url("/playlist.m3u");
  }

  std::vector<double> secs, read_secs, refresh_secs;
  double first_peak_mb = 0, refresh_peak_mb = 0, peak_mb = 0;
  std::optional<kr::LibraryCounts> counts;
  for (int round = 0; round < rounds; ++round) {
    std::error_code ec;
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(db_path.string() + tail, ec);
    auto db = kr::open_database(db_path);
    if (!db) return fail_with(db.error());
    auto id = kr::add_playlist(*db, "bench", kr::PlaylistKind::M3U, url, std::nullopt);
    if (!id) return fail_with(id.error());

    double read_s = 0;
    // One import of the playlist, timed from the stream's opening to the last commit.
    auto import = [&](double& seconds) -> int {
      const auto start = std::chrono::steady_clock::now();
      std::unique_ptr<kr::ByteReader> reader;
      if (serve) {
        auto stream = kr::fetch_stream(url);
        if (!stream) return fail_with(stream.error());
        reader = std::move(stream->reader);
      } else {
        // The same read buffer the HTTP road uses.
        auto f = kr::FileReader::open(file);
        if (!f) return fail_with(f.error());
        reader = std::make_unique<kr::BufferedReader>(std::move(*f), kr::FetchSettings{}.stream_buffer);
      }
      // The playlist is listed (added above), as the program tells the store when it updates one; its first import
      // finds no rows to prepare a refresh of.
      kr::M3uStore store(
          *db, [&]() -> kr::Result<int64_t> { return *id; }, *id);
      uint64_t entries = 0;
      auto header = store.read(*reader, entries, {});
      if (!header) return fail_with(header.error());
      read_s = kr::bench::seconds_since(start);
      if (auto st = store.finish_channels(); !st) return fail_with(st.error());
      if (auto st = store.finish_vod(); !st) return fail_with(st.error());
      seconds = kr::bench::seconds_since(start);
      return 0;
    };
    double first_s = 0;
    if (const int rc = import(first_s); rc != 0) return rc;
    secs.push_back(first_s);
    read_secs.push_back(read_s);
    if (round == 0) first_peak_mb = peak_rss_mb();
    if (refresh) {
      const bool reset = round == 0 && reset_peak_rss();
      double refresh_s = 0;
      if (const int rc = import(refresh_s); rc != 0) return rc;
      refresh_secs.push_back(refresh_s);
      if (reset) refresh_peak_mb = peak_since_reset_mb();
    }
    if (round == 0) peak_mb = std::max(first_peak_mb, peak_rss_mb());
    auto counted = kr::count_library_rows(*db);
    if (!counted) return fail_with(counted.error());
    counts = *counted;
    // After the round's memory figures: the copies take memory of their own.
    if (floor)
      if (const int rc = floor->add(db_path); rc != 0) return rc;
  }

  std::printf("channels: %lld\n", static_cast<long long>(counts->channels));
  std::printf("films: %lld\n", static_cast<long long>(counts->movies));
  std::printf("series: %lld\n", static_cast<long long>(counts->series));
  std::printf("episodes: %lld\n", static_cast<long long>(counts->episodes));
  std::printf("read_seconds: %.3f\n", kr::bench::median_of(read_secs));
  std::printf("seconds: %.3f\n", kr::bench::median_of(secs));
  if (refresh) {
    std::printf("refresh_seconds: %.3f\n", kr::bench::median_of(refresh_secs));
    std::printf("first_peak_rss_mb: %.1f\n", first_peak_mb);
    // The refresh's own peak, from what the first import left resident.
    if (refresh_peak_mb > 0) std::printf("refresh_peak_rss_mb: %.1f\n", refresh_peak_mb);
  }
  if (rounds > 1) {
    std::printf("# rounds (first%s seconds):", refresh ? ", refresh" : "");
    for (size_t i = 0; i < secs.size(); ++i)
      refresh ? std::printf(" %.3f/%.3f", secs[i], refresh_secs[i]) : std::printf(" %.3f", secs[i]);
    std::printf("\n");
  }
  // The process's peak once the first round was in: the mark set back before its refresh had the first import's.
  std::printf("peak_rss_mb: %.1f\n", peak_mb);
  if (floor) floor->print();
  return 0;
}

// make-m3u FILE N: a provider-style playlist of N entries: live channels with guide ids,
// logos and catch-up, films, and series episodes (four in ten, four in ten, two in ten).
int make_m3u(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: korvante-bench make-m3u FILE N\n");
    return 2;
  }
  std::ofstream out(args[0], std::ios::binary);
  const long n = std::stol(args[1]);
  static const char* const kCountries[] = {"UK", "US", "FR", "DE", "IT", "ES", "NL", "PL"};
  static const char* const kGenres[] = {"Entertainment", "News", "Sports", "Kids", "Music", "Documentary"};
  out << "#EXTM3U x-tvg-url=\"http://epg.example.net/guide.xml.gz\" catchup=\"shift\" catchup-days=\"3\"\n";
  std::string buf;
  buf.reserve(1 << 20);
  for (long i = 0; i < n; ++i) {
    const long kind = i % 10;
    const std::string num = std::to_string(i);
    const char* country = kCountries[i % 8];
    const char* genre = kGenres[i % 6];
    if (kind < 4) {
      buf += "#EXTINF:-1 tvg-id=\"ch" + num + "." + country + "\" tvg-name=\"" + country + ": Channel " + num +
             " HD\" tvg-logo=\"http://logos.example.net/" + num + ".png\" group-title=\"" + country + " | " + genre +
             "\" tvg-chno=\"" + std::to_string(i / 10 * 4 + kind + 1) + "\" catchup=\"default\" catchup-days=\"7\"" +
             " catchup-source=\"?utc={utc}&lutc={lutc}\"," + country + ": Channel " + num + " HD\n" +
             "http://provider.example.net:8080/live/user/pass/" + num + ".ts\n";
    } else if (kind < 8) {
      buf += "#EXTINF:-1 tvg-type=\"movie\" tvg-logo=\"https://image.tmdb.org/t/p/w500/" + num +
             ".jpg\" group-title=\"Films | " + genre + "\",Film " + num + " (" + std::to_string(1950 + i % 70) +
             ")\nhttp://provider.example.net:8080/movie/user/pass/" + num + ".mkv\n";
    } else {
      const long ep = i / 10;
      const std::string show = std::to_string(ep / 20);
      buf += "#EXTINF:-1 tvg-logo=\"https://image.tmdb.org/t/p/w300/s" + show + ".jpg\" group-title=\"Series | " +
             kGenres[ep / 20 % 6] + "\",Show " + show + " S0" + std::to_string(ep % 20 / 10 + 1) + "E" +
             std::to_string(ep % 10 * 2 + kind - 7) + "\nhttp://provider.example.net:8080/series/user/pass/" + num +
             ".mp4\n";
    }
    if (buf.size() > (1 << 20) - 4096) {
      out << buf;
      buf.clear();
    }
  }
  out << buf;
  return out ? 0 : 1;
}

// tidy-names [N]: both tidy switches on over typical provider names.
int tidy_names(const std::vector<std::string>& args) {
  const long n = args.empty() ? 1'000'000 : std::stol(args[0]);
  static const char* const kNames[] = {"UK | BBC One HD",     "FR: TF1 FHD",        "[VIP] Sky Sports 1 1080p",
                                       "ESPN HD 1080P",       "CNN (720p)",         "DE : Das Erste HEVC",
                                       "US - NBC 4K",         "Discovery Channel",  "|AR| MBC 2 FHD",
                                       "Eurosport 1 [50FPS]", "PL: TVP Info ᴴᴰ",    "Nickelodeon",
                                       "(ES) La 1 UHD",       "Cartoon Network SD", "IT | Rai 1 H.265"};
  size_t total = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) total += kr::tidy_channel_name(kNames[i % 15], true, true).size();
  const double secs = kr::bench::seconds_since(start);
  std::printf("names: %ld\n", n);
  std::printf("tidy_us_per_name: %.3f\n", secs * 1e6 / static_cast<double>(n));
  return total > 0 ? 0 : 1;
}

const kr::bench::Register reg_import("import-m3u", "[--serve|--refresh] FILE DB [ROUNDS]", import_m3u);
const kr::bench::Register reg_make("make-m3u", "FILE N", make_m3u);
const kr::bench::Register reg_tidy("tidy-names", "[N]", tidy_names);

}  // namespace
