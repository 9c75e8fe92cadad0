#pragma once
// The profiles: the check at start that decides whether "Who's watching?" shows, a pick in the picker, the
// profile editor, deletion, the switch itself, and the registration of the module's window callbacks.

#include <cstdint>
#include <optional>
#include <string_view>

#include "profiles/profiles_state.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class ProfilesScreen;
class SettingsScreen;
class WindowScreen;

using ProfileScreens =
    ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, SettingsScreen, ProfilesScreen>;
// Installs the handlers of the profile, PIN dialog and parental-control callbacks (once, from main).
void register_profiles_ui(const ProfileScreens& screens, const AppStateBox& state, ProfilesStatePtr profiles);
// Sets the active profile from `active_profile` and shows the picker when it is needed; true when it shows.
bool check_profile_at_start(ProfilesScreen& window, const AppStateBox& state);
void choose_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                    ProfilesState& profiles, int32_t row);
// A negative row, or one past the list, opens the editor for a new profile.
void open_profile_editor(ProfilesScreen& window, const AppStateBox& state, ProfilesState& profiles, int32_t row);
void save_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                  const ProfilesStatePtr& profiles);
void delete_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                    ProfilesState& profiles, int32_t row);
void toggle_ask_who(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state);
// Makes the profile active: stored for the next start, unlock ended, its lists and last channel shown.
void switch_to_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                       int64_t profile_id);

}  // namespace kr
