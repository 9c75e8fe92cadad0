/*
 * Runs the profile functions against a library database and checks both what they return and the
 * rows they leave. The database tests share the fixture's db_: they change it through the profile
 * calls, or with raw SQL where they need a special state, and read it back with query_int,
 * find_profile or list_profiles. A new library already holds profile 1, so row counts start at
 * one. The colour and adult-name tests at the end need no database and walk through tables of
 * cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "profile/profile.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

using ProfileTest = test::DbTest;

TEST_F(ProfileTest, NewLibraryListsMainProfile) {
  auto all = list_profiles(db_);
  ASSERT_OK(all);
  // The fourth field is the flag that insert_profile takes as its last argument.
  EXPECT_EQ(*all, (std::vector<Profile>{{1, "Main", "cyan", false, false}}));
}

TEST_F(ProfileTest, InsertTrimsNameAndTakesNextPosition) {
  set_now_ms_for_tests(1234);
  // With one row at position 5, "highest position plus one" gives 6, while counting rows would
  // give 1 or 2.
  exec("UPDATE profiles SET position = 5 WHERE id = 1");
  auto id = insert_profile(db_, "  Kids  ", "green", true);
  // The fixed time is taken back before the first assertion: ASSERT_OK leaves the test when it
  // fails and would otherwise leave the clock at 1234.
  set_now_ms_for_tests(std::nullopt);
  ASSERT_OK(id);
  EXPECT_EQ(query_int("SELECT position FROM profiles WHERE id = " + std::to_string(*id)), 6);
  EXPECT_EQ(query_int("SELECT created_at FROM profiles WHERE id = " + std::to_string(*id)), 1234);
  auto p = find_profile(db_, *id);
  ASSERT_OK(p);
  ASSERT_TRUE(p->has_value());
  EXPECT_EQ(**p, (Profile{*id, "Kids", "green", true, false}));
}

TEST_F(ProfileTest, BlankNamesAreRefused) {
  // Space, tab and a no-break space: trimming ASCII blanks alone would leave a character and
  // accept the name.
  auto r = insert_profile(db_, " \t\u00a0 ", "blue", false);
  ASSERT_FALSE(r);
  EXPECT_EQ(display_core_error(r.error()), "Give the profile a name.");
  auto u = update_profile(db_, 1, "   ", "blue", false);
  ASSERT_FALSE(u);
  EXPECT_EQ(display_core_error(u.error()), "Give the profile a name.");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM profiles"), 1);
}

TEST_F(ProfileTest, SixProfilesAtMost) {
  // The main profile counts towards the limit, so five inserts fill it.
  for (int i = 2; i <= 6; ++i) ASSERT_OK(insert_profile(db_, "P" + std::to_string(i), "red", false));
  auto seventh = insert_profile(db_, "P7", "red", false);
  ASSERT_FALSE(seventh);
  EXPECT_EQ(display_core_error(seventh.error()), "6 profiles at most.");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM profiles"), 6);
  // The limit counts the rows present, not the profiles ever made: removing one makes room for P7.
  ASSERT_OK(remove_profile(db_, 3));
  EXPECT_OK(insert_profile(db_, "P7", "red", false));
}

TEST_F(ProfileTest, RemoveDeletesPersonalRowsButNotReminders) {
  auto id = insert_profile(db_, "Guest", "pink", false);
  ASSERT_OK(id);
  const std::string p = std::to_string(*id);
  // Both profiles hold the same channel, so a delete that matched on the reference alone would
  // also take profile 1's favourite.
  exec("INSERT INTO favorites VALUES (" + p + ", 'CHANNEL', '1:a', 0, 0), (1, 'CHANNEL', '1:a', 0, 0)");
  exec("INSERT INTO history(profile_id, kind, ref, title, last_watched_at) VALUES (" + p +
       ", 'CHANNEL', '1:a', 't', 1)");
  exec("INSERT INTO search_history VALUES (" + p + ", 'news', 1)");
  exec("INSERT INTO flags(profile_id, kind, ref, locked) VALUES (" + p + ", 'GROUP', 'Sport', 1)");
  exec("INSERT INTO watch_later(profile_id, channel_ref, start_ms, end_ms, title, channel_name, added_at) VALUES (" +
       p + ", '1:a', 1, 2, 't', 'c', 1)");
  // The reminder is inserted without a profile id, so it belongs to no profile and must outlive
  // the removal.
  exec("INSERT INTO reminders VALUES ('1:a', 1, 2, 't', 'c', 1)");
  ASSERT_OK(remove_profile(db_, *id));
  for (const char* t : {"favorites", "history", "search_history", "flags", "watch_later"}) {
    EXPECT_EQ(query_int(std::string("SELECT COUNT(*) FROM ") + t + " WHERE profile_id = " + p), 0) << t;
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites WHERE profile_id = 1"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM reminders"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM profiles"), 1);
}

TEST_F(ProfileTest, MainProfileCannotBeRemoved) {
  auto r = remove_profile(db_, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(display_core_error(r.error()), "The main profile cannot be deleted.");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM profiles"), 1);
}

TEST_F(ProfileTest, RemoveRollsBackWhenAStatementFails) {
  auto id = insert_profile(db_, "Guest", "pink", false);
  ASSERT_OK(id);
  const std::string p = std::to_string(*id);
  exec("INSERT INTO favorites VALUES (" + p + ", 'CHANNEL', '1:a', 0, 0)");
  // A trigger makes the last delete fail after the personal rows went.
  exec("CREATE TRIGGER keep_profiles BEFORE DELETE ON profiles BEGIN SELECT RAISE(ABORT, 'kept'); END");
  ASSERT_FALSE(remove_profile(db_, *id));
  // The favourite is still there only if all deletes share one transaction that the failing one
  // undoes.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM favorites WHERE profile_id = " + p), 1);
}

TEST_F(ProfileTest, PinHash) {
  auto id = insert_profile(db_, "Guest", "pink", false);
  ASSERT_OK(id);
  // An unknown id and a profile without a PIN both give a successful, empty answer, so this call
  // does not tell whether a profile exists.
  EXPECT_EQ(*get_profile_pin_hash(db_, 99), std::nullopt);
  EXPECT_EQ(*get_profile_pin_hash(db_, *id), std::nullopt);
  ASSERT_OK(set_profile_pin_hash(db_, *id, std::string("h$1")));
  EXPECT_EQ(*get_profile_pin_hash(db_, *id), std::optional<std::string>("h$1"));
  EXPECT_TRUE((*find_profile(db_, *id))->has_pin);
  ASSERT_OK(set_profile_pin_hash(db_, *id, std::nullopt));
  EXPECT_FALSE((*find_profile(db_, *id))->has_pin);
}

TEST(ProfileColorTest, NextColor) {
  using V = std::vector<std::string>;
  // The first palette colour not in use wins: with only blue taken, the answer is cyan. Once all
  // eight are taken, the results follow the list's length modulo eight: eight entries give index
  // 0, cyan, and nine give index 1, blue, although cyan is used no more often than blue.
  const std::vector<std::pair<V, std::string>> cases = {
      {{}, "cyan"},
      {{"cyan", "blue"}, "green"},
      {{"blue"}, "cyan"},
      {{"cyan", "blue", "green", "amber", "orange", "pink", "purple", "red"}, "cyan"},
      {{"cyan", "blue", "green", "amber", "orange", "pink", "purple", "red", "red"}, "blue"},
  };
  for (const auto& [in_use, want] : cases) EXPECT_EQ(next_profile_color(in_use), want);
}

TEST(ProfileColorTest, Rgb) {
  EXPECT_EQ(profile_color_rgb("purple"), 0xC084FCu);
  EXPECT_EQ(profile_color_rgb("cyan"), 0x0201D0u);
  // Names match exactly, case included; an unknown one gets cyan's value.
  EXPECT_EQ(profile_color_rgb("silver"), 0x0201D0u);
  EXPECT_EQ(profile_color_rgb("Red"), 0x0201D0u);
}

TEST(KidsFilterTest, AdultNames) {
  const char* adult[] = {"XXX Movies", "Adults only",  "adulte",  "For Adults", "Kanal +18", "+ 18",
                         "18+ HD",     "18 + Channel", "U18+",    "Porno",      "PORNHUB",   "EROTIK",
                         "Adult Swim", "أفلام للكبار", "ADULTES", "Erotica"};
  for (const char* name : adult) EXPECT_TRUE(is_adult(name)) << name;
  // Near misses. "XXXL" and "Adultery?" go on past a word that must end, while "PORNHUB" above may
  // run on. A digit beside the 18 spoils the match, as in "+180" and "1818+", but a letter does
  // not, as in "U18+".
  const char* fine[] = {"Kids", "XXXL Shows", "Channel 180", "+180", "1818+", "", "Adultery?", "Sports"};
  for (const char* name : fine) EXPECT_FALSE(is_adult(name)) << name;
}

}  // namespace
}  // namespace kr
