#pragma once
// What the PIN dialog and the profile editor keep between callbacks: the dialog's mode (none while closed),
// the keypad's digits and the editor's target. The wiring owns it and hands it to `register_profiles_ui` and
// to the guards' callers; it is read on the UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "spine/pin_modes.h"

namespace kr {

struct ProfilesState {
  std::optional<PinPromptMode> pin_prompt;
  std::string pin_digits;
  ProfileEditorTarget editing_profile;
};

using ProfilesStatePtr = std::shared_ptr<ProfilesState>;

}  // namespace kr
