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

TEST(EndToEndSettings, PlaylistsEditorAddPanelAndProfiles) {
  kr::test::TempDir dir;
  const Scenario s{
      "settings: the playlists section, the editor, the add panel, the profiles section",
      {kUntilEnd,
       {"KR_XTREAM", "{xtream}"},
       {"KR_USER", "demo"},
       {"KR_PASS", "{secret}"},
       {"KR_TEST_STEPS",
        "rail:settings;section:0;shot:settings-playlists;plopen:0;until:text:Active · expires;account;"
        "shot:playlist-editor;addform:m3u;shot:add-panel;section:1;shot:settings-profiles;section:12;state;end"}},
      0,
      {"step: rail:settings", "frame saved: {dir}/settings-playlists.png (1440x900)", "step: plopen:0",
       "account: Active · expires *", "frame saved: {dir}/playlist-editor.png (1440x900)",
       "frame saved: {dir}/add-panel.png (1440x900)", "frame saved: {dir}/settings-profiles.png (1440x900)",
       "step: section:12", "state: page=settings *"},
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
       {"settings-profiles.png", 127, 126, kPage}}};
  run_scenario(s, dir);
}

}  // namespace
