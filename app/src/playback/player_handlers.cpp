/*
 * Carries out what the viewer picks in the sound and picture panel, with the live skip keys and on
 * the settings page. The two install functions bind screen callbacks to the free functions above
 * them, which act on the player, the shared state and the screens passed in. Stored choices go
 * through store_setting first and are then applied to the player and shown. Speed, volume, track
 * and sleep choices are not stored as settings here. Indexes from the screens select entries in
 * the tables below, so the order of a table is part of its meaning.
 */
#include "playback/player_handlers.h"

#include <QPointer>
#include <algorithm>
#include <array>
#include <cctype>

#include "base/clock.h"
#include "db/guide.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "playback/mpv_names.h"
#include "playback/playback.h"
#include "playback/playback_tracks.h"
#include "player_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/event_actions.h"
#include "spine/setting_saved.h"

namespace kr {

namespace {

// The wrapped picture index selects the notice, and the size of this table sets where that index
// wraps.
constexpr std::array<const char*, 5> kPictureNotices = {"Picture: fit", "Picture: fill the screen",
                                                        "Picture: stretched", "Picture: 16:9", "Picture: 4:3"};
// Must keep the order of kSpeedChoices, since one chip index serves both; entry 2 is normal speed.
constexpr std::array<const char*, 6> kSpeedTexts = {"0.5", "0.75", "1", "1.25", "1.5", "2"};
// Entry 0 stands for off and is never added to the clock. Index 6, just past the table, is the end
// of the programme.
constexpr std::array<int64_t, 6> kSleepMinutes = {0, 15, 30, 60, 90, 120};
constexpr int kSleepAtProgrammeEnd = 6;

// True when stored; a failed write says so.
template <class Key, class Value>
bool store_setting(DialogsScreen& window, const AppStateBox& state, const Key& key, const Value& value) {
  // The temporary from state->write() ends with this statement, so setting_saved runs after it is
  // gone.
  const Status written = setting::write(state->write()->db, key, value);
  return setting_saved(window, written);
}

// The player is set first, then both screens are loaded from the state. Callers run this even
// after a failed write, so that the screens follow the state and not the click.
void settings_changed(PlayerScreen& player_screen, SettingsScreen& settings_screen, const AppStateBox& state,
                      Player& player) {
  apply_playback_settings(state, player);
  load_playback_settings(player_screen, settings_screen, state);
}

}  // namespace

void skip_step(PlayerScreen& window, const AppStateBox& state, Player& player, int direction,
               std::chrono::steady_clock::time_point now) {
  if (!state->read()->current_channel) return;
  if (direction < 0) {
    // Going back needs no check against the live edge; it only adds to the distance that a later
    // step forward may use up.
    const int seconds = seek_back_seconds(state);
    player.seek_relative(-seconds);
    state->write()->behind_live_seconds += seconds;
    window.show_player_bar();
    return;
  }
  double behind = 0.0;
  {
    auto s = state->read();
    behind = s->behind_live_seconds;
    // Live TV moves on while the picture stands still, so the time since the pause counts as
    // distance too: 20 seconds behind and paused for 15 gives 35.
    if (s->paused_at) behind += std::max(0.0, std::chrono::duration<double>(now - *s->paused_at).count());
  }
  // Less than a second behind counts as live: no seek is sent and the bar stays as it is.
  if (behind < 1.0) return;
  // The step is cut to the distance left. When 12 seconds behind with a step of 30, it seeks 12
  // and the stored distance becomes 0.
  const double seconds = std::min(behind, static_cast<double>(seek_forward_seconds(state)));
  player.seek_relative(seconds);
  {
    auto s = state->write();
    s->behind_live_seconds = std::max(s->behind_live_seconds - seconds, 0.0);
  }
  window.show_player_bar();
}

void open_sound_and_picture(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback,
                            Player& player) {
  // The lists are filled before the panel opens, so it does not first appear with old rows.
  refresh_track_panel(window, state, playback, player);
  window.set_sound_picture_open(true);
}

void choose_audio_track(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback, Player& player,
                        int track_id) {
  player.set_string_property(mpv::kAid, std::to_string(track_id));
  // The refresh must follow the write, because it takes the player to build the rows anew.
  refresh_track_panel(window, state, playback, player);
}

void choose_subtitle_track(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback,
                           Player& player, int track_id) {
  // The "Off" row carries id 0, which mpv would not take as "no subtitles"; the word "no" says
  // that.
  player.set_string_property(mpv::kSid, track_id < 1 ? std::string("no") : std::to_string(track_id));
  refresh_track_panel(window, state, playback, player);
}

void change_volume(PlayerScreen& window, Player& player, int step) {
  // The window holds the volume last set: a key pressed while the engine is busy never waits on it.
  const int volume = std::clamp(window.get_volume() + std::clamp(step, -100, 100), 0, 100);
  // The step is limited before it is added, so even the largest int cannot overflow the sum: 95
  // with a step of 10 gives 105, then 100.
  player.set_property(mpv::kVolume, std::to_string(volume));
  window.set_volume(volume);
  // The test looks at the step and not at the volume, so pressing up at 100 still ends the mute,
  // while a step down leaves it on.
  if (step > 0 && player.reported_muted()) {
    player.set_mute(false);
    window.set_muted(player.reported_muted());
  }
  window.show_volume_level();
}

void choose_speed(PlayerScreen& window, Player& player, int index) {
  // Outside the list it plays at 1×, and the chip of 1× says so.
  const int applied = index >= 0 && index < static_cast<int>(kSpeedTexts.size()) ? index : 2;
  player.set_string_property(mpv::kSpeed, kSpeedTexts[static_cast<size_t>(applied)]);
  window.set_speed_index(applied);
}

void choose_picture_size(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                         const AppStateBox& state, Player& player, int index) {
  const int count = static_cast<int>(kPictureNotices.size());
  // The remainder keeps the sign of the index in C++, so the count is added before a second
  // remainder: -1 gives 4, the last size, and 5 gives 0.
  const int p = ((index % count) + count) % count;
  const bool stored = store_setting(dialogs_screen, state, setting::kPicture, p);
  apply_picture_mode(player, static_cast<size_t>(p));
  player_screen.set_picture_size_index(p);
  settings_screen.set_picture_index(p);
  // The picture changes for this stream either way; only a stored choice says so over the notice.
  if (stored) show_toast(dialogs_screen, QString::fromUtf8(kPictureNotices[static_cast<size_t>(p)]));
}

void choose_sleep_timer(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, const AppStateBox& state,
                        PlaybackState& playback, int index) {
  // This must come before the table is read, as it keeps the index within 0 to 6.
  if (index < 0 || index > kSleepAtProgrammeEnd) index = 0;
  const int64_t now = now_ms();
  if (index == kSleepAtProgrammeEnd) {
    // Declared outside the block so that the stop time outlives the state guard, which is gone
    // before the toast or the timer is touched.
    std::optional<int64_t> stop;
    {
      auto s = state->write();
      if (s->current_channel && s->rows_db) {
        // The lookup can give no pair, or a pair without a programme on now; both leave `stop`
        // empty, as does a missing channel or guide database.
        auto pair = now_next_programmes(*s->rows_db, *s->current_channel, now);
        if (pair && pair->first) stop = pair->first->stop;
      }
    }
    // Returning here leaves an earlier timer and its marked choice as they were.
    if (!stop) return show_toast(dialogs_screen, QString::fromUtf8(kNoGuideForSleepText));
    playback.sleep_until_ms = *stop;
    playback.sleep_timer_choice = kSleepAtProgrammeEnd;
  } else {
    if (index == 0) {
      playback.sleep_until_ms.reset();
    } else {
      // The time is absolute, in milliseconds: index 2 is 30 minutes, so 1,800,000 is added to
      // now.
      playback.sleep_until_ms = now + kSleepMinutes[static_cast<size_t>(index)] * 60'000;
    }
    playback.sleep_timer_choice = index;
  }
  player_screen.set_sleep_timer_index(playback.sleep_timer_choice);
  // The label is made from the sleep time, so it comes after that time has been set or cleared.
  sleep_timer_text(player_screen, playback);
}

// A word grows until a separator flushes it. " Eng,  DE" gives "eng" and "de"; text of separators
// alone gives an empty list. Repeated words are kept in their order.
std::vector<std::string> split_lower_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  // The bytes are taken as unsigned because std::isspace and std::tolower are undefined for
  // negative values, which a plain char can hold for non-ASCII text.
  for (unsigned char c : text) {
    if (c == ',' || std::isspace(c)) {
      flush();
    } else {
      word.push_back(static_cast<char>(std::tolower(c)));
    }
  }
  // The last word has no separator after it and would be lost without this.
  flush();
  return words;
}

void toggle_playback_setting(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                             SettingsScreen& settings_screen, const AppStateBox& state, Player& player,
                             const std::string& key) {
  const setting::Switch* flag = setting::find_switch(key);
  if (!flag) return report_unknown_setting("toggle_playback_setting", key);
  // The new value is the opposite of what the state holds, not something the screen sends. An
  // unknown key has returned before this, with nothing written.
  store_setting(dialogs_screen, state, *flag, !load_playback_flag(state, *flag));
  settings_changed(player_screen, settings_screen, state, player);
}

void choose_playback_setting(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                             SettingsScreen& settings_screen, const AppStateBox& state, Player& player,
                             const std::string& key, int index) {
  const setting::Index* choice = setting::find_index(key);
  if (!choice) return report_unknown_setting("choose_playback_setting", key);
  store_setting(dialogs_screen, state, *choice, index);
  settings_changed(player_screen, settings_screen, state, player);
}

void save_audio_languages(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                          const AppStateBox& state, Player& player, const std::string& text) {
  const std::vector<std::string> words = split_lower_words(text);
  std::string joined;
  // An empty `joined` marks the first word, which works because the split never yields an empty
  // one.
  for (const std::string& w : words) joined += (joined.empty() ? "" : ",") + w;
  // No words are stored as no value rather than as an empty string, so the wish for no preference
  // stays distinct.
  const bool stored =
      store_setting(dialogs_screen, state, setting::kAudioLang, words.empty() ? std::nullopt : std::optional(joined));
  settings_changed(player_screen, settings_screen, state, player);
  if (stored)
    show_toast(dialogs_screen, words.empty() ? QStringLiteral("Languages: as the channel sends them")
                                             : QStringLiteral("Languages saved"));
}

void install_panel_handlers(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                            const AppStateBox& state, const PlaybackStatePtr& playback,
                            const std::shared_ptr<Player>& player) {
  // Each handler names the screens it needs in guarded<...>; without a list it gets all three. A
  // handler that starts to use another screen must add it there.
  const ScreenSet<DialogsScreen, PlayerScreen, SettingsScreen> screens(dialogs_screen, player_screen, settings_screen);
  // The lambdas capture by value, so the playback state and the player stay alive as long as a
  // handler holds them.
  player_screen.on_open_sound_and_picture(guarded<PlayerScreen>(screens, [state, playback, player](const auto& s) {
    open_sound_and_picture(s.player, state, *playback, *player);
  }));
  player_screen.on_choose_audio_track(guarded<PlayerScreen>(screens, [state, playback, player](const auto& s, int id) {
    choose_audio_track(s.player, state, *playback, *player, id);
  }));
  player_screen.on_choose_subtitle_track(
      guarded<PlayerScreen>(screens, [state, playback, player](const auto& s, int id) {
        choose_subtitle_track(s.player, state, *playback, *player, id);
      }));
  player_screen.on_choose_picture_size(guarded(screens, [state, player](const auto& s, int index) {
    choose_picture_size(s.dialogs, s.player, s.settings, state, *player, index);
  }));
  player_screen.on_choose_speed(
      guarded<PlayerScreen>(screens, [player](const auto& s, int index) { choose_speed(s.player, *player, index); }));
  player_screen.on_choose_sleep_timer(
      guarded<DialogsScreen, PlayerScreen>(screens, [state, playback](const auto& s, int index) {
        choose_sleep_timer(s.dialogs, s.player, state, *playback, index);
      }));
  player_screen.on_skip_step(guarded<PlayerScreen>(screens, [state, player](const auto& s, int direction) {
    // The clock is read when the key arrives, and skip_step measures the pause against that one
    // moment.
    skip_step(s.player, state, *player, direction, std::chrono::steady_clock::now());
  }));
  player_screen.on_change_volume(
      guarded<PlayerScreen>(screens, [player](const auto& s, int step) { change_volume(s.player, *player, step); }));
}

void install_setting_handlers(DialogsScreen& dialogs_screen, PlayerScreen& player_screen,
                              SettingsScreen& settings_screen, const AppStateBox& state,
                              const std::shared_ptr<Player>& player) {
  const ScreenSet<DialogsScreen, PlayerScreen, SettingsScreen> screens(dialogs_screen, player_screen, settings_screen);
  // Keys and text arrive as QString and are turned into UTF-8 std::string here, so the functions
  // above need no Qt strings for them.
  settings_screen.on_choose_playback_setting(
      guarded(screens, [state, player](const auto& s, const QString& key, int index) {
        choose_playback_setting(s.dialogs, s.player, s.settings, state, *player, key.toStdString(), index);
      }));
  settings_screen.on_toggle_playback_setting(guarded(screens, [state, player](const auto& s, const QString& key) {
    toggle_playback_setting(s.dialogs, s.player, s.settings, state, *player, key.toStdString());
  }));
  settings_screen.on_save_audio_languages(guarded(screens, [state, player](const auto& s, const QString& text) {
    save_audio_languages(s.dialogs, s.player, s.settings, state, *player, text.toStdString());
  }));
}

}  // namespace kr
