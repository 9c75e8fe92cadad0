/*
 * Keeps the installed gate in a variable of the calling thread, so it must be set on the thread
 * that later asks for it; with an empty gate the follow-up runs directly.
 */
#include "wiring/parental_gate.h"

namespace kr {

namespace {

ParentalGate& gate() {
  thread_local ParentalGate current;
  return current;
}

}  // namespace

void set_parental_gate(ParentalGate g) { gate() = std::move(g); }

bool parental_pin_set(const AppStateBox& state) { return gate().pin_set && gate().pin_set(state); }

void require_parental_pin(MainWindow& window, const AppStateBox& state, const std::string& prompt, bool force,
                          PinFollowUp follow_up) {
  if (gate().require) return gate().require(window, state, prompt, force, std::move(follow_up));
  if (follow_up) follow_up(window, state);
}

}  // namespace kr
