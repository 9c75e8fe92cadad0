// korvante-bench sync DIR: two sync services on loopback with 10,000 history and 2,000 favourite rows each
// (half of them shared): a first exchange, a second one with nothing to do, and the fingerprint the change
// watch reads every second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/commands.h"
#include "db/database.h"
#include "db/playlists.h"
#include "sync/library.h"
#include "sync_service/exchange.h"
#include "sync_service/service.h"

namespace {

constexpr int kHistory = 10'000;
constexpr int kFavourites = 2'000;

kr::Status fill(kr::Db& db, int offset) {
  KR_TRY_VOID(kr::add_playlist(db, "P", kr::PlaylistKind::M3U, "http://provider.test/list.m3u", std::nullopt));
  KR_TRY_ASSIGN(auto tx, kr::sql::Transaction::begin(db));
  KR_TRY_ASSIGN(auto h, db.prepare("INSERT INTO history VALUES (1, 'CHANNEL', ?1, ?2, ?3, 0, 0, 0)"));
  for (int i = 0; i < kHistory; ++i)
    KR_TRY_VOID(h.bind_all("1:" + std::to_string(i + offset), "Channel " + std::to_string(i), int64_t{i + 1}).run());
  KR_TRY_ASSIGN(auto f, db.prepare("INSERT INTO favorites VALUES (1, 'CHANNEL', ?1, ?2, ?3)"));
  for (int i = 0; i < kFavourites; ++i)
    KR_TRY_VOID(f.bind_all("1:" + std::to_string(i + offset / 5), i, int64_t{i + 1}).run());
  return tx.commit();
}

kr::sync::SyncServicePtr service(const std::filesystem::path& dir) {
  kr::sync::SyncServiceOptions o;
  o.database_path = dir / "library.db";
  o.sync_folder = dir / "sync";
  o.device_name = dir.filename().string();
  o.discovery_factory = [] { return std::unique_ptr<kr::sync::Discovery>(); };
  auto s = kr::sync::new_sync_service(std::move(o));
  kr::sync::start_sync_network(s, false);
  return s;
}

double cpu_ms() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

// Wall time of one exchange started by A; `cpu` gets the processor time both services spent on it, a figure
// that a busy machine distorts less.
double exchange_ms(const kr::sync::SyncServicePtr& a, const kr::sync::SyncServicePtr& b, double& cpu) {
  const std::string key = "addr:127.0.0.1:" + std::to_string(kr::sync::sync_port(*b));
  {
    std::lock_guard lock(a->online_mutex);
    a->online[key] = {"127.0.0.1", kr::sync::sync_port(*b)};
  }
  const double cpu_start = cpu_ms();
  const auto start = std::chrono::steady_clock::now();
  kr::sync::sync_with_peer(a, key, 0);
  cpu = cpu_ms() - cpu_start;
  return kr::bench::seconds_since(start) * 1000.0;
}

int sync_bench(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  const std::filesystem::path dir = args[0];
  std::filesystem::remove_all(dir);
  for (const char* side : {"a", "b"}) std::filesystem::create_directories(dir / side);
  {
    auto a = kr::open_database(dir / "a" / "library.db");
    auto b = kr::open_database(dir / "b" / "library.db");
    if (!a) return kr::bench::fail_with(a.error());
    if (!b) return kr::bench::fail_with(b.error());
    if (auto r = fill(*a, 0); !r) return kr::bench::fail_with(r.error());
    if (auto r = fill(*b, kHistory / 2); !r) return kr::bench::fail_with(r.error());
  }
  auto a = service(dir / "a");
  auto b = service(dir / "b");
  double first_cpu = 0, second_cpu = 0;
  const double first = exchange_ms(a, b, first_cpu);
  const double second = exchange_ms(a, b, second_cpu);
  const auto error = kr::sync::sync_status(*a).last_error;
  if (error) {
    std::fprintf(stderr, "sync failed: %s\n", error->c_str());
    return 1;
  }

  auto db = kr::open_database(dir / "a" / "library.db");
  if (!db) return kr::bench::fail_with(db.error());
  std::vector<double> runs;
  for (int i = 0; i < 50; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (auto f = kr::sync::sync_fingerprint(*db); !f) return kr::bench::fail_with(f.error());
    runs.push_back(kr::bench::seconds_since(start) * 1e6);
  }
  std::sort(runs.begin(), runs.end());
  kr::sync::close_sync(a);
  kr::sync::close_sync(b);
  std::printf(
      "exchange_ms: %.1f\nexchange_cpu_ms: %.1f\nexchange_again_ms: %.1f\nexchange_again_cpu_ms: %.1f\n"
      "fingerprint_us: %.0f\n",
      first, first_cpu, second, second_cpu, runs[25]);
  return 0;
}

const kr::bench::Register reg("sync", "DIR", sync_bench);

}  // namespace
