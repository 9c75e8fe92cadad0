#pragma once
// What the playlists module keeps between callbacks: the channel the guide matching dialog was opened on.
// The wiring owns it and hands it to `register_playlists_ui`; only this module reads it, on the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kr {

struct PlaylistsState {
  std::optional<std::pair<int64_t, std::string>> guide_match_target;  // playlist id and source key
};

using PlaylistsStatePtr = std::shared_ptr<PlaylistsState>;

}  // namespace kr
