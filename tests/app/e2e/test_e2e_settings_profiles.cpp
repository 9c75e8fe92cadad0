// The Profiles, Parental control and Backup sections of Settings in the real program: a kids profile added
// from the editor, which asks for a parental PIN first and shows its recovery code; the parental section
// with that PIN; a backup saved under a passphrase, chosen again and restored.
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

TEST(EndToEndSettingsProfiles, ProfilesParentalAndBackupSections) {
  kr::test::TempDir dir;
  const Scenario s{
      "a kids profile from the editor, the parental section and a backup saved and restored",
      {{"KR_SNAPSHOT_AFTER", "44"},
       {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
       {"KR_TEST_STEPS",
        "wait;wait;import;rail:settings;section:2;shot:create-pin;section:1;shot:profiles;edit:-1;name:Sam;kids;"
        "shot:editor;"
        "invoke:profile-save;pinstate;pin:2580;pin:2580;dialogs;shot:recovery;invoke:notice-dismiss;state;"
        "section:2;shot:parental;section:5;pass:seven77;invoke:backup-save;backup;shot:short-passphrase;"
        "pass:correct horse;invoke:backup-save;backup;"
        "invoke:backup-pick;shot:restore-panel;pass:correct horse;invoke:backup-restore;backup;state"}},
      0,
      {"import: failed=false Ready: 4 channels*", "pin: open=true title=Choose a parental PIN error= length=0 *",
       "step: pin:(hidden)", "step: pin:(hidden)", "dialogs: * message=true", "state: page=settings *",
       "step: pass:(hidden)", "backup: error=true The passphrase needs 8 characters or more (or leave it empty).",
       "step: pass:(hidden)", "backup: error=false Saved to {dir}/backup.json, with the passwords (encrypted)",
       "step: pass:(hidden)", "backup: error=false Restored 1 playlists. Downloading their channels…",
       "state: page=settings *"},
      {},
      {"create-pin.png", "profiles.png", "editor.png", "recovery.png", "parental.png", "short-passphrase.png",
       "restore-panel.png"},
      {},
      {},
      {}};
  run_scenario(s, dir);
}

}  // namespace
