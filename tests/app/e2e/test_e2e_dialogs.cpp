// The window's overlays in the real program: the notice bar, the reminder toast from a reminder stored in
// the library, the guide-channel matching dialog on a real guide, the custom recording dialog and the
// poster viewer with its save.
#include <fstream>
#include <sstream>

#include "db/lists.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

const QColor kPill("#F2F2F0");
const QColor kCard("#151518");

// A reminder of a programme that starts in 30 s: due at the first check.
void store_due_reminder(kr::Db& db) {
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const kr::Reminder reminder{"1:elsewhere", now + 30'000, now + 3'600'000, "Evening News", "Alpha News"};
  auto set = kr::toggle_reminder(db, reminder);
  ASSERT_TRUE(set && *set);
}

void add_film(kr::Db& db) {
  auto id = kr::add_playlist(db, "Films", kr::PlaylistKind::M3U, providers().m3u.url("/list.m3u"), std::nullopt);
  ASSERT_TRUE(id);
  kr::VodTitle film;
  film.source_key = "f1";
  film.name = "Harbour";
  film.poster = providers().m3u.url("/poster.png");
  film.stream_url = providers().m3u.url("/film.mp4");
  ASSERT_TRUE(kr::replace_vod_titles(db, *id, std::vector<kr::VodTitle>{film}, {}, {}));
}

void run(const Scenario& s) {
  kr::test::TempDir dir;
  run_scenario(s, dir);
}

TEST(EndToEndDialogs, NoticeBarAfterAFavourite) {
  run({"a favourite reported in the notice bar",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS", "until:channels;channel:0;until:picture;invoke:favourite;shot:notice;dialogs;end"}},
       0,
       {"step: shot:notice", "dialogs: notice=* recording=false matching=false match= rows=0 message=false"},
       {},
       {"notice.png"},
       {},
       {},
       // The pill, and the page beside and above it.
       {{"notice.png", 720, 808, kPill},
        {"notice.png", 400, 808, kPill, 6, true},
        {"notice.png", 720, 760, kPill, 6, true}}});
}

TEST(EndToEndDialogs, ReminderToastFromTheLibraryAtStart) {
  run({"a due reminder shows its toast at start",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS", "until:text:Evening News on Alpha News;shot:reminder;dialogs;end"}},
       0,
       {"step: shot:reminder", "dialogs: notice=* reminder=Starts at *: Evening News on Alpha News toast=*"},
       {},
       {"reminder.png"},
       {},
       store_due_reminder,
       // Both ends of the 700-px card near the bottom, the page beside it, and the page's title at the
       // top, which the card no longer covers.
       {{"reminder.png", 380, 750, kCard},
        {"reminder.png", 1060, 760, kCard},
        {"reminder.png", 1200, 750, kCard, 6, true},
        {"reminder.png", 380, 90, kCard, 6, true}}});
}

TEST(EndToEndDialogs, GuideMatchingNarrowsAndStoresTheChoice) {
  // Alpha News is matched automatically to "alpha"; "b" leaves "beta" alone, "bb" nothing; the choice of
  // "beta" then shows in the notice and in the dialog opened again.
  run({"the guide-channel matching dialog",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|{m3u}/list.m3u"},
        {"KR_TEST_STEPS",
         "until:imported;import;match:0;dialogs;key:b;shot:match;dialogs;key:b;shot:match_empty;dialogs;key:backspace;"
         "matchpick:0;dialogs;match:0;dialogs;end"}},
       0,
       {"import: failed=false Ready: 3 channels in 2 groups. TV guide for 2 of them.",
        "dialogs: * matching=true match=Matched automatically to alpha rows=2 message=false",
        "dialogs: * matching=true match=Matched automatically to alpha rows=1 message=false",
        "dialogs: * matching=true match=Matched automatically to alpha rows=0 message=false",
        "dialogs: notice=Matched to beta * matching=false *",
        "dialogs: * matching=true match=Matched by hand to beta rows=2 message=false"},
       {},
       {"match.png", "match_empty.png"},
       {},
       {},
       // The card (620 high in the 860-px content area) and the scrim that dims the live view.
       {{"match.png", 470, 450, kCard},
        {"match.png", 500, 165, kCard},
        {"match.png", 500, 150, kCard, 6, true},
        {"match.png", 100, 450, QColor("#030304"), 8}}});
}

// The channel row menu opens the recording dialog; until it is on this branch the run has nothing to open.
bool channel_menu_installed() {
  std::ifstream table(std::filesystem::path(KR_SOURCE_DIR) / "app/src/wiring/callback_table.cpp");
  std::stringstream text;
  text << table.rdbuf();
  return !text.str().empty() && text.str().find("{\"channel_menu_action\", kLive}") == std::string::npos;
}

TEST(EndToEndDialogs, CustomRecordingFromTheChannelMenu) {
  if (!channel_menu_installed()) GTEST_SKIP() << "the channel row menu is not wired yet";
  run({"a custom recording set up in its dialog",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS",
         "until:channels;channel:0;until:picture;chact:0,custom;crstart:20:30;shot:recording;dialogs;crsave;state;"
         "end"}},
       0,
       {"dialogs: * recording=true *", "state: * message=Alpha News will be recorded at 20:30"},
       {},
       {"recording.png"},
       {},
       {},
       {{"recording.png", 470, 450, kCard}}});
}

TEST(EndToEndDialogs, PosterViewerShowsAndSavesThePoster) {
  run({"the poster viewer with the full-size poster, saved",
       {kUntilEnd,
        {"KR_TEST_VOD", "films,0,0"},
        {"KR_POSTER_PATH", "{dir}/poster.jpg"},
        {"KR_TEST_STEPS",
         "until:shown:poster_picture;openposter;until:text:full size;shot:viewer;saveposter;until:text:Poster saved;"
         "posterstate;end"}},
       0,
       {"step: shot:viewer",
        "poster: open=true saving=false saved=true note=Poster saved: * (300 × 450) image=300x450"},
       {},
       {"viewer.png"},
       {},
       add_film,
       // The black backdrop, the poster's own colour in the card and the light download control.
       {{"viewer.png", 100, 450, QColor("#000000"), 3},
        {"viewer.png", 560, 200, QColor("#804020"), 12},
        {"viewer.png", 640, 804, kPill}},
       // The name typed keeps its format: the poster is written as the JPEG it names.
       [](const std::filesystem::path& dir) {
         EXPECT_TRUE(std::filesystem::exists(dir / "poster.jpg"));
         EXPECT_FALSE(std::filesystem::exists(dir / "poster.png"));
         std::ifstream in(dir / "poster.jpg", std::ios::binary);
         char magic[3] = {};
         in.read(magic, 3);
         EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");
       }});
}

// Every dialog the program opens, each closed with Escape and nothing else: the keys they leave reach the
// dialog opened next. Each is awaited on screen before Escape and gone after it (a wait that gives up fails
// the run).
TEST(EndToEndDialogs, EveryDialogClosesWithEscape) {
  if (!channel_menu_installed()) GTEST_SKIP() << "the channel row menu is not wired yet";
  run({"every dialog over the live page closed with Escape",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS",
         "until:channels;"
         "match:0;until:keys:layer_guide_match;key:5;key:esc;until:hidden:match_title;dialogs;"
         "chact:0,custom;until:keys:layer_recording_dialog;key:esc;until:hidden:recording_title;dialogs;"
         "invoke:parental-create;until:keys:layer_pin_dialog;key:esc;until:hidden:pin_frame;pinstate;"
         "invoke:parental-create;pin:1234;pin:1234;until:keys:layer_message;key:esc;until:hidden:message_title;"
         "dialogs;"
         "invoke:open-picker;until:keys:layer_profile_picker;key:esc;until:hidden:picker_content;pinstate;"
         "invoke:backup-pick;until:shown:fileDialogListView;key:esc;until:hidden:fileDialogListView;end"}},
       0,
       {"dialogs: * recording=false matching=false * message=false",
        "dialogs: * recording=false matching=false * message=false", "pin: open=false *",
        "dialogs: * recording=false matching=false * message=false", "pin: open=false * picker=false *",
        "until: the item fileDialogListView gone from the screen *"},
       {},
       {}});
  run({"the poster viewer closed with Escape",
       {kUntilEnd,
        {"KR_TEST_VOD", "films,0,0"},
        {"KR_TEST_STEPS",
         "until:shown:poster_picture;openposter;until:keys:layer_poster_viewer;key:esc;until:hidden:poster_title;"
         "posterstate;end"}},
       0,
       {"poster: open=false *"},
       {},
       {},
       {},
       add_film});
}

}  // namespace
