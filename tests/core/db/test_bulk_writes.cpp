// The UI's connection leaves checkpoints to a running import, and checkpoints as usual without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "db/bulk_writes.h"
#include "db/paced_write.h"
#include "db/settings.h"
#include "db/write_transaction.h"
#include "support/busy_disk.h"
#include "support/db_fixture.h"
#include "support/log_salt.h"

namespace kr {
namespace {

class BulkWritesTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    leave_checkpoints_to_bulk_writes(db_);
    auto other = open_database(dir_.file("library.db"));
    ASSERT_OK(other);
    importer_ = std::move(*other);
  }

  // One commit on the UI's connection of about 6 MB, well past SQLite's checkpoint threshold (a page written again
  // as it was is not written: another `fill` changes every page).
  void write_a_lot(char fill = 'x') {
    auto tx = WriteTransaction::begin(db_);
    ASSERT_OK(tx);
    const std::string value(3000, fill);
    for (int i = 0; i < 2000; ++i) ASSERT_OK(set_setting(db_, "bulk_" + std::to_string(i), value));
    ASSERT_OK(tx->commit());
  }

  // What the database file itself holds: the log's pages arrive only with a checkpoint.
  uintmax_t database_bytes() { return std::filesystem::file_size(dir_.file("library.db")); }

  static constexpr uintmax_t kWritten = 6'000'000;
  Db importer_;
};

TEST_F(BulkWritesTest, UiCommitLeavesTheLogWhileAnImportRunsAndTheImportCopiesItAtItsEnd) {
  const uintmax_t before = database_bytes();
  std::optional<BulkWriting> import(std::in_place, importer_);
  EXPECT_TRUE(bulk_writes_running());
  write_a_lot();
  EXPECT_LT(database_bytes(), before + kWritten / 2);
  import.reset();
  EXPECT_FALSE(bulk_writes_running());
  EXPECT_GE(database_bytes(), before + kWritten);
}

// The last import's copy of the log at its end begins the log again itself, so that the UI's next write does not
// (the first write of a new round of the log syncs its header): it finds the log's salt as the import left it.
TEST_F(BulkWritesTest, TheLastImportBeginsTheLogAgainAfterItsCopySoTheUisNextWriteDoesNot) {
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(set_setting(db_, "before", "1"));
  const std::string before = salt();
  {
    BulkWriting import(importer_);
    ASSERT_OK(set_setting(importer_, "imported", "1"));
  }
  const std::string after_import = salt();
  EXPECT_NE(after_import, before);
  ASSERT_OK(set_setting(db_, "after", "1"));
  EXPECT_EQ(salt(), after_import);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key IN ('before', 'imported', 'after')"), 3);
}

// That write never waits for the lock: a writer that holds it as the import ends goes on with the log itself.
TEST_F(BulkWritesTest, TheLastImportDoesNotWaitForAWriterToBeginTheLogAgain) {
  std::optional<BulkWriting> import(std::in_place, importer_);
  ASSERT_OK(set_setting(importer_, "imported", "1"));
  ASSERT_OK(db_.exec("BEGIN IMMEDIATE"));
  const auto waited = lock_wait_on_this_thread();
  import.reset();
  EXPECT_EQ(lock_wait_on_this_thread(), waited);
  ASSERT_OK(set_setting(db_, "after", "1"));
  ASSERT_OK(db_.exec("COMMIT"));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key IN ('imported', 'after')"), 2);
}

// While an import runs, its copies of the log move the log's pages into the database but never begin the log again
// (the first write of a new round syncs the log's header while it holds the write lock, and the window's writes
// waited for that): the log goes on at its end, in one round, whoever writes.
TEST_F(BulkWritesTest, AnImportsCopiesOfTheLogNeverBeginItAgain) {
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(set_setting(db_, "before", "1"));
  const uintmax_t before = database_bytes();
  std::optional<BulkWriting> import(std::in_place, importer_);
  const std::string round = salt();
  ASSERT_FALSE(round.empty());
  for (int i = 0; i < 5; ++i) {
    ASSERT_OK(set_setting(importer_, "imported_" + std::to_string(i), "1"));
    checkpoint_and_rewind_log(importer_);
    EXPECT_EQ(salt(), round) << "copy " << i;
    ASSERT_OK(set_setting(db_, "window_" + std::to_string(i), "1"));
    EXPECT_EQ(salt(), round) << "the window's write " << i;
  }
  // The copies still bring what is written into the database.
  write_a_lot();
  checkpoint_and_rewind_log(importer_);
  EXPECT_GE(database_bytes(), before + kWritten);
  EXPECT_EQ(salt(), round);
  import.reset();
  EXPECT_NE(salt(), round);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key LIKE 'imported_%' OR key LIKE 'window_%'"), 10);
}

// Held in one round, the log still stops growing at its bound: past 128 MiB a copy lets it begin again.
TEST_F(BulkWritesTest, AnImportsLogBeginsAgainAtItsBound) {
  const auto log_bytes = [&] { return std::filesystem::file_size(dir_.file("library.db-wal")); };
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(set_setting(db_, "before", "1"));
  BulkWriting import(importer_);
  const std::string first = salt();
  uintmax_t most = 0;
  for (int i = 0; i < 26; ++i) {  // about 156 MB
    write_a_lot(static_cast<char>('a' + i));
    checkpoint_and_rewind_log(importer_);
    most = std::max(most, log_bytes());
  }
  EXPECT_NE(salt(), first);
  EXPECT_LT(most, (uintmax_t{128} << 20) + 2 * kWritten);
}

// On a disk without room for a log of twice that bound, the copies begin the log again as without an import.
TEST_F(BulkWritesTest, OnAFullishDiskAnImportsCopiesBeginTheLogAgainAsBefore) {
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  DiskReserve::set_disk_size_for_tests(int64_t{200} << 20);
  ASSERT_OK(set_setting(db_, "before", "1"));
  {
    BulkWriting import(importer_);
    std::string last = salt();
    for (int i = 0; i < 3; ++i) {
      ASSERT_OK(set_setting(importer_, "imported_" + std::to_string(i), "1"));
      checkpoint_and_rewind_log(importer_);
      EXPECT_NE(salt(), last) << "copy " << i;
      last = salt();
    }
  }
  DiskReserve::set_disk_size_for_tests(std::nullopt);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key LIKE 'imported_%'"), 3);
}

// A full disk's take-back hands the log's space back while the import still runs: the read that holds the log in its
// round lets go of it, else the truncating checkpoint would wait for it and fail.
TEST_F(BulkWritesTest, TheLogsSpaceGoesBackWhileAnImportRuns) {
  ASSERT_OK(set_setting(db_, "before", "1"));
  BulkWriting import(importer_);
  write_a_lot();
  checkpoint_and_rewind_log(importer_);
  ASSERT_GT(std::filesystem::file_size(dir_.file("library.db-wal")), kWritten);
  return_log_space(importer_);
  EXPECT_EQ(std::filesystem::file_size(dir_.file("library.db-wal")), 0u);
  // And the import's copies go on as before.
  ASSERT_OK(set_setting(importer_, "after", "1"));
  checkpoint_and_rewind_log(importer_);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key IN ('before', 'after')"), 2);
}

// A paced bulk write's commits hand their copy of the log to a thread of its own (or, without a connection for it,
// copy it on the writer's thread): the log still reaches the database, in the round the write holds, before the write
// ends.
class PacedLogCopies : public BulkWritesTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    LogCopier::set_copies_here_for_tests(GetParam());
    BulkWritesTest::SetUp();
  }
  void TearDown() override {
    BulkWritesTest::TearDown();
    LogCopier::set_copies_here_for_tests(false);
  }
};

INSTANTIATE_TEST_SUITE_P(Roads, PacedLogCopies, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "OnTheWritersThread" : "OnTheirOwnThread";
                         });

TEST_P(PacedLogCopies, ReachTheDatabaseInTheWritesRound) {
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(set_setting(db_, "before", "1"));
  const uintmax_t before = database_bytes();
  {
    PacedWrite paced(importer_, std::nullopt, std::chrono::milliseconds(0));
    const std::string round = salt();
    const std::string value(3000, 'p');
    // Two commits of about 3 MB: the second leaves more than SQLite's threshold of the log to copy.
    for (int chunk = 0; chunk < 2; ++chunk) {
      ASSERT_OK(paced.open());
      for (int i = 0; i < 1000; ++i)
        ASSERT_OK(set_setting(importer_, "paced_" + std::to_string(chunk * 1000 + i), value));
      ASSERT_OK(paced.wrote());  // a commit at once: its time is up
      ASSERT_FALSE(paced.holds());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (database_bytes() < before + kWritten && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(database_bytes(), before + kWritten);
    EXPECT_EQ(salt(), round);
    // A truncating checkpoint meets no copy under way: it hands the log's space back (a copy asked for may write
    // its one page of nothing after it).
    ASSERT_GT(std::filesystem::file_size(dir_.file("library.db-wal")), kWritten);
    ASSERT_OK(paced.open());
    ASSERT_OK(set_setting(importer_, "last", value));
    ASSERT_OK(paced.wrote());
    return_log_space(importer_);
    EXPECT_LT(std::filesystem::file_size(dir_.file("library.db-wal")), 64u << 10);
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key LIKE 'paced_%' OR key = 'last'"), 2001);
}

// And the log of a paced write stops growing at its bound on either road, on a disk another program keeps busy: the
// copier beside the writer cannot begin it again (the writer holds the lock), so the writer does, between two of its
// transactions, when its own pages reach the bound (the copier's copies, slow on a busy disk, found it there only
// when the log held 157 to 299 MiB).
TEST_P(PacedLogCopies, BeginAgainAtTheirBound) {
  const auto log_bytes = [&] { return std::filesystem::file_size(dir_.file("library.db-wal")); };
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(set_setting(db_, "before", "1"));
  const test::BusyDisk busy(dir_.path());
  PacedWrite paced(importer_, std::nullopt, std::chrono::milliseconds(0));
  const std::string first = salt();
  uintmax_t most = 0;
  for (int chunk = 0; chunk < 40; ++chunk) {  // about 240 MB
    const std::string value(3000, static_cast<char>('a' + chunk % 26));
    ASSERT_OK(paced.open());
    for (int i = 0; i < 2000; ++i) ASSERT_OK(set_setting(importer_, "bulk_" + std::to_string(i), value));
    ASSERT_OK(paced.wrote());
    most = std::max(most, log_bytes());
  }
  EXPECT_NE(salt(), first);
  // Past the bound by the transaction that crossed it; never begun again, the log held all 240 MB.
  EXPECT_LT(most, (uintmax_t{128} << 20) + 2 * kWritten) << "the log reached " << (most >> 20) << " MiB";
}

// The program holds the log in its round for its run: a job's first write and the window's first write after a job
// go on at the log's end (a new round's first write syncs the log's header under the write lock), and the window's
// own copies still bring its writes into the database.
TEST_F(BulkWritesTest, ARoundHeldForTheRunOutlastsImportsAndTheWindowsCopies) {
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(set_setting(db_, "before", "1"));
  ASSERT_OK(db_.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  std::optional<LogRound> round(std::in_place, db_);
  const std::string first = salt();
  ASSERT_FALSE(first.empty()) << "an empty log is begun at once";
  for (int i = 0; i < 3; ++i) {
    checkpoint_and_rewind_log(importer_);  // as a job does before it writes
    {
      BulkWriting import(importer_);
      ASSERT_OK(set_setting(importer_, "imported_" + std::to_string(i), "1"));
      checkpoint_and_rewind_log(importer_);
    }
    EXPECT_EQ(salt(), first) << "job " << i;
    ASSERT_OK(set_setting(db_, "window_" + std::to_string(i), "1"));
    EXPECT_EQ(salt(), first) << "the window's write after job " << i;
  }
  const uintmax_t before = database_bytes();
  write_a_lot('a');
  write_a_lot('b');
  EXPECT_GE(database_bytes(), before + kWritten);
  EXPECT_EQ(salt(), first);
  // Let go of, the log begins again as before.
  round.reset();
  write_a_lot('c');
  ASSERT_OK(set_setting(db_, "after", "1"));
  EXPECT_NE(salt(), first);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key LIKE 'imported_%' OR key LIKE 'window_%'"), 6);
}

// A log the last run left (it was killed before its copy) is held as it is at start: nothing is copied on the way to
// the window, and the writes after go on in its round.
TEST_F(BulkWritesTest, ARoundHeldForTheRunTakesALeftLogAsItIs) {
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(importer_.exec("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_OK(set_setting(importer_, "left", std::string(3000, 'x')));
  const uintmax_t before = database_bytes();
  const std::string left = salt();
  ASSERT_FALSE(left.empty());
  LogRound round(db_);
  EXPECT_EQ(database_bytes(), before);
  ASSERT_OK(set_setting(db_, "after", "1"));
  checkpoint_and_rewind_log(importer_);
  ASSERT_OK(set_setting(db_, "later", "1"));
  EXPECT_EQ(salt(), left);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM settings WHERE key IN ('left', 'after', 'later')"), 3);
}

// Held by the window alone, the log still begins again at its bound, and at once on a disk with little room.
TEST_F(BulkWritesTest, ARoundHeldForTheRunBeginsAgainAtItsBoundOrOnAFullishDisk) {
  const auto log_bytes = [&] { return std::filesystem::file_size(dir_.file("library.db-wal")); };
  const auto salt = [&] { return test::log_salt(dir_.file("library.db")); };
  ASSERT_OK(set_setting(db_, "before", "1"));
  {
    LogRound round(db_);
    const std::string first = salt();
    uintmax_t most = 0;
    for (int i = 0; i < 26; ++i) {  // about 156 MB
      write_a_lot(static_cast<char>('a' + i));
      most = std::max(most, log_bytes());
    }
    EXPECT_NE(salt(), first);
    EXPECT_LT(most, (uintmax_t{128} << 20) + 2 * kWritten);
  }
  DiskReserve::set_disk_size_for_tests(int64_t{200} << 20);
  {
    LogRound round(db_);
    write_a_lot('x');
    std::string last = salt();
    for (int i = 0; i < 2; ++i) {
      write_a_lot(static_cast<char>('y' + i));
      EXPECT_NE(salt(), last) << "copy " << i;
      last = salt();
    }
  }
  DiskReserve::set_disk_size_for_tests(std::nullopt);
}

TEST_F(BulkWritesTest, UiCommitCheckpointsWithoutAnImport) {
  const uintmax_t before = database_bytes();
  write_a_lot();
  EXPECT_GE(database_bytes(), before + kWritten);
}

}  // namespace
}  // namespace kr
