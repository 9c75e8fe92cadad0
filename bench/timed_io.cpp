#include "bench/timed_io.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kr::bench {
namespace {

using Clock = std::chrono::steady_clock;
double g_slow_ms = 30;
// A chunk of an import holds the lock until the window waits, which it does every 50 ms.
double g_slow_hold_ms = 60;

Clock::time_point g_t0;
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
thread_local const char* t_name = "job";
thread_local IoTimes t_times;
thread_local Clock::time_point t_write_lock_at;
thread_local IoTimes t_times_at_write_lock;
thread_local bool t_holds_write_lock = false;
// The log's header was written (a new round of the log begins) and its sync is the next one of this thread.
thread_local bool t_header_written = false;

struct File {
  sqlite3_file base;
  sqlite3_file* real;
  const char* kind;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

double ms_since(Clock::time_point at) { return std::chrono::duration<double, std::milli>(Clock::now() - at).count(); }

void note(sqlite3_file* f, const char* what, double& total, Clock::time_point start, long long bytes) {
  const double ms = ms_since(start);
  total += ms;
  if (ms >= g_slow_ms)
    std::fprintf(stderr, "%.3f   %s: %s of the %s (%lld bytes) %.0f ms\n",
                 std::chrono::duration<double>(start - g_t0).count(), t_name, what, reinterpret_cast<File*>(f)->kind,
                 bytes, ms);
}

int x_close(sqlite3_file* f) {
  const int rc = real(f)->pMethods->xClose(real(f));
  f->pMethods = nullptr;
  return rc;
}
int x_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  const auto start = Clock::now();
  const int rc = real(f)->pMethods->xRead(real(f), buf, amt, off);
  note(f, "read", t_times.read_ms, start, amt);
  return rc;
}
int x_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  const auto start = Clock::now();
  const int rc = real(f)->pMethods->xWrite(real(f), buf, amt, off);
  note(f, "write", t_times.write_ms, start, amt);
  // The log's 32-byte header is written only when a round of the log begins.
  if (off == 0 && amt == 32 && std::strcmp(reinterpret_cast<File*>(f)->kind, "log") == 0) t_header_written = true;
  return rc;
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  const auto start = Clock::now();
  const int rc = real(f)->pMethods->xTruncate(real(f), size);
  note(f, "truncate", t_times.sync_ms, start, size);
  return rc;
}
int x_sync(sqlite3_file* f, int flags) {
  const auto start = Clock::now();
  const int rc = real(f)->pMethods->xSync(real(f), flags);
  note(f, "sync", t_times.sync_ms, start, 0);
  if (t_header_written) {
    t_header_written = false;
    std::fprintf(stderr, "%.3f   %s: began the log again, its header's sync %.1f ms%s\n",
                 std::chrono::duration<double>(start - g_t0).count(), t_name, ms_since(start),
                 t_holds_write_lock ? " under the write lock" : "");
  }
  return rc;
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int x_lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int x_unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int x_sector_size(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int x_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
// The log's write lock is the first of the shared-memory locks.
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  const int rc = real(f)->pMethods->xShmLock(real(f), offset, n, flags);
  if (offset == 0 && rc == SQLITE_OK && (flags & SQLITE_SHM_EXCLUSIVE)) {
    t_holds_write_lock = (flags & SQLITE_SHM_LOCK) != 0;
    if (flags & SQLITE_SHM_LOCK) {
      t_write_lock_at = Clock::now();
      t_times_at_write_lock = t_times;
    } else if (const double ms = ms_since(t_write_lock_at); ms >= g_slow_hold_ms) {
      const IoTimes in = t_times - t_times_at_write_lock;
      std::fprintf(stderr, "%.3f   %s: held the write lock %.0f ms (writes %.0f ms, syncs %.0f ms, reads %.0f ms)\n",
                   std::chrono::duration<double>(t_write_lock_at - g_t0).count(), t_name, ms, in.write_ms, in.sync_ms,
                   in.read_ms);
    }
  }
  return rc;
}
void x_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int x_shm_unmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int x_fetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out) {
  return real(f)->pMethods->xFetch(real(f), off, amt, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->kind = (flags & SQLITE_OPEN_MAIN_DB) ? "database" : (flags & SQLITE_OPEN_WAL) ? "log" : "other file";
  const int rc = g_real->xOpen(g_real, name, file->real, flags, out_flags);
  f->pMethods = file->real->pMethods ? &g_methods : nullptr;
  return rc;
}

}  // namespace

void install_timed_io(std::chrono::steady_clock::time_point t0) {
  g_t0 = t0;
  if (const double ms = trace_threshold_ms(0); ms > 0) g_slow_ms = g_slow_hold_ms = ms;
  if (g_real) return;
  g_real = sqlite3_vfs_find(nullptr);
  g_vfs = *g_real;
  g_vfs.zName = "kr-timed";
  g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
  g_vfs.xOpen = x_open;
  g_methods = sqlite3_io_methods{3,           x_close,   x_read,     x_write,          x_truncate,     x_sync,
                                 x_file_size, x_lock,    x_unlock,   x_check_reserved, x_file_control, x_sector_size,
                                 x_device,    x_shm_map, x_shm_lock, x_shm_barrier,    x_shm_unmap,    x_fetch,
                                 x_unfetch};
  sqlite3_vfs_register(&g_vfs, 1);
}

void name_io_thread(const char* name) { t_name = name; }

double trace_threshold_ms(double otherwise) {
  const char* trace = std::getenv("KR_BENCH_TRACE");
  const double ms = trace ? std::atof(trace) : 0;
  return ms > 1 ? ms : otherwise;
}

IoTimes io_times_on_this_thread() { return t_times; }

}  // namespace kr::bench
