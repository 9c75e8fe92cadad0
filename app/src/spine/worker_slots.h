#pragma once
// The UI thread's way to start slow work: the hand-back and the worker registry that main owns. Reached
// from the UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "spine/handback.h"

namespace kr {

class MainWindow;

// Main sets both once the window exists and clears them at shutdown, before the registry goes.
void set_main_handback(std::shared_ptr<HandBack> handback);
std::shared_ptr<HandBack> main_handback();
void set_main_workers(WorkerRegistry* workers);
WorkerRegistry* main_workers();
void clear_worker_slots();

}  // namespace kr
