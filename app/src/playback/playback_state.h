#pragma once
// What the playback module keeps between callbacks: the sleep timer. The wiring owns it and hands it to
// `register_playback` and the panel's handlers; only this module reads it, on the UI thread.

#include <cstdint>
#include <memory>
#include <optional>

namespace kr {

struct PlaybackState {
  std::optional<int64_t> sleep_until_ms;
  int32_t sleep_timer_choice = 0;  // the panel's chip: 0 off, 1-5 minutes, 6 the end of the programme
};

using PlaybackStatePtr = std::shared_ptr<PlaybackState>;

}  // namespace kr
