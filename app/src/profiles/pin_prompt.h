#pragma once
// The PIN dialog's controller: opens it in one of its modes, takes the keypad's keys, checks what is
// submitted, writes the dialog's texts and runs the action that waited for the PIN. It also keeps the
// unlock that lets guarded actions through for the chosen time.

#include <QString>
#include <cstdint>
#include <string>

#include "profiles/profiles_state.h"
#include "spine/app_state.h"
#include "spine/pin_modes.h"

namespace kr {

class DialogsScreen;
class ProfilesScreen;

inline constexpr const char* kUnreadablePinText = "The PIN could not be checked: the library could not be read.";
inline constexpr const char* kNeedParentalPinText = "Make a parental PIN first: Settings › Parental control";
// A new PIN is taken on OK (or Return): the hint says so, as four filled marks look like a finished entry.
inline constexpr const char* kPinDigitsHint = "4 to 8 digits, then OK";
inline constexpr const char* kChooseParentalTitle = "Choose a parental PIN";

// Replaces any open mode (its action dropped unrun) and shows the dialog.
void open_pin_dialog(ProfilesScreen& window, ProfilesState& profiles, PinPromptMode mode, const QString& title,
                     const QString& hint);
void close_pin_dialog(ProfilesScreen& window, ProfilesState& profiles);
// Runs the action now (no parental PIN, or unlocked and not always-ask) or after the right parental PIN. A
// PIN that cannot be read opens the dialog: it is never taken for "no PIN".
void require_parental_pin(ProfilesScreen& window, const AppStateBox& state, ProfilesState& profiles,
                          const QString& prompt, bool always_ask, PinAction action);
void pin_keypad_input(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                      ProfilesState& profiles, const QString& key);
void submit_pin_dialog(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                       ProfilesState& profiles, const QString& text);
void arm_unlock(const AppStateBox& state);
bool is_unlocked(const AppStateBox& state);
// False only when the library says there is no parental PIN; a read error counts as a PIN.
bool parental_pin_set(const AppStateBox& state);
// Gives, changes or removes the own PIN of the existing profile open in the editor.
void change_profile_pin(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                        const ProfilesStatePtr& profiles, bool remove);

// The hint of a new PIN's second entry: "The same 4 digits, then OK".
QString again_pin_hint(size_t digits);
// "Wrong PIN. 1 try left." and "Too many wrong PINs. Try again in 30 s."
QString wrong_pin_text(int64_t tries_left);
QString locked_pin_text(int64_t until_ms, int64_t now);

// The parental-control controls of the settings page.
void create_parental_pin(ProfilesScreen& window, ProfilesState& profiles);
void change_parental_pin(ProfilesScreen& window, const AppStateBox& state, const ProfilesStatePtr& profiles);
void remove_parental_pin(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                         ProfilesState& profiles);
void lock_now(DialogsScreen& window, const AppStateBox& state);
void toggle_pin_protection(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                           ProfilesState& profiles, const QString& area);
void choose_unlock_duration(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                            int32_t index);
void forgot_pin(ProfilesScreen& window, ProfilesState& profiles);

}  // namespace kr
