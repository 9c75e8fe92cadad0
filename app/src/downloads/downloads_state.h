#pragma once
// What the download queue keeps between callbacks. The wiring owns it and hands it to `resume_downloads`;
// only this module reads it, on the UI thread. The running download's counters stay in `AppState`: the
// recordings stop it when the disk fills.

#include <cstdint>
#include <memory>
#include <vector>

namespace kr {

struct DownloadsState {
  // The Downloads tab's rows as shown, in their order: a row number picks one.
  std::vector<int64_t> row_ids;
  // The next queued row's stream link is being asked for: nothing else starts meanwhile.
  bool awaiting_link = false;
};

using DownloadsStatePtr = std::shared_ptr<DownloadsState>;

}  // namespace kr
