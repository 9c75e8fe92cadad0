// The Playback, Channels, TV guide, Appearance, Keyboard, About and Recording sections in the real
// program: a snapshot of each, a key given through the capture, the accent applied at once, the
// diagnostic report and the autostart entry.
#include <fstream>
#include <sstream>

#include "db/settings.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

// Reads through the stream buffer, so line breaks are kept, and the checks below can search across
// them. A file that can't be opened gives an empty string rather than an error.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One run of the program walks through the sections, and the closing function then reads what the
// run left on disk: the report, the autostart entry and the settings database. The steps build on
// each other: accent choice 2 has to be applied before "diag", because the report is searched for
// it, and key:k has to follow the capture step to be taken as the new key.
TEST(EndToEndSettingsGeneral, EverySectionKeysAccentReportAndLogin) {
  kr::test::TempDir dir;
  // The values are matched to fields by position, so each empty {} holds a place and can't be
  // dropped.
  const Scenario s{
      "settings: playback, channels, guide, appearance, keyboard, about and recording",
      {kUntilEnd,
       {"KR_XTREAM", "{xtream}"},
       {"KR_USER", "demo"},
       {"KR_PASS", "{secret}"},
       {"HOME", "{dir}"},
       {"XDG_CONFIG_HOME", "{dir}/config"},
       {"KR_DIAG_PATH", "{dir}/report.txt"},
       {"KR_TEST_STEPS",
        "rail:settings;section:playback;shot:settings-playback;section:channels;shot:settings-channels;"
        "section:guide;shot:settings-guide;section:appearance;shot:settings-appearance;apchoice:accent,2;"
        "shot:settings-accent;apchoice:text_size,2;shot:settings-large;apchoice:text_size,1;"
        "section:keyboard;capture:live:pause;shot:settings-keys-waiting;key:k;state;"
        "shot:settings-keys;section:about;until:text:KORVANTE Desktop;shot:settings-about;diag;"
        "until:text:Report saved;state;section:recording;shot:settings-recording;aptoggle:open_at_login;state;end"}},
      0,
      {"frame saved: {dir}/settings-playback.png (1440x900)", "frame saved: {dir}/settings-channels.png (1440x900)",
       "frame saved: {dir}/settings-guide.png (1440x900)", "frame saved: {dir}/settings-appearance.png (1440x900)",
       "frame saved: {dir}/settings-accent.png (1440x900)", "frame saved: {dir}/settings-keys-waiting.png (1440x900)",
       "state: page=settings *message=K now does “Pause and play”", "frame saved: {dir}/settings-keys.png (1440x900)",
       "frame saved: {dir}/settings-about.png (1440x900)", "state: page=settings *message=Report saved",
       "frame saved: {dir}/settings-recording.png (1440x900)",
       "state: page=settings *message=KORVANTE will open when you log in"},
      {},
      {"settings-playback.png", "settings-channels.png", "settings-guide.png", "settings-appearance.png",
       "settings-accent.png", "settings-large.png", "settings-keys-waiting.png", "settings-keys.png",
       "settings-about.png", "settings-recording.png"},
      {},
      {},
      // The marked Appearance entry's dot before and after the accent turns blue: the page at (104, 39),
      // the tenth entry at (20, 68 + 38 × 9) in it, the 6-px dot's centre at (3, 18) in the entry.
      {{"settings-appearance.png", 127, 467, QColor("#F2F2F0"), 10},
       {"settings-accent.png", 127, 467, QColor("#60A5FA"), 10}},
      [](const std::filesystem::path& d) {
        const std::string report = read_all(d / "report.txt");
        EXPECT_TRUE(report.starts_with("KORVANTE Desktop 0.1.0 diagnostic report, ")) << report;
        // These searches would also succeed on empty text; the check of the opening words above is
        // what catches a missing report.
        for (const std::string& hidden : {std::string("demo"), std::string(kSecret), std::string("127.0.0.1")})
          EXPECT_EQ(report.find(hidden), std::string::npos) << hidden << " in the report:\n" << report;
        EXPECT_NE(report.find("Setting accent = 2"), std::string::npos) << report;
        const std::string entry = read_all(d / "config" / "autostart" / "korvante.desktop");
        // The leading line break requires Exec to begin a line of its own, and the quote after the
        // equals sign requires a quoted command.
        EXPECT_NE(entry.find("\nExec=\""), std::string::npos) << entry;
        auto db = kr::open_database(d / "data" / "library.db");
        ASSERT_TRUE(db);
        auto keys = kr::get_setting(*db, "keys_live");
        // Two levels are tested: the read worked, and a value is stored. Stopping here keeps the
        // double dereference below valid.
        ASSERT_TRUE(keys && *keys);
        // The whole text is compared, so key order and spacing count. K comes from the capture,
        // while Space is stored with an empty action.
        EXPECT_EQ(**keys, R"({"K":"pause","Space":""})");
      }};
  run_scenario(s, dir);
}

}  // namespace
