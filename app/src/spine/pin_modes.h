#pragma once
// The open PIN dialog's mode and the profile editor's target, as the profiles module's state keeps them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "spine/borrow_cell.h"

namespace kr {

struct AppState;

// An action that waits for a PIN: run once, or dropped unrun. One that reaches a window holds a guard of it
// and checks it first.
using PinAction = std::function<void(const std::shared_ptr<BorrowCell<AppState>>&)>;

struct CreateParentalMode {
  std::optional<std::string> first_entry;
  std::optional<std::string> recovery_code;
  PinAction after;  // may be empty
  // The PIN was forgotten at a guard: its action went unrun, and the new PIN's note says so.
  bool guard_dropped = false;
};
struct CreateProfileMode {
  int64_t profile_id = 0;
  std::optional<std::string> first_entry;
};
struct ParentalGuardMode {
  PinAction action;
  bool always_ask = false;
};
struct ProfileGuardMode {
  PinAction action;
  int64_t profile_id = 0;
};
struct RecoveryCodeMode {
  bool guard_dropped = false;
};

// The numbers the dialog sees: 0, 1, 2, 3 and 5.
using PinPromptMode =
    std::variant<CreateParentalMode, CreateProfileMode, ParentalGuardMode, ProfileGuardMode, RecoveryCodeMode>;
int pin_mode_number(const PinPromptMode& mode);

struct EditorClosed {};
struct EditorNewProfile {};
struct EditorExistingProfile {
  int64_t id = 0;
};
using ProfileEditorTarget = std::variant<EditorClosed, EditorNewProfile, EditorExistingProfile>;

}  // namespace kr
