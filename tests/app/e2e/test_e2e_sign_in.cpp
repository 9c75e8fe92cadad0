// The first run under Xvfb: an empty data folder meets the sign-in screen (each kind of form), a refused
// sign-in stays on it with the red line, a good link goes through "Signing in…" to the live page, and a
// backup file chosen on the screen is restored through the restore card.
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

// Where the sign-in screen's parts fall in a 1440 × 900 window (menu row 40 high): the navy background,
// the halo's blue between the tagline and the card, the card, and the accent "Sign in" button beside its
// label.
std::vector<Probe> sign_in_probes(const std::string& picture) {
  return {{picture, 10, 600, QColor("#0B0F2B")},
          {picture, 720, 290, QColor("#070971"), 20},
          {picture, 445, 540, QColor("#151518")},
          {picture, 560, 686, QColor("#F2F2F0")}};
}

std::vector<Probe> concat(std::vector<std::vector<Probe>> parts) {
  std::vector<Probe> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> table = {
      {"an empty library: the sign-in screen with each kind of form",
       {kUntilEnd,
        {"KR_TEST_STEPS", "state;shot:signin;addform:m3u;shot:signin-m3u;addform:stalker;shot:signin-stalker;end"}},
       0,
       {"state: page=live login=true *", "frame saved: {dir}/signin.png (1440x900)",
        "frame saved: {dir}/signin-m3u.png (1440x900)", "frame saved: {dir}/signin-stalker.png (1440x900)"},
       {},
       {"signin.png", "signin-m3u.png", "signin-stalker.png"},
       {},
       {},
       concat({sign_in_probes("signin.png"),
               {{"signin-m3u.png", 10, 600, QColor("#0B0F2B")}},
               {{"signin-stalker.png", 10, 600, QColor("#0B0F2B")}}})},
      {"a web page instead of a playlist: the red line, and the screen stays",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|{m3u}/page.html"},
        {"KR_TEST_STEPS", "until:imported;import;shot:page;state;end"}},
       0,
       {"import: failed=true The provider sent a web page instead of the playlist*",
        "frame saved: {dir}/page.png (1440x900)", "state: page=live login=true *"},
       {},
       {"page.png"},
       {},
       {},
       {{"page.png", 10, 600, QColor("#0B0F2B")}}},
      {"a refused login: the red line, and the typed password shown nowhere",
       {kUntilEnd,
        {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}!"},
        {"KR_TEST_STEPS", "until:imported;import;shot:refused;state;end"}},
       0,
       {"import: failed=true The provider refused the username or password*",
        "frame saved: {dir}/refused.png (1440x900)", "state: page=live login=true *"},
       {},
       {"refused.png"},
       {},
       {},
       {{"refused.png", 10, 600, QColor("#0B0F2B")}}},
      {"a good link: Signing in…, then the live page once the first update is done",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|{m3u}/slow.m3u"},
        {"KR_TEST_STEPS", "import;state;shot:starting;until:imported;import;state;shot:live;end"}},
       0,
       {"import: failed=false *", "state: page=live login=true *", "frame saved: {dir}/starting.png (1440x900)",
        "import: failed=false Ready: 1 channel*", "state: page=live login=false *",
        "frame saved: {dir}/live.png (1440x900)"},
       {},
       {"starting.png", "live.png"},
       {},
       {},
       {{"starting.png", 10, 600, QColor("#0B0F2B")}, {"live.png", 24, 600, QColor("#151518")}}},
  };
  return table;
}

class SignInRun : public testing::TestWithParam<size_t> {};

TEST_P(SignInRun, Scenario) {
  kr::test::TempDir dir;
  run_scenario(scenarios()[GetParam()], dir);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SignInRun, testing::Range<size_t>(0, scenarios().size()));

// A backup made on another computer, restored from the sign-in screen's card with its passphrase.
TEST(SignInRestore, ChosenOnTheScreenAndRestoredWithItsPassphrase) {
  kr::test::TempDir dir;
  const Scenario save{"save",
                      {kUntilEnd,
                       {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
                       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
                       {"KR_TEST_STEPS", "until:imported;import;pass:secret-passphrase;invoke:backup-save;backup;end"}},
                      0,
                      {"import: failed=false Ready: 4 channels*",
                       "backup: error=false Saved to {dir}/backup.json, with the passwords (encrypted)"},
                      {},
                      {"shot.png"}};
  run_scenario(save, dir);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "backup.json"));
  const Scenario restore{
      "restore",
      {kUntilEnd,
       {"KR_DATA_DIR", "{dir}/fresh"},
       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
       {"KR_TEST_STEPS",
        "invoke:backup-pick;pass:wrong-passphrase;invoke:backup-restore;until:backup;shot:restore-refused;backup;"
        "pass:secret-passphrase;shot:restore;invoke:backup-restore;until:backup;backup;until:imported;import;state;"
        "shot:restored;"
        "end"}},
      0,
      {"frame saved: {dir}/restore-refused.png (1440x900)", "backup: error=true *",
       "frame saved: {dir}/restore.png (1440x900)", "backup: error=false Restored 1 playlist.*",
       "import: failed=false Ready: 4 channels*", "state: page=live login=false *",
       "frame saved: {dir}/restored.png (1440x900)"},
      {},
      {"restore.png", "restore-refused.png", "restored.png"},
      {},
      {},
      {{"restore.png", 10, 600, QColor("#0B0F2B")}, {"restored.png", 24, 600, QColor("#151518")}}};
  run_scenario(restore, dir);
}

}  // namespace
