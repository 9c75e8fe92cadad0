#pragma once
// What the ads module keeps for the run: the running module (the engine, the ad picture cache, the picks and
// their timers), none before the start and after the stop. The wiring owns it and hands it to the start, the
// shutdown and the scripted steps and their waits; the ad hooks hold the running module while it runs.

#include <memory>

namespace kr {

class AdsModule;

struct AdsState {
  std::shared_ptr<AdsModule> running;
};

using AdsStatePtr = std::shared_ptr<AdsState>;

}  // namespace kr
