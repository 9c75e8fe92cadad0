// The Profiles, Parental control, Sync and Backup sections of Settings in the real program: a kids profile
// added from the editor with a clicked colour, which asks for a parental PIN first and shows its recovery
// code; the new card's two-click delete, which an Edit between the clicks keeps and which closes the
// editor open on it; the parental section with that PIN; the Sync
// section with sync off for the run; a backup saved under a passphrase, chosen again and restored.
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

const QColor kPage("#0B0B0D");
const QColor kEditorCard("#151518");
// Theme.accent as the window starts (the light accent).
const QColor kAccent("#F2F2F0");
const QColor kOutline("#F2F2F0");
const QColor kMainColour("#0201D0");  // the main profile's colour
const QColor kOrange("#FB923C");      // the fifth swatch
const QColor kSyncGreen("#4ADE80");
const QColor kError("#FF6B74");
// The status line is 14-px text: its strokes never reach the full colour, so its probe allows more.
constexpr int kTextTolerance = 24;

// The section stands at x 350 (the rail, the 236-px list, 10 px): a card row is 72 px from y 179, 12 px
// apart, its avatar 42 px at (16, 15) in it; a probe 15 px left of the avatar's centre misses the letter.
constexpr int kAvatarX = 350 + 16 + 6;
constexpr int kFirstAvatarY = 179 + 36;
constexpr int kSecondAvatarY = 179 + 72 + 12 + 36;
// The editor's swatches, 54 px apart from x 376 at y 537: the outline's left edge at the height of the
// centre, and the fifth swatch's centre for the click.
constexpr int kSwatchY = 559;
constexpr int kSecondOutlineX = 376 + 54 + 1;
constexpr int kFifthOutlineX = 376 + 4 * 54 + 1;
// The "Create a PIN" pill from y 161, 8 px into its left end; the status line's "e" bar.
constexpr int kCreatePinX = 358;
constexpr int kCreatePinY = 183;
constexpr int kStatusX = 370;
constexpr int kStatusY = 363;
// A device row's dot in the Sync section: 18 px into a row from y 253, centred in its 68 px.
constexpr int kDotX = 350 + 18 + 5;
constexpr int kDotY = 253 + 34;

TEST(EndToEndSettingsProfiles, ProfilesAndParentalSections) {
  kr::test::TempDir dir;
  const Scenario s{
      "a kids profile from the editor, its card's delete and editor, the parental section",
      {kUntilEnd,
       {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
       {"KR_TEST_STEPS",
        "until:imported;import;rail:settings;section:parental;shot:create-pin;section:profiles;shot:profiles;edit:-1;"
        "shot:new-"
        "profile;"
        "name:Sam;kids;click:614,559;shot:editor;"
        "invoke:profile-save;pinstate;pin:2580;pin:2580;dialogs;shot:recovery;invoke:notice-dismiss;state;"
        "shot:two-profiles;click:1115,299;shot:confirm-delete;click:964,299;shot:edit-profile;click:1086,299;dialogs;"
        "shot:deleted;"
        "section:parental;shot:parental;section:sync;shot:sync-off;state;end"}},
      0,
      {"import: failed=false Ready: 4 channels*", "pin: open=true title=Choose a parental PIN error= length=0 *",
       "step: pin:(hidden)", "step: pin:(hidden)", "dialogs: * message=true", "state: page=settings *",
       "step: click:1115,299", "step: click:964,299", "step: click:1086,299", "dialogs: notice=Deleted Sam *",
       "state: page=settings *"},
      {},
      {"create-pin.png", "profiles.png", "new-profile.png", "editor.png", "recovery.png", "two-profiles.png",
       "confirm-delete.png", "edit-profile.png", "deleted.png", "parental.png", "sync-off.png"},
      {},
      {},
      {{"profiles.png", kAvatarX, kFirstAvatarY, kMainColour},
       {"profiles.png", kAvatarX, kSecondAvatarY, kOrange, 6, true},
       // The editor opens on the first unused colour; the click moves the outline to the fifth.
       {"new-profile.png", kSecondOutlineX, kSwatchY, kOutline},
       {"new-profile.png", kFifthOutlineX, kSwatchY, kEditorCard},
       {"editor.png", kFifthOutlineX, kSwatchY, kOutline},
       {"editor.png", kSecondOutlineX, kSwatchY, kEditorCard},
       // Sam's card in the clicked colour.
       {"two-profiles.png", kAvatarX, kSecondAvatarY, kOrange},
       {"two-profiles.png", kAvatarX, kFirstAvatarY, kMainColour},
       {"deleted.png", kAvatarX, kSecondAvatarY, kOrange, 6, true},
       {"create-pin.png", kCreatePinX, kCreatePinY, kAccent},
       {"parental.png", kCreatePinX, kCreatePinY, kAccent, 6, true},
       {"sync-off.png", kDotX, kDotY, kSyncGreen, 6, true}}};
  run_scenario(s, dir);
}

TEST(EndToEndSettingsProfiles, BackupSavedAndRestored) {
  kr::test::TempDir dir;
  const Scenario s{
      "a backup refused for a short passphrase, saved under a long one, chosen again and restored",
      {kUntilEnd,
       {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
       {"KR_TEST_STEPS",
        "until:imported;import;rail:settings;section:backup;shot:backup;pass:seven77;invoke:backup-save;backup;"
        "shot:short-passphrase;pass:correct horse;invoke:backup-save;backup;shot:backup-saved;"
        "invoke:backup-pick;until:backup;shot:restore-panel;pass:correct "
        "horse;invoke:backup-restore;until:backup;backup;state;end"}},
      0,
      {"import: failed=false Ready: 4 channels*", "step: pass:(hidden)",
       "backup: error=true The passphrase needs 8 characters or more (or leave it empty).", "step: pass:(hidden)",
       "backup: error=false Saved to {dir}/backup.json, with the passwords (encrypted)", "step: pass:(hidden)",
       "backup: error=false Restored 1 playlist. Downloading its channels…", "state: page=settings *"},
      {},
      {"backup.png", "short-passphrase.png", "backup-saved.png", "restore-panel.png"},
      {},
      {},
      {{"short-passphrase.png", kStatusX, kStatusY, kError, kTextTolerance},
       {"backup.png", kStatusX, kStatusY, kError, kTextTolerance, true},
       {"backup-saved.png", kStatusX, kStatusY, kError, kTextTolerance, true}}};
  run_scenario(s, dir);
}

}  // namespace
