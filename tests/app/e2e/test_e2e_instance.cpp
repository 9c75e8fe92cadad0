// One running copy per data folder, and a library that cannot be opened: the real program, started twice on
// one folder, and started on a library file it cannot use.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a running program's standard output until a whole line starts with `head`.
bool wait_for_line(QProcess& program, QByteArray& seen, const QByteArray& head) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramDeadlineMs);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const QByteArray& line : seen.split('\n'))
      if (line.startsWith(head)) return true;
    if (program.state() == QProcess::NotRunning) return false;
    program.waitForReadyRead(200);
    seen += program.readAllStandardOutput();
  }
  return false;
}

// A second start on a folder in use never opens the library: it asks the first copy to come forward and
// ends, and the first copy goes on with its lists as they were.
TEST(OneCopyPerFolder, ASecondStartBringsTheFirstCopysWindowForwardAndEnds) {
  kr::test::TempDir dir;
  const std::string d = dir.path().string();
  const Scenario first{
      "first copy",
      {kUntilEnd, {"KR_M3U", "{m3u}/list.m3u"}, {"KR_TEST_STEPS", "until:channels;state;until:raised;state;end"}},
      0,
      {},
      {},
      {}};
  // A guide download that an earlier version left when it was killed goes once this copy owns the folder, and so
  // does the half-written table of a guide import it was killed in, though no update runs.
  std::filesystem::create_directories(dir.path() / "data");
  std::ofstream(dir.path() / "data" / "guide-Ab12Cd.download") << "partial";
  const auto stopped_import_tables = [&] {
    auto db = kr::open_database(dir.path() / "data" / "library.db");
    if (!db) return int64_t{-1};
    auto st = db->prepare("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'programmes_9_next'");
    if (!st) return int64_t{-1};
    return kr::sql::scalar<int64_t>(*st).value_or(-1);
  };
  {
    auto db = kr::open_database(dir.path() / "data" / "library.db");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE programmes_9_next(epg_id TEXT, title TEXT)"));
  }
  ASSERT_EQ(stopped_import_tables(), 1);
  QProcess a;
  a.setProcessEnvironment(program_env(first, d));
  a.setWorkingDirectory(QString::fromStdString(d));
  a.start(program_path(), {});
  ASSERT_TRUE(a.waitForStarted(10'000));
  QByteArray a_out;
  ASSERT_TRUE(wait_for_line(a, a_out, "step: until:raised"))
      << a_out.toStdString() << a.readAllStandardError().toStdString();

  const Scenario second{"second copy", {kUntilEnd, {"KR_M3U", "{m3u}/list.m3u"}}, 0, {}, {}, {}};
  QProcess b;
  b.setProcessEnvironment(program_env(second, d));
  b.setWorkingDirectory(QString::fromStdString(d));
  b.start(program_path(), {});
  ASSERT_TRUE(b.waitForStarted(10'000));
  ASSERT_TRUE(b.waitForFinished(kProgramDeadlineMs));
  const std::string b_out = b.readAllStandardOutput().toStdString();
  const std::string b_err = b.readAllStandardError().toStdString();
  EXPECT_EQ(b.exitCode(), 0) << b_err;
  EXPECT_EQ(b_out, "KORVANTE is already running with this data folder; its window was brought to the front.\n");
  EXPECT_EQ(b_err, "");

  ASSERT_TRUE(a.waitForFinished(kProgramDeadlineMs));
  a_out += a.readAllStandardOutput();
  const std::string a_text = a_out.toStdString();
  EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  EXPECT_NE(a_text.find("\nsecond start: window brought to the front\n"), std::string::npos) << a_text;
  EXPECT_NE(a_text.find("\nuntil: a second start after "), std::string::npos) << a_text;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "guide-Ab12Cd.download"));
  EXPECT_EQ(stopped_import_tables(), 0);
  // The same playlist once, with its three channels: the second start added nothing.
  auto db = kr::open_database(dir.path() / "data" / "library.db");
  ASSERT_TRUE(db);
  auto playlists = kr::list_playlists(*db);
  ASSERT_TRUE(playlists);
  EXPECT_EQ(playlists->size(), 1u);
}

// The folder is held by a copy that does not answer (here: this test holds the lock): the start says
// plainly that the program is already running, on standard error and in its window, and ends.
TEST(OneCopyPerFolder, AHeldFolderWhoseCopyDoesNotAnswerIsSaidPlainly) {
  kr::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "data");
  const int fd = ::open((dir.path() / "data" / "korvante.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const Scenario held{
      "held folder",
      {},
      1,
      {"frame saved: {dir}/shot.png (1440x900)",
       "start failure shown: KORVANTE is already running · KORVANTE is already running with the data folder "
       "{dir}/data, but it does not answer. Wait for it, or close it, and start KORVANTE again."},
      {"Error: KORVANTE is already running with the data folder {dir}/data and does not answer."},
      {"shot.png"},
      {},
      {},
      {},
      [](const std::filesystem::path& d) {
        EXPECT_FALSE(std::filesystem::exists(d / "data" / "library.db")) << "the library was opened";
      }};
  run_scenario(held, dir);
  ::close(fd);
}

// A library file the program cannot use: the one line on standard error and exit code 1 as before, the
// window telling the file, the reason and what to do, and the file left byte for byte.
struct BadLibrary {
  const char* name;
  std::function<std::string(const std::filesystem::path&)> make;  // writes the file, returns its bytes
  const char* error_line;
  const char* reason;
};

class UnusableLibrary : public testing::TestWithParam<BadLibrary> {};

std::string write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return bytes;
}

const BadLibrary kBadLibraries[] = {
    {"random bytes",
     [](const std::filesystem::path& path) {
       std::mt19937 gen(54);
       std::string bytes(256 * 1024, '\0');
       for (char& c : bytes) c = static_cast<char>(gen());
       return write_file(path, bytes);
     },
     "Error: database: file is not a database", "the file is damaged or is not a KORVANTE library"},
    {"a library cut short",
     [](const std::filesystem::path& path) {
       {
         auto db = kr::open_database(path);
         EXPECT_TRUE(db);
       }
       std::string bytes = file_text(path);
       bytes.resize(60);
       return write_file(path, bytes);
     },
     "Error: database: database disk image is malformed", "the file is damaged or is not a KORVANTE library"},
};

TEST_P(UnusableLibrary, IsNamedInTheWindowAndLeftAsItWas) {
  const BadLibrary& bad = GetParam();
  kr::test::TempDir dir;
  auto bytes = std::make_shared<std::string>();
  const Scenario s{bad.name,
                   {},
                   1,
                   {"frame saved: {dir}/shot.png (1440x900)",
                    std::string("start failure shown: KORVANTE could not open its library · The library "
                                "{dir}/data/library.db could not be opened: ") +
                        bad.reason +
                        " (*). Your playlists, favourites and settings are kept in this file, and it "
                        "was left as it is. Move the file out of its folder or rename it, then start "
                        "KORVANTE again: it makes a new library, and its first screen can restore a "
                        "backup file."},
                   {bad.error_line},
                   {"shot.png"},
                   {},
                   {},
                   {},
                   [bytes](const std::filesystem::path& d) {
                     EXPECT_EQ(file_text(d / "data" / "library.db"), *bytes) << "the library was changed";
                   },
                   [bytes, &bad](const std::filesystem::path& d) { *bytes = bad.make(d / "data" / "library.db"); }};
  run_scenario(s, dir);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableLibrary, testing::ValuesIn(kBadLibraries),
                         [](const testing::TestParamInfo<BadLibrary>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The sqlite3 shell holding the library in exclusive mode: even a reader is kept out.
TEST(UnusableLibraryHeld, ByTheSqliteShellIsSaidToBeInUse) {
  kr::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "data");
  const auto path = dir.path() / "data" / "library.db";
  {
    auto db = kr::open_database(path);
    ASSERT_TRUE(db);
  }
  QProcess shell;
  shell.start(QStringLiteral("sqlite3"), {QString::fromStdString(path.string())});
  ASSERT_TRUE(shell.waitForStarted(10'000));
  shell.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
  QByteArray said;
  ASSERT_TRUE(wait_for_line(shell, said, "held")) << said.toStdString();
  const Scenario s{"held by the shell",
                   {},
                   1,
                   {"frame saved: {dir}/shot.png (1440x900)",
                    "start failure shown: KORVANTE could not open its library · The library {dir}/data/library.db "
                    "could not be opened: another program is using it (*). Your playlists, favourites and settings "
                    "are kept in this file, and it was left as it is. Close the other program and start KORVANTE "
                    "again."},
                   {"Error: database: database is locked*"},
                   {"shot.png"}};
  run_scenario(s, dir);
  shell.write(".quit\n");
  shell.closeWriteChannel();
  shell.waitForFinished(10'000);
}

// A library on a read-only mount, in a mount namespace of the run's own (skipped where none can be made).
TEST(UnusableLibraryReadOnly, OnAReadOnlyMountIsSaidToBeUnwritable) {
  QProcess probe;
  probe.start(QStringLiteral("unshare"), {"-m", "true"});
  if (!probe.waitForFinished(10'000) || probe.exitCode() != 0) GTEST_SKIP() << "no mount namespace here";
  kr::test::TempDir dir;
  const std::string d = dir.path().string();
  std::filesystem::create_directories(dir.path() / "data");
  {
    auto db = kr::open_database(dir.path() / "data" / "library.db");
    ASSERT_TRUE(db);
  }
  const std::string before = file_text(dir.path() / "data" / "library.db");
  const Scenario s{"read-only", {}, 1, {}, {}, {}};
  QProcess program;
  program.setProcessEnvironment(program_env(s, d));
  program.setWorkingDirectory(QString::fromStdString(d));
  program.start(QStringLiteral("unshare"),
                {"-m", "sh", "-c", "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$0\"",
                 program_path(), QString::fromStdString(d + "/data")});
  ASSERT_TRUE(program.waitForStarted(10'000));
  ASSERT_TRUE(program.waitForFinished(kProgramDeadlineMs));
  const std::string out = program.readAllStandardOutput().toStdString();
  const std::string err = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitCode(), 1) << err;
  EXPECT_TRUE(err.starts_with("Error: database: unable to open database file\n")) << err;
  EXPECT_NE(out.find("start failure shown: KORVANTE could not open its library · The library " + d +
                     "/data/library.db could not be opened: the file or its folder cannot be written (a read-only "
                     "disk or folder) (database: unable to open database file). Your playlists, favourites and "
                     "settings are kept in this file, and it was left as it is. Make the file and its folder "
                     "writable, and start KORVANTE again.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(file_text(dir.path() / "data" / "library.db"), before);
}

}  // namespace
