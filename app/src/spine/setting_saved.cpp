#include "spine/setting_saved.h"

#include "spine/event_actions.h"

namespace kr {

QString setting_not_saved_text(const CoreError& error) {
  return QStringLiteral("The setting could not be saved (") + QString::fromStdString(display_core_error(error)) +
         QStringLiteral(").");
}

bool setting_saved(DialogsScreen& window, const Status& written) {
  if (written) return true;
  show_toast(window, setting_not_saved_text(written.error()));
  return false;
}

}  // namespace kr
