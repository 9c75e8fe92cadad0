/*
 * Turns the text stored for a setting into a typed value by the rule of its key's type, and writes
 * values back as text. For switches and lists a read goes from stored_text through view to the
 * parse overload of the key's type, which also settles the fallback. Numbers and plain text skip
 * parse and give none instead of a default. Writes go straight to set_setting and return its
 * status.
 */
#include "db/settings_table.h"

#include <array>
#include <charconv>

#include "base/text.h"
#include "db/settings.h"

namespace kr::setting {

namespace {

// kSwitches and kIndexes: every switch and index row of the table.
#include "settings_lists.inc"

// The view borrows from `text`. In the read functions that is a temporary living to the end of the
// full expression, long enough for parse, which returns a plain value.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

std::string follow_key(std::string_view reference) { return std::string(kFollowPrefix) + std::string(reference); }

bool parse(const Switch& key, std::optional<std::string_view> stored) { return stored ? *stored == "1" : key.fallback; }

bool parse(const OffOnlyForZero&, std::optional<std::string_view> stored) { return !stored || *stored != "0"; }

size_t parse(const Index& key, std::optional<std::string_view> stored) {
  if (!stored) return key.fallback;
  std::string_view text = *stored;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!is_ascii_digits(text)) return key.fallback;
  size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // With kBuffer (fallback 1, count 3), "+2" gives 2, while "3" is past the end and gives 1, as do
  // digits too large for size_t.
  if (ec != std::errc() || end != text.data() + text.size() || value >= key.count) return key.fallback;
  return value;
}

// A Choice has no fallback of its own: kUpdateEvery, with count 4, reads "4" as 0.
size_t parse(const Choice& key, std::optional<std::string_view> stored) { return parse_choice(stored, key.count); }

std::optional<std::string> stored_text(Db& db, std::string_view name) {
  auto stored = get_setting(db, name);
  // A failed query becomes none here, so readers cannot tell it from an absent key.
  if (!stored) return std::nullopt;
  return std::move(*stored);
}

bool read(Db& db, const Switch& key) { return parse(key, view(stored_text(db, key.name))); }
bool read(Db& db, const OffOnlyForZero& key) { return parse(key, view(stored_text(db, key.name))); }
size_t read(Db& db, const Index& key) { return parse(key, view(stored_text(db, key.name))); }
size_t read(Db& db, const Choice& key) { return parse(key, view(stored_text(db, key.name))); }
std::optional<std::string> read(Db& db, const Text& key) { return stored_text(db, key.name); }

// None covers an absent key, a failed read and text that does not parse; Number carries no
// default, so the caller supplies one.
std::optional<uint32_t> read_u32(Db& db, const Number& key) {
  const auto text = stored_text(db, key.name);
  return text ? parse_decimal<uint32_t>(*text) : std::nullopt;
}

std::optional<int32_t> read_i32(Db& db, const Number& key) {
  const auto text = stored_text(db, key.name);
  return text ? parse_decimal<int32_t>(*text) : std::nullopt;
}

std::optional<int64_t> read_i64(Db& db, const Number& key) {
  const auto text = stored_text(db, key.name);
  return text ? parse_decimal_i64(*text) : std::nullopt;
}

Status write(Db& db, const Switch& key, bool on) { return set_setting(db, key.name, on ? "1" : "0"); }
Status write(Db& db, const OffOnlyForZero& key, bool on) { return set_setting(db, key.name, on ? "1" : "0"); }
// The index is stored without a check against count: 3 written to kBuffer reads back as its
// fallback, 1.
Status write(Db& db, const Index& key, int64_t index) { return set_setting(db, key.name, std::to_string(index)); }
Status write(Db& db, const Choice& key, int64_t index) { return set_setting(db, key.name, std::to_string(index)); }
Status write(Db& db, const Number& key, int64_t value) { return set_setting(db, key.name, std::to_string(value)); }
Status write(Db& db, const Text& key, const std::optional<std::string>& text) {
  return set_setting(db, key.name, text);
}

// Points to the table's own key, not a copy; null for a name that is not in kSwitches.
const Switch* find_switch(std::string_view name) {
  for (const Switch* key : kSwitches)
    if (key->name == name) return key;
  return nullptr;
}

const Index* find_index(std::string_view name) {
  for (const Index* key : kIndexes)
    if (key->name == name) return key;
  return nullptr;
}

}  // namespace kr::setting
