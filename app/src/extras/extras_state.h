#pragma once
// What the Watch later list, the notice and the custom recording dialog keep between callbacks. The wiring
// owns it and hands it to `register_extras`; only this module reads it, on the UI thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/channels.h"
#include "db/lists.h"

namespace kr {

struct ExtrasState {
  // The Watch later rows as shown, in their order: a row number picks one.
  std::vector<WatchLaterItem> watch_later_shown;
  // The channel the custom recording dialog was opened on.
  std::optional<Channel> custom_recording_channel;
  // The notice's target (a series reference), taken when the notice is opened.
  std::optional<std::string> kept_text;
};

using ExtrasStatePtr = std::shared_ptr<ExtrasState>;

}  // namespace kr
