// A library file that cannot be opened: what the person is told, and that the attempt leaves the file as
// it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <random>

#include "db/library_trouble.h"
#include "db/playlists.h"
#include "support/db_fixture.h"

namespace kr {
namespace {

// Binary mode keeps every byte as it is on disk, so two reads can be compared exactly. A path that
// cannot be opened gives an empty string, not an error.
std::string library_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed by the
// end of the statement and the next open sees all the bytes.
void write_library_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string noise_bytes(size_t n) {
  std::mt19937 gen(52);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// A real library with a playlist in it, closed, then cut to its first `keep` bytes.
std::string truncated_library(const std::filesystem::path& path, size_t keep) {
  {
    // The block ends the handle's life before the file is read below.
    auto db = open_database(path);
    EXPECT_TRUE(db);
    // EXPECT_TRUE records the failure but carries on, and ASSERT cannot be used in a function that
    // returns a value, so this return keeps `*db` from being reached without a database.
    if (!db) return {};
    EXPECT_TRUE(add_playlist(*db, "Mine", PlaylistKind::M3U, "http://127.0.0.1:9/a.m3u", std::nullopt));
  }
  std::string bytes = library_bytes(path);
  // With a file shorter than `keep`, resize would pad it with zero bytes instead of cutting it.
  EXPECT_GT(bytes.size(), keep);
  bytes.resize(keep);
  write_library_bytes(path, bytes);
  return bytes;
}

TEST(LibraryTrouble, AFileThatIsNoLibraryIsNamedWithItsReasonAndLeftAsItWas) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cut library is made under its own name, since every case below overwrites library.db.
  // SQLite's header is 100 bytes long, so keeping 60 ends the file inside it.
  const auto truncated = dir.file("made.db");
  const Case cases[] = {
      {"random bytes", noise_bytes(64 * 1024)},
      {"a library cut inside its header", truncated_library(truncated, 60)},
      {"a text file", "These are my notes, not a library.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.file("library.db");
    write_library_bytes(path, c.bytes);
    auto db = open_database(path);
    ASSERT_FALSE(db);
    // The error exists only because the open failed, which is why the check above must stop the
    // test.
    const LibraryOpenFailure failure = library_open_failure(path, db.error());
    EXPECT_EQ(failure.title, "KORVANTE could not open its library");
    // The whole text is compared, but the detail in parentheses comes from display_core_error, so
    // SQLite's own wording is not fixed here.
    EXPECT_EQ(failure.text,
              "The library " + path.string() +
                  " could not be opened: the file is damaged or is not a KORVANTE library (" +
                  display_core_error(db.error()) +
                  "). Your playlists, favourites and settings are kept in this file, and it was left as it is. Move "
                  "the file out of its folder or rename it, then start KORVANTE again: it makes a new library, and "
                  "its first screen can restore a backup file.");
    // Catches an open that reports failure yet has already written to the file or replaced it.
    EXPECT_EQ(library_bytes(path), c.bytes);
  }
}

// Another process's exclusive hold (the sqlite3 shell's `PRAGMA locking_mode=EXCLUSIVE`, say) keeps even
// readers out: the open gives up after the busy wait and says who is in the way.
TEST(LibraryTrouble, ALibraryHeldByAnotherProgramSaysSo) {
  test::TempDir dir;
  const auto path = dir.file("library.db");
  {
    // Creates the library, then lets go of it at the end of the block, so that the holder can get
    // its exclusive lock.
    auto db = open_database(path);
    ASSERT_TRUE(db);
  }
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::string before = library_bytes(path);
  auto db = open_database(path);
  // Closed before the assertions, so a failing one cannot return early and leak the connection.
  sqlite3_close(holder);
  ASSERT_FALSE(db);
  EXPECT_TRUE(is_library_busy(db.error())) << display_core_error(db.error());
  const std::string text = library_open_failure(path, db.error()).text;
  // The text is checked in two pieces, around the error detail in parentheses, which is left open.
  EXPECT_NE(text.find(path.string() + " could not be opened: another program is using it ("), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("Close the other program and start KORVANTE again.")) << text;
  EXPECT_EQ(library_bytes(path), before);
}

// Builds the errors by hand from SQLite codes and opens no file, so the path need not exist.
// Extended codes are mixed in: SQLITE_READONLY_DBMOVED is 1032, whose low byte is 8,
// SQLITE_READONLY, and both must give the same reason.
TEST(LibraryTrouble, EveryCauseGetsItsOwnReason) {
  struct Case {
    int code;
    const char* reason;
  };
  const Case cases[] = {
      {SQLITE_NOTADB, "the file is damaged or is not a KORVANTE library"},
      {SQLITE_CORRUPT, "the file is damaged or is not a KORVANTE library"},
      {SQLITE_BUSY, "another program is using it"},
      {SQLITE_LOCKED, "another program is using it"},
      {SQLITE_READONLY_DBMOVED, "the file or its folder cannot be written (a read-only disk or folder)"},
      {SQLITE_READONLY, "the file or its folder cannot be written (a read-only disk or folder)"},
      {SQLITE_CANTOPEN, "the file or its folder cannot be written (a read-only disk or folder)"},
      {SQLITE_FULL, "the disk is full"},
      {SQLITE_IOERR_READ, "the disk reported an error"},
  };
  for (const Case& c : cases) {
    const std::string text = library_open_failure("/data/library.db", CoreError::database("x", c.code)).text;
    EXPECT_TRUE(text.starts_with(std::string("The library /data/library.db could not be opened: ") + c.reason +
                                 " (database: x). "))
        << text;
    // Checked for every row, so the false answers are tested too: SQLITE_FULL must count as a full
    // disk and not as busy.
    EXPECT_EQ(is_library_busy(CoreError::database("x", c.code)), c.code == SQLITE_BUSY || c.code == SQLITE_LOCKED);
    EXPECT_EQ(is_disk_full(CoreError::database("x", c.code)), c.code == SQLITE_FULL);
  }
  // The wording must not decide: these errors sound right but are not database errors, so neither
  // predicate may accept them.
  EXPECT_FALSE(is_library_busy(CoreError::network("database is locked")));
  EXPECT_FALSE(is_disk_full(CoreError::message("the disk is full")));
}

}  // namespace
}  // namespace kr
