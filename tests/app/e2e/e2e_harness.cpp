#include "e2e/e2e_harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace kr::e2e {

Providers& providers() {
  static Providers* p = new Providers();
  return *p;
}

std::vector<std::string> probe_streams(const std::filesystem::path& file) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                                          QString::fromStdString(file.string())});
  if (!probe.waitForFinished(30'000) || probe.exitCode() != 0) return {};
  std::vector<std::string> kinds;
  for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) kinds.push_back(line.trimmed().toStdString());
  return kinds;
}

void expect_one_playable_recording(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir / "Videos" / "KORVANTE", ec))
    if (e.path().extension() == ".ts") files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << "recordings found";
  EXPECT_GT(std::filesystem::file_size(files[0]), 100'000u);
  const auto kinds = probe_streams(files[0]);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "video"), kinds.end()) << files[0];
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "audio"), kinds.end()) << files[0];
}

namespace {

std::string expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// "*" stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  if (!text.starts_with(pattern.substr(0, star))) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (size_t at = star; at <= text.size(); ++at)
    if (glob_match(rest, text.substr(at))) return true;
  return false;
}

std::vector<std::string> lines_of(const QByteArray& bytes) {
  std::vector<std::string> lines;
  for (const QByteArray& l : bytes.split('\n')) lines.push_back(l.toStdString());
  return lines;
}

void expect_lines_in_order(const std::vector<std::string>& got, const std::vector<std::string>& want,
                           const std::string& dir, const char* stream) {
  size_t at = 0;
  for (const std::string& w : want) {
    std::string line = expand(w, dir);
    line = providers().expand(line);
    const auto matches = [&](const std::string& g) { return glob_match(line, g); };
    while (at < got.size() && !matches(got[at])) ++at;
    EXPECT_LT(at, got.size()) << stream << " lacks, in order: " << line;
    if (at < got.size()) ++at;
  }
}

}  // namespace

namespace {
constexpr const char* kToolkitMark = "qt-message ";
}  // namespace

std::string thread_stacks(qint64 pid) {
  const std::string id = std::to_string(pid);
  // The kernel's view first: each thread's name, state ("T" is stopped) and where the kernel holds it.
  std::string out = "each thread: id, name, state (T: stopped), where the kernel holds it\n";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + id + "/task", ec)) {
    const auto read = [&](const char* name) {
      std::ifstream in(task.path() / name);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    const std::string stat = read("stat");
    const size_t name_end = stat.rfind(')');
    const std::string state =
        name_end != std::string::npos && name_end + 2 < stat.size() ? stat.substr(name_end + 2, 1) : "?";
    out += task.path().filename().string() + " " + read("comm") + " " + state + " " + read("wchan") + "\n";
  }
  // Then the debugger's backtraces, where one is installed.
  QProcess gdb;
  gdb.setProcessChannelMode(QProcess::MergedChannels);
  gdb.start(QStringLiteral("gdb"), {"-p", QString::fromStdString(id), "-batch", "-nx", "-ex", "set pagination off",
                                    "-ex", "thread apply all bt 30"});
  if (!gdb.waitForStarted(10'000)) return out + "(no debugger to show the backtraces)\n";
  if (!gdb.waitForFinished(120'000)) {
    gdb.kill();
    gdb.waitForFinished(5'000);
  }
  return out + gdb.readAll().toStdString();
}

std::string with_fake_opener(const kr::test::TempDir& dir) {
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir.path() / "opened.txt").string()
                                  << "'\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  return bin.string() + ":" + (path ? path : "");
}

QString program_path() { return QStringLiteral(KR_PROGRAM_PATH); }

QProcessEnvironment program_env(const Scenario& s, const std::string& d) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KR_DATA_DIR", QString::fromStdString(d + "/data"));
  env.insert("KR_SNAPSHOT", QString::fromStdString(d + "/shot.png"));
  env.insert("KR_SECRETS", "memory");
  env.insert("KR_SYNC", "off");
  env.insert("KR_ADS_FEED_URL", "");  // no ad feed
  env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  // The software renderer draws on the drawing thread itself: with the tests filling every core, its helper
  // threads only add the handing over (a tenth of a run's processor time).
  env.insert("LP_NUM_THREADS", "0");
  // The brand mark's run redraws the whole window in software every few seconds; its motion is the
  // component tests' to check, and no scenario reads it.
  env.insert("KR_TEST_STILL_LOGO", "1");
  // A home of the run's own: what the program writes there (recordings, autostart entries, caches) stays
  // in the run's folder, never in the home of whoever runs the tests.
  env.insert("HOME", QString::fromStdString(d));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(d + "/config"));
  env.insert("XDG_DATA_HOME", QString::fromStdString(d + "/share"));
  env.insert("XDG_CACHE_HOME", QString::fromStdString(d + "/cache"));
  env.insert("XDG_STATE_HOME", QString::fromStdString(d + "/state"));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(d));
  // The toolkit's own messages carry a mark, so a run can tell them from the program's lines.
  env.insert("QT_MESSAGE_PATTERN", QString::fromLatin1(kToolkitMark) + "%{type}: %{message}");
  // The welcome screen would cover the first 3.35 s of every run; a scenario that wants it says
  // KR_NO_SPLASH "{unset}".
  env.insert("KR_NO_SPLASH", "1");
  for (const auto& [k, v] : s.env)
    env.insert(QString::fromStdString(k), QString::fromStdString(providers().expand(expand(v, d))));
  if (env.value("KR_NO_SPLASH") == "{unset}") env.remove("KR_NO_SPLASH");
  return env;
}

void run_scenario(const Scenario& s, const kr::test::TempDir& dir) {
  SCOPED_TRACE(s.name);
  const std::string d = dir.path().string();
  const QProcessEnvironment env = program_env(s, d);
  if (s.prepare) {
    std::filesystem::create_directories(dir.path() / "data");
    auto db = kr::open_database(dir.path() / "data" / "library.db");
    ASSERT_TRUE(db) << kr::display_core_error(db.error());
    s.prepare(*db);
  }
  if (s.before_start) {
    std::filesystem::create_directories(dir.path() / "data");
    s.before_start(dir.path());
  }

  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(d));
  QByteArray out, err;
  // A program that could not reach the X server at all is started once more: that says nothing of the
  // program, and a loaded machine has been seen to refuse one connection to a live Xvfb.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    program.start(QStringLiteral(KR_PROGRAM_PATH), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    if (!program.waitForFinished(kProgramDeadlineMs)) {
      const std::string stacks = thread_stacks(program.processId());
      program.kill();
      program.waitForFinished(10'000);
      FAIL() << "the program did not end by itself within " << kProgramDeadlineMs / 1000 << " s; stdout:\n"
             << program.readAllStandardOutput().toStdString() << "\nstderr:\n"
             << program.readAllStandardError().toStdString() << "\nwhere its threads were:\n"
             << stacks;
    }
    out = program.readAllStandardOutput();
    err = program.readAllStandardError();
    if (attempt == 2 || program.exitCode() == 0 || !err.contains("could not connect to display")) break;
    std::cerr << "the program could not connect to the X server; starting it once more\n";
  }
  SCOPED_TRACE("stdout:\n" + out.toStdString() + "\nstderr:\n" + err.toStdString());
  // KR_E2E_TRACE shows how long each run and each of its waits took.
  if (std::getenv("KR_E2E_TRACE")) {
    std::cerr << s.name << ":\n";
    for (const std::string& line : lines_of(out))
      if (line.starts_with("until: ")) std::cerr << "  " << line << "\n";
  }
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), s.exit_code);
  expect_lines_in_order(lines_of(out), s.stdout_lines, d, "stdout");
  expect_lines_in_order(lines_of(err), s.stderr_lines, d, "stderr");
  // A wait that gave up let the run go on after its deadline; what came after it proves nothing.
  for (const std::string& line : lines_of(err))
    EXPECT_FALSE(line.find(": gave up after ") != std::string::npos) << line;
  // The program prints only its own lines: not those of the sound and decoding libraries under the player,
  // which on this machine (no sound device, no GPU, no VDPAU driver) each fail and would say so.
  for (const std::string& line : lines_of(err))
    for (const char* library : {"ALSA lib ", "pw.conf", "pw.context", "Cannot load libcuda", "VDPAU backend"})
      EXPECT_EQ(line.find(library), std::string::npos) << "a library's own line on stderr: " << line;
  // Nor the toolkit's warnings: each is a fault of the program's own QML or C++ (the program logs nothing
  // through the toolkit itself).
  for (const std::string& line : lines_of(err))
    for (const char* kind : {"warning: ", "critical: ", "fatal: "})
      EXPECT_FALSE(line.starts_with(std::string(kToolkitMark) + kind)) << "the toolkit warned on stderr: " << line;

  if (s.exit_code == 0) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "library.db"));
    for (const char* cache : {"logos", "posters", "backdrops"})
      EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "cache" / cache)) << cache;
  } else {
    EXPECT_TRUE(err.startsWith("Error: ")) << err.toStdString();
  }
  for (const std::string& name : s.pictures) {
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(d + "/" + name))) << name;
    EXPECT_EQ(picture.size(), QSize(1440, 900)) << name;
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 9)
      for (int x = 0; x < picture.width(); x += 9) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << name << " looks blank";
  }
  // KR_E2E_KEEP names a folder that keeps every picture of the run for a person to look at.
  if (const char* keep = std::getenv("KR_E2E_KEEP"); keep && *keep) {
    std::filesystem::create_directories(keep);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec))
      if (entry.path().extension() == ".png")
        std::filesystem::copy_file(entry.path(), std::filesystem::path(keep) / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
  }
  for (const Probe& p : s.probes) {
    QImage picture(QString::fromStdString(d + "/" + p.picture));
    ASSERT_FALSE(picture.isNull()) << p.picture;
    const QColor got = picture.pixelColor(p.x, p.y);
    const bool near = std::abs(got.red() - p.colour.red()) <= p.tolerance &&
                      std::abs(got.green() - p.colour.green()) <= p.tolerance &&
                      std::abs(got.blue() - p.colour.blue()) <= p.tolerance;
    EXPECT_NE(near, p.differs) << p.picture << " at (" << p.x << ", " << p.y << ") shows " << got.name().toStdString()
                               << (p.differs ? ", not " : ", wanted ") << p.colour.name().toStdString();
  }
  // The clip's test pattern has pure colour bars; the window's own colours are dark and grey.
  for (const std::string& name : s.video_pictures) {
    QImage picture(QString::fromStdString(d + "/" + name));
    size_t vivid = 0;
    for (int y = 0; y < picture.height(); y += 4)
      for (int x = 0; x < picture.width(); x += 4) {
        const QColor c = picture.pixelColor(x, y);
        if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 180) ++vivid;
      }
    EXPECT_GT(vivid, 500u) << name << " shows no video";
  }
  // Nothing the program printed or stored holds the account's password.
  for (const QByteArray& text : {out, err}) EXPECT_FALSE(text.contains(kSecret)) << "the password shows in the output";
  if (s.check) s.check(dir.path());
  for (const char* file : {"library.db", "library.db-wal"}) {
    QFile f(QString::fromStdString((dir.path() / "data" / file).string()));
    if (f.open(QIODevice::ReadOnly)) EXPECT_FALSE(f.readAll().contains(kSecret)) << file << " holds the password";
  }
  QFile backup(QString::fromStdString(d + "/backup.json"));
  if (backup.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(backup.readAll().contains("demo")) << "the backup shows the account";
  }
}

}  // namespace kr::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  kr::e2e::providers();
  return RUN_ALL_TESTS();
}
