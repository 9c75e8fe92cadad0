#include "wiring/recordings_page.h"

#include <QObject>
#include <QPointer>

#include "downloads/downloads_ui.h"
#include "extras/extras_ui.h"
#include "main_window.h"
#include "recordings/recording_rows.h"

namespace kr {

void install_recordings_page(MainWindow& window, const AppStateBox& state, const ModuleStates& modules) {
  const QPointer<MainWindow> weak(&window);
  QObject::connect(&window, &MainWindow::current_page_changed, &window, [weak, state, modules] {
    if (!weak || weak->get_current_page() != QStringLiteral("recordings")) return;
    refresh_recordings(*weak, *weak, state, *modules.recordings);
    refresh_watch_later(*weak, state, *modules.extras);
    refresh_downloads(*weak, state, *modules.downloads);
  });
}

}  // namespace kr
