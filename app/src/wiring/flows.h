#pragma once
// The flows that step through several modules, and the hooks by which the modules below start them. Each
// flow lives here, above everything it coordinates.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "playback/player.h"
#include "playlists/playlist_jobs_ui.h"
#include "spine/app_state.h"
#include "wiring/module_states.h"

namespace kr {

class MainWindow;

// After a profile, playlist or library change: the open page at once, and both lists once they are read
// again on a worker, after which `then` runs.
void refresh_after_change(MainWindow& window, const AppStateBox& state, const ModuleStates& modules,
                          std::function<void()> then = {});
// Resets what belongs to the profile that was active, and shows the new one's lists and last channel.
void apply_profile_switch(MainWindow& window, const AppStateBox& state, const ModuleStates& modules);
// What the window does with each event of a playlist job. `player` may be null (then "done" tunes nothing).
void on_playlist_job_event(MainWindow& window, const AppStateBox& state, const ModuleStates& modules,
                           const std::shared_ptr<Player>& player, const PlaylistJobEvent& event);
// Hands the playlist jobs' events to `on_playlist_job_event` on `window` with `player`, and drops them once the
// window has gone.
void install_playlist_job_events(MainWindow& window, std::shared_ptr<Player> player, ModuleStates modules);

// Fills the modules' hooks: the flows above, and what the guide and live modules ask of those above them; those
// that act on a window do nothing until one is wired.
void install_module_hooks(const ModuleStates& modules);
// Points at `window`, after `install_module_hooks`: the flows that refresh it or switch its profile, and the
// hooks by which a module reaches a handler that a module beside or above it installs there (the live menus,
// the films workers' answers, and the films player's Stop and pause for multiview, recordings and the ads).
void install_window_flows(MainWindow& window, const ModuleStates& modules);

}  // namespace kr
