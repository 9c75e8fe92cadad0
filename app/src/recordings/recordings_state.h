#pragma once
// What the recording schedule keeps between callbacks: the running jobs, the list's rows as shown and the due
// rows whose link is being asked for. The wiring owns it and hands it to `recover_recordings`; it is read on
// the UI thread only (a recorder thread holds its own job, not this).

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "record/recorder.h"

namespace kr {

struct RecordingsState {
  std::unordered_map<int64_t, RecorderJobStatePtr> jobs;
  // The recordings list's rows as shown, in their order: a row number picks one.
  std::vector<int64_t> row_ids;
  // Due rows whose portal link is being asked for.
  std::set<int64_t> awaiting_link;
  // The active recordings (scheduled or running) the guide's rows were last marked with.
  std::vector<int64_t> marked_in_guide;
  // The player's own Stop of what plays on demand (the films module's), filled by the wiring: a recording
  // being deleted is let go of first. Empty: nothing to stop it with.
  std::function<void()> stop_on_demand;
};

using RecordingsStatePtr = std::shared_ptr<RecordingsState>;

}  // namespace kr
