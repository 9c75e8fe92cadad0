/*
 * Exercises PIN hashing, lockout, recovery codes and the parental switches against a test
 * database. The parental PIN's hash, salt, failure count and lock end live in settings, which the
 * tests read or overwrite directly to set up a state. Verification both reads and updates the
 * counters, so the order of calls within a test matters. The current time is an argument, which
 * lets a lock run out without waiting. Profile PINs keep counters of their own but also accept the
 * parental PIN.
 */
#include <gtest/gtest.h>

#include "db/settings.h"
#include "parental/parental_settings.h"
#include "parental/pin_store.h"
#include "profile/profile.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

// Fixed clock in milliseconds; lock ends are expressed as offsets from it.
constexpr int64_t kNow = 1'700'000'000'000;

class PinStoreTest : public test::DbTest {
 protected:
  // Separates a failed read, which fails the test, from an absent setting. Both return nullopt, so
  // callers can test for absence with EXPECT_FALSE.
  std::optional<std::string> setting(std::string_view key) {
    auto v = get_setting(db_, key);
    EXPECT_TRUE(v);
    return v ? *v : std::nullopt;
  }
};

TEST(PinHash, IsPbkdf2Sha1OfTheSaltPairsThatRead) {
  const std::string salt = "00112233445566778899aabbccddeeff";
  const std::string hash = hash_pin("1234", salt);
  // hashlib.pbkdf2_hmac("sha1", b"1234", bytes.fromhex(salt), 20000, 32).hex()
  EXPECT_EQ(hash, "227d063a0155596a04bd82e1381d4159c84219b30bcc97451302d9c224c7d3b8");
  // The salt is decoded to bytes before hashing, so the case of its digits makes no difference.
  EXPECT_EQ(hash, hash_pin("1234", "00112233445566778899AABBCCDDEEFF"));
  // Pairs that are not hexadecimal drop out, and an odd last character is ignored.
  EXPECT_EQ(hash, hash_pin("1234", "00zz112233445566778899aabbccddeeff7"));
  // The PIN is hashed as typed: a trailing blank counts.
  EXPECT_NE(hash, hash_pin("1234 ", salt));
}

TEST(RecoveryCode, HasTheDisplayFormAndTheAlphabet) {
  // Codes differ from call to call, so several are sampled. Each has five characters, a dash and
  // five more, 11 in all.
  for (int i = 0; i < 20; ++i) {
    const std::string code = make_recovery_code();
    ASSERT_EQ(code.size(), 11u);
    EXPECT_EQ(code[5], '-');
    for (size_t k = 0; k < code.size(); ++k) {
      if (k != 5) {
        EXPECT_NE(kRecoveryAlphabet.find(code[k]), std::string_view::npos) << code;
      }
    }
  }
}

TEST(RecoveryCode, NormalisesTypedForms) {
  // Blanks and dashes are dropped, letters are upper-cased, and a dash is put after every five
  // characters that have more following. "straße" grows to the seven letters STRASSE, hence
  // "STRAS-SE".
  const std::pair<const char*, const char*> cases[] = {
      {"r4hn8-dc3vp", "R4HN8-DC3VP"},  {"R4HN8DC3VP", "R4HN8-DC3VP"},        {" r4 hn8 dc3 vp ", "R4HN8-DC3VP"},
      {"R4-HN8DC-3VP", "R4HN8-DC3VP"}, {"R4HN8-DC3VP-XY", "R4HN8-DC3VP-XY"}, {"", ""},
      {"straße", "STRAS-SE"},  // full upper-casing
  };
  for (const auto& [typed, normal] : cases) EXPECT_EQ(normalise_recovery_code(typed), normal) << typed;
}

TEST_F(PinStoreTest, CountersReadOnlySignedDecimals) {
  // The whole text must be a number that fits int64_t; a leading blank, trailing letter or
  // overflow reads as 0, like an absent setting.
  const std::pair<const char*, int64_t> cases[] = {{"7", 7},   {"+7", 7}, {"-3", -3}, {"", 0},
                                                   {"abc", 0}, {" 7", 0}, {"7a", 0},  {"99999999999999999999", 0}};
  for (const auto& [stored, value] : cases) {
    ASSERT_OK(set_setting(db_, "failed_pin_attempts", stored));
    EXPECT_EQ(read_counter_setting(db_, "failed_pin_attempts"), value) << stored;
  }
  EXPECT_EQ(read_counter_setting(db_, "absent"), 0);
}

TEST_F(PinStoreTest, LockoutGrowsFromTheFifthFailureAndIsCapped) {
  set_parental_pin(db_, "1234");
  // The fifth failure locks for 30 s and each later one doubles that: 30, 60, 120, 240, 480. The
  // tenth would reach 960 s but is held at 900.
  const PinOutcome expected[] = {
      PinOutcome::wrong(4),
      PinOutcome::wrong(3),
      PinOutcome::wrong(2),
      PinOutcome::wrong(1),
      PinOutcome::locked(kNow + 30000),
      PinOutcome::locked(kNow + 60000),
      PinOutcome::locked(kNow + 120000),
      PinOutcome::locked(kNow + 240000),
      PinOutcome::locked(kNow + 480000),
      PinOutcome::locked(kNow + 900000),
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    // Each try comes when the previous lock has just ended: a lock ending exactly now no longer holds.
    ASSERT_OK(set_setting(db_, "pin_locked_until_ms", std::to_string(kNow)));
    EXPECT_EQ(verify_parental_pin(db_, "0000", kNow), expected[i]) << "failure " << i + 1;
  }
  // The count runs on through successive locks, which is what makes them grow.
  EXPECT_EQ(setting("failed_pin_attempts"), "10");
}

TEST_F(PinStoreTest, TheRightPinDuringALockIsNotCheckedThenWorksAfterIt) {
  set_parental_pin(db_, "1234");
  for (int i = 0; i < 4; ++i) verify_parental_pin(db_, "0000", kNow);
  EXPECT_EQ(verify_parental_pin(db_, "0000", kNow), PinOutcome::locked(kNow + 30000));
  // One millisecond before the end the lock still holds. The attempt is turned away before the PIN
  // is compared, so the count stays at 5 and the lock end does not move.
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow + 29999), PinOutcome::locked(kNow + 30000));
  EXPECT_EQ(setting("failed_pin_attempts"), "5");
  // After the lock a wrong PIN locks again at once, for longer.
  EXPECT_EQ(verify_parental_pin(db_, "0000", kNow + 30000), PinOutcome::locked(kNow + 90000));
  // Success removes both the count and the lock end, so the next wrong try starts again with four
  // left.
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow + 90000), PinOutcome::ok());
  EXPECT_FALSE(setting("failed_pin_attempts"));
  EXPECT_FALSE(setting("pin_locked_until_ms"));
  EXPECT_EQ(verify_parental_pin(db_, "0000", kNow), PinOutcome::wrong(4));
}

TEST_F(PinStoreTest, ANewPinEndsALockout) {
  set_parental_pin(db_, "1234");
  // Five failures leave a lock in force at kNow. Setting a new PIN must lift it, or the next check
  // at the same instant would return locked.
  for (int i = 0; i < 5; ++i) verify_parental_pin(db_, "0000", kNow);
  set_parental_pin(db_, "5678");
  EXPECT_EQ(verify_parental_pin(db_, "5678", kNow), PinOutcome::ok());
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow), PinOutcome::wrong(4));
}

TEST_F(PinStoreTest, RecoveryCodeResetsThePinAndRetiresTheOldOnes) {
  const std::string code = set_parental_pin(db_, "1234");
  EXPECT_TRUE(verify_recovery_code(db_, normalise_recovery_code(code)));
  std::string lower = code;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Takes out the dash at index 5, leaving ten lower-case characters; verification normalises what
  // it is given.
  lower.erase(5, 1);
  EXPECT_TRUE(verify_recovery_code(db_, " " + lower + " "));
  EXPECT_FALSE(verify_recovery_code(db_, "1234"));

  // A refused reset changes nothing, so the old PIN still opens.
  EXPECT_FALSE(reset_pin_with_recovery_code(db_, "AAAAA-AAAAA", "9999"));
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow), PinOutcome::ok());

  // A successful reset replaces the PIN and the recovery code together. The caller has to show the
  // returned code, as the previous one stops working.
  auto fresh = reset_pin_with_recovery_code(db_, lower, "9999");
  ASSERT_TRUE(fresh);
  EXPECT_NE(*fresh, code);
  EXPECT_FALSE(verify_recovery_code(db_, code));
  EXPECT_TRUE(verify_recovery_code(db_, *fresh));
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow), PinOutcome::wrong(4));
  EXPECT_EQ(verify_parental_pin(db_, "9999", kNow), PinOutcome::ok());
}

TEST_F(PinStoreTest, AHashWithoutRecoveryPartStillChecksThePin) {
  ASSERT_OK(set_setting(db_, "pin_salt", "00112233445566778899aabbccddeeff"));
  ASSERT_OK(set_setting(db_, "pin_hash", hash_pin("4321", "00112233445566778899aabbccddeeff")));
  EXPECT_EQ(verify_parental_pin(db_, "4321", kNow), PinOutcome::ok());
  // With no recovery part stored, nothing matches as a code, not even the text of the PIN hash
  // itself.
  EXPECT_FALSE(verify_recovery_code(db_, hash_pin("4321", "00112233445566778899aabbccddeeff")));
}

TEST_F(PinStoreTest, ClearingKeepsPlaylistProtectionAndDropsSettingsProtection) {
  set_parental_pin(db_, "1234");
  // Both switches are given explicit values first, so the test can tell a removed setting from one
  // that was kept.
  ASSERT_OK(set_setting(db_, "protect_settings", "1"));
  ASSERT_OK(set_setting(db_, "protect_playlists", "0"));
  clear_parental_pin(db_);
  EXPECT_EQ(parental_pin_exists(db_), false);
  EXPECT_FALSE(setting("protect_settings"));
  EXPECT_EQ(setting("protect_playlists"), "0");
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow), PinOutcome::not_set());
}

TEST_F(PinStoreTest, ProfilePinsHaveTheirOwnCountersAndTheParentalPinOpensThem) {
  auto kid = insert_profile(db_, "Kid", "blue", true);
  ASSERT_OK(kid);
  EXPECT_EQ(verify_profile_pin(db_, *kid, "1111", kNow), PinOutcome::not_set());
  store_profile_pin(db_, *kid, "1111");
  auto stored = get_profile_pin_hash(db_, *kid);
  ASSERT_OK(stored);
  ASSERT_TRUE(*stored);
  // 32 characters of salt, a colon and the 64 hexadecimal digits of the hash make 97.
  EXPECT_EQ((*stored)->size(), 97u);
  EXPECT_EQ((*stored)->at(32), ':');

  set_parental_pin(db_, "1234");
  EXPECT_EQ(verify_profile_pin(db_, *kid, "0000", kNow), PinOutcome::wrong(4));
  EXPECT_EQ(verify_profile_pin(db_, *kid, "0000", kNow), PinOutcome::wrong(3));
  EXPECT_FALSE(setting("failed_pin_attempts")) << "profile tries never count against the parental PIN";
  // Puts one failure on the parental counter, so the later check for "1" can show that a profile
  // unlock leaves it alone.
  EXPECT_EQ(verify_parental_pin(db_, "0000", kNow), PinOutcome::wrong(4));
  // The parental PIN resets the profile's counters, not the parental ones.
  EXPECT_EQ(verify_profile_pin(db_, *kid, "1234", kNow), PinOutcome::ok());
  EXPECT_FALSE(setting(profile_attempts_key(*kid)));
  EXPECT_EQ(setting("failed_pin_attempts"), "1");
  EXPECT_EQ(verify_profile_pin(db_, *kid, "1111", kNow), PinOutcome::ok());

  // Leaves a failure on the profile's counter, so that removing the PIN has something to clear.
  verify_profile_pin(db_, *kid, "0000", kNow);
  store_profile_pin(db_, *kid, std::nullopt);
  EXPECT_EQ(get_profile_pin_hash(db_, *kid), std::optional<std::optional<std::string>>(std::nullopt));
  EXPECT_FALSE(setting(profile_attempts_key(*kid)));
  EXPECT_EQ(verify_profile_pin(db_, *kid, "1111", kNow), PinOutcome::not_set());
}

// A library that cannot be read must not count as one without a PIN.
TEST_F(PinStoreTest, AnUnreadableLibraryIsNeverNoPin) {
  set_parental_pin(db_, "1234");
  store_profile_pin(db_, 1, "1111");
  // Settings go first, so the parental checks fail on their own table; the profile check follows
  // once both tables are gone.
  exec("DROP TABLE settings");
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow), PinOutcome::unreadable());
  EXPECT_FALSE(parental_pin_exists(db_));
  EXPECT_FALSE(verify_recovery_code(db_, "AAAAA-AAAAA"));
  exec("DROP TABLE profiles");
  EXPECT_EQ(verify_profile_pin(db_, 1, "1111", kNow), PinOutcome::unreadable());
}

TEST_F(PinStoreTest, AHashWithoutItsSaltCannotBeChecked) {
  set_parental_pin(db_, "1234");
  // The hash remains without its salt. The result is unreadable rather than not_set, since a PIN
  // does exist, and rather than wrong, since nothing was compared.
  ASSERT_OK(set_setting(db_, "pin_salt", std::nullopt));
  EXPECT_EQ(verify_parental_pin(db_, "1234", kNow), PinOutcome::unreadable());
}

TEST_F(PinStoreTest, ParentalSwitchReaders) {
  // The columns are the stored text, playlist protection and settings protection. The defaults are
  // opposite: playlists are protected unless the text is "0", settings just when it is "1". So
  // "true" turns on the first and not the second.
  const std::tuple<std::optional<std::string>, bool, bool> cases[] = {
      {std::nullopt, true, false}, {"0", false, false}, {"1", true, true}, {"true", true, false}, {"", true, false}};
  for (const auto& [stored, playlists, settings] : cases) {
    ASSERT_OK(set_setting(db_, "protect_playlists", stored));
    ASSERT_OK(set_setting(db_, "protect_settings", stored));
    EXPECT_EQ(protect_playlists_on(db_), playlists) << stored.value_or("absent");
    EXPECT_EQ(protect_settings_on(db_), settings) << stored.value_or("absent");
  }
  // Index 2 is the fallback for absent, unparsable or out-of-range text; "0" and "5" are accepted,
  // "-1" and "9" are not.
  const std::pair<std::optional<std::string>, int32_t> durations[] = {{std::nullopt, 2}, {"0", 0}, {"5", 5}, {"+4", 4},
                                                                      {"9", 2},          {"x", 2}, {"-1", 2}};
  for (const auto& [stored, index] : durations) {
    ASSERT_OK(set_setting(db_, "unlock_duration", stored));
    EXPECT_EQ(read_unlock_duration_index(db_), index) << stored.value_or("absent");
  }
}

}  // namespace
}  // namespace kr
