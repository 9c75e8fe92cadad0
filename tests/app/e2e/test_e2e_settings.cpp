// The settings page in the real program on the loopback Xtream account: the Playlists section with the
// account's row, its editor open with the account checked, the add panel on the M3U form, the Profiles
// section, and an index past the last section.
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

const QColor kPage("#0B0B0D");
// Theme.accent as the window starts (the light accent).
const QColor kAccent("#F2F2F0");
const QColor kAccentText("#0B0B0D");
// Theme.panel, and the footer of the drawn file dialog (a row fill over the panel).
const QColor kPanel("#151518");
const QColor kDialogFooter("#1E1E21");

TEST(EndToEndSettings, PlaylistsEditorAddPanelAndProfiles) {
  kr::test::TempDir dir;
  const Scenario s{
      "settings: the playlists section, the editor, the add panel, the profiles section",
      {kUntilEnd,
       {"KR_XTREAM", "{xtream}"},
       {"KR_USER", "demo"},
       {"KR_PASS", "{secret}"},
       {"KR_TEST_STEPS",
        "rail:settings;section:playlists;shot:settings-playlists;plopen:0;until:text:Active · expires;account;"
        "shot:playlist-editor;addform:m3u;shot:add-panel;section:profiles;shot:settings-profiles;section:none;state;"
        "end"}},
      0,
      {"step: rail:settings", "frame saved: {dir}/settings-playlists.png (1440x900)", "step: plopen:0",
       "account: Active · expires *", "frame saved: {dir}/playlist-editor.png (1440x900)",
       "frame saved: {dir}/add-panel.png (1440x900)", "frame saved: {dir}/settings-profiles.png (1440x900)",
       "step: section:none", "state: page=settings *"},
      {},
      {"settings-playlists.png", "playlist-editor.png", "add-panel.png", "settings-profiles.png"},
      {},
      {},
      // The marked entry's dot (x 127, 15 px into the 36-px row at y 68 + 38k under the 40-px menu row), the
      // accent "Add a playlist" pill 8 px into its left end, the editor's switch track left of its knob.
      {{"settings-playlists.png", 127, 126, kAccent},
       {"settings-playlists.png", 127, 164, kPage},
       {"settings-playlists.png", 358, 243, kAccent},
       {"settings-playlists.png", 700, 880, kPage, 4},
       {"playlist-editor.png", 1092, 359, kAccent},
       {"playlist-editor.png", 1120, 359, kAccentText},
       {"playlist-editor.png", 358, 720, kAccent},
       {"settings-profiles.png", 127, 164, kAccent},
       {"settings-profiles.png", 127, 126, kPage},
       // The add panel opened under the open editor is scrolled into view: its chosen kind, "M3U link", and
       // its "Add playlist" button show, the button 12 px above the window's bottom edge (the M3U block's
       // "A file on this computer" row, 50 px, above it).
       {"add-panel.png", 525, 519, kAccent},
       {"add-panel.png", 383, 806, kAccent}}};
  run_scenario(s, dir);
}

// A plain M3U link has no account: its editor says so and offers no "Check again" where the Xtream
// account's editor has it (x 1026..1148, y 433..469).
TEST(EndToEndSettings, APlainLinkOffersNoAccountCheck) {
  kr::test::TempDir dir;
  const Scenario s{"settings: the editor of a plain M3U link",
                   {kUntilEnd,
                    {"KR_M3U", "{m3u}/list.m3u"},
                    {"KR_TEST_STEPS",
                     "until:channels;rail:settings;section:playlists;plopen:0;until:text:no account;account;"
                     "shot:m3u-editor;end"}},
                   0,
                   {"step: plopen:0", "account: A plain M3U link: there is no account to check.",
                    "frame saved: {dir}/m3u-editor.png (1440x900)"},
                   {},
                   {"m3u-editor.png"},
                   {},
                   {},
                   {{"m3u-editor.png", 1035, 451, kPanel, 4}, {"m3u-editor.png", 1140, 451, kPanel, 4}}};
  run_scenario(s, dir);
}

// The drawn save dialog over the dark window: dark itself (its list, its footer) and 860 wide, so that its
// File name field has room for the proposed dated name.
TEST(EndToEndSettings, TheSaveDialogIsDark) {
  kr::test::TempDir dir;
  const Scenario s{"settings: the save dialog of a backup",
                   {kUntilEnd,
                    {"KR_M3U", "{m3u}/list.m3u"},
                    {"HOME", "{dir}"},
                    {"KR_TEST_STEPS",
                     "until:channels;rail:settings;section:backup;invoke:backup-save;until:shown:fileNameTextField;"
                     "shot:save-dialog;end"}},
                   0,
                   {"step: invoke:backup-save", "frame saved: {dir}/save-dialog.png (1440x900)"},
                   {},
                   {"save-dialog.png"},
                   {},
                   {},
                   // Centred, x 290..1150: its list 12 px in from either side, and its footer.
                   {{"save-dialog.png", 302, 520, kPanel, 4},
                    {"save-dialog.png", 1138, 520, kPanel, 4},
                    {"save-dialog.png", 302, 640, kDialogFooter, 4}}};
  run_scenario(s, dir);
}

}  // namespace
