#pragma once
// The main window's key handling: what a key press means given the window's state (video ad, full-screen
// bar, sound and picture panel, a film in full screen, search, typed channel numbers, the guide grid, a
// title opened from Search), and the one
// registry of action ids that keys, menu entries and buttons all run.

#include <QString>
#include <Qt>
#include <functional>
#include <string_view>
#include <vector>

namespace kr {

class AdSlots;
class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;
class SearchScreen;
class WindowScreen;

// Runs an action id of the scope (vod: a film or episode in full screen) by raising its window callback.
// False, and nothing raised, for an empty or unknown id; ids match exactly.
bool handle_shortcut(WindowScreen& window_screen, LiveScreen& live_screen, PlayerScreen& player_screen,
                     std::string_view action, bool vod_scope);
// The ids each scope knows, in registry order.
std::vector<std::string_view> shortcut_action_ids(bool vod_scope);

inline constexpr int kTypedNumberMaxDigits = 5;
// A volume key's step, in per cent.
inline constexpr int kVolumeKeyStep = 5;

struct KeyPress {
  QString text;  // as normalise_key_text gives it
  bool control = false;
  bool meta = false;
  int key = 0;  // Qt's key code, for the keys that have no text (the keyboard's volume keys)
};

class KeyHandler {
 public:
  // `note_digit` moves the typed number's deadline (the window's number-entry timer tunes it once it
  // passes).
  KeyHandler(WindowScreen& window_screen, LiveScreen& live_screen, PlayerScreen& player_screen,
             DialogsScreen& dialogs_screen, GuideScreen& guide_screen, SearchScreen& search_screen, AdSlots* ads,
             std::function<void()> note_digit);

  // Whether the key was used; an unused key goes on to the toolkit.
  bool key_pressed(const KeyPress& key);
  // From a raw key event: Qt's key code, its text and its modifier flags.
  bool key_event(int key, const QString& text, int modifiers);

 private:
  bool live_page_key(const KeyPress& key);
  bool guide_page_key(const KeyPress& key);
  bool bound_action(std::string_view scope, const QString& text, bool vod_scope);
  // Recording by its key says so, and which key stops it: a letter pressed by chance is not silent.
  void record_by_key(const QString& text);

  WindowScreen& window_;
  LiveScreen& live_;
  PlayerScreen& player_;
  DialogsScreen& dialogs_;
  GuideScreen& guide_;
  SearchScreen& search_;
  AdSlots* ads_;
  std::function<void()> note_digit_;
};

}  // namespace kr
