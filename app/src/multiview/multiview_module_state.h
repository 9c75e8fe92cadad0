#pragma once
// What the multiview module keeps for the run: the open window's state (none before the first open and after
// shutdown) and the tile player maker and clock a test puts in before the first open. The wiring owns it and
// hands it to the channel menu's hook, the main window's `show_multiview` and the scripted steps.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "playback/player.h"

namespace kr {

struct MultiviewState;

using SteadyTime = std::chrono::steady_clock::time_point;
using TilePlayerFactory = std::function<std::expected<std::shared_ptr<Player>, std::string>()>;

struct MultiviewModuleState {
  std::shared_ptr<MultiviewState> open;
  // Empty: the real tile player and the steady clock. The open window takes them when it is made.
  TilePlayerFactory tile_players;
  std::function<SteadyTime()> clock;
  // The player's own Stop of what plays on demand (the films module's), filled by the wiring; opening stops
  // a film first. Empty: nothing to stop it with.
  std::function<void()> stop_on_demand;
};

using MultiviewModulePtr = std::shared_ptr<MultiviewModuleState>;

}  // namespace kr
