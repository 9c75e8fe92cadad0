#pragma once
// The program: start-up in its fixed order, the event loop, and shutdown.

#include <chrono>
#include <string_view>

#include "main/folders.h"
#include "main_window.h"
#include "spine/app_state.h"

namespace kr {

// Returns the process exit code: 0 after the window closed normally, 1 after a fatal start-up failure
// ("Error: " and the sentence on standard error).
int run_main(int argc, char** argv);

// Writes the window's clock texts, each only when it changed.
void refresh_clock(MainWindow& window);
// The instant the program started, for the start-up timing lines.
std::chrono::steady_clock::time_point process_start();
// "timing: <label> <ms> ms" on standard output when KR_TIMING is set.
void print_timing(std::string_view label, std::chrono::steady_clock::time_point start);

// The developer preload (KR_M3U, or KR_XTREAM / KR_DEMO with KR_USER and KR_PASS). Each failure is one
// "import: <error>" line on standard error; start-up goes on with what was stored.
void run_developer_preload(Db& db, const EnvLookup& env);

inline constexpr const char* kDemoServer = "http://127.0.0.1:18086";
inline constexpr const char* kDemoUser = "demo";
inline constexpr const char* kDemoPassword = "demo";
inline constexpr const char* kDemoAccountName = "Demo account";

}  // namespace kr
