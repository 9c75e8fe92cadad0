#pragma once
// The one table that installs the main window's handlers at start, in their fixed order: the main group
// interleaved with the four main timers, then each module's step. Callbacks whose handlers arrive with
// later work wait in the pending list, each with what brings it.

#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "playback/player.h"
#include "spine/app_state.h"
#include "wiring/module_states.h"

namespace kr {

class MainWindow;
class AdSlots;
class KeyHandler;

struct WiringContext {
  MainWindow& window;
  AppStateBox state;
  std::shared_ptr<Player> player;
  AdSlots* ads = nullptr;
  // Moves the window's typed-number deadline; the key handler calls it at each digit.
  std::function<void()> note_digit;
  ModuleStates modules;
};

// What the wiring starts and main keeps until shutdown: dropping a timer stops it.
struct WiredParts {
  std::vector<std::unique_ptr<QTimer>> timers;
};

struct WiringStep {
  std::string_view what;                    // the callback, timer or module step
  std::vector<std::string_view> callbacks;  // the callbacks this step installs
  std::function<void(WiringContext&, WiredParts&)> run;
};

struct PendingCallback {
  std::string_view callback;
  std::string_view arrives_with;  // the work that brings its handler
};

const std::vector<WiringStep>& main_window_wiring();
const std::vector<PendingCallback>& pending_callbacks();

// Runs every step in order.
WiredParts wire_main_window(WiringContext& context);

}  // namespace kr
