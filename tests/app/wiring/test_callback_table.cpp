// The callback table: every callback of the main window is installed at start or waits in the pending
// list, never both; and keys reach their handlers through it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ad_slots.h"
#include "live/live_hooks.h"
#include "live/test_tuning_support.h"
#include "main_window.h"
#include "vod/vod_workers.h"
#include "window_root.h"
#include "wiring/callback_table.h"
#include "wiring/flows.h"

namespace kr {
namespace {

class CallbackTable : public test::TuningTest {
 protected:
  void wire() {
    WiringContext context{window_, state_, player_, &ads_, [this] { root_.note_channel_digit(); }, modules_};
    parts_ = wire_main_window(context);
  }
  void TearDown() override {
    install_module_hooks(ModuleStates{});
    test::TuningTest::TearDown();
  }
  AdSlots ads_{nullptr};
  WindowRoot root_{window_, ads_};
  ModuleStates modules_;
  WiredParts parts_;
};

TEST_F(CallbackTable, EveryCallbackIsInstalledOrPendingNotBoth) {
  std::multiset<std::string_view> listed;
  for (const WiringStep& step : main_window_wiring())
    for (std::string_view name : step.callbacks) listed.insert(name);
  std::multiset<std::string_view> pending;
  for (const PendingCallback& p : pending_callbacks()) {
    pending.insert(p.callback);
    EXPECT_FALSE(p.arrives_with.empty()) << p.callback;
  }
  const auto& names = MainWindow::callback_names();
  const std::set<std::string_view> interface(names.begin(), names.end());
  for (std::string_view name : interface) {
    const size_t installed = listed.count(name);
    const size_t waiting = pending.count(name);
    EXPECT_EQ(installed + waiting, 1u) << name << ": installed by " << installed << " steps, pending " << waiting
                                       << " times";
  }
  for (std::string_view name : listed) EXPECT_TRUE(interface.contains(name)) << name << " is not a callback";
  for (std::string_view name : pending) EXPECT_TRUE(interface.contains(name)) << name << " is not a callback";

  // What the table says each step installs is what the window has afterwards, and nothing more.
  wire();
  for (std::string_view name : interface) EXPECT_EQ(window_.has_handler(name), listed.contains(name)) << name;
  // The four main timers; playback, playlists, films and series, downloads, watch later and recordings.
  EXPECT_EQ(parts_.timers.size(), 10u);
}

// A module reaches a handler that a module beside or above it installs only through a hook the wiring fills:
// each raises that handler on the wired window.
TEST_F(CallbackTable, EachHookRaisesTheHandlerOfTheWiredWindow) {
  wire();
  std::vector<std::string> raised;
  const auto note = [&raised](std::string what) { raised.push_back(std::move(what)); };
  window_.on_open_guide_matching([note](int row) { note("open_guide_matching " + std::to_string(row)); });
  window_.on_toggle_group_lock([note] { note("toggle_group_lock"); });
  window_.on_open_vod_details([note](const QString& ref) { note("open_vod_details " + ref.toStdString()); });
  window_.on_vod_record_action([note](const QString& series, const QString& message) {
    note("vod_record_action " + series.toStdString() + " " + message.toStdString());
  });
  window_.on_stop_vod_playback([note] { note("stop_vod_playback"); });
  window_.on_toggle_vod_pause([note] { note("toggle_vod_pause"); });

  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"open_guide_matching 2", [] { live_hooks().open_guide_matching(2); }},
      {"toggle_group_lock", [] { live_hooks().toggle_group_lock(); }},
      {"open_vod_details 1:f", [] { vod_worker_hooks().details_arrived("1:f"); }},
      {"vod_record_action 1:s No episodes", [] { vod_worker_hooks().episodes_arrived("1:s", "No episodes"); }},
      {"stop_vod_playback", [this] { modules_.multiview->stop_on_demand(); }},
      {"stop_vod_playback", [this] { modules_.recordings->stop_on_demand(); }},
      {"stop_vod_playback", [this] { modules_.ads->film.stop_on_demand(); }},
      {"toggle_vod_pause", [this] { modules_.ads->film.toggle_pause(); }},
  };
  for (const auto& [expected, call] : cases) {
    raised.clear();
    call();
    EXPECT_EQ(raised, std::vector<std::string>{expected});
  }
}

TEST_F(CallbackTable, EscapeLeavesFullScreenEnteredFromTheGuide) {
  wire();
  window_.set_current_page("guide");
  window_.invoke_toggle_fullscreen();
  ASSERT_TRUE(window_.get_fullscreen_mode());
  EXPECT_TRUE(window_.invoke_key_pressed(Qt::Key_Escape, QString(QChar(0x1B)), Qt::NoModifier));
  EXPECT_FALSE(window_.get_fullscreen_mode());
  EXPECT_FALSE(state_->read()->fullscreen);
  // Back on the guide page the live keys are off again; Escape there leaves the guide for Live TV.
  EXPECT_FALSE(window_.invoke_key_pressed(Qt::Key_R, "r", Qt::NoModifier));
  EXPECT_TRUE(window_.invoke_key_pressed(Qt::Key_Escape, QString(QChar(0x1B)), Qt::NoModifier));
  EXPECT_EQ(window_.get_current_page(), "live");
}

TEST_F(CallbackTable, KeysRunTheBoundActionsWithTheStoredDifferences) {
  wire();
  EXPECT_TRUE(window_.invoke_key_pressed(Qt::Key_M, "m", Qt::NoModifier));
  EXPECT_TRUE(player_->muted);
  EXPECT_TRUE(window_.get_muted());
  // Ctrl+M is not M.
  EXPECT_FALSE(window_.invoke_key_pressed(Qt::Key_M, QString(QChar(0x0D)), Qt::ControlModifier));
  EXPECT_TRUE(window_.get_muted());
  // The same id from a button.
  EXPECT_TRUE(window_.invoke_handle_shortcut("mute", false));
  EXPECT_FALSE(window_.get_muted());
  EXPECT_TRUE(window_.invoke_key_pressed(Qt::Key_Return, "\r", Qt::NoModifier));
  EXPECT_TRUE(window_.get_fullscreen_mode());
}

}  // namespace
}  // namespace kr
