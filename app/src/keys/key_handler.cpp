/*
 * Decides what a key press does, given the page, full screen, the film mode and whatever lies on
 * top. key_event normalises the press and passes it to key_pressed, which tests the special cases
 * in order of precedence and hands the rest to the guide page, the live page or the user's
 * bindings. bound_action asks the window for the action id of a key, and handle_shortcut runs the
 * registry entry with that id by raising a callback on a screen. Across these methods true means
 * the key was used, and false leaves it to the caller.
 */
#include "keys/key_handler.h"

#include <limits>
#include <utility>
#include <vector>

#include "ad_slots.h"
#include "dialogs_screen.h"
#include "guide_screen.h"
#include "keys/key_bindings.h"
#include "keys/key_text.h"
#include "live_screen.h"
#include "player_screen.h"
#include "screen_set.h"
#include "search_screen.h"
#include "spine/event_actions.h"
#include "window_screen.h"

namespace kr {

namespace {

const QString kEscape = QString(QChar(0x1B));
const QString kBackspace = QString(QChar(0x08));
const QString kReturn = QStringLiteral("\n");

// The screens whose callbacks the actions raise.
using KeyScreens = ScreenSet<WindowScreen, LiveScreen, PlayerScreen>;

struct ShortcutAction {
  std::string_view id;
  std::function<void(const KeyScreens&)> run;
};

// Stays at the largest int, where adding one would overflow.
int next_picture_size(int index) { return index == std::numeric_limits<int>::max() ? index : index + 1; }

// The ids must match those of the live table in the key bindings. A key bound to an id without an
// entry here does nothing, and handle_shortcut reports it as unused. The steps are relative, so
// "channel-up" moves by -1, toward the start of the list.
const std::vector<ShortcutAction>& live_registry() {
  static const std::vector<ShortcutAction> registry = {
      {"channel-up", [](const KeyScreens& w) { w.live.invoke_tune_channel_index(-1); }},
      {"channel-down", [](const KeyScreens& w) { w.live.invoke_tune_channel_index(1); }},
      {"rewind", [](const KeyScreens& w) { w.player.invoke_skip_step(-1); }},
      {"forward", [](const KeyScreens& w) { w.player.invoke_skip_step(1); }},
      {"pause", [](const KeyScreens& w) { w.player.invoke_pause_clicked(); }},
      {"fullscreen", [](const KeyScreens& w) { w.player.invoke_toggle_fullscreen(); }},
      {"previous", [](const KeyScreens& w) { w.live.invoke_previous_channel(); }},
      {"live", [](const KeyScreens& w) { w.player.invoke_resume_playback(); }},
      {"menu", [](const KeyScreens& w) { w.player.invoke_open_sound_and_picture(); }},
      {"picture",
       [](const KeyScreens& w) {
         w.player.invoke_choose_picture_size(next_picture_size(w.player.get_picture_size_index()));
       }},
      {"favourite", [](const KeyScreens& w) { w.live.invoke_toggle_current_favourite(); }},
      {"mute", [](const KeyScreens& w) { w.player.invoke_toggle_mute(); }},
      {"volume-down", [](const KeyScreens& w) { w.player.invoke_change_volume(-kVolumeKeyStep); }},
      {"volume-up", [](const KeyScreens& w) { w.player.invoke_change_volume(kVolumeKeyStep); }},
      {"record", [](const KeyScreens& w) { w.live.invoke_toggle_recording_current(); }},
      {"guide", [](const KeyScreens& w) { w.window.invoke_show_page(QStringLiteral("guide")); }},
      {"multiview", [](const KeyScreens& w) { w.live.invoke_show_multiview(); }},
  };
  return registry;
}

// The ids are shared with the live registry, but pause, rewind and forward raise callbacks of
// their own for films. The live-only ids are absent, so they find no entry in this scope.
const std::vector<ShortcutAction>& vod_registry() {
  static const std::vector<ShortcutAction> registry = {
      {"pause", [](const KeyScreens& w) { w.player.invoke_toggle_vod_pause(); }},
      {"rewind", [](const KeyScreens& w) { w.player.invoke_skip_vod(-1); }},
      {"forward", [](const KeyScreens& w) { w.player.invoke_skip_vod(1); }},
      {"menu", [](const KeyScreens& w) { w.player.invoke_open_sound_and_picture(); }},
      {"mute", [](const KeyScreens& w) { w.player.invoke_toggle_mute(); }},
      {"volume-down", [](const KeyScreens& w) { w.player.invoke_change_volume(-kVolumeKeyStep); }},
      {"volume-up", [](const KeyScreens& w) { w.player.invoke_change_volume(kVolumeKeyStep); }},
  };
  return registry;
}

// Only the ASCII digits count, which keeps the typed number to characters a decimal channel number
// can contain.
bool is_digit_key(const QString& text) { return text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9'; }

}  // namespace

// True means that an entry was found and run, not that its callback had an effect. An empty
// action, as for an unbound key, is unused.
bool handle_shortcut(WindowScreen& window_screen, LiveScreen& live_screen, PlayerScreen& player_screen,
                     std::string_view action, bool vod_scope) {
  if (action.empty()) return false;
  for (const ShortcutAction& entry : vod_scope ? vod_registry() : live_registry()) {
    if (entry.id != action) continue;
    entry.run(KeyScreens{window_screen, live_screen, player_screen});
    return true;
  }
  return false;
}

std::vector<std::string_view> shortcut_action_ids(bool vod_scope) {
  std::vector<std::string_view> ids;
  for (const ShortcutAction& entry : vod_scope ? vod_registry() : live_registry()) ids.push_back(entry.id);
  return ids;
}

// The ads pointer may be null and note_digit may be empty; both are tested before use.
KeyHandler::KeyHandler(WindowScreen& window_screen, LiveScreen& live_screen, PlayerScreen& player_screen,
                       DialogsScreen& dialogs_screen, GuideScreen& guide_screen, SearchScreen& search_screen,
                       AdSlots* ads, std::function<void()> note_digit)
    : window_(window_screen),
      live_(live_screen),
      player_(player_screen),
      dialogs_(dialogs_screen),
      guide_(guide_screen),
      search_(search_screen),
      ads_(ads),
      note_digit_(std::move(note_digit)) {}

bool KeyHandler::key_event(int key, const QString& text, int modifiers) {
  const auto flags = Qt::KeyboardModifiers::fromInt(modifiers);
  return key_pressed({normalise_key_text(key, text, flags), flags.testFlag(Qt::ControlModifier),
                      flags.testFlag(Qt::MetaModifier), key});
}

// Recording from the live scope takes its own path because its message has to name the key that
// was pressed, which handle_shortcut does not receive.
bool KeyHandler::bound_action(std::string_view scope, const QString& text, bool vod_scope) {
  const QString action = window_.invoke_action_for_key(QString::fromUtf8(scope.data(), scope.size()), text);
  if (!vod_scope && action == u"record") {
    record_by_key(text);
    return true;
  }
  return handle_shortcut(window_, live_, player_, action.toStdString(), vod_scope);
}

void KeyHandler::record_by_key(const QString& text) {
  const bool was_recording = live_.get_current_channel_recording();
  handle_shortcut(window_, live_, player_, "record", false);
  // The action toggles, so the message appears only when recording went from off to on. This
  // relies on the screen's state being up to date when handle_shortcut returns; a start that shows
  // up later brings no message.
  if (was_recording || !live_.get_current_channel_recording()) return;
  // The pressed key is named rather than a fixed "R", since the user may have bound another. A key
  // without a display name falls back to its raw text.
  const QString key = QString::fromStdString(key_display_name(text).value_or(text.toStdString()));
  show_toast(dialogs_,
             QStringLiteral("Recording %1: press %2 again to stop").arg(live_.get_current_channel_name(), key));
}

// The order of the tests is the precedence: a video ad, the volume keys, the open panel, a
// full-screen film, the two Control or Meta shortcuts, then the page. Moving a test changes which
// rule wins; the film's Escape, for example, must come before the live page's, which only leaves
// full screen.
bool KeyHandler::key_pressed(const KeyPress& key) {
  const QString& text = key.text;
  const bool command = key.control || key.meta;
  // A full-screen video ad takes every key: Escape leaves the film with it; Return, Space, → and Backspace
  // skip it, as the ad says.
  if (ads_ && ads_->get_video_ad().present) {
    if (text == kEscape) {
      ads_->invoke_leave_video_ad();
    } else if (text == kBackspace || text == u"\n" || text == u" " || text == QChar(key_char::kRight)) {
      ads_->invoke_skip_video_ad();
    }
    // Keys the ad has no use for are swallowed too, so nothing behind it reacts.
    return true;
  }
  const bool fullscreen = player_.get_fullscreen_mode();
  // In full screen any key that gets past the ad brings up the player bar, even one that turns out
  // to be unused.
  if (fullscreen) player_.show_player_bar();
  // The keyboard's own volume keys work on every page, the sound and picture panel open or not.
  if (key.key == Qt::Key_VolumeUp || key.key == Qt::Key_VolumeDown) {
    player_.invoke_change_volume(key.key == Qt::Key_VolumeUp ? kVolumeKeyStep : -kVolumeKeyStep);
    return true;
  }
  if (key.key == Qt::Key_VolumeMute) {
    player_.invoke_toggle_mute();
    return true;
  }
  if (player_.get_sound_picture_open()) {
    // While the panel is open the other keys are reported as unused, so no shortcut fires behind
    // it.
    if (text != kEscape) return false;
    player_.set_sound_picture_open(false);
    return true;
  }
  // Both conditions are needed: a film outside full screen follows the rules of the page it is on.
  if (fullscreen && player_.get_vod_mode()) {
    if (text == kEscape) {
      player_.invoke_stop_vod_playback();
      return true;
    }
    // Keeps combinations such as Control+M from running the plain key's action.
    if (command) return false;
    // No channel numbers here: 9 and 0 are the volume, as in other players.
    if (text == u"9" || text == u"0") {
      player_.invoke_change_volume(text == u"0" ? kVolumeKeyStep : -kVolumeKeyStep);
      return true;
    }
    return bound_action("vod", text, true);
  }
  // Both cases are compared because Shift or Caps Lock can change the letter. The finder shortcut
  // below does the same.
  if (command && (text == u"f" || text == u"F")) {
    window_.invoke_show_page(QStringLiteral("search"));
    return true;
  }
  // Letters are the live page's actions, so finding a channel by name has a key of its own.
  if (command && (text == u"l" || text == u"L")) {
    // Full screen is left and the live page shown before the finder gets the focus, so that it is
    // requested on the page that is then current.
    if (fullscreen) player_.invoke_exit_fullscreen();
    if (window_.get_current_page() != u"live") window_.invoke_show_page(QStringLiteral("live"));
    live_.focus_channel_finder();
    return true;
  }
  // In full screen the live rules hold whichever page is underneath, so Esc always leaves it.
  const QString page = window_.get_current_page();
  if (!fullscreen && page == u"guide") return guide_page_key(key);
  // A film or series opened from Search: Escape goes back to the results.
  if (!fullscreen && (page == u"films" || page == u"series") && text == kEscape && search_.get_search_opened_title()) {
    // The flag is cleared on the way back, so a later Escape on these pages is not taken for
    // another return to the results.
    search_.set_search_opened_title(false);
    window_.invoke_show_page(QStringLiteral("search"));
    return true;
  }
  if (!fullscreen && page != u"live") return false;
  return live_page_key(key);
}

bool KeyHandler::guide_page_key(const KeyPress& key) {
  // The length test also makes the at(0) below valid, since a press can come with an empty text.
  if (key.control || key.meta || key.text.size() != 1) return false;
  if (key.text == kEscape) {
    window_.invoke_show_page(QStringLiteral("live"));
    return true;
  }
  static const std::pair<char16_t, const char*> kMoves[] = {
      {key_char::kUp, "up"},         {key_char::kDown, "down"},
      {key_char::kLeft, "left"},     {key_char::kRight, "right"},
      {key_char::kPageUp, "pageup"}, {key_char::kPageDown, "pagedown"},
      {key_char::kHome, "home"},     {u'\n', "enter"}};
  for (const auto& [c, name] : kMoves) {
    // A listed key counts as used whatever the guide answers; only the answer "fullscreen" has a
    // further effect here.
    if (key.text.at(0) != c) continue;
    // Return on the programme playing asks for full screen, as the panel's Watch does.
    if (guide_.invoke_guide_key(QString::fromLatin1(name)) == u"fullscreen") player_.invoke_toggle_fullscreen();
    return true;
  }
  return false;
}

// The number being typed lives in the side panel's text, and whether it is empty changes what
// Return, Backspace and Escape mean. These keys are therefore tested before the user's bindings.
bool KeyHandler::live_page_key(const KeyPress& key) {
  const QString& text = key.text;
  const QString typed = live_.get_side_panel_text();
  if (is_digit_key(text)) {
    // At the length limit a further digit is dropped but still used up, and note_digit_ is called
    // all the same. With "12" typed, pressing 3 makes "123".
    if (typed.size() < kTypedNumberMaxDigits) live_.set_side_panel_text(typed + text);
    if (note_digit_) note_digit_();
    return true;
  }
  // With nothing typed, Return goes on to the bindings, where it is full screen by default;
  // Backspace likewise becomes the previous channel.
  if (text == kReturn && !typed.isEmpty()) {
    live_.invoke_type_channel_number(typed);
    live_.set_side_panel_text(QString());
    return true;
  }
  if (text == kBackspace && !typed.isEmpty()) {
    live_.set_side_panel_text(QString());
    return true;
  }
  if (text == kEscape) {
    // Escape works in two steps: the first press clears a typed number, the next one leaves full
    // screen.
    if (typed.isEmpty()) {
      player_.invoke_exit_fullscreen();
    } else {
      live_.set_side_panel_text(QString());
    }
    return true;
  }
  if (key.control || key.meta) return false;
  return bound_action("live", text, false);
}

}  // namespace kr
