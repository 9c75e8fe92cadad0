#pragma once
// What the ads module keeps for the run: the running module (the engine, the ad picture cache, the picks and
// their timers), none before the start and after the stop. The wiring owns it and hands it to the start, the
// shutdown and the scripted steps and their waits; the ad hooks hold the running module while it runs.

#include <functional>
#include <memory>

namespace kr {

class AdsModule;

// What the ads ask of the films player (the films module's Stop and pause), filled by the wiring. Empty:
// nothing to ask it with.
struct AdsFilmHooks {
  std::function<void()> stop_on_demand;
  std::function<void()> toggle_pause;
};

struct AdsState {
  std::shared_ptr<AdsModule> running;
  // The module takes them when it starts.
  AdsFilmHooks film;
};

using AdsStatePtr = std::shared_ptr<AdsState>;

}  // namespace kr
