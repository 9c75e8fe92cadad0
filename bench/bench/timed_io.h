#pragma once

// For traces: SQLite's file calls timed, per thread. Installed as the default VFS, it writes to standard error every
// file call of 30 ms or more, and every hold of the log's write lock of 60 ms or more (an import's chunk holds it
// until the window waits, every 50 ms) with the writes and syncs made in it, so that a long wait of one connection can
// be laid beside what another did meanwhile.

#include <chrono>
#include <string>

namespace kr::bench {

// KR_BENCH_TRACE set to a number of ms over 1 (KR_BENCH_TRACE=10) traces every file call, hold of the write lock and
// window's write of that long or longer; otherwise `otherwise`.
double trace_threshold_ms(double otherwise);
// Before the first connection opens, and again (with no connection working) for a new time zero `t0`.
void install_timed_io(std::chrono::steady_clock::time_point t0);
// The name the calling thread's lines carry ("job" unless named).
void name_io_thread(const char* name);
// The calling thread's I/O since it began, in ms, by kind.
struct IoTimes {
  double read_ms = 0, write_ms = 0, sync_ms = 0;
  IoTimes operator-(const IoTimes& o) const {
    return {read_ms - o.read_ms, write_ms - o.write_ms, sync_ms - o.sync_ms};
  }
};
IoTimes io_times_on_this_thread();

}  // namespace kr::bench
