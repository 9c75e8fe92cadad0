#include "keys/key_settings.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <optional>

#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "keys/key_bindings.h"
#include "live_screen.h"
#include "player_screen.h"
#include "record_model.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "settings_sections.h"
#include "spine/event_actions.h"
#include "spine/setting_saved.h"
#include "window_screen.h"

namespace kr {

namespace {

constexpr int32_t kKeyboardSection = settings_section("keyboard");

// Where the key sits among the action's default keys; others sort after them.
size_t default_position(std::string_view scope, std::string_view action_id, const std::string& key) {
  size_t position = 0;
  for (const KeyAction& action : key_actions(scope)) {
    if (action_id != action.id) continue;
    for (const char* k : action.default_keys) {
      if (key == k) return position;
      ++position;
    }
  }
  return 99;
}

std::optional<std::string> first_key(const KeyBindings& bindings, std::string_view scope, std::string_view action) {
  auto keys = sorted_keys_for_action(scope, bindings, action);
  if (keys.empty()) return std::nullopt;
  return keys.front();
}

struct HintPiece {
  std::vector<const char*> actions;
  const char* words;  // after the keys
};

std::string hint_line(std::string_view scope, const KeyBindings& bindings, const std::vector<HintPiece>& pieces) {
  std::string line;
  for (const HintPiece& piece : pieces) {
    std::string text;
    bool complete = true;
    for (const char* action : piece.actions) {
      auto key = first_key(bindings, scope, action);
      if (!key) {
        complete = false;
        break;
      }
      text += *key + " ";
    }
    if (!complete) continue;
    text += piece.words;
    if (!line.empty()) line += " · ";
    line += text;
  }
  return line;
}

void set_rows(SettingsScreen& window, const AppStateBox& state, std::string_view scope) {
  auto model = std::make_shared<RecordListModel<KeyRowData>>(build_key_rows(scope, load_key_bindings(state, scope)));
  if (scope == "vod") {
    window.set_key_rows_vod(model);
  } else {
    window.set_key_rows_live(model);
  }
}

}  // namespace

std::vector<std::string> sorted_keys_for_action(std::string_view scope, const KeyBindings& bindings,
                                                std::string_view action_id) {
  std::vector<std::string> keys;
  for (const auto& [key, action] : bindings)
    if (action == action_id) keys.push_back(key);
  // The map gives byte order already; a stable sort keeps it within the same position.
  std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
    return default_position(scope, action_id, a) < default_position(scope, action_id, b);
  });
  return keys;
}

std::vector<KeyRowData> build_key_rows(std::string_view scope, const KeyBindings& bindings) {
  std::vector<KeyRowData> rows;
  for (const KeyAction& action : key_actions(scope)) {
    KeyRowData row;
    row.action = QString::fromUtf8(action.id);
    row.caption = QString::fromUtf8(action.caption);
    for (const std::string& key : sorted_keys_for_action(scope, bindings, action.id))
      row.keys.push_back(QString::fromStdString(key));
    row.unassigned = row.keys.isEmpty();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string live_key_hint(const KeyBindings& live) {
  return hint_line("live", live,
                   {{{"channel-up", "channel-down"}, "channel"},
                    {{"fullscreen"}, "full screen"},
                    {{"pause"}, "pause"},
                    {{"rewind", "forward"}, "skip"},
                    {{"previous"}, "previous"},
                    {{}, "type a number"},
                    {{}, "Ctrl+L find a channel"},
                    {{"menu"}, "sound and picture"}});
}

std::string fullscreen_key_hint(const KeyBindings& vod) {
  return hint_line(
      "vod", vod,
      {{{"pause"}, "pause"}, {{"rewind", "forward"}, "skip"}, {{"menu"}, "sound and picture"}, {{}, "Esc stop"}});
}

void refresh_key_rows(LiveScreen& live_screen, PlayerScreen& player_screen, SettingsScreen& settings_screen,
                      const AppStateBox& state) {
  set_rows(settings_screen, state, "live");
  set_rows(settings_screen, state, "vod");
  live_screen.set_key_hint_live(QString::fromStdString(live_key_hint(load_key_bindings(state, "live"))));
  player_screen.set_key_hint_fullscreen(QString::fromStdString(fullscreen_key_hint(load_key_bindings(state, "vod"))));
}

void capture_key(const KeySettingsScreens& w, const AppStateBox& state, const QString& key_text) {
  const std::string waiting = w.settings.get_key_capture_action().toStdString();
  w.settings.set_key_capture_action(QString());
  const size_t colon = waiting.find(':');
  if (colon == std::string::npos) return;
  const std::string scope = waiting.substr(0, colon);
  const std::string action = waiting.substr(colon + 1);
  const auto name = key_display_name(key_text);
  if (!name)
    return show_toast(
        w.dialogs, QStringLiteral("That key keeps its job: Esc, the number keys and Ctrl shortcuts cannot be changed"));
  KeyBindings bindings = load_key_bindings(state, scope);
  std::optional<std::string> old;
  if (auto it = bindings.find(*name); it != bindings.end()) old = it->second;
  std::erase_if(bindings, [&](const auto& entry) { return entry.second == action; });
  bindings[*name] = action;
  if (!setting_saved(w.dialogs, save_key_bindings(state, scope, bindings)))
    return refresh_key_rows(w.live, w.player, w.settings, state);
  const std::string caption = key_action_caption(scope, action);
  const bool orphaned = old && *old != action &&
                        std::none_of(bindings.begin(), bindings.end(), [&](const auto& e) { return e.second == *old; });
  const std::string notice =
      orphaned ? *name + " now does “" + caption + "”. “" + key_action_caption(scope, *old) + "” has no key any more."
               : *name + " now does “" + caption + "”";
  show_toast(w.dialogs, QString::fromStdString(notice));
  refresh_key_rows(w.live, w.player, w.settings, state);
}

void clear_action_keys(const KeySettingsScreens& w, const AppStateBox& state, const std::string& scope,
                       const std::string& action_id) {
  KeyBindings bindings = load_key_bindings(state, scope);
  std::erase_if(bindings, [&](const auto& entry) { return entry.second == action_id; });
  setting_saved(w.dialogs, save_key_bindings(state, scope, bindings));
  refresh_key_rows(w.live, w.player, w.settings, state);
}

void reset_keys(const KeySettingsScreens& w, const AppStateBox& state, const std::string& scope) {
  const Status written = setting::write(state->write()->db, key_bindings_setting(scope), std::nullopt);
  if (setting_saved(w.dialogs, written)) show_toast(w.dialogs, QStringLiteral("Keys back as they came"));
  refresh_key_rows(w.live, w.player, w.settings, state);
}

void refresh_key_rows_if_shown(const KeyRowScreens& w, const AppStateBox& state) {
  if (w.window.get_current_page() == QStringLiteral("settings") &&
      w.settings.get_settings_section_index() == kKeyboardSection)
    refresh_key_rows(w.live, w.player, w.settings, state);
}

void register_keys(const KeySettingsScreens& w, const AppStateBox& state) {
  refresh_key_rows(w.live, w.player, w.settings, state);
  const WeakScreens weak(w);
  w.settings.on_capture_key(
      guarded(weak, [state](const KeySettingsScreens& s, const QString& key) { capture_key(s, state, key); }));
  w.settings.on_clear_key_binding(
      guarded(weak, [state](const KeySettingsScreens& s, const QString& scope, const QString& action) {
        clear_action_keys(s, state, scope.toStdString(), action.toStdString());
      }));
  w.settings.on_reset_keys(guarded(
      weak, [state](const KeySettingsScreens& s, const QString& scope) { reset_keys(s, state, scope.toStdString()); }));
}

}  // namespace kr
