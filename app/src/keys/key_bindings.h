#pragma once
// The key bindings of the two scopes: the built-in tables, the names keys go by, the user's stored
// differences, and the lookup the window's key handler asks.

#include <QString>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/settings_table.h"
#include "key_event_text.h"
#include "spine/app_state.h"

namespace kr {

struct KeyAction {
  const char* id;
  const char* caption;
  std::vector<const char*> default_keys;
};

// Key name to action id, in the byte order of the names.
using KeyBindings = std::map<std::string, std::string>;

// "vod" is the films-and-series table; every other scope text is live TV.
std::span<const KeyAction> key_actions(std::string_view scope);
// Where a scope's differences from the built-in keys are stored.
const setting::Text& key_bindings_setting(std::string_view scope);
KeyBindings built_in_key_bindings(std::string_view scope);
// The caption of the scope's action, or the id itself when the scope has no such action.
std::string key_action_caption(std::string_view scope, std::string_view action_id);

// The name a key goes by in the bindings and on screen, or none for a key that cannot be bound (Escape,
// digits, control characters, unnamed special keys, anything but exactly one character).
std::optional<std::string> key_display_name(const QString& key_text);

// The built-in bindings with the stored differences ("keys_<scope>") applied; a missing, unreadable or
// malformed setting leaves the built-in bindings.
KeyBindings load_key_bindings(const AppStateBox& state, std::string_view scope);
// Stores what `bindings` changes of the built-in table, as a compact JSON object; no change deletes the
// setting.
Status save_key_bindings(const AppStateBox& state, std::string_view scope, const KeyBindings& bindings);
// The differences as stored: key name to action id, "" for a built-in key that was unbound.
std::map<std::string, std::string> key_binding_differences(std::string_view scope, const KeyBindings& bindings);

// The action the key runs in the scope, or "" (read from the settings anew on every call).
std::string lookup_key_action(const AppStateBox& state, std::string_view scope, const QString& key_text);

}  // namespace kr
