#pragma once
// The one notice for a setting the library did not take (read-only, locked or full), so a switch that does
// not move says why; and the settings page's switches shown as the library holds them.

#include <QString>
#include <string_view>

#include "base/error.h"
#include "dialogs_screen.h"
#include "settings_screen.h"
#include "spine/app_state.h"

namespace kr {

// "The setting could not be saved (database: …)."; a full disk is said as one.
QString setting_not_saved_text(const CoreError& error);
// Shows the notice when `written` failed; true when the setting was stored.
bool setting_saved(DialogsScreen& window, const Status& written);
// A page named a key its callback does not change: a fault of the program, said on standard error.
void report_unknown_setting(std::string_view callback, std::string_view key);
// Shows every switch of the settings table that the settings page holds as the library reads it; each section
// calls it when it shows its settings, so a switch added to the table is shown and turned over by any of them.
void show_switch_settings(SettingsScreen& settings_screen, const AppStateBox& state);

}  // namespace kr
