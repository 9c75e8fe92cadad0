#pragma once
// Scripted runs wait for what they need to see, never for a number of ticks: the step `until:<condition>`
// holds the step runner until the condition holds (a machine under load only makes the wait longer), or
// gives up after kStepWaitDeadlineMs and says on standard error what it waited for.
//
// Conditions:
// - picture: the main window drew two frames of a decoded video since the wait began;
// - tiles: every multiview tile with a channel shows its picture;
// - imported: no playlist update runs, and one ran and ended (done or failed) since the last such wait or
//   the last step that asked for one (refresh, addportal);
// - channels: the channel list has rows;
// - lists: no read of the whole channel index runs (the start's, or a reload after a change);
// - details:TEXT: the film or series details shown hold TEXT in their title;
// - title:TEXT: the title playing holds TEXT;
// - time:N, advanced:N: the player's position is at N s or later, or N s on since the wait began;
// - seasons: the series' seasons are listed;
// - downloaded: a download row is complete;
// - synced: a device row says it synced;
// - raised: a second start of the program asked this copy for its window;
// - adfeed: the ad feed was fetched; ads:TEXT: the ads state line holds TEXT;
// - page:NAME: the page shown;
// - backup: no backup file is being read and checked (a pick or a restore has its answer);
// - shown:NAME: an item with that object name is on screen (and loaded, when it shows an image); NAME may
//   be "outer/name", an item inside one named outer;
// - text:TEXT: an item on screen shows TEXT;
// - size:WxH: the main window is W by H;
// - filled:NAME: the field with that object name, on screen, holds text (what it holds is never printed:
//   a password field tells a screen reader nothing, so typing into it is seen only here).

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main_window.h"
#include "playback/player.h"
#include "screen_set.h"
#include "wiring/module_states.h"

class QQuickWindow;

namespace kr {

inline constexpr int kStepWaitDeadlineMs = 120'000;
inline constexpr int kStepWaitPollMs = 100;

// Counts what the conditions look back on: frames drawn with a decoded picture and updates that ended.
class WaitWitness : public QObject {
 public:
  WaitWitness(MainWindow& window, std::shared_ptr<Player> player);
  uint64_t picture_frames() const { return picture_frames_; }
  uint64_t updates_ended() const { return updates_ended_; }
  // The updates a wait has taken as its own; each `imported` wait takes one more.
  uint64_t& updates_taken() { return updates_taken_; }

 private:
  void update_seen(const MainWindow& window);

  std::shared_ptr<Player> player_;
  uint64_t picture_frames_ = 0;
  uint64_t updates_ended_ = 0;
  uint64_t updates_taken_ = 0;
  bool ran_ = false;
  bool look_pending_ = false;
};

struct StepWait {
  std::string what;  // said when the wait gives up: "waiting for <what>"
  std::function<bool()> holds;
};

// The wait a condition text names, with its starting point taken now; none for an unknown condition.
std::optional<StepWait> step_wait(std::string_view condition, const WeakScreens<MainWindow>& window,
                                  const QPointer<QQuickWindow>& platform_window, const std::shared_ptr<Player>& player,
                                  const ModuleStates& modules, WaitWitness& witness);

// Items of the program's shown windows, the main one first: one with `name` as its object name on screen (visible, not
// transparent, with a size; an image also loaded), or one whose `text` property holds `text`.
bool item_named_on_screen(QQuickWindow* window, const QString& name);
bool item_text_on_screen(QQuickWindow* window, const QString& text);
bool item_filled_on_screen(QQuickWindow* window, const QString& name);

}  // namespace kr
