/*
 * Rebuilds the three lists whenever the window reports a page change and the page now shown is
 * Recordings. The handler holds its own copies of the state and module handles, so the references
 * passed in need not outlive the call.
 */
#include "wiring/recordings_page.h"

#include <QObject>
#include <QPointer>

#include "downloads/downloads_ui.h"
#include "extras/extras_ui.h"
#include "main_window.h"
#include "recordings/recording_rows.h"
#include "screen_set.h"

namespace kr {

void install_recordings_page(MainWindow& window, const AppStateBox& state, const ModuleStates& modules) {
  QObject::connect(&window, &MainWindow::current_page_changed, &window,
                   guarded(window, [state, modules](MainWindow& w) {
                     if (w.get_current_page() != QStringLiteral("recordings")) return;
                     refresh_recordings(w, w, state, *modules.recordings);
                     refresh_watch_later(w, state, *modules.extras);
                     refresh_downloads(w, state, *modules.downloads);
                   }));
}

}  // namespace kr
