// korvante-bench sync DIR: two sync services on loopback with 10,000 history and 2,000 favourite rows each
// (half of them shared): a first exchange, a second one with nothing to do, and the fingerprint the change
// watch reads every second.
// korvante-bench sync-flood DIR: a paired device sends 60 apply requests on loopback, each as large as one
// request may be, of the longest favourites, history and watch-later entries the readers allow, all new; prints
// the library's size before and after.
// korvante-bench sync-reader: reads a state reply of 16 MiB of the smallest entries; prints how much the reader
// grew.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/field_caps.h"
#include "bench/commands.h"
#include "db/database.h"
#include "db/playlists.h"
#include "sync/keys.h"
#include "sync/library.h"
#include "sync/messages.h"
#include "sync/protocol.h"
#include "sync_service/exchange.h"
#include "sync_service/guards.h"
#include "sync_service/service.h"
#include "sync_service/transport.h"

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

constexpr int kRequests = 60;

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

double library_mb(const std::filesystem::path& path) {
  {
    auto db = kr::open_database(path);
    if (db) (void)db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  double bytes = 0;
  for (const char* tail : {"", "-wal"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path.string() + tail, ec);
    if (!ec) bytes += static_cast<double>(size);
  }
  return bytes / (1024.0 * 1024.0);
}

// Entry `n` of request `r`: a favourite, a history entry or a watch-later entry by turns, every text at its cap.
kr::sync::SyncEntry longest_entry(const std::string& account, int r, int n) {
  using namespace kr::sync;
  const std::string ref =
      account + ":" + std::to_string(r) + "-" + std::to_string(n) + "-" + std::string(kr::kMaxTitleBytes - 32, 'r');
  const std::string text(kr::kMaxTitleBytes, 't');
  SyncEntry e;
  e.p = "main";
  e.ts = 1'700'000'000'000 + n;
  switch (n % 3) {
    case 0:
      e.key = favourite_key(e.p, "CHANNEL", ref);
      e.f = WFav{"CHANNEL", ref, e.ts};
      break;
    case 1:
      e.key = history_key(e.p, "MOVIE", ref);
      e.h = WHist{"MOVIE", ref, text, e.ts, 0, 0, 0};
      break;
    default:
      e.key = watch_later_key(e.p, ref, e.ts);
      e.w = WLater{ref, e.ts, e.ts + 60'000, text, text, text, std::string(kr::kMaxPlotBytes, 'd'), e.ts};
  }
  return e;
}

int sync_flood(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  const std::filesystem::path dir = args[0];
  std::filesystem::remove_all(dir);
  for (const char* side : {"here", "there"}) {
    std::filesystem::create_directories(dir / side);
    auto db = kr::open_database(dir / side / "library.db");
    if (!db) return kr::bench::fail_with(db.error());
    if (auto r = kr::add_playlist(*db, "P", kr::PlaylistKind::M3U, "http://provider.test/list.m3u", std::nullopt); !r)
      return kr::bench::fail_with(r.error());
  }
  auto here = service(dir / "here");
  auto there = service(dir / "there");
  // One ordinary exchange makes each device known to the other.
  const std::string key = "addr:127.0.0.1:" + std::to_string(kr::sync::sync_port(*here));
  {
    std::lock_guard lock(there->online_mutex);
    there->online[key] = {"127.0.0.1", kr::sync::sync_port(*here)};
  }
  kr::sync::sync_with_peer(there, key, 0);
  const double before = library_mb(dir / "here" / "library.db");

  auto db = kr::open_database(dir / "there" / "library.db");
  if (!db) return kr::bench::fail_with(db.error());
  const auto accounts = kr::sync::local_accounts(*there, *kr::list_playlists(*db));
  const std::vector<std::string> ids{accounts.at(0).account_id};
  const auto session = kr::sync::session_key(accounts);
  const size_t limit = kr::sync::sealed_plaintext_limit(there->device_id, ids);
  const auto start = std::chrono::steady_clock::now();
  size_t sent = 0;
  int failed = 0;
  for (int r = 0; r < kRequests; ++r) {
    kr::sync::ApplyRequest request{kr::now_ms(), kr::sync::new_nonce(), {}, {}, std::nullopt};
    size_t size = 1024;
    for (int n = 0;; ++n) {
      auto e = longest_entry(ids[0], r, n);
      size += kr::sync::written_entry_size(e) + 1;
      if (size > limit) break;
      request.changes.upserts.push_back(std::move(e));
    }
    sent += request.changes.upserts.size();
    const auto text = kr::sync::write_apply_request_within(request, limit);
    if (!text) return 1;
    auto reply = kr::sync::post_sealed(*there, {"127.0.0.1", kr::sync::sync_port(*here)}, kr::sync::kApplyPath,
                                       here->device_id, session, ids, *text);
    if (!reply) ++failed;
  }
  const double seconds = kr::bench::seconds_since(start);
  kr::sync::close_sync(here);
  kr::sync::close_sync(there);
  std::printf(
      "flood_requests: %d\nflood_entries_sent: %zu\nflood_requests_failed: %d\nflood_seconds: %.1f\n"
      "library_mb_before_flood: %.2f\nlibrary_mb_after_flood: %.2f\n",
      kRequests, sent, failed, seconds, before, library_mb(dir / "here" / "library.db"));
  return 0;
}

int sync_reader(const std::vector<std::string>& args) {
  if (!args.empty()) return 2;
  std::string text = R"({"profiles":[],"entries":[)";
  while (text.size() < kr::sync::kMaxBody - 4) text += "0,";
  text += "0]}";
  const double resident = resident_mb();
  const auto read = kr::sync::read_state_reply(text);
  std::printf("state_reply_bytes: %zu\nstate_reply_refused: %d\nstate_reply_reader_growth_mb: %.1f\n", text.size(),
              read ? 0 : 1, kr::bench::peak_rss_mb() - resident);
  return 0;
}

const kr::bench::Register flood("sync-flood", "DIR", sync_flood);
const kr::bench::Register reader("sync-reader", "", sync_reader);

}  // namespace
