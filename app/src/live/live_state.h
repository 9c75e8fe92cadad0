#pragma once
// What the live module keeps between callbacks: the playlist files handed to other players, and what the
// guide page asks of the recordings. The wiring owns it, fills the hook and hands it to the channel menu's
// and the guide page's handlers; the files go with it when the program ends.

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

#include "db/channels.h"
#include "db/guide.h"
#include "spine/app_state.h"

namespace kr {

struct LiveState {
  std::vector<std::filesystem::path> external_playlists;
  // Whether a programme picked in the guide shows as recorded or scheduled; an empty hook answers no.
  std::function<bool(const AppStateBox&, const Channel&, const Programme&)> programme_recording;

  LiveState() = default;
  LiveState(const LiveState&) = delete;
  LiveState& operator=(const LiveState&) = delete;
  ~LiveState() {
    std::error_code ignored;
    for (const auto& f : external_playlists) std::filesystem::remove(f, ignored);
  }
};

using LiveStatePtr = std::shared_ptr<LiveState>;

}  // namespace kr
