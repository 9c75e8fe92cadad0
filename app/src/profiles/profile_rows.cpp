/*
 * Turns stored profiles and parental settings into what the profiles screen displays.
 * refresh_parental_settings gathers everything under one state handle, building each row with
 * build_profile_row, and only then sets the window's properties. Callers run it after a change,
 * once their own handle is released.
 */
#include "profiles/profile_rows.h"

#include <QColor>
#include <cmath>

#include "base/text.h"
#include "db/settings_table.h"
#include "parental/parental_settings.h"
#include "parental/pin_store.h"
#include "profiles_screen.h"
#include "record_model.h"

namespace kr {
namespace {

// Undoes the sRGB curve for one channel of 0 to 255. Channel 10 gives 0.0392 and takes the
// straight part; 11 gives 0.0431 and takes the power part.
float linear(int channel) {
  const float c = static_cast<float>(channel) / 255.0f;
  return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

QColor rgb_colour(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

int32_t profile_colour_index(std::string_view name) {
  for (size_t i = 0; i < std::size(kProfileColors); ++i)
    if (kProfileColors[i] == name) return static_cast<int32_t>(i);
  return 0;
}

ProfileInfo build_profile_row(const Profile& profile, int64_t active_id) {
  ProfileInfo row;
  size_t end = 0;
  // Moves `end` past the first code point, so a first letter of several bytes is taken whole. For
  // an empty name it stays 0 and the initial is empty.
  if (!profile.name.empty()) next_code_point(profile.name, end);
  row.initial = QString::fromStdString(to_upper(profile.name.substr(0, end)));
  row.name = QString::fromStdString(profile.name);
  row.colour = rgb_colour(profile_color_rgb(profile.color));
  const float luminance =
      0.2126f * linear(row.colour.red()) + 0.7152f * linear(row.colour.green()) + 0.0722f * linear(row.colour.blue());
  // The weights add up to 1, so a grey's luminance is its linear value: 120 gives about 0.19 and
  // white text, 128 about 0.22 and dark text.
  row.text_colour = luminance < 0.2f ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x0B, 0x0E, 0x12);
  row.current = profile.id == active_id;
  // Profile 1 is the fallback of check_profile_at_start, so its row does not offer deletion.
  row.can_delete = profile.id != active_id && profile.id != 1;
  row.has_pin = profile.has_pin;
  row.kids = profile.is_kids;
  return row;
}

void refresh_parental_settings(ProfilesScreen& window, const AppStateBox& state) {
  std::vector<ProfileInfo> rows;
  std::optional<ProfileInfo> active;
  bool ask_who = true;
  bool has_pin = false;
  bool protect_settings = false;
  bool protect_playlists = true;
  int32_t unlock_index = 2;
  {
    auto s = state->write();
    const int64_t active_id = s->active_profile_id;
    for (const Profile& p : list_profiles(s->db).value_or(std::vector<Profile>{})) {
      rows.push_back(build_profile_row(p, active_id));
      // Copied, because the rows are moved into the model below.
      if (p.id == active_id) active = rows.back();
    }
    ask_who = setting::read(s->db, setting::kAskWho);
    has_pin = parental_pin_exists(s->db).value_or(false);
    protect_settings = protect_settings_on(s->db);
    protect_playlists = protect_playlists_on(s->db);
    unlock_index = read_unlock_duration_index(s->db);
  }
  if (active) window.set_active_profile_info(*active);
  window.set_profile_rows(std::make_shared<RecordListModel<ProfileInfo>>(std::move(rows)));
  window.set_ask_who_setting(ask_who);
  // Kept in table order, so a swatch's position is the index that profile_colour_index returns and
  // save_profile reads.
  std::vector<QColor> swatches;
  for (std::string_view name : kProfileColors) swatches.push_back(rgb_colour(profile_color_rgb(name)));
  window.set_profile_colour_rows(std::make_shared<RecordListModel<QColor>>(std::move(swatches)));
  window.set_has_parental_pin(has_pin);
  window.set_protect_settings_setting(protect_settings);
  window.set_protect_playlists_setting(protect_playlists);
  window.set_unlock_duration_index(unlock_index);
}

}  // namespace kr
