#pragma once
// The program: start-up in its fixed order, the event loop, and shutdown.

#include <chrono>
#include <string_view>

#include "main_window.h"
#include "spine/app_state.h"
#include "spine/folders.h"

namespace kr {

// Returns the process exit code: 0 after the window closed normally, 1 after a fatal start-up failure
// ("Error: " and the sentence on standard error).
int run_main(int argc, char** argv);

// The developer preload (KR_M3U, or KR_XTREAM / KR_DEMO with KR_USER and KR_PASS). Each failure is one
// "import: <error>" line on standard error; start-up goes on with what was stored.
void run_developer_preload(Db& db, const EnvLookup& env);

inline constexpr const char* kDemoServer = "http://127.0.0.1:18086";
inline constexpr const char* kDemoUser = "demo";
inline constexpr const char* kDemoPassword = "demo";
inline constexpr const char* kDemoAccountName = "Demo account";

}  // namespace kr
