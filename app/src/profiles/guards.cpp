/*
 * Puts the parental PIN in front of opening Settings, showing playlists, playing a locked channel
 * and changing channel or group locks. Each entry point reads what it needs from the app state,
 * drops that access, and hands require_parental_pin an action that runs either at once or after
 * the dialog. Since time may pass in between, the actions capture plain copies, such as a ref, a
 * name or a row, and take fresh access to the state when they run. Lock changes follow one path:
 * make sure a PIN exists, read the present flag, ask, write the opposite flag, then refresh the
 * channel list. Opening Settings ends in the same section switch that the page itself uses, so the
 * Playlists check sits in one place.
 */
#include "profiles/guards.h"

#include "base/error.h"
#include "db/marks.h"
#include "dialogs_screen.h"
#include "general/general_settings.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "parental/parental_settings.h"
#include "playback/playback.h"
#include "player_screen.h"
#include "playlists/playlists_ui.h"
#include "profile/profile.h"
#include "profiles/pin_prompt.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "settings_sections.h"
#include "spine/event_actions.h"
#include "spine/slots.h"
#include "window_screen.h"

namespace kr {
namespace {

constexpr int32_t kPlaylistsSection = settings_section("playlists");
constexpr int32_t kProfilesSection = settings_section("profiles");

void load_section(LiveScreen& live_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                  const AppStateBox& state, int32_t section) {
  // settings_section is evaluated at compile time, so its results can be case labels, and two
  // names that gave the same number would not compile. Sections without a case, Playlists and
  // Profiles among them, load nothing here and are simply shown.
  switch (section) {
    case settings_section("playback"):
      load_playback_settings(player_screen, settings_screen, state);
      break;
    case settings_section("channels"):
      apply_channel_display_settings(live_screen, settings_screen, state);
      break;
    case settings_section("guide"):
      apply_update_settings(settings_screen, state);
      break;
    case settings_section("appearance"):
      apply_general_settings(player_screen, settings_screen, state);
      break;
    default:
      break;
  }
}

// Locking needs a PIN to exist first: without one a lock would guard nothing.
bool refuse_without_pin(DialogsScreen& window, const AppStateBox& state) {
  // The result tells the caller whether to stop: true means the toast has already given the
  // reason.
  if (parental_pin_set(state)) return false;
  show_toast(window, QString::fromUtf8(kNeedParentalPinText));
  return true;
}

// The channel's lock flag turned over after the PIN; `current` also marks the playing channel, whose lock
// takes effect at its next tune.
void ask_to_toggle_channel_lock(const ChannelLockScreens& w, const AppStateBox& state, ProfilesState& profiles,
                                const std::string& ref, bool was_locked, const QString& locked_notice, bool current) {
  // was_locked is fixed when the question is put, so the title and the write agree. With
  // was_locked false the dialog says "lock" and the action writes true, even if the flag changed
  // while the dialog was open.
  require_parental_pin(
      w.profiles, state, profiles,
      was_locked ? QStringLiteral("PIN to unlock the channel") : QStringLiteral("PIN to lock the channel"), false,
      guarded<DialogsScreen, LiveScreen, GuideScreen>(
          w, [ref, was_locked, locked_notice, current](const auto& screens, const AppStateBox& st) {
            // Declared outside the block so that the write access ends before the toast and the
            // list refresh, which is handed the same state.
            Status changed;
            {
              auto s = st->write();
              changed = set_flag(s->db, s->active_profile_id, kMarkChannel, ref, std::nullopt, !was_locked);
            }
            if (!changed)
              return show_toast(screens.dialogs, QString::fromStdString("The channel's lock was not changed: " +
                                                                        display_core_error(changed.error())));
            show_toast(screens.dialogs, was_locked ? QStringLiteral("Channel unlocked") : locked_notice);
            refresh_channel_list(screens.live, screens.guide, st);
            if (current) screens.live.set_current_channel_locked(!was_locked);
          }));
}

}  // namespace

void open_settings_guarded(const SettingsGateScreens& w, const AppStateBox& state, const ProfilesStatePtr& profiles,
                           int32_t section) {
  // Both flags are gathered under one access, which ends before require_parental_pin or the action
  // asks for its own.
  bool kids = false;
  bool protect = false;
  {
    auto s = state->write();
    // p tells whether the read worked and *p whether a profile was found; both must hold before
    // is_kids can be read.
    if (auto p = find_profile(s->db, s->active_profile_id); p && *p) kids = (*p)->is_kids;
    protect = protect_settings_on(s->db);
  }
  // The action waits inside the dialog's own state: it holds that state weakly, so neither keeps the other.
  PinAction open =
      guarded(w, [section, held = std::weak_ptr(profiles)](const SettingsGateScreens& screens, const AppStateBox& st) {
        // If the profiles state is gone by the time the action runs, nothing opens.
        const ProfilesStatePtr profiles = held.lock();
        if (!profiles) return;
        screens.window.set_current_page(QStringLiteral("settings"));
        // Opening the page changes no playlist: while they are behind the PIN it opens on Profiles, and the PIN
        // is asked only when the Playlists section itself is chosen.
        bool playlists_locked = false;
        if (section == kPlaylistsSection) {
          // Kept as a statement of its own: the access from write() lasts to the end of the full
          // expression, so joined to the next line it would still be held while parental_pin_set
          // and is_unlocked ask for theirs.
          const bool protect = protect_playlists_on(st->write()->db);
          playlists_locked = protect && parental_pin_set(st) && !is_unlocked(st);
        }
        // Passing Profiles instead of Playlists steps round the PIN question in the callee. With
        // protection on, a PIN set and the unlock run out, a request for Playlists lands on
        // Profiles with no second dialog; once unlocked, the same request goes to Playlists.
        open_playlist_settings_guarded(screens, st, *profiles, playlists_locked ? kProfilesSection : section);
      });
  if (protect || kids) {
    // kids is passed as always_ask. On a kids profile the PIN is asked even while an unlock is
    // running; with protection alone, a running unlock opens Settings at once.
    return require_parental_pin(w.profiles, state, *profiles, QStringLiteral("Parental PIN to open Settings"), kids,
                                std::move(open));
  }
  open(state);
}

void open_playlist_settings_guarded(const PlaylistSettingsGateScreens& w, const AppStateBox& state,
                                    ProfilesState& profiles, int32_t section) {
  bool protect = false;
  // The setting is read for the Playlists section alone; for other sections protect stays false
  // and the PIN branch is skipped.
  if (section == kPlaylistsSection) protect = protect_playlists_on(state->write()->db);
  if (protect && parental_pin_set(state) && !is_unlocked(state)) {
    // The page is moved off Playlists before the dialog opens, so the lists do not stay in view
    // behind it. A page already on another section stays where it is.
    if (w.settings.get_settings_section_index() == kPlaylistsSection)
      w.settings.set_settings_section_index(kProfilesSection);
    return require_parental_pin(w.profiles, state, profiles, QStringLiteral("Parental PIN to change playlists"), false,
                                guarded<SettingsScreen>(w, [](const auto& screens, const AppStateBox&) {
                                  // Setting the index is enough here, as load_section has nothing
                                  // to load for Playlists.
                                  screens.settings.set_settings_section_index(kPlaylistsSection);
                                }));
  }
  // The values are loaded before the index changes, so the section does not appear with old ones.
  load_section(w.live, w.player, w.settings, state, section);
  w.settings.set_settings_section_index(section);
}

void unlock_current_channel(const UnlockScreens& w, const AppStateBox& state, ProfilesState& profiles) {
  std::optional<uint32_t> index = state->read()->current_index;
  if (!index) return;
  // Without a parental PIN the lock cannot be checked: the button makes one and nothing plays meanwhile.
  if (!parental_pin_set(state)) return create_parental_pin(w.profiles, profiles);
  require_parental_pin(
      w.profiles, state, profiles, QStringLiteral("PIN to watch this channel"), false,
      guarded<LiveScreen, PlayerScreen, GuideScreen>(w, [row = *index](const auto& screens, const AppStateBox& st) {
        // Without a main player nothing is tuned. The last argument lets this one tune past the
        // lock check; a later tune is checked again.
        if (auto player = main_player())
          tune_channel(screens.live, screens.player, screens.guide, st, *player, row, true);
      }));
}

void toggle_current_channel_lock(const ChannelLockScreens& w, const AppStateBox& state, ProfilesState& profiles) {
  std::optional<Channel> channel = state->read()->current_channel;
  // The channel is tested first, so with nothing playing the call ends silently instead of asking
  // for a PIN to be made.
  if (!channel || refuse_without_pin(w.dialogs, state)) return;
  const std::string ref = channel_ref(*channel);
  bool was_locked = false;
  {
    auto s = state->write();
    // A failed read leaves was_locked false, so the action after the PIN locks the channel and
    // does not unlock it.
    if (auto flagged = list_flagged_refs(s->db, s->active_profile_id, kMarkChannel, true))
      was_locked = flagged->contains(ref);
  }
  ask_to_toggle_channel_lock(w, state, profiles, ref, was_locked,
                             QStringLiteral("Channel locked: the PIN is asked before it plays"), true);
}

void toggle_group_lock(const ChannelLockScreens& w, const AppStateBox& state, ProfilesState& profiles) {
  std::string group;
  {
    auto s = state->read();
    // The row must lie inside the list: with 5 views, row 5 ends the call. The name is copied
    // because view points into the state and may not be used after the access ends.
    if (s->selected_group_row >= s->group_views.size()) return;
    const auto* view = std::get_if<GroupView>(&s->group_views[s->selected_group_row]);
    // Rows that hold something other than a GroupView have no group name to lock.
    if (!view) return;
    group = view->name;
  }
  if (refuse_without_pin(w.dialogs, state)) return;
  bool was_locked = false;
  {
    auto s = state->write();
    if (auto flagged = list_flagged_refs(s->db, s->active_profile_id, kMarkGroup, true))
      was_locked = flagged->contains(group);
  }
  // The same flow as for a channel, but the flag is kept under the group's name, and the live
  // screen's mark for the current channel is not touched.
  require_parental_pin(
      w.profiles, state, profiles,
      was_locked ? QStringLiteral("PIN to unlock the group") : QStringLiteral("PIN to lock the group"), false,
      guarded<DialogsScreen, LiveScreen, GuideScreen>(
          w, [group, was_locked](const auto& screens, const AppStateBox& st) {
            Status changed;
            {
              auto s = st->write();
              changed = set_flag(s->db, s->active_profile_id, kMarkGroup, group, std::nullopt, !was_locked);
            }
            if (!changed)
              return show_toast(screens.dialogs, QString::fromStdString("The group's lock was not changed: " +
                                                                        display_core_error(changed.error())));
            show_toast(screens.dialogs, QString::fromStdString(group) +
                                            (was_locked ? QStringLiteral(" unlocked") : QStringLiteral(" locked")));
            refresh_channel_list(screens.live, screens.guide, st);
          }));
}

void toggle_channel_row_lock(const ChannelLockScreens& w, const AppStateBox& state, ProfilesState& profiles,
                             const std::string& channel_ref, bool was_locked) {
  if (refuse_without_pin(w.dialogs, state)) return;
  // The caller supplies the row's present lock state, so no flag is read here. Passing false for
  // current leaves the live screen's current-channel mark alone.
  ask_to_toggle_channel_lock(w, state, profiles, channel_ref, was_locked, QStringLiteral("Channel locked"), false);
}

}  // namespace kr
