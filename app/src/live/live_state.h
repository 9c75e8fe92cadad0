#pragma once
// What the live module keeps between callbacks: the playlist files handed to other players. The wiring
// owns it and hands it to the channel menu's handlers; the files go with it when the program ends.

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace kr {

struct LiveState {
  std::vector<std::filesystem::path> external_playlists;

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
