// The callback table: every callback of the main window is installed at start or waits in the pending
// list, never both; and keys reach their handlers through it.
#include <gtest/gtest.h>

#include <set>

#include "ad_slots.h"
#include "live/test_tuning_support.h"
#include "main_window.h"
#include "window_root.h"
#include "wiring/callback_table.h"

namespace kr {
namespace {

class CallbackTable : public test::TuningTest {
 protected:
  void wire() {
    WiringContext context{window_, state_, player_, &ads_, [this] { root_.note_channel_digit(); }};
    parts_ = wire_main_window(context);
  }
  AdSlots ads_{nullptr};
  WindowRoot root_{window_, ads_};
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

TEST_F(CallbackTable, EscapeLeavesFullScreenEnteredFromTheGuide) {
  wire();
  window_.set_current_page("guide");
  window_.invoke_toggle_fullscreen();
  ASSERT_TRUE(window_.get_fullscreen_mode());
  EXPECT_TRUE(window_.invoke_key_pressed(Qt::Key_Escape, QString(QChar(0x1B)), Qt::NoModifier));
  EXPECT_FALSE(window_.get_fullscreen_mode());
  EXPECT_FALSE(state_->read()->fullscreen);
  // Back on the guide page the live keys are off again.
  EXPECT_FALSE(window_.invoke_key_pressed(Qt::Key_Escape, QString(QChar(0x1B)), Qt::NoModifier));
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
