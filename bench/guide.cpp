// korvante-bench guide DIR: now/next for every channel and guide grid pages on a generated guide.
#include "db/guide.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "bench/commands.h"
#include "bench/guide_gen.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/playlists.h"
#include "epg/guide_import.h"

namespace {

using kr::bench::fail_with;
using kr::bench::peak_rss_mb;

// With 48 half-hour slots a day, four days give 192 programmes a channel, 960,000 in all.
constexpr int kChannels = 5'000;
constexpr int kDays = 4;
// 5,000 channels divide evenly into 100 pages of 50, so a grid run reads 5,000 rows.
constexpr int kGridChannels = 50;
constexpr int64_t kGridMs = 4 * 3'600'000;
constexpr int kRuns = 3;
// 2024-01-01 00:00 UTC; "now" is six hours in, as after an import.
constexpr int64_t kStart = 1'704'067'200'000;
// The extra 600,000 ms put the time at 06:10, inside the 06:00 programme and not on the edge
// between two.
constexpr int64_t kNow = kStart + 6 * 3'600'000 + 600'000;

int guide(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: korvante-bench guide DIR\n");
    return 2;
  }
  const std::filesystem::path dir(args[0]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  auto db = kr::open_database(dir / "library.db");
  if (!db) return fail_with(db.error());
  auto id = kr::add_playlist(*db, "bench", kr::PlaylistKind::M3U, "http://bench.example.net/p.m3u", std::nullopt);
  if (!id) return fail_with(id.error());
  std::vector<kr::Channel> channels(kChannels);
  for (int k = 0; k < kChannels; ++k) {
    channels[k].playlist_id = *id;
    channels[k].source_key = std::to_string(k);
    channels[k].name = "Channel " + std::to_string(k);
    channels[k].stream_url = "http://bench.example.net/" + std::to_string(k) + ".ts";
    // The generator writes the same id for channel k, which lets the import match them. For k = 5
    // the entry number is 5 / 4 * 10 + 5 % 4 = 11, giving "ch11.DE".
    channels[k].tvg_id = kr::bench::guide_channel_id(k);
    channels[k].position = static_cast<uint32_t>(k);
  }
  if (auto st = kr::replace_channels(*db, *id, channels); !st) return fail_with(st.error());
  kr::bench::GuideGenerator gen(kChannels, kDays, kStart);
  auto counts =
      kr::import_xmltv(*db, *id, gen, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  if (!counts) return fail_with(counts.error());
  // Read back after the import: the grid pass dereferences each row's epg_id unchecked, and the
  // channels built above never set it.
  auto listed = kr::list_channels(*db, kr::ChannelView::all(), std::nullopt, 1);
  if (!listed) return fail_with(listed.error());

  // Starts above any real time; the fastest of the three runs is kept, which leaves out most
  // interruptions by the machine.
  double best_now_next = 1e9;
  size_t on_air = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Reset each run, so the printed count is of one pass over the channels, not three.
    on_air = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : *listed) {
      auto nn = kr::now_next_programmes(*db, c, kNow);
      if (!nn) return fail_with(nn.error());
      on_air += nn->first.has_value();
    }
    best_now_next = std::min(best_now_next, kr::bench::seconds_since(start));
  }

  double best_grid = 1e9;
  size_t cells = 0;
  const int pages = kChannels / kGridChannels;
  for (int run = 0; run < kRuns; ++run) {
    cells = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int page = 0; page < pages; ++page) {
      for (int row = 0; row < kGridChannels; ++row) {
        const auto& c = (*listed)[static_cast<size_t>(page * kGridChannels + row)];
        // The window runs from 05:40 to 09:40, which touches nine half-hour slots, from 05:30 to
        // the one starting at 09:30.
        auto list = kr::list_programmes_between(*db, *id, *c.epg_id, kNow - 1'800'000, kNow - 1'800'000 + kGridMs);
        if (!list) return fail_with(list.error());
        cells += list->size();
      }
    }
    best_grid = std::min(best_grid, kr::bench::seconds_since(start));
  }

  std::printf("channels: %zu\n", listed->size());
  std::printf("matched: %u\n", counts->matched);
  std::printf("programmes: %u\n", counts->programmes);
  std::printf("on_air: %zu\n", on_air);
  // Seconds for a whole pass become microseconds a channel: 0.1 s over 5,000 channels prints
  // 20.00.
  std::printf("now_next_us_per_channel: %.2f\n", best_now_next * 1e6 / static_cast<double>(listed->size()));
  std::printf("grid_cells_per_page: %.1f\n", static_cast<double>(cells) / pages);
  // Here the same 0.1 s over 100 pages prints 1.000 ms.
  std::printf("grid_page_ms: %.3f\n", best_grid * 1e3 / pages);
  return 0;
}

const kr::bench::Register reg("guide", "DIR", guide);

}  // namespace
