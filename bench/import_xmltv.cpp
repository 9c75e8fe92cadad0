// korvante-bench make-guide / import-xmltv: the guide import on a large generated guide.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/commands.h"
#include "bench/floor_copy.h"
#include "bench/guide_gen.h"
#include "db/bulk_writes.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "epg/guide_import.h"
#include "epg/guide_stream.h"
#include "epg/xmltv.h"
#include "http/fetch.h"
#include "m3u/import.h"

namespace {

using kr::bench::fail_with;
using kr::bench::peak_rss_mb;

// 2024-01-01 00:00 UTC.
constexpr int64_t kGuideStart = 1'704'067'200'000;

// make-guide FILE CHANNELS DAYS: a guide whose channel ids are those of make-m3u's live channels.
int make_guide(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: korvante-bench make-guide FILE CHANNELS DAYS\n");
    return 2;
  }
  kr::bench::GuideGenerator gen(std::stol(args[1]), std::stol(args[2]), kGuideStart);
  std::ofstream out(args[0], std::ios::binary);
  std::vector<char> buf(1 << 20);
  for (;;) {
    auto got = gen.read(buf);
    if (!got || *got == 0) break;
    out.write(buf.data(), static_cast<std::streamsize>(*got));
  }
  return out ? 0 : 1;
}

// import-xmltv [--rounds N] [--writes] [--beside OTHER] GUIDE DB [M3U] [--floor DIR]: adds a playlist (with the
// channels of M3U), imports GUIDE (plain or gzip) with a window that admits every programme, and matches the channels;
// then imports it again as a refresh. With --beside, another playlist's guide OTHER is in the library first. With
// --writes, a second connection writes a history row every 5 ms during the refresh, as the window does, and the
// longest wait of one is printed (the refresh then hands the lock over often, so its time is not the figure).
// Each import leaves the table it no longer shows for later, as the playlist job does, which drops it after it has
// reported the update: the seconds are those of the import alone, and its drop's, with the freeing of the guide
// file the refresh replaced, are printed apart (refresh_drop_seconds; the writes are timed through both). The first
// import and the refresh run three times, each round on a new library, and each figure is the median of its rounds: a
// ratio of two single runs moved with either run's noise. With --rounds N, N rounds instead; with --floor DIR (last),
// the floor's copies of each round's programmes, from the guide file the round left shown, follow that round, in DIR.
int import_xmltv(const std::vector<std::string>& all_args) {
  std::vector<std::string> args = all_args;
  std::optional<kr::bench::FloorRounds> floor;
  const bool floor_given = kr::bench::take_floor_option(args, {"programmes"}, floor);
  int round_count = 3;
  if (args.size() >= 2 && args[0] == "--rounds") {
    round_count = std::max(1, std::atoi(args[1].c_str()));
    args.erase(args.begin(), args.begin() + 2);
  }
  bool writes = false;
  if (!args.empty() && args[0] == "--writes") {
    writes = true;
    args.erase(args.begin());
  }
  std::optional<std::string> beside;
  if (args.size() >= 2 && args[0] == "--beside") {
    beside = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (!floor_given || (args.size() != 2 && args.size() != 3)) {
    std::fprintf(stderr,
                 "usage: korvante-bench import-xmltv [--rounds N] [--writes] [--beside OTHER] GUIDE DB [M3U] "
                 "[--floor DIR]\n");
    return 2;
  }
  const std::filesystem::path db_path(args[1]);
  if (db_path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(db_path.parent_path(), ec);
  }
  struct Round {
    double first = 0, refresh = 0, drop = 0;
    kr::GuideImportCounts counts;
    std::vector<double> waits_ms;
  };
  const auto one_round = [&](Round& round) -> int {
    std::error_code ec;
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(db_path.string() + tail, ec);
    std::filesystem::remove_all(db_path.parent_path() / "guides", ec);
    auto db = kr::open_database(db_path);
    if (!db) return fail_with(db.error());
    if (beside) {
      auto other =
          kr::add_playlist(*db, "other", kr::PlaylistKind::M3U, "http://bench.example.net/q.m3u", std::nullopt);
      if (!other) return fail_with(other.error());
      auto guide = kr::FileReader::open(*beside);
      if (!guide) return fail_with(guide.error());
      auto counts = kr::import_xmltv(*db, *other, **guide, std::numeric_limits<int64_t>::min(),
                                     std::numeric_limits<int64_t>::max());
      if (!counts) return fail_with(counts.error());
    }
    auto id = kr::add_playlist(*db, "bench", kr::PlaylistKind::M3U, "http://bench.example.net/p.m3u", std::nullopt);
    if (!id) return fail_with(id.error());
    if (args.size() == 3) {
      auto m3u = kr::FileReader::open(args[2]);
      if (!m3u) return fail_with(m3u.error());
      kr::ChannelBatch channels;
      kr::M3uVodBatch vod;
      uint64_t entries = 0;
      auto header = kr::import_m3u_stream(**m3u, channels, vod, entries, {});
      if (!header) return fail_with(header.error());
      if (auto st = kr::replace_channels(*db, *id, channels.channels); !st) return fail_with(st.error());
    }

    kr::GuideImportPacing as_the_job;
    as_the_job.leave_unshown_table = true;
    const auto import_guide = [&]() -> kr::Result<kr::GuideImportCounts> {
      KR_TRY_ASSIGN(auto guide, kr::FileReader::open(args[0]));
      return kr::import_xmltv(*db, *id, *guide, std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max(), as_the_job);
    };
    const auto start = std::chrono::steady_clock::now();
    auto counts = import_guide();
    if (!counts) return fail_with(counts.error());
    round.first = kr::bench::seconds_since(start);
    round.counts = *counts;

    // The same guide again: a refresh, which replaces a guide the playlist has.
    const auto again = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::thread ui;
    if (writes) {
      ui = std::thread([&] {
        auto other = kr::open_database(db_path);
        if (!other) return;
        kr::leave_checkpoints_to_bulk_writes(*other);  // as the player's UI connection
        for (int64_t i = 0; !done.load(); ++i) {
          const auto start = std::chrono::steady_clock::now();
          (void)kr::save_history(*other, 1, "channel", "1:" + std::to_string(i % 50), "Channel", 0, 0, 0);
          round.waits_ms.push_back(kr::bench::seconds_since(start) * 1000.0);
          if (std::getenv("KR_BENCH_TRACE") && round.waits_ms.back() > 20)
            std::fprintf(stderr, "%.3f wait %.1f ms\n", kr::bench::seconds_since(again), round.waits_ms.back());
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
    }
    auto refreshed = import_guide();
    round.refresh = kr::bench::seconds_since(again);
    const auto drop_start = std::chrono::steady_clock::now();
    const kr::Status dropped = refreshed ? kr::drop_unshown_guide_tables(*db) : kr::Status{};
    // The file this refresh replaced, which the job frees at a later drop, once no read can be in it: left to
    // that, each round's drop freed the round before's, and the first round's freed nothing.
    kr::free_replaced_guide_files_now();
    round.drop = kr::bench::seconds_since(drop_start);
    done = true;
    if (ui.joinable()) ui.join();
    if (!refreshed) return fail_with(refreshed.error());
    if (!dropped) return fail_with(dropped.error());
    return 0;
  };
  std::vector<Round> rounds(round_count);
  std::vector<double> peaks_mb;
  for (Round& round : rounds) {
    // Each round's peak from what the one before left resident.
    const bool reset = !peaks_mb.empty() && kr::bench::reset_peak_rss();
    if (const int rc = one_round(round); rc != 0) return rc;
    peaks_mb.push_back(reset ? kr::bench::peak_since_reset_mb() : peak_rss_mb());
    if (floor) {
      // The guide file the round left shown, the only one in the folder once the replaced one is gone.
      std::error_code ec;
      std::optional<std::filesystem::path> shown;
      for (std::filesystem::directory_iterator it(db_path.parent_path() / "guides", ec), end; !ec && it != end;
           it.increment(ec))
        if (it->path().extension() == ".guide") shown = it->path();
      if (!shown) {
        std::fprintf(stderr, "import-xmltv: the round left no guide file to copy\n");
        return 1;
      }
      if (const int rc = floor->add(*shown); rc != 0) return rc;
    }
  }
  const auto median = [&](double Round::*figure) {
    std::vector<double> all;
    for (const Round& r : rounds) all.push_back(r.*figure);
    std::sort(all.begin(), all.end());
    return all[all.size() / 2];
  };
  const kr::GuideImportCounts& counts = rounds.back().counts;
  std::printf("channels: %u\n", counts.channels);
  std::printf("programmes: %u\n", counts.programmes);
  std::printf("matched: %u\n", counts.matched);
  std::printf("seconds: %.3f\n", median(&Round::first));
  std::printf("refresh_seconds: %.3f\n", median(&Round::refresh));
  std::printf("refresh_drop_seconds: %.3f\n", median(&Round::drop));
  std::printf("# rounds (first, refresh, drop seconds):");
  for (const Round& r : rounds) std::printf(" %.3f/%.3f/%.3f", r.first, r.refresh, r.drop);
  std::printf("\n");
  if (writes) {
    std::vector<double> waits;
    for (const Round& r : rounds) waits.insert(waits.end(), r.waits_ms.begin(), r.waits_ms.end());
    std::printf("refresh_ui_writes: %zu\n", waits.size());
    std::printf("refresh_ui_write_max_ms: %.1f\n", waits.empty() ? 0.0 : *std::max_element(waits.begin(), waits.end()));
  }
  std::printf("# rounds' peak memory (MB):");
  for (const double mb : peaks_mb) std::printf(" %.1f", mb);
  // The rounds' highest, which the floor's copies between them do not reach into.
  std::printf("\npeak_rss_mb: %.1f\n", *std::max_element(peaks_mb.begin(), peaks_mb.end()));
  if (floor) floor->print();
  return 0;
}

// parse-xmltv GUIDE: the reader alone, every record dropped.
int parse_xmltv(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: korvante-bench parse-xmltv GUIDE\n");
    return 2;
  }
  struct Drop final : kr::GuideSink {
    kr::Status channel(std::string_view, std::span<const std::string>) override { return {}; }
    kr::Status programme(const kr::Programme&) override { return {}; }
  } sink;
  const auto start = std::chrono::steady_clock::now();
  auto guide = kr::FileReader::open(args[0]);
  if (!guide) return fail_with(guide.error());
  auto plain = kr::open_guide_stream(**guide);
  auto read = kr::read_xmltv(*plain, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), sink);
  if (!read) return fail_with(read.error());
  std::printf("programmes: %u\n", read->programmes);
  std::printf("parse_seconds: %.3f\n", kr::bench::seconds_since(start));
  return 0;
}

const kr::bench::Register parse_reg("parse-xmltv", "GUIDE", parse_xmltv);
const kr::bench::Register make_reg("make-guide", "FILE CHANNELS DAYS", make_guide);
const kr::bench::Register import_reg("import-xmltv", "[--writes] [--beside OTHER] GUIDE DB [M3U]", import_xmltv);

}  // namespace
