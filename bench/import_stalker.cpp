// import-stalker: a portal's channels, films and series read through the real client and
// stored; serve-stalker: a generated fake portal for it to read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench/commands.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "stalker/channels.h"
#include "stalker/session.h"
#include "stalker/vod.h"
#include "support/fake_stalker.h"

namespace {

using kr::bench::fail_with;
using kr::bench::peak_rss_mb;

using nlohmann::json;

// Reads and stores in stages, and the first error ends the run through fail_with, so channels
// already stored stay in DB when a later title read fails. Unlike import-m3u, it does not delete
// an existing DB first, so a repeated run starts on whatever that file holds.
int import_stalker(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: korvante-bench import-stalker PORTAL MAC DB\n");
    return 2;
  }
  const std::filesystem::path path(args[2]);
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  auto db = kr::open_database(path);
  if (!db) return fail_with(db.error());
  auto playlist = kr::add_playlist(*db, "Bench portal", kr::PlaylistKind::Stalker, args[0], std::nullopt);
  if (!playlist) return fail_with(playlist.error());

  // The clock starts after the database is open and the playlist added, but before connecting, so
  // the printed seconds cover the connection, the reads and both store steps.
  const auto start = std::chrono::steady_clock::now();
  auto session = kr::stalker_connect(args[0], args[1], {});
  if (!session) return fail_with(session.error());
  // A reference into what session holds, so session has to stay alive until the request count is
  // read at the end.
  auto& s = **session;
  auto channels = kr::stalker_channels(s, *playlist);
  if (!channels) return fail_with(channels.error());
  if (auto st = kr::replace_channels(*db, *playlist, *channels); !st) return fail_with(st.error());
  auto films = kr::stalker_vod_titles(s, *playlist);
  if (!films) return fail_with(films.error());
  // Films and series go into one replace_vod_titles call, so both lists must be in before either
  // is stored.
  auto series = kr::stalker_series_titles(s, *playlist);
  if (!series) return fail_with(series.error());
  if (auto st = kr::replace_vod_titles(*db, *playlist, *films, *series, {}); !st) return fail_with(st.error());
  const double secs = kr::bench::seconds_since(start);

  std::printf("channels: %zu\nfilms: %zu\nseries: %zu\nrequests: %llu\nseconds: %.3f\n", channels->size(),
              films->size(), series->size(), static_cast<unsigned long long>(s.requests.load()), secs);
  return 0;
}

// Items spread over `categories` categories of the given kind.
std::vector<kr::test::FakeStalkerPortal::Category> generated(const char* kind, int count, int categories) {
  std::vector<kr::test::FakeStalkerPortal::Category> out;
  for (int c = 0; c < categories; ++c)
    out.push_back({std::to_string(c + 1), std::string(kind) + " " + std::to_string(c + 1), {}});
  // Deals items out in turn: 10 items over 4 categories give 3, 3, 2 and 2. Ids start at 1 and run
  // on across the categories, so none repeats within a kind. The remainder needs categories to be
  // at least 1; a count of 0 leaves the categories empty.
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(i + 1);
    out[static_cast<size_t>(i % categories)].items.push_back(
        {{"id", id},
         {"name", std::string(kind) + " title " + id},
         {"cmd", "/media/" + id + ".mpg"},
         {"screenshot_uri", "/stalker_portal/screenshots/" + id + ".jpg"},
         {"rating_imdb", std::to_string(1 + i % 9) + ".5"},
         {"year", std::to_string(1950 + i % 70)},
         {"added", "2023-05-01 10:00:00"},
         {"description", "A generated description of title " + id + "."}});
  }
  return out;
}

int serve_stalker(const std::vector<std::string>& args) {
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: korvante-bench serve-stalker CHANNELS FILMS SERIES DELAY_MS\n");
    return 2;
  }
  // atoi turns text that is not a number into 0, which here means an empty list or no delay.
  const int channels = std::atoi(args[0].c_str());
  const int films = std::atoi(args[1].c_str());
  const int series = std::atoi(args[2].c_str());
  kr::test::FakeStalkerPortal portal;
  portal.set_delay(std::chrono::milliseconds(std::atoi(args[3].c_str())));
  json genres = json::array();
  for (int g = 1; g <= 20; ++g) genres.push_back({{"id", std::to_string(g)}, {"title", "Genre " + std::to_string(g)}});
  portal.set_genres(genres);
  std::vector<json> list;
  // The remainder plus one keeps the genre within the 20 ids made above: channel 1 gets genre 2,
  // channel 19 genre 20, channel 20 genre 1. Every third channel has an archive.
  for (int i = 1; i <= channels; ++i) {
    const std::string id = std::to_string(i);
    list.push_back({{"id", id},
                    {"name", "Channel " + id},
                    {"number", id},
                    {"cmd", "ffmpeg http://localhost/ch/" + id},
                    {"tv_genre_id", std::to_string(1 + i % 20)},
                    {"logo", "/stalker_portal/misc/logos/320/" + id + ".png"},
                    {"tv_archive", i % 3 == 0 ? "1" : "0"},
                    {"tv_archive_duration", "72"}});
  }
  portal.set_channels(std::move(list));
  // Both calls number from 1, so a film and a series can share an id, as can their categories.
  portal.set_vod_categories(generated("Film", films, 4));
  portal.set_series_categories(generated("Series", series, 1));
  std::printf("portal: %s\n", portal.base_url().c_str());
  // Output to a pipe is held in a buffer, and the endless loop below never exits to flush it, so a
  // script waiting for the address would see nothing without this.
  std::fflush(stdout);
  // Serves until the process is stopped.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The argument text repeats the usage line inside each function by hand, so a changed argument has
// to be edited in both places.
const kr::bench::Register import_reg("import-stalker", "PORTAL MAC DB", import_stalker);
const kr::bench::Register serve_reg("serve-stalker", "CHANNELS FILMS SERIES DELAY_MS", serve_stalker);

}  // namespace
