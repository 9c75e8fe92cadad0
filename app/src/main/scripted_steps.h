#pragma once
// Scripted runs: with KR_SNAPSHOT set, the program replays UI actions from KR_TEST_ switches at set delays,
// through the same window callbacks and properties a user's clicks raise, then reports the player's state,
// saves a picture of the window and quits.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/step_waits.h"
#include "main_window.h"
#include "playback/player.h"
#include "spine/console.h"
#include "spine/folders.h"
#include "wiring/module_states.h"

class QQuickWindow;

namespace kr {

class SearchScreen;
class VodScreen;

inline constexpr uint64_t kDefaultSnapshotAfter = 8;
inline constexpr int kStepIntervalMs = 900;
inline constexpr int kStepFollowUpMs = 1500;

// Seconds: an unsigned decimal with an optional "+"; anything else (missing, empty, signed, too large) is 8.
uint64_t parse_snapshot_after(const std::optional<std::string>& value);
// A signed 32-bit decimal with an optional sign; empty, unreadable or overflowing text is 0.
int32_t step_number(std::string_view text);
// Split at ";", each piece trimmed, empty pieces dropped.
std::vector<std::string> split_step_list(std::string_view value);
// The parts that read as numbers after trimming; exactly three or none.
std::optional<std::array<int32_t, 3>> guide_step_numbers(std::string_view value);
// Seconds from set-up: the zap at max(after - 4, 1), full screen at max(after - 2, 1).
uint64_t zap_delay_seconds(uint64_t after);
uint64_t fullscreen_delay_seconds(uint64_t after);

struct StepTarget {
  WeakScreens<MainWindow> window;
  QPointer<QQuickWindow> platform_window;
  std::shared_ptr<Player> player;
  std::filesystem::path snapshot_folder;
  // The modules' own states the steps reach (the multiview window's, the ads').
  ModuleStates modules;
};

// Performs one step of the step language: prints "step: <text>" and acts.
void run_scripted_step(const StepTarget& target, const std::string& step);
// The words run_scripted_step knows, group by group, with a repeat where two groups claim one word (the
// first group would take it). The runner's own `until:` and `end` are not among them.
std::vector<std::string> scripted_step_words();

// Owns every timer armed by the set-up; dropping it stops them. The step runner also knows two words of its
// own: `until:<condition>` holds the next steps until the condition holds (main/step_waits.h), and `end`
// makes the snapshot report at once instead of at its time.
class ScriptedSteps : public QObject {
  Q_OBJECT

 public:
  ScriptedSteps() = default;
  QTimer* arm(uint64_t delay_ms, std::function<void()> action);
  // Runs `action` once `wait` holds (polled every kStepWaitPollMs); past the deadline `who` says on standard
  // error what it waited for and the action is dropped.
  void arm_when(StepWait wait, std::function<void()> action, std::string who);
  void start_step_runner(StepTarget target, std::vector<std::string> steps);
  size_t armed() const { return timers_.size(); }
  // Starts counting what `until:` conditions look back on; the runner does it itself when not done before.
  void watch(MainWindow& window, std::shared_ptr<Player> player);
  // The snapshot report armed at its time; `end` stops that timer and reports at once.
  void set_report(QTimer* timer, std::function<void()> report);
  // What the runner still has to do, for a report that comes first; empty when every step ran.
  std::string pending() const;
  void set_wait_deadline(int ms) { wait_deadline_ms_ = ms; }

 private:
  void tick();
  void end_run();

  std::vector<QTimer*> timers_;
  std::unique_ptr<QTimer> runner_;
  StepTarget target_;
  std::vector<std::string> steps_;
  size_t next_ = 0;
  std::unique_ptr<WaitWitness> witness_;
  std::optional<StepWait> waiting_;
  QElapsedTimer waited_;
  int wait_deadline_ms_ = kStepWaitDeadlineMs;
  QPointer<QTimer> report_timer_;
  std::function<void()> report_;
};

// Reads KR_SNAPSHOT and the KR_TEST_ switches once and arms their timers; without KR_SNAPSHOT nothing.
std::unique_ptr<ScriptedSteps> setup_scripted_steps(MainWindow& window, QQuickWindow* platform_window,
                                                    std::shared_ptr<Player> player, const ModuleStates& modules,
                                                    const EnvLookup& env = process_env);

// Prints the player's state, saves the next drawn frame at `path` and quits 1.5 s later.
void snapshot_report_tick(const WeakScreens<MainWindow>& window, const QPointer<QQuickWindow>& platform_window,
                          const std::shared_ptr<Player>& player, const std::string& path);

// The delayed actions of the steps: each does nothing once the window is gone or on another thread.
void click_film_play_later(const WeakScreens<VodScreen>& window);
// "kind,index": channels, programmes and films open their own result; any other kind opens a series.
void pick_search_result_later(const WeakScreens<SearchScreen>& window, const std::string& kind_and_index);
void quit_after_step();

}  // namespace kr
