/*
 * Runs the PIN dialog as a small state machine whose present mode, with any action waiting on it,
 * lives in profiles.pin_prompt. Opening stores a mode, the keypad gathers digits, and submitting
 * takes the mode out of the state, checks the text, and then either puts the mode back for another
 * try or closes the dialog and goes on to the action or the next mode. New PINs pass through the
 * same submit step twice, with the first entry remembered inside the mode. A separate time stamp
 * in the app state, unlocked_until_ms, lets guarded actions skip the dialog for a while; it is set
 * after a right parental PIN and zeroed by locking or by choosing another duration.
 */
#include "profiles/pin_prompt.h"

#include "base/clock.h"
#include "base/text.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "live/channel_list.h"
#include "parental/parental_settings.h"
#include "parental/pin_store.h"
#include "profile/profile.h"
#include "profiles/profile_rows.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/flow_hooks.h"
#include "spine/setting_saved.h"

namespace kr {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void run_action(const AppStateBox& state, PinAction& action) {
  // An empty action is allowed: create_parental_pin passes one, and nothing follows the new PIN.
  if (action) action(state);
}

// The typed digits cleared and the marks with them.
void clear_digits(ProfilesScreen& window, ProfilesState& profiles) {
  profiles.pin_digits.clear();
  window.set_pin_prompt_length(0);
}

// submit_pin_dialog empties pin_prompt before it checks anything, so a path that keeps the dialog
// open must call this. Otherwise the next submit would find no mode and do nothing.
void put_back(ProfilesState& profiles, PinPromptMode mode) { profiles.pin_prompt = std::move(mode); }

void show_failed_check(ProfilesScreen& window, ProfilesState& profiles, const PinOutcome& outcome) {
  clear_digits(window, profiles);
  if (outcome.kind == PinOutcome::Kind::Wrong) {
    window.set_pin_prompt_error(wrong_pin_text(outcome.tries_left));
  } else if (outcome.kind == PinOutcome::Kind::Locked) {
    // The lock's end is turned into seconds from the present moment, so a later failed try shows a
    // smaller number.
    window.set_pin_prompt_error(locked_pin_text(outcome.until_ms, now_ms()));
  } else {
    window.set_pin_prompt_error(QString::fromUtf8(kUnreadablePinText));
  }
}

bool passes(const PinOutcome& outcome) {
  // NotSet passes as well: with no PIN stored there is nothing to compare the entry with.
  return outcome.kind == PinOutcome::Kind::Ok || outcome.kind == PinOutcome::Kind::NotSet;
}

// Both ends count: "0123" and "01234567" are valid, "123" and "12a4" are not. The upper limit
// matches the keypad, which stops at 8 digits.
bool valid_new_pin(const std::string& text) { return text.size() >= 4 && text.size() <= 8 && is_ascii_digits(text); }

void open_create_parental(ProfilesScreen& window, ProfilesState& profiles, std::optional<std::string> code,
                          PinAction after, bool guard_dropped = false) {
  // A code marks the recovery path. It waits in the mode until the new PIN has been typed twice,
  // because the reset needs it again at that point.
  open_pin_dialog(window, profiles, CreateParentalMode{std::nullopt, std::move(code), std::move(after), guard_dropped},
                  QString::fromUtf8(kChooseParentalTitle), QString::fromUtf8(kPinDigitsHint));
}

// Called once per entry. With "4821" the first call stores it and waits; a second "4821" saves the
// PIN, while "4822" forgets both and starts over. The mode must be one of the two create modes, as
// std::get throws for another.
void submit_create(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                   ProfilesState& profiles, PinPromptMode mode, const std::string& text) {
  // A reference into mode, so it has to be written before put_back moves mode away and must not be
  // used after that.
  auto& first = std::holds_alternative<CreateParentalMode>(mode) ? std::get<CreateParentalMode>(mode).first_entry
                                                                 : std::get<CreateProfileMode>(mode).first_entry;
  // Worked out now because mode may already be moved from when the title is chosen below.
  const bool parental = std::holds_alternative<CreateParentalMode>(mode);
  // A bad length does not touch first. After "4821", typing "48" shows the error and still waits
  // for the second entry.
  if (!valid_new_pin(text)) {
    put_back(profiles, std::move(mode));
    clear_digits(profiles_screen, profiles);
    profiles_screen.set_pin_prompt_error(QStringLiteral("The PIN has 4 to 8 digits."));
    return;
  }
  if (!first) {
    first = text;
    put_back(profiles, std::move(mode));
    clear_digits(profiles_screen, profiles);
    // The second entry is plain to see: its own title, how many digits it waits for, and as many marks.
    profiles_screen.set_pin_prompt_title(QStringLiteral("Type it again"));
    profiles_screen.set_pin_prompt_hint(again_pin_hint(text.size()));
    profiles_screen.set_pin_prompt_marks(static_cast<int>(text.size()));
    return;
  }
  if (*first != text) {
    // Forgetting the first entry makes the next submit count as a first one again; the title, hint
    // and marks are set back to match.
    first.reset();
    put_back(profiles, std::move(mode));
    profiles_screen.set_pin_prompt_title(parental ? QString::fromUtf8(kChooseParentalTitle)
                                                  : QStringLiteral("Choose the profile's PIN"));
    profiles_screen.set_pin_prompt_hint(QString::fromUtf8(kPinDigitsHint));
    profiles_screen.set_pin_prompt_marks(0);
    clear_digits(profiles_screen, profiles);
    profiles_screen.set_pin_prompt_error(QStringLiteral("The two PINs were different. Start again."));
    return;
  }
  // The mode is held in this function by now, so closing the dialog does not destroy the action or
  // the recovery code inside it.
  close_pin_dialog(profiles_screen, profiles);
  PinAction after;
  if (auto* profile = std::get_if<CreateProfileMode>(&mode)) {
    store_profile_pin(state->write()->db, profile->profile_id, text);
    profiles_screen.set_profile_editor_has_pin(true);
    show_toast(dialogs_screen, QStringLiteral("The profile has its own PIN now"));
  } else {
    auto& create = std::get<CreateParentalMode>(mode);
    std::optional<std::string> code;
    {
      // This access must end before arm_unlock, which takes its own.
      auto s = state->write();
      // With a recovery code the PIN is replaced on the strength of that code, otherwise it is
      // simply set. What comes back is the recovery code to show to the user.
      code = create.recovery_code ? reset_pin_with_recovery_code(s->db, *create.recovery_code, text)
                                  : std::optional(set_parental_pin(s->db, text));
    }
    // Whoever has just chosen the PIN need not type it again at once: the unlock starts as if it
    // had been entered.
    arm_unlock(state);
    if (code) {
      dialogs_screen.set_message_title(QStringLiteral("Write down your recovery code"));
      // This text hides the parameter of the same name, which holds the PIN; inside this block the
      // name means the message.
      std::string text = *code + "\n\nIf the PIN is forgotten, this code sets a new one. It is shown only now.";
      // Set when forgot_pin closed a dialog with an action waiting. That action is gone, so the
      // user is told to repeat it.
      if (create.guard_dropped)
        text += "\n\nWhat you were doing when the PIN was forgotten was not done: do it again with the new PIN.";
      dialogs_screen.set_message_text(q(text));
    }
    after = std::move(create.after);
  }
  // The settings are refreshed before the action, so they already show the new PIN if the action
  // opens something else.
  refresh_parental_settings(profiles_screen, state);
  run_action(state, after);
}

}  // namespace

QString again_pin_hint(size_t digits) {
  return QStringLiteral("The same ") + QString::number(digits) + QStringLiteral(" digits, then OK");
}

QString wrong_pin_text(int64_t tries_left) {
  return QStringLiteral("Wrong PIN. ") + QString::number(tries_left) +
         (tries_left == 1 ? QStringLiteral(" try left.") : QStringLiteral(" tries left."));
}

QString locked_pin_text(int64_t until_ms, int64_t now) {
  // Rounds up, so a wait that is not over never reads 0: 29,001 ms left gives 30 s and 1 ms gives
  // 1 s. A time already past is raised to 0 first and gives 0 s.
  const int64_t seconds = (std::max<int64_t>(until_ms - now, 0) + 999) / 1000;
  return QStringLiteral("Too many wrong PINs. Try again in ") + QString::number(seconds) + QStringLiteral(" s.");
}

void open_pin_dialog(ProfilesScreen& window, ProfilesState& profiles, PinPromptMode mode, const QString& title,
                     const QString& hint) {
  // Read before the next statement moves mode into the state.
  const int number = pin_mode_number(mode);
  // The old mode's action goes here, unrun.
  std::optional<PinPromptMode> dropped = std::exchange(profiles.pin_prompt, std::move(mode));
  profiles.pin_digits.clear();
  // The old mode is destroyed only once the new mode and the empty digits are in place, so
  // whatever its action releases meets a finished state.
  dropped.reset();
  window.set_pin_prompt_title(title);
  window.set_pin_prompt_hint(hint);
  window.set_pin_prompt_error(QString());
  window.set_pin_prompt_length(0);
  window.set_pin_prompt_marks(0);
  window.set_pin_prompt_mode_is_5(number == 5);
  window.set_pin_prompt_entered(QString());
  window.set_pin_prompt_mode_is_2(number == 2);
  // Shown last, when the texts, marks and mode flags of the previous use have been replaced.
  window.set_pin_prompt_open(true);
}

void close_pin_dialog(ProfilesScreen& window, ProfilesState& profiles) {
  // An action still waiting in the state is dropped unrun. A caller that wants to run it has to
  // move it out before closing.
  std::optional<PinPromptMode> dropped = std::exchange(profiles.pin_prompt, std::nullopt);
  profiles.pin_digits.clear();
  dropped.reset();
  window.set_pin_prompt_open(false);
  // A recovery code typed in clear does not outlive the dialog.
  window.set_pin_prompt_entered(QString());
}

void require_parental_pin(ProfilesScreen& window, const AppStateBox& state, ProfilesState& profiles,
                          const QString& prompt, bool always_ask, PinAction action) {
  // The access ends with this statement, so an action run below can take its own.
  Result<bool> exists = parental_pin_exists(state->write()->db);
  // With no PIN the action runs even when always_ask is set. A failed read makes exists false,
  // which skips both shortcuts and leads to the dialog.
  if (exists && !*exists) return run_action(state, action);
  if (exists && !always_ask && is_unlocked(state)) return run_action(state, action);
  // From here the mode owns the action: it runs after a right PIN, or is dropped when the dialog
  // is closed or given another mode.
  open_pin_dialog(window, profiles, ParentalGuardMode{std::move(action), always_ask}, prompt, QString());
}

void pin_keypad_input(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                      ProfilesState& profiles, const QString& key) {
  if (key.size() == 1 && key[0] >= QChar('0') && key[0] <= QChar('9')) {
    // Digits past the eighth are ignored.
    if (profiles.pin_digits.size() < 8) profiles.pin_digits.push_back(static_cast<char>(key[0].unicode()));
    const std::string digits = profiles.pin_digits;
    profiles_screen.set_pin_prompt_error(QString());
    profiles_screen.set_pin_prompt_length(static_cast<int>(digits.size()));
    // Eight digits is the longest PIN, so the entry is submitted without OK; a shorter one has to
    // wait for it, as more digits may follow. This holds for both entries of a new PIN too.
    if (digits.size() == 8) submit_pin_dialog(dialogs_screen, profiles_screen, state, profiles, q(digits));
  } else if (key == QStringLiteral("back")) {
    // pop_back on an empty string is undefined, hence the test.
    if (!profiles.pin_digits.empty()) profiles.pin_digits.pop_back();
    profiles_screen.set_pin_prompt_length(static_cast<int>(profiles.pin_digits.size()));
  } else if (key == QStringLiteral("ok")) {
    // OK submits whatever has been typed, even nothing; a create mode then refuses fewer than 4
    // digits.
    const std::string digits = profiles.pin_digits;
    submit_pin_dialog(dialogs_screen, profiles_screen, state, profiles, q(digits));
  }
}

void submit_pin_dialog(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                       ProfilesState& profiles, const QString& submitted) {
  const int64_t now = now_ms();
  const std::string text = submitted.toStdString();
  // Taking the mode out first means that a second submit arriving during the work finds nothing
  // and returns at the next line.
  std::optional<PinPromptMode> taken = std::exchange(profiles.pin_prompt, std::nullopt);
  if (!taken) return;
  PinPromptMode mode = std::move(*taken);

  if (auto* guard = std::get_if<ParentalGuardMode>(&mode)) {
    const PinOutcome outcome = verify_parental_pin(state->write()->db, text, now);
    if (!passes(outcome)) {
      // guard points into mode, so it may not be used once mode has been moved back.
      put_back(profiles, std::move(mode));
      return show_failed_check(profiles_screen, profiles, outcome);
    }
    // A PIN given to an always-ask question answers that question alone. Opening Settings from a
    // kids profile, for example, does not start an unlock for other guarded actions.
    if (!guard->always_ask) arm_unlock(state);
    // The order matters: move the action out, close, then run. The action may open a dialog of its
    // own, as changing the PIN does, and closing afterwards would shut that new dialog.
    PinAction action = std::move(guard->action);
    close_pin_dialog(profiles_screen, profiles);
    return run_action(state, action);
  }
  if (auto* guard = std::get_if<ProfileGuardMode>(&mode)) {
    // Checked against this profile's own PIN. Success does not call arm_unlock, so it opens
    // nothing that the parental PIN guards.
    const PinOutcome outcome = verify_profile_pin(state->write()->db, guard->profile_id, text, now);
    if (!passes(outcome)) {
      put_back(profiles, std::move(mode));
      return show_failed_check(profiles_screen, profiles, outcome);
    }
    PinAction action = std::move(guard->action);
    close_pin_dialog(profiles_screen, profiles);
    return run_action(state, action);
  }
  if (auto* recovery = std::get_if<RecoveryCodeMode>(&mode)) {
    if (verify_recovery_code(state->write()->db, text)) {
      const bool guard_dropped = recovery->guard_dropped;
      close_pin_dialog(profiles_screen, profiles);
      // The accepted code travels on as text into the create mode. The action is empty, since the
      // one that was waiting went when the recovery dialog opened.
      return open_create_parental(profiles_screen, profiles, text, {}, guard_dropped);
    }
    put_back(profiles, std::move(mode));
    // Unlike a wrong PIN, a wrong code is not cleared here, so a typing slip can be corrected.
    profiles_screen.set_pin_prompt_error(QStringLiteral("That is not the recovery code."));
    return;
  }
  // The other modes have returned above, so one of the two create modes is left, as submit_create
  // requires.
  submit_create(dialogs_screen, profiles_screen, state, profiles, std::move(mode), text);
}

void arm_unlock(const AppStateBox& state) {
  auto s = state->write();
  // The table's entry decides the case: a negative number unlocks without an end, 0 gives no
  // unlock at all, and 15 would give now plus 900,000 ms.
  const int64_t minutes = kUnlockMinutes[read_unlock_duration_index(s->db)];
  if (minutes < 0) {
    s->unlocked_until_ms = INT64_MAX;
  } else if (minutes == 0) {
    s->unlocked_until_ms = 0;
  } else {
    s->unlocked_until_ms = now_ms() + minutes * 60000;
  }
}

// The comparison is strict, so the unlock is over at the very millisecond it names, and a stamp of
// 0 means locked.
bool is_unlocked(const AppStateBox& state) { return now_ms() < state->read()->unlocked_until_ms; }

// Takes write access for itself, so callers here let go of theirs before asking.
bool parental_pin_set(const AppStateBox& state) { return parental_pin_exists(state->write()->db).value_or(true); }

void change_profile_pin(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                        const ProfilesStatePtr& profiles, bool remove) {
  // A profile not saved yet has no id to store a PIN under, so the call does nothing for it.
  const auto* existing = std::get_if<EditorExistingProfile>(&profiles->editing_profile);
  if (!existing) return;
  // Copied out because existing points into the editor's state, which may change before the action
  // runs.
  const int64_t id = existing->id;
  const std::optional<Profile> profile = find_profile(state->write()->db, id).value_or(std::nullopt);
  // Held weakly: the action may wait inside the dialog's own state.
  PinAction apply =
      guarded(ScreenSet<DialogsScreen, ProfilesScreen>(dialogs_screen, profiles_screen),
              [id, remove, held = std::weak_ptr(profiles)](const auto& screens, const AppStateBox& st) {
                if (remove) {
                  store_profile_pin(st->write()->db, id, std::nullopt);
                  screens.profiles.set_profile_editor_has_pin(false);
                  show_toast(screens.dialogs, QStringLiteral("The profile's PIN is removed"));
                  refresh_parental_settings(screens.profiles, st);
                } else if (const ProfilesStatePtr profiles = held.lock()) {
                  // This opens a second dialog from the first one's action, which works because
                  // submit_pin_dialog has closed the first by then. The new PIN is stored after
                  // its two entries.
                  open_pin_dialog(screens.profiles, *profiles, CreateProfileMode{id, std::nullopt},
                                  QStringLiteral("Choose the profile's PIN"), QString::fromUtf8(kPinDigitsHint));
                }
              });
  // A profile with a PIN must confirm it before a change or removal; one without goes straight to
  // apply.
  if (profile && profile->has_pin) {
    open_pin_dialog(profiles_screen, *profiles, ProfileGuardMode{std::move(apply), id},
                    QStringLiteral("The profile's current PIN"), QString());
  } else {
    apply(state);
  }
}

void create_parental_pin(ProfilesScreen& window, ProfilesState& profiles) {
  open_create_parental(window, profiles, std::nullopt, {});
}

void change_parental_pin(ProfilesScreen& window, const AppStateBox& state, const ProfilesStatePtr& profiles) {
  // always_ask is true, so a running unlock does not replace the current PIN. If no PIN exists the
  // action runs at once, and this becomes the making of a first one.
  require_parental_pin(
      window, state, *profiles, QStringLiteral("Your current PIN"), true,
      guarded(window, [held = std::weak_ptr(profiles)](const ScreenSet<ProfilesScreen>& s, const AppStateBox&) {
        if (const ProfilesStatePtr profiles = held.lock())
          open_create_parental(s.profiles, *profiles, std::nullopt, {});
      }));
}

void remove_parental_pin(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                         ProfilesState& profiles) {
  require_parental_pin(
      profiles_screen, state, profiles, QStringLiteral("PIN to remove it"), true,
      guarded(ScreenSet<DialogsScreen, ProfilesScreen>(dialogs_screen, profiles_screen), [](const auto& screens,
                                                                                            const AppStateBox& st) {
        // Only the PIN goes; the lock flags are left as they are, and without a PIN
        // require_parental_pin lets each action through.
        clear_parental_pin(st->write()->db);
        show_toast(screens.dialogs, QStringLiteral("The PIN is removed; locks are kept for when a new one is made"));
        refresh_parental_settings(screens.profiles, st);
        flow_hooks().refresh_after_change(st);
      }));
}

void lock_now(DialogsScreen& window, const AppStateBox& state) {
  // 0 lies in the past for is_unlocked, so this also ends an unlock that had no time limit.
  state->write()->unlocked_until_ms = 0;
  show_toast(window, QStringLiteral("Locked"));
}

void toggle_pin_protection(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                           ProfilesState& profiles, const QString& area) {
  // Any area other than "settings" is taken to mean the playlists.
  const bool settings = area == QStringLiteral("settings");
  bool on = false;
  {
    auto s = state->write();
    on = settings ? protect_settings_on(s->db) : protect_playlists_on(s->db);
  }
  // The action writes the opposite of the value read above, so it carries out the change that was
  // asked for even if it runs later.
  PinAction flip = guarded(ScreenSet<DialogsScreen, ProfilesScreen>(dialogs_screen, profiles_screen),
                           [settings, on](const auto& screens, const AppStateBox& st) {
                             Status written;
                             {
                               auto s = st->write();
                               written = settings ? setting::write(s->db, setting::kProtectSettings, !on)
                                                  : setting::write(s->db, setting::kProtectPlaylists, !on);
                             }
                             setting_saved(screens.dialogs, written);
                             refresh_parental_settings(screens.profiles, st);
                           });
  // Settings itself is open to anyone by default: switching a protection off takes the PIN, switching one
  // on does not.
  if (!on) return flip(state);
  // always_ask is false: a running unlock is enough to switch a protection off.
  require_parental_pin(profiles_screen, state, profiles, QStringLiteral("Your current PIN"), false, std::move(flip));
}

void choose_unlock_duration(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                            int32_t index) {
  Status written;
  {
    auto s = state->write();
    written = setting::write(s->db, setting::kUnlockDuration, index);
    // Ends an unlock granted under the old duration. After changing from no limit to 15 minutes,
    // the old stamp would otherwise stay at INT64_MAX; the new length counts from the next right
    // PIN.
    s->unlocked_until_ms = 0;
  }
  setting_saved(dialogs_screen, written);
  refresh_parental_settings(profiles_screen, state);
}

void forgot_pin(ProfilesScreen& window, ProfilesState& profiles) {
  const auto* guard = profiles.pin_prompt ? std::get_if<ParentalGuardMode>(&*profiles.pin_prompt) : nullptr;
  // Must be worked out before the dialog closes, because guard points into the mode that closing
  // destroys. It is true only for a parental question with an action waiting, and is handed from
  // mode to mode until submit_create words its message.
  const bool guard_dropped = guard && guard->action;
  close_pin_dialog(window, profiles);
  open_pin_dialog(window, profiles, RecoveryCodeMode{guard_dropped}, QStringLiteral("Type the recovery code"),
                  QStringLiteral("The code you wrote down when the PIN was made, like R4HN8-DC3VP."));
}

}  // namespace kr
