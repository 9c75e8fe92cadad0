#include "keys/key_handler.h"

#include <limits>
#include <vector>

#include "ad_slots.h"
#include "keys/key_text.h"
#include "main_window.h"

namespace kr {

namespace {

const QString kEscape = QString(QChar(0x1B));
const QString kBackspace = QString(QChar(0x08));
const QString kReturn = QStringLiteral("\n");

struct ShortcutAction {
  std::string_view id;
  std::function<void(MainWindow&)> run;
};

int next_picture_size(int index) { return index == std::numeric_limits<int>::max() ? index : index + 1; }

const std::vector<ShortcutAction>& live_registry() {
  static const std::vector<ShortcutAction> registry = {
      {"channel-up", [](MainWindow& w) { w.invoke_tune_channel_index(-1); }},
      {"channel-down", [](MainWindow& w) { w.invoke_tune_channel_index(1); }},
      {"rewind", [](MainWindow& w) { w.invoke_skip_step(-1); }},
      {"forward", [](MainWindow& w) { w.invoke_skip_step(1); }},
      {"pause", [](MainWindow& w) { w.invoke_pause_clicked(); }},
      {"fullscreen", [](MainWindow& w) { w.invoke_toggle_fullscreen(); }},
      {"previous", [](MainWindow& w) { w.invoke_previous_channel(); }},
      {"live", [](MainWindow& w) { w.invoke_resume_playback(); }},
      {"menu", [](MainWindow& w) { w.invoke_open_sound_and_picture(); }},
      {"picture", [](MainWindow& w) { w.invoke_choose_picture_size(next_picture_size(w.get_picture_size_index())); }},
      {"favourite", [](MainWindow& w) { w.invoke_toggle_current_favourite(); }},
      {"mute", [](MainWindow& w) { w.invoke_toggle_mute(); }},
      {"record", [](MainWindow& w) { w.invoke_toggle_recording_current(); }},
      {"guide", [](MainWindow& w) { w.invoke_show_page(QStringLiteral("guide")); }},
      {"multiview", [](MainWindow& w) { w.invoke_show_multiview(); }},
  };
  return registry;
}

const std::vector<ShortcutAction>& vod_registry() {
  static const std::vector<ShortcutAction> registry = {
      {"pause", [](MainWindow& w) { w.invoke_toggle_vod_pause(); }},
      {"rewind", [](MainWindow& w) { w.invoke_skip_vod(-1); }},
      {"forward", [](MainWindow& w) { w.invoke_skip_vod(1); }},
      {"menu", [](MainWindow& w) { w.invoke_open_sound_and_picture(); }},
      {"mute", [](MainWindow& w) { w.invoke_toggle_mute(); }},
  };
  return registry;
}

bool is_digit_key(const QString& text) { return text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9'; }

}  // namespace

bool handle_shortcut(MainWindow& window, std::string_view action, bool vod_scope) {
  if (action.empty()) return false;
  for (const ShortcutAction& entry : vod_scope ? vod_registry() : live_registry()) {
    if (entry.id != action) continue;
    entry.run(window);
    return true;
  }
  return false;
}

std::vector<std::string_view> shortcut_action_ids(bool vod_scope) {
  std::vector<std::string_view> ids;
  for (const ShortcutAction& entry : vod_scope ? vod_registry() : live_registry()) ids.push_back(entry.id);
  return ids;
}

KeyHandler::KeyHandler(MainWindow& window, AdSlots* ads, std::function<void()> note_digit)
    : window_(window), ads_(ads), note_digit_(std::move(note_digit)) {}

bool KeyHandler::key_event(int key, const QString& text, int modifiers) {
  const auto flags = Qt::KeyboardModifiers::fromInt(modifiers);
  return key_pressed(
      {normalise_key_text(key, text, flags), flags.testFlag(Qt::ControlModifier), flags.testFlag(Qt::MetaModifier)});
}

bool KeyHandler::bound_action(std::string_view scope, const QString& text, bool vod_scope) {
  const QString action = window_.invoke_action_for_key(QString::fromUtf8(scope.data(), scope.size()), text);
  return handle_shortcut(window_, action.toStdString(), vod_scope);
}

bool KeyHandler::key_pressed(const KeyPress& key) {
  const QString& text = key.text;
  const bool command = key.control || key.meta;
  // A full-screen video ad takes every key; Escape and Backspace skip it.
  if (ads_ && ads_->get_video_ad().present) {
    if (text == kEscape || text == kBackspace) ads_->invoke_skip_video_ad();
    return true;
  }
  const bool fullscreen = window_.get_fullscreen_mode();
  if (fullscreen) window_.show_player_bar();
  if (window_.get_sound_picture_open()) {
    if (text != kEscape) return false;
    window_.set_sound_picture_open(false);
    return true;
  }
  if (fullscreen && window_.get_vod_mode()) {
    if (text == kEscape) {
      window_.invoke_stop_vod_playback();
      return true;
    }
    if (command) return false;
    return bound_action("vod", text, true);
  }
  if (command && (text == u"f" || text == u"F")) {
    window_.invoke_show_page(QStringLiteral("search"));
    return true;
  }
  // In full screen the live rules hold whichever page is underneath, so Esc always leaves it.
  if (!fullscreen && window_.get_current_page() != u"live") return false;
  return live_page_key(key);
}

bool KeyHandler::live_page_key(const KeyPress& key) {
  const QString& text = key.text;
  const QString typed = window_.get_side_panel_text();
  if (is_digit_key(text)) {
    if (typed.size() < kTypedNumberMaxDigits) window_.set_side_panel_text(typed + text);
    if (note_digit_) note_digit_();
    return true;
  }
  if (text == kReturn && !typed.isEmpty()) {
    window_.invoke_type_channel_number(typed);
    window_.set_side_panel_text(QString());
    return true;
  }
  if (text == kBackspace && !typed.isEmpty()) {
    window_.set_side_panel_text(QString());
    return true;
  }
  if (text == kEscape) {
    if (typed.isEmpty()) {
      window_.invoke_exit_fullscreen();
    } else {
      window_.set_side_panel_text(QString());
    }
    return true;
  }
  if (key.control || key.meta) return false;
  return bound_action("live", text, false);
}

}  // namespace kr
