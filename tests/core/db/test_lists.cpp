/*
 * Runs the reminder, watch-later and saved-search functions against the fixture's database and
 * checks them through their results and through direct SQL queries. Tests that depend on when a
 * row was saved set the clock by hand, and the fixture clears that setting after each test.
 * Watch-later items and searches are kept per profile, so some tests write to a second profile to
 * show that the two do not mix.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/lists.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

class ListsTest : public test::DbTest {
 protected:
  // The clock override outlives a single test, so without this a later test in the same process
  // would still see the fixed time.
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  // A failed query is recorded as a test failure and then read as an empty list, so `*r` is never
  // touched without a value.
  std::vector<std::string> searches(int64_t profile = 1) {
    auto r = list_searches(db_, profile);
    EXPECT_OK(r);
    return r ? *r : std::vector<std::string>{};
  }
};

TEST_F(ListsTest, ToggleReminderSetsAndClears) {
  // The same reminder is toggled twice; the value returned is the state after the call, true when
  // set and false when cleared.
  const Reminder r{"1:a", 5000, 9000, "News", "Alpha"};
  auto set = toggle_reminder(db_, r);
  ASSERT_OK(set);
  EXPECT_TRUE(*set);
  auto has = has_reminder(db_, "1:a", 5000);
  ASSERT_OK(has);
  EXPECT_TRUE(*has);
  auto cleared = toggle_reminder(db_, r);
  ASSERT_OK(cleared);
  EXPECT_FALSE(*cleared);
  has = has_reminder(db_, "1:a", 5000);
  ASSERT_OK(has);
  EXPECT_FALSE(*has);
}

TEST_F(ListsTest, TakeDueRemindersHandsOutEachOnceAndDropsEndedOnes) {
  // The window runs to 1,015,000. Soon starts at 1,010,000 and is due, Later at 1,060,000 is not,
  // Ended finished at 940,000, and Running began at 995,000 and lasts until 1,005,000, so it is
  // still handed out.
  const int64_t now = 1'000'000;
  const Reminder soon{"1:a", now + 10'000, now + 70'000, "Soon", "A"};
  const Reminder later{"1:b", now + 60'000, now + 120'000, "Later", "B"};
  const Reminder ended{"1:c", now - 120'000, now - 60'000, "Ended", "C"};
  const Reminder running{"1:d", now - 5'000, now + 5'000, "Running", "D"};
  for (const auto& r : {soon, later, ended, running}) ASSERT_OK(toggle_reminder(db_, r));

  auto due = take_due_reminders(db_, now, now + 15'000);
  ASSERT_OK(due);
  // Ordered by start, not by insertion: Running was added last but comes first.
  EXPECT_EQ(*due, (std::vector<Reminder>{running, soon}));
  // Only Later remains; Ended was deleted without being handed out.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM reminders"), 1);
  auto kept = has_reminder(db_, "1:b", later.start);
  ASSERT_OK(kept);
  EXPECT_TRUE(*kept);
  due = take_due_reminders(db_, now, now + 15'000);
  ASSERT_OK(due);
  EXPECT_TRUE(due->empty());
}

TEST_F(ListsTest, AFailedTakeLosesNoReminder) {
  const int64_t now = 1'000'000;
  for (const auto& r : {Reminder{"1:a", now + 1'000, now + 9'000, "First", "A"},
                        Reminder{"1:b", now + 2'000, now + 9'000, "Second", "B"},
                        Reminder{"1:c", now - 9'000, now - 1'000, "Ended", "C"}}) {
    ASSERT_OK(toggle_reminder(db_, r));
  }
  // Refuses the deletion of one row only, so the take fails while others could already be gone.
  // RAISE(ABORT) undoes just the statement it stops, so keeping all the rows needs more than that.
  exec(
      "CREATE TEMP TRIGGER refuse BEFORE DELETE ON main.reminders WHEN OLD.title = 'Second' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto due = take_due_reminders(db_, now, now + 15'000);
  ASSERT_FALSE(due);
  EXPECT_EQ(due.error().kind(), CoreError::Kind::Database);
  // All three are still there, even the ended one, so the take is all or nothing.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM reminders"), 3);

  exec("DROP TRIGGER refuse");
  due = take_due_reminders(db_, now, now + 15'000);
  ASSERT_OK(due);
  EXPECT_EQ(due->size(), 2u);
}

TEST_F(ListsTest, WatchLaterReplacesPerProfileAndListsLatestProgrammeFirst) {
  set_now_ms_for_tests(100);
  WatchLaterItem early{"1:a", 1000, 2000, "Early", "A", "a.id", "desc"};
  WatchLaterItem late{"1:a", 5000, 6000, "Late", "A", std::nullopt, std::nullopt};
  // The later programme is saved first, so ordering by the time of saving would give the opposite
  // list.
  ASSERT_OK(add_watch_later(db_, 1, late));
  set_now_ms_for_tests(200);
  ASSERT_OK(add_watch_later(db_, 1, early));
  early.title = "Early again";
  set_now_ms_for_tests(300);
  // Same profile, channel and start as before, so this replaces the row: the new title and the
  // added time of 300 are both checked below.
  ASSERT_OK(add_watch_later(db_, 1, early));
  ASSERT_OK(add_watch_later(db_, 2, early));

  auto listed = list_watch_later(db_, 1);
  ASSERT_OK(listed);
  EXPECT_EQ(*listed, (std::vector<WatchLaterItem>{late, early}));
  EXPECT_EQ(query_int("SELECT added_at FROM watch_later WHERE profile_id = 1 AND start_ms = 1000"), 300);
  // Two rows for profile 1 and one for profile 2.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM watch_later"), 3);

  auto in = is_in_watch_later(db_, 2, "1:a", 1000);
  ASSERT_OK(in);
  EXPECT_TRUE(*in);
  ASSERT_OK(remove_watch_later(db_, 2, "1:a", 1000));
  in = is_in_watch_later(db_, 2, "1:a", 1000);
  ASSERT_OK(in);
  EXPECT_FALSE(*in);
  // Removing the item from profile 2 left both rows of profile 1.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM watch_later"), 2);
}

TEST_F(ListsTest, SavedSearchesAreTrimmedNewestFirstAndCapped) {
  // The clock stands still for the first saves, so the time alone cannot put them in order.
  set_now_ms_for_tests(1000);
  ASSERT_OK(save_search(db_, 1, "  news "));
  ASSERT_OK(save_search(db_, 1, "sport"));  // same millisecond: still above
  // Nothing is left after trimming, so the call succeeds but stores no entry.
  ASSERT_OK(save_search(db_, 1, " \t "));
  ASSERT_OK(save_search(db_, 1, "News"));  // case matters
  EXPECT_EQ(searches(), (std::vector<std::string>{"News", "sport", "news"}));
  // Saving a known search moves it to the top instead of adding it twice.
  ASSERT_OK(save_search(db_, 1, "news"));
  EXPECT_EQ(searches(), (std::vector<std::string>{"news", "News", "sport"}));

  ASSERT_OK(delete_search(db_, 1, " news"));  // not trimmed: no match
  EXPECT_EQ(searches().size(), 3u);
  ASSERT_OK(delete_search(db_, 1, "news"));
  EXPECT_EQ(searches(), (std::vector<std::string>{"News", "sport"}));

  ASSERT_OK(delete_all_searches(db_, 1));
  // Twenty-one saves at 5001 to 5021 go one past the limit of 20, so q1, the oldest, drops out and
  // q2 becomes the last.
  for (int i = 1; i <= 21; ++i) {
    set_now_ms_for_tests(5000 + i);
    ASSERT_OK(save_search(db_, 1, "q" + std::to_string(i)));
  }
  // Saved while profile 1 is full: it must push nothing out there, as the limit counts per
  // profile.
  ASSERT_OK(save_search(db_, 2, "other profile"));
  auto kept = searches();
  ASSERT_EQ(kept.size(), 20u);
  EXPECT_EQ(kept.front(), "q21");
  EXPECT_EQ(kept.back(), "q2");
  EXPECT_EQ(searches(2), std::vector<std::string>{"other profile"});
}

}  // namespace
}  // namespace kr
