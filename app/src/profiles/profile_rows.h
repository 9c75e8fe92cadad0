#pragma once
// What the screens show of the profiles and the parental control: one row per profile, the active one, the
// colour choices and the switches.

#include <cstdint>

#include "profile/profile.h"
#include "spine/app_state.h"
#include "ui_records.h"

namespace kr {

class ProfilesScreen;

// White on colours darker than a relative luminance of 0.2, else #0B0E12.
ProfileInfo build_profile_row(const Profile& profile, int64_t active_id);
// The colour index of a stored colour name; names outside the table give 0.
int32_t profile_colour_index(std::string_view name);
// Rewrites the profile rows, the active profile (kept when it is not listed), the colour swatches and the
// parental switches.
void refresh_parental_settings(ProfilesScreen& window, const AppStateBox& state);

}  // namespace kr
