/*
 * Drives the PIN dialog through the window's own calls and checks what it shows, what is stored in
 * the library and whether a guarded action ran. The fixture is built anew for each test, so PINs,
 * unlock times and failure counts do not pass from one test to the next. A typical test stores a
 * PIN, opens the dialog with guard() or a window action, types with type_pin(), then reads the
 * title, error, toast or setting. Within a test two things do carry over and must be cleared where
 * they matter: the unlock time, which lets an ordinary guard run without asking, and the stored
 * count of wrong PINs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "parental/parental_settings.h"
#include "profiles/pin_prompt.h"
#include "profiles/profile_rows.h"
#include "profiles_fixture.h"

namespace kr::test {
namespace {

// Adds a counted guard to the shared fixture, so that a test can tell an action that ran from one
// still waiting or dropped.
class PinPromptTest : public ProfilesTest {
 protected:
  // A guard whose action counts its runs.
  void guard(bool always_ask = false) {
    // The callback may be kept until a PIN is typed later, after guard() has returned, so it
    // captures the fixture and no local variable.
    require_parental_pin(window_, state_, *profiles_, "Guarded", always_ask, [this](const AppStateBox&) { ++runs_; });
  }
  // Adds up over the whole test; a test that loops over cases sets it back to 0 itself.
  int runs_ = 0;
};

TEST_F(PinPromptTest, MakingAParentalPinWalksTheCreateStates) {
  window_.invoke_create_parental_pin();
  EXPECT_TRUE(window_.get_pin_prompt_open());
  EXPECT_EQ(title(), "Choose a parental PIN");
  EXPECT_EQ(window_.get_pin_prompt_hint().toStdString(), "4 to 8 digits, then OK");
  EXPECT_EQ(window_.get_pin_prompt_marks(), 0);
  EXPECT_FALSE(window_.get_pin_prompt_mode_is_2());
  EXPECT_FALSE(window_.get_pin_prompt_mode_is_5());

  // type_pin presses OK for anything shorter than eight digits, so this is a refused submit, which
  // also empties the field.
  type_pin("123");
  EXPECT_EQ(error(), "The PIN has 4 to 8 digits.");
  EXPECT_EQ(window_.get_pin_prompt_length(), 0);
  window_.invoke_press_pin_key("1");
  EXPECT_EQ(error(), "") << "a digit clears the error";
  // The first "back" removes the 1; the second meets an empty field and must leave the length at
  // 0.
  window_.invoke_press_pin_key("back");
  window_.invoke_press_pin_key("back");
  EXPECT_EQ(window_.get_pin_prompt_length(), 0);

  // The accepted first entry fixes the length of the second: the marks go from 0 (length still
  // open) to 4.
  type_pin("1234");
  EXPECT_EQ(title(), "Type it again");
  EXPECT_EQ(window_.get_pin_prompt_hint().toStdString(), "The same 4 digits, then OK");
  EXPECT_EQ(window_.get_pin_prompt_marks(), 4);
  // A mismatch discards both entries, not just the second, so 1234 has to be typed twice again
  // below.
  type_pin("5678");
  EXPECT_EQ(title(), "Choose a parental PIN");
  EXPECT_EQ(error(), "The two PINs were different. Start again.");
  EXPECT_EQ(window_.get_pin_prompt_hint().toStdString(), "4 to 8 digits, then OK");
  EXPECT_EQ(window_.get_pin_prompt_marks(), 0);
  type_pin("1234");
  type_pin("1234");
  EXPECT_FALSE(window_.get_pin_prompt_open());
  EXPECT_TRUE(window_.get_has_parental_pin());
  EXPECT_EQ(window_.get_message_title().toStdString(), "Write down your recovery code");
  const std::string message = window_.get_message_text().toStdString();
  // The recovery code is the first 11 characters of the message: the fixed text starts at offset
  // 11, and substr(0, 11) is the code alone.
  EXPECT_EQ(message.substr(11), "\n\nIf the PIN is forgotten, this code sets a new one. It is shown only now.");
  EXPECT_TRUE(verify_recovery_code(state_->write()->db, message.substr(0, 11)));
  EXPECT_TRUE(is_unlocked(state_));
  // Connected only once the message is showing, so the vector holds just the changes made by
  // dismissing it, in the order they are made.
  std::vector<std::string> emptied;
  QObject::connect(&window_, &MainWindow::message_title_changed, [&] { emptied.push_back("title"); });
  QObject::connect(&window_, &MainWindow::message_text_changed, [&] { emptied.push_back("text"); });
  window_.invoke_dismiss_message();
  EXPECT_EQ(window_.get_message_title(), QString());
  EXPECT_EQ(window_.get_message_text(), QString()) << "the recovery code does not stay behind";
  EXPECT_EQ(emptied, (std::vector<std::string>{"title", "text"})) << "the dialog goes before its text empties";
}

TEST_F(PinPromptTest, EightDigitsSubmitThemselvesAndANinthIsDropped) {
  window_.invoke_create_parental_pin();
  // type_pin sends no OK after eight digits, so reaching the second step shows that the eighth
  // digit submitted the entry.
  type_pin("12345678");
  EXPECT_EQ(title(), "Type it again");
  // Eight digits typed as two runs of four become one first entry: the second step says how long it was.
  EXPECT_EQ(window_.get_pin_prompt_hint().toStdString(), "The same 8 digits, then OK");
  EXPECT_EQ(window_.get_pin_prompt_marks(), 8);
  EXPECT_EQ(window_.get_pin_prompt_length(), 0);
  // The 8 completes the second entry and closes the dialog; the 9 then finds no open dialog, and
  // the stored PIN is still 12345678.
  for (char c : std::string("123456789")) window_.invoke_press_pin_key(QString(QChar(c)));
  EXPECT_FALSE(window_.get_pin_prompt_open());
  EXPECT_EQ(verify_parental_pin(state_->write()->db, "12345678", now_ms()), PinOutcome::ok());
}

// With no PIN stored there is nothing to check against, so even an always-ask guard runs its
// action directly.
TEST_F(PinPromptTest, WithoutAPinEveryGuardRunsAtOnce) {
  guard();
  guard(true);
  EXPECT_EQ(runs_, 2);
  EXPECT_FALSE(window_.get_pin_prompt_open());
}

// Both windows share profiles_, so the right PIN submitted through window_ meets the action left
// waiting by the destroyed one. The protection staying on shows that the action changed nothing.
TEST_F(PinPromptTest, AnActionWhoseWindowHasGoneIsDroppedWhenThePinIsTyped) {
  make_parental_pin("1234");
  state_->write()->unlocked_until_ms = 0;
  // Switching the protection on takes no PIN; switching it off asks for one in the window that asked.
  toggle_pin_protection(window_, window_, state_, *profiles_, "settings");
  // Only switching off asks for the PIN, so the rest of the test needs the protection to be on
  // here.
  ASSERT_TRUE(protect_settings_on(state_->write()->db));
  auto gone = std::make_unique<MainWindow>(nullptr);
  toggle_pin_protection(*gone, *gone, state_, *profiles_, "settings");
  gone.reset();
  submit_pin_dialog(window_, window_, state_, *profiles_, "1234");
  EXPECT_TRUE(protect_settings_on(state_->write()->db));
}

TEST_F(PinPromptTest, ACancelledGuardNeverRunsItsAction) {
  make_parental_pin("1234");
  guard();
  EXPECT_TRUE(window_.get_pin_prompt_mode_is_2());
  window_.invoke_cancel_pin_prompt();
  EXPECT_FALSE(window_.get_pin_prompt_open());
  // These keys go to a closed dialog: even the right PIN must not find the cancelled action.
  type_pin("1234");
  EXPECT_EQ(runs_, 0);
  // Opening another dialog drops the waiting action too.
  guard();
  // Of the three guards in this test only the last may run: the first was cancelled and the second
  // was displaced by this dialog, so runs_ ends at 1.
  window_.invoke_create_parental_pin();
  window_.invoke_cancel_pin_prompt();
  guard();
  type_pin("1234");
  EXPECT_EQ(runs_, 1);
}

TEST_F(PinPromptTest, WrongPinsCountDownThenLock) {
  make_parental_pin("1234");
  guard();
  // The first four wrong entries count down from 4 to 1, with "try" in the singular at the end,
  // and the fifth starts the 30 second lock. The dialog stays open throughout.
  const char* texts[] = {"Wrong PIN. 4 tries left.", "Wrong PIN. 3 tries left.", "Wrong PIN. 2 tries left.",
                         "Wrong PIN. 1 try left.", "Too many wrong PINs. Try again in 30 s."};
  for (const char* text : texts) {
    type_pin("0000");
    EXPECT_EQ(error(), text);
    EXPECT_TRUE(window_.get_pin_prompt_open());
  }
  EXPECT_EQ(runs_, 0);
  // A lock with one millisecond to go is shown as 1 s, not 0 s.
  EXPECT_EQ(locked_pin_text(now_ms() + 1, now_ms()).toStdString(), "Too many wrong PINs. Try again in 1 s.");
  // An empty PIN is a wrong one.
  window_.invoke_cancel_pin_prompt();
  // Without these two rows the lock is over and the count starts afresh, so the next wrong entry
  // again leaves 4 tries.
  exec("DELETE FROM settings WHERE key IN ('failed_pin_attempts', 'pin_locked_until_ms')");
  guard();
  window_.invoke_press_pin_key("ok");
  EXPECT_EQ(error(), "Wrong PIN. 4 tries left.");
}

TEST_F(PinPromptTest, UnlockFollowsTheStayUnlockedChoice) {
  make_parental_pin("1234");
  struct Case {
    int index;
    bool second_guard_asks;
  } cases[] = {{0, true}, {2, false}, {5, false}};
  // Choice 0 keeps no unlock: the second guard opens the dialog and runs_ stays at 1. Choices 2
  // and 5 do keep one, so the second guard runs at once and runs_ reaches 2.
  for (const Case& c : cases) {
    window_.invoke_choose_unlock_duration(c.index);
    EXPECT_FALSE(is_unlocked(state_)) << "a new choice locks at once";
    runs_ = 0;
    guard();
    type_pin("1234");
    EXPECT_EQ(runs_, 1);
    guard();
    EXPECT_EQ(window_.get_pin_prompt_open(), c.second_guard_asks) << c.index;
    EXPECT_EQ(runs_, c.second_guard_asks ? 1 : 2) << c.index;
    // For choice 0 the second guard's dialog is still open here and would otherwise reach into the
    // next round.
    window_.invoke_cancel_pin_prompt();
  }
  // The last round used choice 5, whose unlock has no end and is stored as the largest 64-bit
  // value.
  EXPECT_EQ(state_->read()->unlocked_until_ms, INT64_MAX);
  // Always-ask guards ignore the unlock and start none.
  guard(true);
  EXPECT_TRUE(window_.get_pin_prompt_open());
  window_.invoke_lock_now();
  EXPECT_EQ(toast(), "Locked");
  // The app is locked by now, so a right PIN given to an always-ask guard must leave it locked;
  // otherwise that one answer would open the ordinary guards too.
  guard(true);
  type_pin("1234");
  EXPECT_FALSE(is_unlocked(state_));
}

TEST_F(PinPromptTest, ARecoveryCodeSetsANewPin) {
  const std::string code = set_parental_pin(state_->write()->db, "1234");
  guard();
  window_.invoke_forgot_pin();
  EXPECT_TRUE(window_.get_pin_prompt_mode_is_5());
  EXPECT_EQ(title(), "Type the recovery code");
  window_.invoke_submit_pin("");
  EXPECT_EQ(error(), "That is not the recovery code.");
  // The code is accepted in lower case and without its hyphen, so neither has to be typed exactly.
  window_.invoke_submit_pin(QString::fromStdString(code).toLower().remove('-'));
  EXPECT_EQ(title(), "Choose a parental PIN");
  type_pin("4321");
  type_pin("4321");
  EXPECT_EQ(runs_, 0) << "the guard's action went with the forgotten PIN";
  const std::string message = window_.get_message_text().toStdString();
  EXPECT_TRUE(
      message.ends_with("It is shown only now.\n\nWhat you were doing when the PIN was forgotten was not done: do it "
                        "again with the new PIN."))
      << message;
  // The new PIN came with a new code and the used one has stopped working. The old PIN now counts
  // as a first wrong try, which leaves 4.
  auto s = state_->write();
  EXPECT_FALSE(verify_recovery_code(s->db, code));
  EXPECT_TRUE(verify_recovery_code(s->db, message.substr(0, 11)));
  EXPECT_EQ(verify_parental_pin(s->db, "1234", now_ms()), PinOutcome::wrong(4));
}

TEST_F(PinPromptTest, AnUnreadableLibraryRunsNoGuardedAction) {
  make_parental_pin("1234");
  // Without the table the settings cannot be read. That failure must count as "a PIN is set": the
  // guard asks instead of running its action, and the right PIN gives an error instead of a pass.
  exec("DROP TABLE settings");
  guard();
  EXPECT_TRUE(window_.get_pin_prompt_open());
  type_pin("1234");
  EXPECT_EQ(error(), "The PIN could not be checked: the library could not be read.");
  EXPECT_EQ(runs_, 0);
  EXPECT_TRUE(parental_pin_set(state_));
}

TEST_F(PinPromptTest, ChangeAndRemoveAlwaysAsk) {
  make_parental_pin("1234");
  // Choice 5 unlocks without end, so ordinary guards pass from here on, while changing and
  // removing the PIN must still ask.
  window_.invoke_choose_unlock_duration(5);
  guard();
  type_pin("1234");
  ASSERT_TRUE(is_unlocked(state_));
  window_.invoke_change_parental_pin();
  EXPECT_EQ(title(), "Your current PIN");
  type_pin("1234");
  EXPECT_EQ(title(), "Choose a parental PIN");
  window_.invoke_cancel_pin_prompt();

  // One protection is stored on and the other off, because removal treats them differently: the
  // row for settings goes, and the "0" for playlists is kept.
  exec("INSERT INTO settings VALUES ('protect_settings', '1'), ('protect_playlists', '0')");
  window_.invoke_remove_parental_pin();
  EXPECT_EQ(title(), "PIN to remove it");
  type_pin("1234");
  EXPECT_EQ(toast(), "The PIN is removed; locks are kept for when a new one is made");
  EXPECT_FALSE(window_.get_has_parental_pin());
  EXPECT_FALSE(setting("protect_settings"));
  EXPECT_EQ(setting("protect_playlists"), "0");
}

TEST_F(PinPromptTest, ProtectionSwitchesFlipTheirOneReader) {
  // With no row stored, playlists count as protected and settings do not, so the first toggle
  // writes "0" for the one and "1" for the other. No PIN exists here, so each switch acts at once.
  window_.invoke_toggle_pin_protection("playlists");
  EXPECT_EQ(setting("protect_playlists"), "0");
  EXPECT_FALSE(window_.get_protect_playlists_setting());
  window_.invoke_toggle_pin_protection("playlists");
  EXPECT_EQ(setting("protect_playlists"), "1");
  exec("UPDATE settings SET value = 'true' WHERE key = 'protect_playlists'");
  window_.invoke_toggle_pin_protection("playlists");
  EXPECT_EQ(setting("protect_playlists"), "0") << "only \"0\" is off";
  window_.invoke_toggle_pin_protection("settings");
  EXPECT_EQ(setting("protect_settings"), "1");
  EXPECT_TRUE(window_.get_protect_settings_setting());
}

TEST_F(PinPromptTest, SwitchingAProtectionOffTakesThePinAndOnDoesNot) {
  make_parental_pin("1234");
  for (const char* area : {"playlists", "settings"}) {
    SCOPED_TRACE(area);
    const std::string key = std::string("protect_") + area;
    // Each area starts from a stored "1", since the two have different defaults when the row is
    // absent.
    exec("INSERT OR REPLACE INTO settings VALUES ('" + key + "', '1')");
    window_.invoke_lock_now();
    window_.invoke_toggle_pin_protection(area);
    EXPECT_TRUE(window_.get_pin_prompt_open());
    EXPECT_EQ(title(), "Your current PIN");
    EXPECT_EQ(setting(key), "1") << "nothing changes before the PIN";
    window_.invoke_cancel_pin_prompt();
    EXPECT_EQ(setting(key), "1") << "nor after Cancel";
    window_.invoke_toggle_pin_protection(area);
    type_pin("9999");
    EXPECT_EQ(setting(key), "1") << "nor after a wrong PIN";
    window_.invoke_cancel_pin_prompt();
    // Drops the failure just counted, so that it does not add to later ones.
    exec("DELETE FROM settings WHERE key IN ('failed_pin_attempts', 'pin_locked_until_ms')");
    window_.invoke_toggle_pin_protection(area);
    type_pin("1234");
    EXPECT_FALSE(window_.get_pin_prompt_open());
    EXPECT_EQ(setting(key), "0");
    // Locked again first: if the right PIN above had left the app unlocked, the absence of a
    // question would prove nothing.
    window_.invoke_lock_now();
    window_.invoke_toggle_pin_protection(area);
    EXPECT_FALSE(window_.get_pin_prompt_open()) << "switching it on asks nothing";
    EXPECT_EQ(setting(key), "1");
  }
  EXPECT_TRUE(window_.get_protect_settings_setting());
  EXPECT_TRUE(window_.get_protect_playlists_setting());
}

TEST_F(PinPromptTest, StoredUnlockTimesPickTheirChoice) {
  // Text that is no number, or is out of range such as "7" and "-1", falls back to choice 2. A
  // plus sign is accepted, so "+3" gives 3, and both 0 and 5 are valid.
  const std::pair<const char*, int> cases[] = {{"7", 2}, {"-1", 2}, {"abc", 2}, {"", 2}, {"+3", 3}, {"5", 5}, {"0", 0}};
  for (const auto& [stored, index] : cases) {
    exec(std::string("INSERT OR REPLACE INTO settings VALUES ('unlock_duration', '") + stored + "')");
    // The row was written straight to the library, so the window has to be refreshed before its
    // index is read. Choosing through the window, as at the end of this test, needs no such call.
    refresh_parental_settings(window_, state_);
    EXPECT_EQ(window_.get_unlock_duration_index(), index) << stored;
  }
  exec("DELETE FROM settings WHERE key = 'unlock_duration'");
  refresh_parental_settings(window_, state_);
  EXPECT_EQ(window_.get_unlock_duration_index(), 2);
  window_.invoke_choose_unlock_duration(4);
  EXPECT_EQ(setting("unlock_duration"), "4");
  EXPECT_EQ(window_.get_unlock_duration_index(), 4);
}

}  // namespace
}  // namespace kr::test
