#pragma once
// What the window hears of a playlist update job, and the hook the modules above fill to hear it.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "spine/app_state.h"

namespace kr {

// What the window hears of a playlist job, its texts masked.
namespace job_events {
struct Step {
  QString text;
};
// The new playlist's row exists. `secret` is what the form gave for it, to be saved under its id unless
// the job found the link to be a plain one (`plain`).
struct Created {
  int64_t playlist_id = 0;
  bool plain = false;
  std::optional<std::string> secret;
};
// `added_on_sign_in`: the playlist this job created while the sign-in screen showed, which a failure takes
// back.
struct Failed {
  QString text;
  std::optional<int64_t> added_on_sign_in;
};
struct Done {
  QString text;
  int64_t playlist_id = 0;
};
}  // namespace job_events
using PlaylistJobEvent = std::variant<job_events::Step, job_events::Created, job_events::Failed, job_events::Done>;

// What the modules above do with each event; the wiring fills it, bound to the window it wired.
struct PlaylistHooks {
  std::function<void(const AppStateBox&, const PlaylistJobEvent&)> job_event;
};

}  // namespace kr
