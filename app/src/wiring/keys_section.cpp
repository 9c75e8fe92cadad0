/*
 * Connects one refresh of the key rows to both the page change and the section change, since
 * either signal alone can bring the Keyboard section into view.
 */
#include "wiring/keys_section.h"

#include <QObject>
#include <QPointer>

#include "keys/key_settings.h"
#include "main_window.h"
#include "screen_set.h"

namespace kr {

void install_keys_section(MainWindow& window, const AppStateBox& state) {
  const auto refresh_on_open = guarded(window, [state](MainWindow& w) { refresh_key_rows_if_shown(w, state); });
  QObject::connect(&window, &MainWindow::settings_section_index_changed, &window, refresh_on_open);
  QObject::connect(&window, &MainWindow::current_page_changed, &window, refresh_on_open);
}

}  // namespace kr
