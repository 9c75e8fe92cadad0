#pragma once
// Multiview: two or four live channels side by side in a second window, each tile with its own player.
// One tile is heard, the others are muted; while the window is open the main player is stopped.
//
// Ways in:
// - `open_multiview(screens…, state, module, channel)`: with a channel record, else the channel that plays;
// - `open_multiview_at(screens…, state, module, position)`: the channel at that position of the shown list
//   (the channel list's menu entry);
// - the main window's `show_multiview` callback, installed by `install_show_multiview`, opens it with no
//   channel.
// The screens are the main window's window, dialogs, live, player and guide screens: it stops what plays
// there, and leaving for a tile's channel plays it there.
// The module's own state (`MultiviewModuleState`) holds the open window's state. Everything here runs on the
// UI thread.

#include <QPointer>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/channels.h"
#include "list_records.h"
#include "live/live_screens.h"
#include "multiview/multiview_module_state.h"
#include "multiview_window.h"
#include "multiview_window_handle.h"
#include "playback/player.h"
#include "record_model.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class Theme;
class TileRenderer;
class WindowScreen;

inline constexpr const char* kMultiviewHint =
    "Each tile is one stream: your provider must allow that many at once. Click a tile to hear it.";
inline constexpr const char* kEveryTileBusy = "Every tile is in use: choose one to change.";
inline constexpr const char* kTileLocked = "Locked: enter the PIN in the main window first.";
inline constexpr const char* kTileTuning = "Tuning…";
inline constexpr const char* kTileDidNotPlay =
    "This channel did not play. The provider may allow fewer streams at once than the tiles open, or it is off "
    "air.";
inline constexpr const char* kTileNoPicture =
    "No picture yet. The provider may allow fewer streams at once than the tiles open.";
inline constexpr const char* kOnInMultiview = "On in Multiview";
inline constexpr const char* kSoundOff = "Sound off";
inline constexpr const char* kSoundOn = "Sound on";
inline constexpr int kMultiviewRefreshMs = 500;
inline constexpr size_t kPickerListLimit = 500;
inline constexpr size_t kPickerFindLimit = 300;

struct TileState {
  std::optional<Channel> channel;        // none: an empty tile
  std::optional<std::string> message;    // a lock or stream error that replaces the computed status
  std::optional<SteadyTime> started_at;  // when the channel was put on the tile
  std::shared_ptr<Player> player;        // made on first use and kept for the run
  bool loaded = false;                   // the address was handed to the player
  uint64_t link_request = 0;             // only the newest stream request of the tile is served
};

// The window's handlers and a tile's late answers (a stream link, the keyring) hold it weakly: they do nothing
// once it has gone.
struct MultiviewState : std::enable_shared_from_this<MultiviewState> {
  // Declared first so they go last: the window and its render contexts must go before the players.
  std::array<TileState, 4> tiles;
  uint32_t audio_tile = 0;
  std::vector<Channel> picker_results;
  std::shared_ptr<RecordListModel<TileRow>> tile_rows;
  std::shared_ptr<RecordListModel<PickerRowData>> picker_rows;
  std::shared_ptr<std::optional<std::string>> snapshot_request = std::make_shared<std::optional<std::string>>();
  uint64_t link_requests = 0;
  std::unique_ptr<Theme> own_theme;  // only when the main window offers none (tests)
  std::unique_ptr<QTimer> refresh_timer;
  QPointer<TileRenderer> renderer;
  std::unique_ptr<MultiviewWindowHandle> handle;
  // The module's tile player maker and clock when the window was made; empty: the real ones.
  TilePlayerFactory tile_players;
  std::function<SteadyTime()> clock;

  ~MultiviewState();
  MultiviewWindow& window() const { return *handle->iface; }
};

// A tile player: the client API's major version checked, the tile options and the safe ones set, then
// initialised. Errors read "mpv: ...".
std::expected<std::shared_ptr<Player>, std::string> create_tile_player();

void open_multiview(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewModuleState& module,
                    std::optional<Channel> channel = std::nullopt);
// A position past the shown list counts as no channel: the channel that plays goes on a tile.
void open_multiview_at(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewModuleState& module,
                       uint32_t position);
// `main_window`: a stream link answered once it has gone loads nothing.
void tune_tile(WindowScreen& main_window, const AppStateBox& state, MultiviewState& mv, uint32_t tile,
               const Channel& channel);
void stop_tile(MultiviewState& mv, uint32_t tile);
// The tile is heard with its sound on; a "Sound off" or "Sound on" line no longer holds and goes.
void set_audio_tile(MultiviewState& mv, uint32_t tile);
void leave_multiview(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewState& mv,
                     std::optional<Channel> channel);
// Rewrites the tile rows that changed; `now` is the monotonic time the status rules count from.
void refresh_tile_status(MultiviewState& mv, SteadyTime now);
void refresh_tile_status(MultiviewState& mv);
void search_multiview_channels(LiveScreen& main_window, const AppStateBox& state, MultiviewState& mv,
                               const std::string& text);
void request_multiview_redraw(MultiviewState& mv);
// The 0.5-s tick: refreshes the tiles while the window is visible.
void run_multiview_status_tick(MultiviewState& mv);

// The window's callbacks (the tile handlers, close and the sound switch).
void choose_layout(MultiviewState& mv, int32_t count);
void open_tile_picker(LiveScreen& main_window, const AppStateBox& state, MultiviewState& mv, int32_t tile);
void pick_channel(WindowScreen& main_window, const AppStateBox& state, MultiviewState& mv, int32_t row);
void hear_tile(MultiviewState& mv, int32_t tile);
void full_screen_tile(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewState& mv, int32_t tile);
// Mutes or unmutes the heard tile and says which in the status line.
void toggle_tile_sound(MultiviewState& mv);

// A tile's stream: plain references are completed at once, portal links on a worker thread. The answer is
// loaded only while the tile still holds that channel and this is its newest request.
void resolve_tile_stream(WindowScreen& main_window, const AppStateBox& state, MultiviewState& mv, uint32_t tile);

// The scripted steps' hooks; each does nothing before the first open.
void multiview_add_channel(WindowScreen& main_window, const AppStateBox& state, const MultiviewModuleState& module,
                           uint32_t tile, uint32_t row);
void multiview_print_state(const MultiviewModuleState& module);
// Scripted runs: multiview is open, some tile has a channel, and every such tile's player knows its
// picture size and its slot has drawn a frame.
bool multiview_tiles_pictured(const MultiviewModuleState& module);
void multiview_snapshot(const MultiviewModuleState& module, const std::string& path);
void multiview_step_layout(const MultiviewModuleState& module, int32_t count);
void multiview_step_close(const MultiviewModuleState& module);
void multiview_step_select(const MultiviewModuleState& module, int32_t tile);
void multiview_step_full(const MultiviewModuleState& module, int32_t tile);
void multiview_step_pick(const MultiviewModuleState& module, int32_t tile);
void multiview_step_find(const MultiviewModuleState& module, const std::string& text);
void multiview_step_choose(const MultiviewModuleState& module, int32_t row);

// Installs the live screen's `show_multiview`.
void install_show_multiview(const ChannelPlayScreens& w, const AppStateBox& state, MultiviewModulePtr module);

// Hides the window, frees its render contexts with the scene graph, then destroys every tile player.
// main calls it before the application object goes.
void shut_down_multiview(MultiviewModuleState& module);

}  // namespace kr
