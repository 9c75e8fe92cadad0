#include "spine/worker_slots.h"

namespace kr {
namespace {

struct WorkerSlots {
  std::shared_ptr<HandBack> handback;
  WorkerRegistry* workers = nullptr;
};

// Stays a slot: main's registry and hand-back, reached from every module's slow work on the UI thread.
WorkerSlots& worker_slots() {
  thread_local WorkerSlots s;
  return s;
}

}  // namespace

void set_main_handback(std::shared_ptr<HandBack> handback) { worker_slots().handback = std::move(handback); }
std::shared_ptr<HandBack> main_handback() { return worker_slots().handback; }
void set_main_workers(WorkerRegistry* workers) { worker_slots().workers = workers; }
WorkerRegistry* main_workers() { return worker_slots().workers; }
void clear_worker_slots() { worker_slots() = {}; }

}  // namespace kr
