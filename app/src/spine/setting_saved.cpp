/*
 * Turns the result of a settings write into a yes or no for the caller, with a toast on failure,
 * and fills the settings page's switches from the database.
 */
#include "spine/setting_saved.h"

#include <string>

#include "db/library_trouble.h"
#include "db/settings_table.h"
#include "spine/console.h"
#include "spine/event_actions.h"

namespace kr {

QString setting_not_saved_text(const CoreError& error) {
  // A full disk gets its own sentence; other errors are quoted inside the general one.
  if (is_disk_full(error))
    return QString::fromStdString(disk_full_text("the setting could not be saved", "the one you had is kept"));
  return QStringLiteral("The setting could not be saved (") + QString::fromStdString(display_core_error(error)) +
         QStringLiteral(").");
}

bool setting_saved(DialogsScreen& window, const Status& written) {
  if (written) return true;
  show_toast(window, setting_not_saved_text(written.error()));
  return false;
}

void report_unknown_setting(std::string_view callback, std::string_view key) {
  print_err("Program fault: " + std::string(callback) + " was raised with the key \"" + std::string(key) +
            "\", which names no setting it changes.");
}

void show_switch_settings(SettingsScreen& settings_screen, const AppStateBox& state) {
  // The page calls this back with each key it wants. A key missing from the switch table reads as
  // off, and the state is borrowed separately for each read.
  settings_screen.show_switch_settings([&](std::string_view key) {
    const setting::Switch* flag = setting::find_switch(key);
    return flag && setting::read(state->write()->db, *flag);
  });
}

}  // namespace kr
