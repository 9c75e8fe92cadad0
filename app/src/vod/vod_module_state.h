#pragma once
// What the films and series module keeps between callbacks: what it asks of others. The wiring owns it,
// fills the download queue and hands it to `install_vod_ui`; only this module reads it, on the UI thread.
// The page itself (titles, choices, pending poster) stays in `AppState`: other modules read it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class RecordingsScreen;
class WindowScreen;
struct VodDownload;

// Queues a film or an episode for download; none when it was queued, otherwise the notice that said why not.
// The downloads list is on the recordings screen.
using VodDownloadQueue = std::function<std::optional<std::string>(DialogsScreen&, RecordingsScreen&, const AppStateBox&,
                                                                  const VodDownload&)>;
// Asks where to save: calls `done` later with the chosen path, or none when cancelled.
using SavePathAsker = std::function<void(WindowScreen& window, const std::string& proposed_name,
                                         const std::optional<std::filesystem::path>& start_folder,
                                         std::function<void(std::optional<std::filesystem::path>)> done)>;

struct VodState {
  // The downloads module's queue; until the wiring fills it a download request does nothing.
  VodDownloadQueue download_queue;
  // Empty: the platform's save dialog. Tests stand in for it.
  SavePathAsker save_path_asker;
};

using VodStatePtr = std::shared_ptr<VodState>;

}  // namespace kr
