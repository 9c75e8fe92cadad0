#pragma once
// What the download queue keeps between callbacks. The wiring owns it and hands it to `resume_downloads`;
// only this module reads it, on the UI thread. The running download's counters stay in `AppState`: the
// recordings stop it when the disk fills.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "spine/app_state.h"

namespace kr {

struct DownloadsState {
  // The Downloads tab's rows as shown, in their order: a row number picks one.
  std::vector<int64_t> row_ids;
  // The next queued row's stream link is being asked for: nothing else starts meanwhile.
  bool awaiting_link = false;
  // The film's page that asked for a download shows its state: told when what it says changes. The wiring
  // points it at the window; until then nothing is told.
  std::function<void(const AppStateBox&)> film_line_changed;
};

using DownloadsStatePtr = std::shared_ptr<DownloadsState>;

}  // namespace kr
