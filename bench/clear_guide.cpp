// korvante-bench clear-guide DB: "Clear guide data" on a library with a large guide. The delete runs on a
// worker with its own connection, as the application runs it, while this thread plays the UI thread: it
// reads the now and next programmes of one channel after another on its own connection, as the channel
// list does, and keeps the longest time one of those reads (a frame's worth of UI work) was held up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/commands.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/guide.h"

namespace {

using kr::bench::fail_with;
using Clock = std::chrono::steady_clock;

// Six hours into the generated guide (make-guide starts it at 2024-01-01 00:00 UTC).
constexpr int64_t kNow = 1'704'067'200'000 + 6 * 3'600'000;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int clear_guide(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: korvante-bench clear-guide DB\n");
    return 2;
  }
  auto ui = kr::open_database(args[0]);
  if (!ui) return fail_with(ui.error());
  auto before = kr::count_library_rows(*ui);
  if (!before) return fail_with(before.error());
  // A library that shows no guide would time nothing.
  if (before->programmes == 0) {
    std::fprintf(stderr, "clear-guide: the library shows no guide to clear\n");
    return 1;
  }
  auto channels = kr::list_channels(*ui, kr::ChannelView::all(), std::nullopt, 1);
  if (!channels) return fail_with(channels.error());
  if (channels->empty()) {
    std::fprintf(stderr, "clear-guide: the library has no channels\n");
    return 1;
  }

  // The same reads for two seconds with nothing else running: what the machine itself costs them.
  double idle_ms = 0;
  for (const auto idle_end = Clock::now() + std::chrono::seconds(2); Clock::now() < idle_end;) {
    const auto start = Clock::now();
    if (auto nn = kr::now_next_programmes(*ui, (*channels)[0], kNow); !nn) return fail_with(nn.error());
    idle_ms = std::max(idle_ms, ms_between(start, Clock::now()));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  std::atomic<bool> done = false;
  kr::Status cleared;
  double clear_ms = 0;
  std::thread worker([&] {
    const auto start = Clock::now();
    auto db = kr::open_database(args[0]);
    cleared = db ? kr::clear_programmes(*db) : kr::Status(std::unexpected(db.error()));
    clear_ms = ms_between(start, Clock::now());
    done = true;
  });

  double longest_ms = 0;
  uint64_t reads = 0;
  for (size_t i = 0; !done; ++i) {
    const auto start = Clock::now();
    auto nn = kr::now_next_programmes(*ui, (*channels)[i % channels->size()], kNow);
    longest_ms = std::max(longest_ms, ms_between(start, Clock::now()));
    if (!nn) {
      worker.join();
      return fail_with(nn.error());
    }
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker.join();
  if (!cleared) return fail_with(cleared.error());
  auto after = kr::count_library_rows(*ui);
  if (!after) return fail_with(after.error());

  std::printf("programmes_deleted: %lld\n", static_cast<long long>(before->programmes - after->programmes));
  std::printf("clear_guide_ms: %.0f\n", clear_ms);
  std::printf("ui_reads_during_clear: %llu\n", static_cast<unsigned long long>(reads));
  std::printf("ui_stall_max_ms: %.1f (goal: at most 16)\n", longest_ms);
  std::printf("ui_stall_max_ms_idle: %.1f (the same reads with no delete running)\n", idle_ms);
  return after->programmes == 0 ? 0 : 1;
}

const kr::bench::Register clear_reg("clear-guide", "DB", clear_guide);

}  // namespace
