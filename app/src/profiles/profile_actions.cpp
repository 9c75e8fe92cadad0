/*
 * Carries out what the user does with profiles (picking, editing, saving, deleting, switching) and
 * binds those steps to the screens' callbacks. register_profiles_ui wraps the handlers so that
 * they receive the live screens, the app state and the shared ProfilesState; they work on the
 * database through the state and then show the result. Where a PIN stands in the way, the
 * remaining work is packed as a guarded action and handed to the PIN dialog. ProfilesState links
 * separate callbacks: opening the editor sets its target, and a save without a target does
 * nothing.
 */
#include "profiles/profile_actions.h"

#include "base/text.h"
#include "db/library_trouble.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "live_screen.h"
#include "parental/pin_store.h"
#include "player_screen.h"
#include "profile/profile.h"
#include "profiles/guards.h"
#include "profiles/pin_prompt.h"
#include "profiles/profile_rows.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "settings_sections.h"
#include "spine/event_actions.h"
#include "spine/flow_hooks.h"
#include "spine/setting_saved.h"
#include "window_screen.h"

namespace kr {
namespace {

constexpr size_t kProfileNameChars = 20;

// A list that cannot be read becomes an empty one here, so open_profile_editor then offers a new
// profile. choose_profile and delete_profile call list_profiles themselves because they stop on a
// failed read instead.
std::vector<Profile> profiles_or_none(const AppStateBox& state) {
  return list_profiles(state->write()->db).value_or(std::vector<Profile>{});
}

// Gives a copy, so the profile stays usable after its row is deleted. With three profiles, rows 0
// to 2 give one; -1 and 3 give nothing.
std::optional<Profile> profile_at(const std::vector<Profile>& all, int32_t row) {
  if (row < 0 || static_cast<size_t>(row) >= all.size()) return std::nullopt;
  return all[static_cast<size_t>(row)];
}

}  // namespace

void switch_to_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                       int64_t profile_id) {
  // The order matters: this hook runs while the old profile is still active, then the state
  // changes, and the refresh and the second hook see the new id. The result of the write is
  // reported last, once the switch is done.
  flow_hooks().before_profile_switch(state);
  Status written;
  {
    // The handle lives only in this block, since refresh_parental_settings takes a write handle of
    // its own.
    auto s = state->write();
    s->active_profile_id = profile_id;
    // The switch holds for this run either way; the notice says the next start opens on the old profile.
    written = setting::write(s->db, setting::kActiveProfile, profile_id);
    // An unlock gained under the old profile must not carry over to the new one.
    s->unlocked_until_ms = 0;
  }
  profiles_screen.set_profile_picker_open(false);
  refresh_parental_settings(profiles_screen, state);
  flow_hooks().apply_profile_switch(state);
  setting_saved(dialogs_screen, written);
}

bool check_profile_at_start(ProfilesScreen& window, const AppStateBox& state) {
  std::vector<Profile> all;
  bool ask_who = true;
  {
    auto s = state->write();
    const std::optional<int64_t> stored = setting::read_i64(s->db, setting::kActiveProfile);
    all = list_profiles(s->db).value_or(std::vector<Profile>{});
    // Profile 1 is the fallback; the stored id counts only if a listed profile has it. With 4
    // stored and profiles 1 and 3 listed, the active id stays 1.
    s->active_profile_id = 1;
    for (const Profile& p : all)
      if (stored && p.id == *stored) s->active_profile_id = p.id;
    ask_who = setting::read(s->db, setting::kAskWho);
  }
  refresh_parental_settings(window, state);
  const int64_t active = state->read()->active_profile_id;
  bool own_pin = false;
  for (const Profile& p : all)
    if (p.id == active) own_pin = p.has_pin;
  // A PIN on the active profile is enough by itself, even when there is no other profile.
  // Otherwise there must be a choice to offer: with ask_who on, one profile without a PIN gives
  // false and two give true.
  const bool show = own_pin || (ask_who && all.size() > 1);
  if (!show) return false;
  // Marks the picker as not opened by the user. choose_profile then treats a pick of the active
  // profile as a real one, PIN included, and give_way_to_settings leaves the picker up.
  window.set_profile_picker_by_user(false);
  window.set_profile_picker_open(true);
  return true;
}

// Works out which question, if any, stands before the switch: the picked profile's own PIN first,
// then the parental PIN when a kids profile is left for one that is not. Both branches return, so
// one pick asks one question at most. An unreadable list or a row outside it ends the pick with no
// change.
void choose_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                    ProfilesState& profiles, int32_t row) {
  auto all = list_profiles(state->write()->db);
  if (!all) return;
  const auto picked = profile_at(*all, row);
  if (!picked) return;
  const int64_t active = state->read()->active_profile_id;
  const bool dismissible = profiles_screen.get_profile_picker_by_user();
  // In a picker the user opened, picking the active profile just closes it: no PIN, no switch. In
  // the one shown at start the same pick goes on to the PIN check below.
  if (picked->id == active && dismissible) return profiles_screen.set_profile_picker_open(false);
  const Profile* current = nullptr;
  for (const Profile& p : *all)
    if (p.id == active) current = &p;
  const bool leaving_kids = current && current->is_kids && !picked->is_kids;
  const int64_t id = picked->id;
  // The action may run well after this call, once a PIN has been entered, so it captures the id by
  // value and nothing that refers to the list. The guard ties it to both screens.
  PinAction switch_to =
      guarded(ScreenSet<DialogsScreen, ProfilesScreen>(dialogs_screen, profiles_screen),
              [id](const auto& s, const AppStateBox& st) { switch_to_profile(s.dialogs, s.profiles, st, id); });

  // For example, at start with profile 1 active and holding a PIN, picking it finds dismissible
  // false and opens the dialog, while the switch waits in the dialog's mode.
  if (picked->has_pin && (id != active || !dismissible)) {
    return open_pin_dialog(profiles_screen, profiles, ProfileGuardMode{std::move(switch_to), id},
                           QStringLiteral("PIN for ") + QString::fromStdString(picked->name), QString());
  }
  if (leaving_kids && parental_pin_set(state)) {
    return require_parental_pin(profiles_screen, state, profiles,
                                QStringLiteral("Parental PIN to leave ") + QString::fromStdString(current->name), true,
                                std::move(switch_to));
  }
  // Nothing to ask: the action the dialogs would have been given runs at once.
  switch_to(state);
}

void open_profile_editor(ProfilesScreen& window, const AppStateBox& state, ProfilesState& profiles, int32_t row) {
  const std::vector<Profile> all = profiles_or_none(state);
  const auto existing = profile_at(all, row);
  std::string colour;
  if (existing) {
    colour = existing->color;
  } else {
    // A new profile's colour is chosen with the colours already in use in view, so they are
    // gathered first.
    std::vector<std::string> used;
    for (const Profile& p : all) used.push_back(p.color);
    colour = next_profile_color(used);
  }
  window.set_profile_editor_is_new(!existing);
  window.set_profile_editor_name(existing ? QString::fromStdString(existing->name) : QString());
  window.set_profile_editor_colour_index(profile_colour_index(colour));
  window.set_profile_editor_kids(existing && existing->is_kids);
  window.set_profile_editor_has_pin(existing && existing->has_pin);
  // The target holds the profile's id, not its row, because rows shift when a profile is deleted.
  // It is set before the editor shows, as save_profile returns at once on EditorClosed.
  profiles.editing_profile =
      existing ? ProfileEditorTarget(EditorExistingProfile{existing->id}) : ProfileEditorTarget(EditorNewProfile{});
  window.set_profile_editor_open(true);
}

// Saves in three stages: read the editor, check that a profile turning into a kids one has a
// parental PIN behind it, then write. The check can open the PIN dialog and end this call; the
// whole method then runs again as that dialog's follow-up action.
void save_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                  const ProfilesStatePtr& profiles) {
  // A copy, because `existing` points into it and is still read after profiles->editing_profile
  // has been reset near the end.
  const ProfileEditorTarget target = profiles->editing_profile;
  if (std::holds_alternative<EditorClosed>(target)) return;
  const auto* existing = std::get_if<EditorExistingProfile>(&target);
  // Trimmed before the cut, so leading spaces do not use up the 20 characters.
  const std::string name = take_chars(trim(profiles_screen.get_profile_editor_name().toStdString()), kProfileNameChars);
  const int32_t index = profiles_screen.get_profile_editor_colour_index();
  // Index 0 to 7 picks a colour; -1 or 8 gives the first one instead of reading outside the table.
  const std::string colour(index >= 0 && index < 8 ? kProfileColors[index] : kProfileColors[0]);
  const bool kids = profiles_screen.get_profile_editor_kids();

  bool was_kids = false;
  int64_t active = 0;
  // Starts true so that the checks below pass when no lookup is made. The lookup is made only when
  // the kids flag goes on: a new kids profile counts, as was_kids stays false for it, while a
  // profile that already was one is saved without it.
  Result<bool> pin_exists = true;
  {
    auto s = state->write();
    active = s->active_profile_id;
    if (existing) {
      if (auto p = find_profile(s->db, existing->id); p && *p) was_kids = (*p)->is_kids;
    }
    if (kids && !was_kids) pin_exists = parental_pin_exists(s->db);
  }
  // An unreadable PIN store and a missing PIN are told apart: the first ends the save with a
  // notice, the second leads on to creating a PIN. The result has to be tested before its value is
  // read.
  if (!pin_exists) return show_toast(dialogs_screen, QString::fromUtf8(kUnreadablePinText));
  if (!*pin_exists) {
    show_toast(dialogs_screen, QStringLiteral("A kids profile needs a parental PIN first"));
    // The editor's target is left as it is, so the second run of save_profile still knows which
    // profile it is saving and reads the fields again.
    return open_pin_dialog(
        profiles_screen, *profiles,
        CreateParentalMode{std::nullopt, std::nullopt,
                           guarded(ScreenSet<DialogsScreen, ProfilesScreen>(dialogs_screen, profiles_screen),
                                   [held = std::weak_ptr(profiles)](const auto& s, const AppStateBox& st) {
                                     // ProfilesState holds the dialog's mode and the mode holds
                                     // this action, so an owning pointer here would make the state
                                     // keep itself alive.
                                     if (const ProfilesStatePtr profiles = held.lock())
                                       save_profile(s.dialogs, s.profiles, st, profiles);
                                   })},
        QString::fromUtf8(kChooseParentalTitle), QString::fromUtf8(kPinDigitsHint));
  }

  Status written;
  {
    auto s = state->write();
    // Update and insert report through one Status. The new profile's id is not needed, so only the
    // error of a failed insert is carried over.
    if (existing) {
      written = update_profile(s->db, existing->id, name, colour, kids);
    } else if (auto id = insert_profile(s->db, name, colour, kids); !id) {
      written = fail(id.error());
    }
  }
  // Returning before the editor is closed keeps the text and the target for another try.
  if (!written) {
    return show_toast(
        dialogs_screen,
        QString::fromStdString(write_refused_text(
            written.error(), existing ? "the profile could not be saved" : "the profile could not be added",
            "what you typed stays in the editor")));
  }
  profiles->editing_profile = EditorClosed{};
  profiles_screen.set_profile_editor_open(false);
  show_toast(dialogs_screen, existing ? QStringLiteral("Profile saved") : QStringLiteral("Profile added"));
  refresh_parental_settings(profiles_screen, state);
  // Needed only when the kids flag of the active profile changed. A new name or colour, or an edit
  // to another profile, is covered by the refresh above.
  if (existing && existing->id == active && kids != was_kids) flow_hooks().refresh_after_change(state);
}

void delete_profile(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                    ProfilesState& profiles, int32_t row) {
  auto all = list_profiles(state->write()->db);
  if (!all) return;
  const auto picked = profile_at(*all, row);
  if (!picked) return;
  // Deleting the active profile would leave active_profile_id naming no row, so the user has to
  // switch first.
  if (picked->id == state->read()->active_profile_id) {
    return show_toast(dialogs_screen, QStringLiteral("Switch to another profile to delete this one"));
  }
  Status removed = remove_profile(state->write()->db, picked->id);
  // An editor still open on the deleted profile would "save" into no row.
  if (const auto* held = std::get_if<EditorExistingProfile>(&profiles.editing_profile);
      removed && held && held->id == picked->id) {
    profiles.editing_profile = EditorClosed{};
    profiles_screen.set_profile_editor_open(false);
  }
  // `picked` is a copy, so its name can still be shown after the row is gone.
  show_toast(dialogs_screen, removed ? QStringLiteral("Deleted ") + QString::fromStdString(picked->name)
                                     : QString::fromStdString(write_refused_text(
                                           removed.error(), "the profile could not be deleted", "it is as it was")));
  refresh_parental_settings(profiles_screen, state);
}

void toggle_ask_who(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const AppStateBox& state) {
  Status written;
  {
    auto s = state->write();
    // The new value is the opposite of the stored one, not of what the screen shows. The refresh
    // below reads it back, so after a refused write the screen shows the old value again.
    written = setting::write(s->db, setting::kAskWho, !setting::read(s->db, setting::kAskWho));
  }
  setting_saved(dialogs_screen, written);
  refresh_parental_settings(profiles_screen, state);
}

// Settings lies under the picker, so a click there would change nothing the user sees. A picker the user
// opened gives way; the one shown at start stays, so a profile's own PIN is never stepped around.
void give_way_to_settings(ProfilesScreen& window) {
  if (window.get_profile_picker_by_user()) window.set_profile_picker_open(false);
}

namespace {

// The picker and the profile editor. `on` wraps a handler so that it runs only while its window is alive.
template <class On>
void install_picker_and_editor(ProfilesScreen& profiles_screen, const On& on) {
  profiles_screen.on_open_profile_picker(on([](const ProfileScreens& w, const AppStateBox&, const ProfilesStatePtr&) {
    // The origin is set before the picker opens, because choose_profile and give_way_to_settings
    // decide by it.
    w.profiles.set_profile_picker_by_user(true);
    w.profiles.set_profile_picker_open(true);
  }));
  profiles_screen.on_close_profile_picker(on([](const ProfileScreens& w, const AppStateBox&, const ProfilesStatePtr&) {
    w.profiles.set_profile_picker_open(false);
  }));
  profiles_screen.on_pick_profile(on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p,
                                        int row) { choose_profile(w.dialogs, w.profiles, s, *p, row); }));
  profiles_screen.on_add_profile_from_picker(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) {
        give_way_to_settings(w.profiles);
        open_settings_guarded(w, s, p, settings_section("profiles"));
        // The guard may hold the settings page back, so the editor opens only if that page is
        // showing by now. Row -1 lies outside any list and so means a new profile.
        if (w.window.get_current_page() == QStringLiteral("settings")) open_profile_editor(w.profiles, s, *p, -1);
      }));
  profiles_screen.on_manage_profiles(on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) {
    give_way_to_settings(w.profiles);
    open_settings_guarded(w, s, p, settings_section("profiles"));
  }));
  profiles_screen.on_edit_profile(on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p,
                                        int row) { open_profile_editor(w.profiles, s, *p, row); }));
  profiles_screen.on_save_profile_clicked(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) {
        // Passes the shared pointer rather than the object, since save_profile makes a weak one
        // from it for its second run.
        save_profile(w.dialogs, w.profiles, s, p);
      }));
  profiles_screen.on_close_profile_editor(
      on([](const ProfileScreens& w, const AppStateBox&, const ProfilesStatePtr& p) {
        // Clearing the target as well as hiding the editor makes a late save do nothing.
        p->editing_profile = EditorClosed{};
        w.profiles.set_profile_editor_open(false);
      }));
  profiles_screen.on_delete_profile_clicked(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p, int row) {
        delete_profile(w.dialogs, w.profiles, s, *p, row);
      }));
}

// A profile's own PIN and its keypad.
template <class On>
void install_profile_pins(DialogsScreen& dialogs_screen, ProfilesScreen& profiles_screen, const On& on) {
  profiles_screen.on_set_profile_pin(on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) {
    // Setting and removing share change_profile_pin; the last argument is true for removal.
    change_profile_pin(w.dialogs, w.profiles, s, p, false);
  }));
  profiles_screen.on_remove_profile_pin(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) {
        change_profile_pin(w.dialogs, w.profiles, s, p, true);
      }));
  profiles_screen.on_toggle_ask_who(on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr&) {
    toggle_ask_who(w.dialogs, w.profiles, s);
  }));
  profiles_screen.on_press_pin_key(on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p,
                                         const QString& key) { pin_keypad_input(w.dialogs, w.profiles, s, *p, key); }));
  profiles_screen.on_submit_pin(on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p,
                                      const QString& text) { submit_pin_dialog(w.dialogs, w.profiles, s, *p, text); }));
  profiles_screen.on_cancel_pin_prompt(on([](const ProfileScreens& w, const AppStateBox&, const ProfilesStatePtr& p) {
    close_pin_dialog(w.profiles, *p);
  }));
  profiles_screen.on_forgot_pin(
      on([](const ProfileScreens& w, const AppStateBox&, const ProfilesStatePtr& p) { forgot_pin(w.profiles, *p); }));
  dialogs_screen.on_dismiss_message(on([](const ProfileScreens& w, const AppStateBox&, const ProfilesStatePtr&) {
    // The title goes first: it is the dialog's condition, so the dialog is gone before the text empties.
    w.dialogs.set_message_title(QString());
    w.dialogs.set_message_text(QString());
  }));
}

// The parental PIN, what it protects, and the locks on channels and groups.
template <class On>
void install_parental_controls(LiveScreen& live_screen, SettingsScreen& settings_screen,
                               ProfilesScreen& profiles_screen, const On& on) {
  profiles_screen.on_create_parental_pin(on([](const ProfileScreens& w, const AppStateBox&, const ProfilesStatePtr& p) {
    create_parental_pin(w.profiles, *p);
  }));
  profiles_screen.on_change_parental_pin(on([](const ProfileScreens& w, const AppStateBox& s,
                                               const ProfilesStatePtr& p) { change_parental_pin(w.profiles, s, p); }));
  profiles_screen.on_remove_parental_pin(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) {
        remove_parental_pin(w.dialogs, w.profiles, s, *p);
      }));
  profiles_screen.on_lock_now(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr&) { lock_now(w.dialogs, s); }));
  profiles_screen.on_toggle_pin_protection(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p, const QString& area) {
        toggle_pin_protection(w.dialogs, w.profiles, s, *p, area);
      }));
  profiles_screen.on_choose_unlock_duration(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr&, int index) {
        choose_unlock_duration(w.dialogs, w.profiles, s, index);
      }));
  // The callback belongs to the settings screen but is bound here, because choosing a section goes
  // through a guard that needs ProfilesState.
  settings_screen.on_choose_settings_section(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p, int index) {
        open_playlist_settings_guarded(w, s, *p, index);
      }));
  live_screen.on_unlock_current_channel(on([](const ProfileScreens& w, const AppStateBox& s,
                                              const ProfilesStatePtr& p) { unlock_current_channel(w, s, *p); }));
  live_screen.on_toggle_current_channel_lock(
      on([](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) {
        toggle_current_channel_lock(w, s, *p);
      }));
  live_screen.on_toggle_group_lock(on(
      [](const ProfileScreens& w, const AppStateBox& s, const ProfilesStatePtr& p) { toggle_group_lock(w, s, *p); }));
}

}  // namespace

void register_profiles_ui(const ProfileScreens& screens, const AppStateBox& state, ProfilesStatePtr profiles) {
  // The screens store the handlers, so the handlers hold the screens weakly.
  const WeakScreens weak(screens);
  // Each handler runs only while its window is alive.
  const auto on = [weak, state, profiles](auto f) {
    // Turns f(screens, state, profiles, args...) into the callback a screen expects:
    // on_pick_profile supplies an int as args, on_press_pin_key a QString, on_lock_now nothing.
    // `state` and `profiles` are captured by copy because the handlers outlive this call.
    return guarded(weak,
                   [state, profiles, f](const ProfileScreens& s, auto... args) { f(s, state, profiles, args...); });
  };
  install_picker_and_editor(screens.profiles, on);
  install_profile_pins(screens.dialogs, screens.profiles, on);
  install_parental_controls(screens.live, screens.settings, screens.profiles, on);
}

}  // namespace kr
