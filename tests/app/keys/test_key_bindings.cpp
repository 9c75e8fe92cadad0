// The key tables: names keys go by, the lookup per scope, the stored differences and the captions.
#include <gtest/gtest.h>

#include "db/settings.h"
#include "keys/channel_numbers.h"
#include "keys/key_bindings.h"
#include "spine/app_state.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

// Follows a key from its text to the action it triggers, then checks how channel numbers are
// matched and shown. A key's display name is the index into a table per scope, and only the
// differences from the built-in table are stored as a JSON setting. The fixture gives each test a
// fresh database inside the shared application state, so saving, raw stored text and lookup all
// meet in the same settings. The channel number tests need no database and work on plain values
// and lists.
class KeyBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = open_database(dir_.file("library.db"));
    // A fatal failure here ends `SetUp` and the test body is skipped, so no test runs on a state
    // without its database.
    ASSERT_TRUE(db) << display_core_error(db.error());
    state_->write()->db = std::move(*db);
  }
  // Writes the raw setting, bypassing `save_key_bindings`, so a test can plant text that saving
  // would not produce.
  void store(std::string_view key, std::optional<std::string> value) {
    ASSERT_TRUE(set_setting(state_->write()->db, key, value));
  }
  // An empty result means the setting is absent; a failed read throws from `value()` instead of
  // looking like absence.
  std::optional<std::string> stored(std::string_view key) { return get_setting(state_->write()->db, key).value(); }

  test::TempDir dir_;
  AppStateBox state_ = std::make_shared<BorrowCell<AppState>>();
};

QString ch(char16_t c) { return QString(QChar(c)); }

// A key without a name cannot be found in a table, so digits, control characters and lone
// surrogates are never bound. Letters are upper-cased, which makes "l" and "L" one key. The name
// may be longer than the key, as with "ß" and "SS", but a text of two characters is refused.
TEST(KeyDisplayName, NamedPrintableAndRefusedKeys) {
  const std::vector<std::pair<QString, std::optional<std::string>>> cases = {
      {ch(key_char::kUp), "↑"},
      {ch(key_char::kRight), "→"},
      {" ", "Space"},
      {"\n", "Enter"},
      {ch(0x08), "Backspace"},
      {"\t", "Tab"},
      {ch(key_char::kDelete), "Delete"},
      {ch(key_char::kPageDown), "Page Down"},
      {ch(key_char::kF1), "F1"},
      {ch(key_char::kF1 + 11), "F12"},
      {"l", "L"},
      {"L", "L"},
      {"ß", "SS"},
      {"é", "É"},
      {".", "."},
      {ch(key_char::kF1 + 12), std::nullopt},  // F13
      {ch(key_char::kInsert), std::nullopt},
      {ch(key_char::kOtherNamed), std::nullopt},
      {ch(0x1B), std::nullopt},
      {"0", std::nullopt},
      {"9", std::nullopt},
      {ch(0x06), std::nullopt},  // what Ctrl+F delivers
      {ch(0x7F), std::nullopt},
      {ch(0x9F), std::nullopt},
      {ch(0xD83D), std::nullopt},  // half of a surrogate pair
      {"", std::nullopt},
      {"ab", std::nullopt},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(key_display_name(text), name) << text.toStdString();
}

// An empty action means the key is unbound in that scope. Both "o" and "A" give the menu, as two
// keys may share an action.
TEST_F(KeyBindingsTest, BuiltInLookupPerScope) {
  struct Case {
    const char* scope;
    QString key;
    const char* action;
  };
  const std::vector<Case> cases = {
      {"live", ch(key_char::kUp), "channel-up"},
      {"live", "o", "menu"},
      {"live", "A", "menu"},
      {"live", "\n", "fullscreen"},
      {"live", "5", ""},
      {"live", ch(0x1B), ""},
      {"vod", "g", ""},
      {"vod", " ", "pause"},
      {"vod", "m", "mute"},
      {"vod", "\n", ""},
      {"other", "g", "guide"},  // any scope but vod is live TV
  };
  for (const auto& c : cases) EXPECT_EQ(lookup_key_action(state_, c.scope, c.key), c.action) << c.scope;
}

TEST_F(KeyBindingsTest, StoredDifferencesApplyAndRoundTrip) {
  KeyBindings bindings = built_in_key_bindings("live");
  // A to mute: A leaves menu, mute loses M.
  bindings.erase("M");
  bindings["A"] = "mute";
  save_key_bindings(state_, "live", bindings);
  // M needs an explicit empty entry, since leaving it out would mean the built-in mute. O is not
  // written because it still has its built-in action.
  EXPECT_EQ(stored("keys_live"), R"({"A":"mute","M":""})");
  EXPECT_EQ(stored("keys_vod"), std::nullopt);
  EXPECT_EQ(lookup_key_action(state_, "live", "a"), "mute");
  EXPECT_EQ(lookup_key_action(state_, "live", "m"), "");
  EXPECT_EQ(lookup_key_action(state_, "live", "o"), "menu");
  // The empty entry must remove M on loading; a key mapped to empty text would make the two tables
  // differ.
  EXPECT_EQ(load_key_bindings(state_, "live"), bindings);

  // Back to the built-in table deletes the setting rather than storing an empty object.
  save_key_bindings(state_, "live", built_in_key_bindings("live"));
  EXPECT_EQ(stored("keys_live"), std::nullopt);
}

// The first four values are each rejected as a whole: text after the object, a value that is not a
// string, an array, and no JSON at all. The last is the valid counterpart, which shows that M
// really is unbound once the text parses.
TEST_F(KeyBindingsTest, MalformedDifferencesLeaveTheBuiltInTable) {
  for (const char* value : {R"({"M":""} x)", R"({"M":1})", R"(["M"])", "not json", R"({"M":""})"}) {
    store("keys_live", value);
    const bool valid = std::string_view(value) == R"({"M":""})";
    EXPECT_EQ(lookup_key_action(state_, "live", "m"), valid ? "" : "mute") << value;
  }
  // White space after the object is fine; actions outside the table stay bound.
  store("keys_live", "{\"P\":\"teleport\"}\n\t ");
  EXPECT_EQ(lookup_key_action(state_, "live", "p"), "teleport");
}

// Ids are matched exactly within their scope, so "guide" in the films scope and "Pause" with a
// capital come back unchanged.
TEST(KeyActionCaption, ByScopeWithTheIdAsFallback) {
  EXPECT_EQ(key_action_caption("live", "guide"), "TV guide");
  EXPECT_EQ(key_action_caption("vod", "guide"), "guide");
  EXPECT_EQ(key_action_caption("vod", "menu"), "Sound, subtitles and picture");
  EXPECT_EQ(key_action_caption("live", "Pause"), "Pause");
}

TEST(ChannelNumbers, MatchesAndCaptionLines) {
  EXPECT_TRUE(channel_number_matches(7, "7"));
  EXPECT_TRUE(channel_number_matches(0, "0"));
  // A leading zero does not match, so the typed text must be the number's own decimal form.
  EXPECT_FALSE(channel_number_matches(7, "07"));
  EXPECT_FALSE(channel_number_matches(std::nullopt, ""));
  // One past the 32-bit maximum: a parse that stopped at the limit would wrongly match here.
  EXPECT_FALSE(channel_number_matches(4294967295u, "4294967296"));
  EXPECT_EQ(channel_caption_line(12, "News"), "12 · News");
  EXPECT_EQ(channel_caption_line(12, std::nullopt), "12");
  EXPECT_EQ(channel_caption_line(std::nullopt, "News"), "News");
  EXPECT_EQ(channel_caption_line(std::nullopt, std::nullopt), "");
}

// Channels of playlists, each `{playlist, number}` (0 for none), in list order.
std::vector<Channel> listed(std::initializer_list<std::pair<int64_t, uint32_t>> entries) {
  std::vector<Channel> out;
  for (const auto& [playlist, number] : entries) {
    Channel c;
    c.playlist_id = playlist;
    // The position in the list makes each key distinct, even when playlist and number repeat.
    c.source_key = std::to_string(out.size());
    if (number) c.number = number;
    out.push_back(c);
  }
  return out;
}

// A playlist whose range meets the numbers before it is shifted by the highest number shown so
// far. After 1, 2, 12 the shift is 12, so 1, 2, 6 become 13, 14, 18. One shift serves the whole
// playlist, so gaps survive: 40 and 60 after 50 become 90 and 110. In the last case 4294967290 + 7
// does not fit in 32 bits, so 7 is shown unshifted.
TEST(ChannelNumbers, APlaylistThatWouldRepeatNumbersContinuesAfterTheOnesBefore) {
  struct Case {
    const char* what;
    std::vector<Channel> channels;
    std::vector<std::optional<uint32_t>> shown;
  };
  const std::vector<Case> cases = {
      {"one playlist keeps its numbers", listed({{1, 3}, {1, 1}, {1, 2}}), {3, 1, 2}},
      {"a second playlist numbered from 1 again follows the first's highest",
       listed({{1, 1}, {1, 2}, {1, 12}, {2, 1}, {2, 2}, {2, 6}}),
       {1, 2, 12, 13, 14, 18}},
      {"numbers that do not meet stay as they are", listed({{1, 1}, {1, 2}, {2, 100}, {2, 101}}), {1, 2, 100, 101}},
      {"a range that starts inside the one before moves as a whole",
       listed({{1, 1}, {1, 50}, {2, 40}, {2, 60}}),
       {1, 50, 90, 110}},
      {"unnumbered channels count by their place in the list",
       listed({{1, 0}, {1, 0}, {1, 0}, {2, 1}, {2, 2}}),
       {std::nullopt, std::nullopt, std::nullopt, 4, 5}},
      {"a third playlist follows both", listed({{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}}), {1, 2, 3, 4, 5}},
      {"an offset past 32 bits leaves the own number", listed({{1, 4294967290u}, {2, 7}}), {4294967290u, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Computed once from the whole list, because a playlist's shift depends on the playlists
    // before it; each channel is then shown using the same offsets.
    const auto offsets = channel_number_offsets(c.channels);
    std::vector<std::optional<uint32_t>> shown;
    for (const Channel& ch : c.channels) shown.push_back(shown_channel_number(ch, offsets));
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace kr
