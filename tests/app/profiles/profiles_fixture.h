#pragma once
// A main window interface over a real library with the profiles module's callbacks installed, and a fake
// player in the player slot.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/database.h"
#include "db/settings.h"
#include "main_window.h"
#include "parental/pin_store.h"
#include "profiles/profile_actions.h"
#include "spine/app_state.h"
#include "spine/slots.h"
#include "support/fake_player.h"
#include "support/temp_dir.h"
#include "support/test_app_state.h"
#include "wiring/flows.h"

namespace kr::test {

class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = open_test_state(dir_.file("library.db"));
    set_main_player(player_);
    register_profiles_ui(window_, state_, profiles_);
    install_window_flows(window_, ModuleStates{});
  }
  void TearDown() override {
    install_module_hooks(ModuleStates{});
    clear_ui_slots();
  }

  ProfilesStatePtr profiles_ = std::make_shared<ProfilesState>();

  void exec(const std::string& sql) {
    auto r = state_->write()->db.exec(sql.c_str());
    ASSERT_TRUE(r) << sql << ": " << display_core_error(r.error());
  }
  std::optional<std::string> setting(std::string_view key) {
    auto v = get_setting(state_->write()->db, key);
    return v ? *v : std::nullopt;
  }
  void make_parental_pin(const std::string& pin) { set_parental_pin(state_->write()->db, pin); }
  // Types the digits on the keypad and presses "ok" (eight digits submit by themselves).
  void type_pin(const std::string& digits) {
    for (char c : digits) window_.invoke_press_pin_key(QString(QChar(c)));
    if (digits.size() < 8) window_.invoke_press_pin_key("ok");
  }
  std::string error() const { return window_.get_pin_prompt_error().toStdString(); }
  std::string title() const { return window_.get_pin_prompt_title().toStdString(); }
  std::string toast() const { return window_.get_toast_text().toStdString(); }

  TempDir dir_;
  MainWindow window_{nullptr};
  AppStateBox state_;
  std::shared_ptr<FakePlayer> player_ = std::make_shared<FakePlayer>();
};

}  // namespace kr::test
