#pragma once
// The parental PIN in front of guarded actions. Until the parental control module installs its gate,
// no PIN exists and every guarded action runs at once.

#include <functional>
#include <string>

#include "spine/app_state.h"

namespace kr {

class MainWindow;

// A one-shot action run after the PIN was accepted (or at once when nothing guards it).
using PinFollowUp = std::function<void(MainWindow&, const AppStateBox&)>;

struct ParentalGate {
  // Whether a parental PIN is set.
  std::function<bool(const AppStateBox&)> pin_set;
  // Runs `follow_up` at once or after the PIN dialog; `force` asks even while an unlock still holds.
  std::function<void(MainWindow&, const AppStateBox&, const std::string& prompt, bool force, PinFollowUp)> require;
};

// An empty gate puts back the least form.
void set_parental_gate(ParentalGate gate);
bool parental_pin_set(const AppStateBox& state);
void require_parental_pin(MainWindow& window, const AppStateBox& state, const std::string& prompt, bool force,
                          PinFollowUp follow_up);

}  // namespace kr
