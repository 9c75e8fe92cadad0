// The real program, started as a user's machine would start it (under Xvfb with Mesa's software OpenGL),
// driven by its scripted-step switches. Each scenario checks the exit code, the output lines and the saved
// pictures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <filesystem>
#include <map>

#include "support/temp_dir.h"

namespace {

struct Scenario {
  const char* name;
  std::map<std::string, std::string> env;  // "{dir}" stands for the scenario's temporary folder
  int exit_code;
  std::vector<std::string> stdout_lines;  // each must appear as a whole line, in this order; "*" ends a prefix
  std::vector<std::string> stderr_lines;
  std::vector<std::string> pictures;  // PNG files that must exist, 1440x900 and not blank
};

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> table = {
      {"fresh machine: folders, database, sign-in, snapshot",
       {{"KR_SNAPSHOT_AFTER", "7"}, {"KR_TEST_STEPS", "state; ;rail:guide;shot:home"}},
       0,
       {"step: state", "state: page=live login=true muted=false fullscreen=false channel= menu=false message=",
        "step: rail:guide", "step: shot:home", "frame saved: {dir}/home.png (1440x900)", "playing:  · Not playing",
        "time-pos: None  dropped frames: None  hwdec: None", "eof-reached: *",
        "frame saved: {dir}/shot.png (1440x900)"},
       {},
       {"home.png", "shot.png"}},
      {"mute switch with an empty value, and the page switch",
       {{"KR_SNAPSHOT_AFTER", "5"}, {"KR_MUTE", ""}, {"KR_TEST_PAGE", "settings"}, {"KR_TEST_STEPS", "state"}},
       0,
       {"step: state", "state: page=settings login=true muted=true fullscreen=false channel= menu=false message="},
       {},
       {"shot.png"}},
      {"malformed switches: usage and unknown invoke",
       {{"KR_SNAPSHOT_AFTER", "5"}, {"KR_TEST_ADD", "xtream|host|user"}, {"KR_TEST_STEPS", "invoke:nonsense"}},
       0,
       {"step: invoke:nonsense"},
       {"KR_TEST_ADD: xtream|server|user|pass or m3u|link", "KR_TEST_STEPS: unknown invoke nonsense"},
       {"shot.png"}},
      {"a data folder that cannot be made is fatal", {{"KR_DATA_DIR", "/proc/korvante-cannot-be-here"}}, 1, {}, {}, {}},
  };
  return table;
}

std::string expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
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
    const bool prefix = line.ends_with('*');
    if (prefix) line.pop_back();
    const auto matches = [&](const std::string& g) { return prefix ? g.starts_with(line) : g == line; };
    while (at < got.size() && !matches(got[at])) ++at;
    EXPECT_LT(at, got.size()) << stream << " lacks, in order: " << line;
    if (at < got.size()) ++at;
  }
}

class EndToEnd : public testing::TestWithParam<size_t> {};

TEST_P(EndToEnd, Scenario) {
  const Scenario& s = scenarios()[GetParam()];
  SCOPED_TRACE(s.name);
  kr::test::TempDir dir;
  const std::string d = dir.path().string();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KR_DATA_DIR", QString::fromStdString(d + "/data"));
  env.insert("KR_SNAPSHOT", QString::fromStdString(d + "/shot.png"));
  env.insert("KR_SECRETS", "memory");
  env.insert("KR_SYNC", "off");
  env.insert("KR_ADS_FEED_URL", "");  // no ad feed
  env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(d));
  for (const auto& [k, v] : s.env) env.insert(QString::fromStdString(k), QString::fromStdString(expand(v, d)));

  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(d));
  program.start(QStringLiteral(KR_PROGRAM_PATH), {});
  ASSERT_TRUE(program.waitForStarted(10'000));
  ASSERT_TRUE(program.waitForFinished(60'000)) << "the program did not end by itself";
  const QByteArray out = program.readAllStandardOutput();
  const QByteArray err = program.readAllStandardError();
  SCOPED_TRACE("stdout:\n" + out.toStdString() + "\nstderr:\n" + err.toStdString());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), s.exit_code);
  expect_lines_in_order(lines_of(out), s.stdout_lines, d, "stdout");
  expect_lines_in_order(lines_of(err), s.stderr_lines, d, "stderr");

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
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd, testing::Range<size_t>(0, scenarios().size()));

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
