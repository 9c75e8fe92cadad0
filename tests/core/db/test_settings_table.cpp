/*
 * Runs the typed setting keys over a shared list of stored texts and checks what each kind of
 * reader makes of them. Each round stores a text under the key's name, or removes the key, and
 * then reads it back through the typed call. Switches, indexes and choices resolve bad input to a
 * value, while numbers and texts can answer with nothing. Further tests check the exact text that
 * writes leave, reads without a settings table, and looking up keys by name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/settings.h"
#include "db/settings_table.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

using namespace setting;

using SettingsTableTest = test::DbTest;

// Odd and old texts a library or a restored backup may hold, each with the entry it names as an index (none:
// no index at all).
const std::vector<std::pair<std::optional<std::string>, std::optional<uint64_t>>> kStoredIndexes = {
    {std::nullopt, std::nullopt},
    {"", std::nullopt},
    {"0", 0},
    {"1", 1},
    {"2", 2},
    {"5", 5},
    {"7", 7},
    {"+1", 1},
    {"++1", std::nullopt},
    {"+-1", std::nullopt},
    {"-1", std::nullopt},
    {"-0", std::nullopt},
    {"00", 0},
    {"01", 1},
    {"+0", 0},
    {"+", std::nullopt},
    {" 1", std::nullopt},
    {"1 ", std::nullopt},
    {"0x1", std::nullopt},
    {"1.0", std::nullopt},
    {"1e1", std::nullopt},
    {"true", std::nullopt},
    {"255", 255},
    {"256", 256},
    {"18446744073709551615", 18446744073709551615u},
    {"18446744073709551616", std::nullopt},
    {"99999999999999999999", std::nullopt},
};

std::vector<std::optional<std::string>> stored_texts() {
  std::vector<std::optional<std::string>> out;
  for (const auto& [stored, index] : kStoredIndexes) out.push_back(stored);
  // These have no entry in the index table because they matter to switches and texts. The last
  // literal is split since a hex escape swallows every hex digit after it, and the 1 would
  // otherwise become part of the escape.
  for (const char* more : {"yes", "on", "false", "no", "1\n",
                           "\xef\xbb\xbf"
                           "1"})
    out.emplace_back(more);
  return out;
}

class StoredKeys : public SettingsTableTest {
 protected:
  // An empty value removes the key, which clears what the round before left and makes the absent
  // case real.
  void store(std::string_view name, const std::optional<std::string>& value) {
    ASSERT_OK(set_setting(db_, name, value));
  }
};

TEST_F(StoredKeys, SwitchesAreOnOnlyForOneAndKeepTheirDefaults) {
  // The bool beside each key is what it reads as when nothing is stored.
  const std::vector<std::pair<Switch, bool>> keys = {
      {kSubsOn, false},       {kHwdec, true},           {kAutoplayNext, true},
      {kResumeLast, true},    {kShowClock, true},       {kRememberSearches, true},
      {kShowNumbers, true},   {kShowLogos, true},       {kTidyPrefixes, false},
      {kTidySuffixes, false}, {kUpdateOnStart, false},  {kDimPast, true},
      {kAskWho, true},        {kProtectSettings, false}};
  for (const auto& [key, fallback] : keys) {
    ASSERT_NE(find_switch(key.name), nullptr) << key.name;
    for (const auto& stored : stored_texts()) {
      store(key.name, stored);
      // The default serves only for an absent key. Any stored text but "1" means off, even for a
      // switch that starts on, so "true" and "01" both turn kHwdec off.
      const bool want = stored ? *stored == "1" : fallback;
      EXPECT_EQ(read(db_, key), want) << key.name << " = " << stored.value_or("<absent>");
    }
  }
}

TEST_F(StoredKeys, PlaylistProtectionIsOffOnlyForZero) {
  for (const auto& stored : stored_texts()) {
    store(kProtectPlaylists.name, stored);
    // This switch works the other way round: only an exact "0" turns it off, and "00", "false" or
    // an empty text leave it on. An empty optional also differs from "0", so an absent key reads
    // as on.
    EXPECT_EQ(read(db_, kProtectPlaylists), stored != "0") << stored.value_or("<absent>");
  }
}

TEST_F(StoredKeys, IndexesGiveTheirDefaultForAnythingButAnEntry) {
  struct Row {
    Index key;
    size_t fallback;
    size_t count;
  };
  // Each row gives the key, its default index and its number of entries.
  const std::vector<Row> keys = {
      {kPicture, 0, 5},        {kBuffer, 1, 3}, {kSeekBack, 1, 5}, {kSeekForward, 2, 6},  {kInfoTimeout, 1, 4},
      {kExternalPlayer, 0, 3}, {kAccent, 0, 8}, {kTextSize, 1, 3}, {kRemindBefore, 1, 6}, {kUnlockDuration, 2, 6}};
  for (const auto& [key, fallback, count] : keys) {
    ASSERT_NE(find_index(key.name), nullptr) << key.name;
    for (const auto& [stored, index] : kStoredIndexes) {
      store(key.name, stored);
      // An index equal to the count is already out of range. For kBuffer, with 3 entries and
      // default 1, "2" gives 2 but "5" gives 1, not the nearest entry.
      const size_t want = index && *index < count ? *index : fallback;
      EXPECT_EQ(read(db_, key), want) << key.name << " = " << stored.value_or("<absent>");
    }
  }
}

TEST_F(StoredKeys, ChoicesGiveTheFirstEntryForAnythingButAnEntry) {
  // A choice has no default of its own and falls back to 0. The count of 256 puts the limit
  // between two stored texts: "255" is kept and "256" gives 0.
  const std::vector<std::pair<Choice, size_t>> keys = {{kUpdateEvery, 4}, {kChannelSort, 256}};
  for (const auto& [key, count] : keys) {
    for (const auto& [stored, index] : kStoredIndexes) {
      store(key.name, stored);
      const size_t want = index && *index < count ? *index : 0;
      EXPECT_EQ(read(db_, key), want) << key.name << " = " << stored.value_or("<absent>");
    }
  }
}

TEST_F(StoredKeys, NumbersReadByTheirReadersType) {
  struct Row {
    std::optional<std::string> stored;
    std::optional<uint32_t> u32;
    std::optional<int32_t> i32;
    std::optional<int64_t> i64;
  };
  // The large values sit at the limits of the types: 4294967295 is the most a uint32_t holds, one
  // more fits only int64_t, and 9223372036854775808 is one too many for that as well. A value out
  // of range reads as nothing; it is neither clamped nor wrapped.
  const std::vector<Row> rows = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"5", 5, 5, 5},
      {"+3", 3, 3, 3},
      {"-1", std::nullopt, -1, -1},
      {"+-1", std::nullopt, std::nullopt, std::nullopt},
      {"4294967295", 4294967295u, std::nullopt, 4294967295},
      {"4294967296", std::nullopt, std::nullopt, 4294967296},
      {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
      {" 2", std::nullopt, std::nullopt, std::nullopt},
      {"2x", std::nullopt, std::nullopt, std::nullopt},
  };
  // The same rows hold for each key, since the reader called decides the range, not the key.
  for (const Number& key : {kRecPadBefore, kRecPadAfter, kActiveProfile}) {
    for (const Row& row : rows) {
      store(key.name, row.stored);
      const std::string what = std::string(key.name) + " = " + row.stored.value_or("<absent>");
      EXPECT_EQ(read_u32(db_, key), row.u32) << what;
      EXPECT_EQ(read_i32(db_, key), row.i32) << what;
      EXPECT_EQ(read_i64(db_, key), row.i64) << what;
    }
  }
}

TEST_F(StoredKeys, TextsReadAsWritten) {
  for (const Text& key : {kAudioLang, kRecFolder, kKeysLive, kKeysVod, kTrailerWatchPage, kDemoUser, kDemoPassword}) {
    for (const auto& stored : stored_texts()) {
      store(key.name, stored);
      // Nothing is trimmed or parsed, and an empty text stays distinct from an absent key.
      EXPECT_EQ(read(db_, key), stored) << key.name;
    }
  }
  // The argument may hold colons itself; it is appended unchanged after the prefix.
  EXPECT_EQ(follow_key("3:series-9"), "follow:3:series-9");
}

TEST_F(StoredKeys, WritesStoreWhatTheReadersRead) {
  ASSERT_OK(write(db_, kShowNumbers, false));
  // The key is spelled out here, so a changed name in the table fails the test even if reader and
  // writer still agree with each other.
  EXPECT_EQ(stored_text(db_, "show_numbers"), "0");
  ASSERT_OK(write(db_, kSubsOn, true));
  EXPECT_EQ(stored_text(db_, "subs_on"), "1");
  ASSERT_OK(write(db_, kProtectPlaylists, false));
  EXPECT_EQ(stored_text(db_, "protect_playlists"), "0");
  // An index is written as given, even one the readers take for the default.
  ASSERT_OK(write(db_, kPicture, 7));
  EXPECT_EQ(stored_text(db_, "picture"), "7");
  ASSERT_OK(write(db_, kChannelSort, -2));
  EXPECT_EQ(stored_text(db_, "channel_sort"), "-2");
  ASSERT_OK(write(db_, kActiveProfile, 12));
  EXPECT_EQ(stored_text(db_, "active_profile"), "12");
  ASSERT_OK(write(db_, kAudioLang, std::string("en,de")));
  EXPECT_EQ(read(db_, kAudioLang), "en,de");
  // Writing nullopt clears the setting, so the next read finds no text at all.
  ASSERT_OK(write(db_, kAudioLang, std::nullopt));
  EXPECT_EQ(read(db_, kAudioLang), std::nullopt);
}

TEST_F(StoredKeys, AnUnreadableLibraryGivesEveryDefault) {
  // Without the table each query fails. The typed readers have no way to return an error, so they
  // answer as for an absent key: 2 for kSeekForward, nothing for numbers and texts.
  exec("DROP TABLE settings");
  EXPECT_TRUE(read(db_, kShowNumbers));
  EXPECT_FALSE(read(db_, kSubsOn));
  EXPECT_TRUE(read(db_, kProtectPlaylists));
  EXPECT_EQ(read(db_, kSeekForward), 2u);
  EXPECT_EQ(read(db_, kUpdateEvery), 0u);
  EXPECT_EQ(read_i64(db_, kActiveProfile), std::nullopt);
  EXPECT_EQ(read(db_, kRecFolder), std::nullopt);
  // A write does report the failure, so a caller can tell that nothing was saved.
  EXPECT_FALSE(write(db_, kShowNumbers, true));
}

TEST(SettingsTableNames, TheWindowFindsOnlyTheTablesKeys) {
  // The finders return the address of the key constant itself, so this compares pointers and not
  // just names.
  EXPECT_EQ(find_switch("show_logos"), &kShowLogos);
  EXPECT_EQ(find_index("remind_before"), &kRemindBefore);
  // Each finder knows only its own kind: an index key is not found as a switch, nor a switch as an
  // index. Callers must expect nullptr for these and for names outside the table.
  EXPECT_EQ(find_switch("picture"), nullptr);
  EXPECT_EQ(find_index("show_logos"), nullptr);
  EXPECT_EQ(find_switch("open_at_login"), nullptr);
}

}  // namespace
}  // namespace kr
