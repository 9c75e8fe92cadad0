/*
 * Maps key presses to action ids for two scopes, live TV and films. The built-in tables give the
 * default bindings, and the settings hold only what the user changed, so load_key_bindings lays
 * those differences over the defaults and save_key_bindings works them out again.
 * lookup_key_action turns the key's text into a name and looks that name up in the merged map. The
 * names in the tables must therefore be spelled exactly as key_display_name gives them.
 */
#include "keys/key_bindings.h"

#include <array>
#include <nlohmann/json.hpp>

#include "db/settings_table.h"

namespace kr {

namespace {

// The table is static because key_actions returns a span into it, which must stay valid after the
// call. The ids are also what stored settings refer to, so renaming one leaves saved bindings
// pointing at an action that no longer exists.
const std::vector<KeyAction>& live_actions() {
  static const std::vector<KeyAction> table = {
      {"channel-up", "Channel up", {"↑"}},
      {"channel-down", "Channel down", {"↓"}},
      {"rewind", "Rewind", {"←"}},
      {"forward", "Skip forward", {"→"}},
      {"pause", "Pause and play", {"Space"}},
      {"fullscreen", "Full screen", {"Enter"}},
      {"previous", "Previous channel", {"Backspace"}},
      {"live", "Back to live", {"L"}},
      {"menu", "Sound, subtitles and picture", {"O", "A"}},
      {"picture", "Next picture size", {"Z"}},
      {"favourite", "Add to or remove from Favourites", {"F"}},
      {"mute", "Mute", {"M"}},
      {"volume-down", "Volume down", {"/", "-"}},
      {"volume-up", "Volume up", {"*", "+"}},
      {"record", "Record", {"R"}},
      {"guide", "TV guide", {"G"}},
      {"multiview", "Multiview", {"V"}},
  };
  return table;
}

const std::vector<KeyAction>& vod_actions() {
  static const std::vector<KeyAction> table = {
      {"pause", "Pause and play", {"Space"}},
      {"rewind", "Rewind", {"←"}},
      {"forward", "Skip forward", {"→"}},
      {"menu", "Sound, subtitles and picture", {"O", "A"}},
      {"mute", "Mute", {"M"}},
      {"volume-down", "Volume down", {"/", "-"}},
      {"volume-up", "Volume up", {"*", "+"}},
  };
  return table;
}

struct NamedKey {
  char16_t key;
  const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    {key_char::kUp, "↑"},
    {key_char::kDown, "↓"},
    {key_char::kLeft, "←"},
    {key_char::kRight, "→"},
    {u' ', "Space"},
    {u'\n', "Enter"},
    {u'\b', "Backspace"},
    {u'\t', "Tab"},
    {key_char::kDelete, "Delete"},
    {key_char::kPageUp, "Page Up"},
    {key_char::kPageDown, "Page Down"},
    {key_char::kHome, "Home"},
    {key_char::kEnd, "End"},
};

// The table is searched before key_display_name applies its refusals, since Enter, Backspace and
// Tab are control characters that would otherwise get no name. Function keys are numbered from
// kF1, so kF1 + 3 gives "F4" and anything from kF1 + 12 gives none.
std::optional<std::string> named_key(char16_t c) {
  for (const NamedKey& named : kNamedKeys)
    if (named.key == c) return named.name;
  if (c >= key_char::kF1 && c < key_char::kF1 + 12) return "F" + std::to_string(c - key_char::kF1 + 1);
  return std::nullopt;
}

}  // namespace

std::span<const KeyAction> key_actions(std::string_view scope) {
  return scope == "vod" ? std::span<const KeyAction>(vod_actions()) : std::span<const KeyAction>(live_actions());
}

// An action with several default keys gets one entry for each: "O" and "A" both lead to "menu".
KeyBindings built_in_key_bindings(std::string_view scope) {
  KeyBindings bindings;
  for (const KeyAction& action : key_actions(scope))
    for (const char* key : action.default_keys) bindings[key] = action.id;
  return bindings;
}

std::string key_action_caption(std::string_view scope, std::string_view action_id) {
  for (const KeyAction& action : key_actions(scope))
    if (action_id == action.id) return action.caption;
  return std::string(action_id);
}

std::optional<std::string> key_display_name(const QString& key_text) {
  if (key_text.size() != 1) return std::nullopt;
  const char16_t c = key_text.at(0).unicode();
  if (auto name = named_key(c)) return name;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
  if (c >= u'0' && c <= u'9') return std::nullopt;
  // The rest of the private-use block stands for special keys that cannot be bound (F13 on, Insert, …).
  if (c >= key_char::kF1 && c <= key_char::kOtherNamed) return std::nullopt;
  // A lone surrogate is half a character: no name.
  if (key_text.at(0).isSurrogate()) return std::nullopt;
  // Upper case makes a letter one key with or without Shift: "f" and "F" are both bound as "F".
  return key_text.toUpper().toStdString();
}

const setting::Text& key_bindings_setting(std::string_view scope) {
  // The scope test has to agree with the one in key_actions, or differences would be stored
  // against the wrong table.
  return scope == "vod" ? setting::kKeysVod : setting::kKeysLive;
}

KeyBindings load_key_bindings(const AppStateBox& state, std::string_view scope) {
  KeyBindings bindings = built_in_key_bindings(scope);
  // The lambda limits the hold on the state to the read; it ends before the text is parsed.
  const std::optional<std::string> stored = [&] {
    auto s = state->write();
    return setting::read(s->db, key_bindings_setting(scope));
  }();
  if (!stored) return bindings;
  // Only an object of texts counts, with nothing but white space after it.
  const nlohmann::json value = nlohmann::json::parse(*stored, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return bindings;
  // The values are all checked before one is applied, so a single wrong type leaves the built-in
  // bindings whole instead of half changed.
  for (const auto& [key, action] : value.items())
    if (!action.is_string()) return bindings;
  for (const auto& [key, action] : value.items()) {
    const std::string id = action.get<std::string>();
    // An empty id takes a built-in key away. {"M":"","Q":"mute"} moves mute from M to Q; without
    // the "M" entry both keys would mute.
    if (id.empty()) {
      bindings.erase(key);
    } else {
      bindings[key] = id;
    }
  }
  return bindings;
}

std::map<std::string, std::string> key_binding_differences(std::string_view scope, const KeyBindings& bindings) {
  const KeyBindings built_in = built_in_key_bindings(scope);
  std::map<std::string, std::string> differences;
  for (const auto& [key, action] : bindings) {
    auto it = built_in.find(key);
    if (it == built_in.end() || it->second != action) differences[key] = action;
  }
  // A removed key does not occur in the bindings, so only a walk over the built-in table finds it.
  for (const auto& [key, action] : built_in)
    if (!bindings.contains(key)) differences[key] = "";
  return differences;
}

Status save_key_bindings(const AppStateBox& state, std::string_view scope, const KeyBindings& bindings) {
  const auto differences = key_binding_differences(scope, bindings);
  std::optional<std::string> value;
  // With no differences the value stays none, which is distinct from storing an empty object.
  if (!differences.empty()) value = nlohmann::json(differences).dump();
  auto s = state->write();
  return setting::write(s->db, key_bindings_setting(scope), value);
}

std::string lookup_key_action(const AppStateBox& state, std::string_view scope, const QString& key_text) {
  const auto name = key_display_name(key_text);
  // A key without a name returns before the settings are read.
  if (!name) return {};
  const KeyBindings bindings = load_key_bindings(state, scope);
  auto it = bindings.find(*name);
  return it == bindings.end() ? std::string() : it->second;
}

}  // namespace kr
