// The smallest window, 960 × 600, at each text size: every page, the full-screen player and its panel and
// the dialogs, each read by the program's own layout check (no control or text cut by the window or a box
// that clips it, no button's label elided or run out of its button, no two parts of one layer over each
// other).
#include "e2e/demo_panel.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

// Each place the run looks at: the steps that bring it, and its name in the check's line.
struct Stop {
  std::string steps;
  std::string name;
};

std::vector<Stop> stops() {
  std::vector<Stop> list = {
      {"channel:0;until:picture", "live"},
      {"rail:guide;until:page:guide", "guide"},
      {"rail:films;until:page:films;category:3", "films"},
      {"poster:0,1;until:details:Night", "film"},
      {"openposter;until:keys:layer_poster_viewer", "poster-viewer"},
      {"key:esc;until:hidden:poster_title;vplay;until:title:Night;until:picture", "film-player"},
      {"key:esc;until:hidden:layer_fullscreen_player", "films-after-the-film"},
      {"rail:series;until:page:series;poster:0,0;until:seasons", "series"},
      {"rail:search;until:page:search;key:o;key:n;until:text:Channels · ", "search"},
      {"rail:recordings;until:page:recordings", "recordings"},
  };
  for (const char* section : {"playlists", "profiles", "parental", "recording", "sync", "backup", "playback",
                              "channels", "guide", "appearance", "keyboard", "about"})
    list.push_back({std::string(section == std::string("playlists") ? "rail:settings;until:page:settings;" : "") +
                        "section:" + section,
                    std::string("settings-") + section});
  list.push_back({"rail:live;until:page:live;full;until:shown:layer_fullscreen_player", "fullscreen"});
  list.push_back({"menu;until:shown:layer_sound_picture", "sound-and-picture"});
  list.push_back({"closemenu;full;match:0;until:shown:match_title", "guide-matching"});
  list.push_back({"key:esc;until:hidden:match_title;chact:0,custom;until:shown:recording_title", "recording-dialog"});
  list.push_back({"key:esc;until:hidden:recording_title;invoke:parental-create;until:shown:pin_frame", "pin-dialog"});
  list.push_back({"key:esc;until:hidden:pin_frame;invoke:open-picker;until:shown:picker_content", "profile-picker"});
  return list;
}

TEST(EndToEndSmallWindow, EveryPageHoldsAt960By600AtEachTextSize) {
  for (int size = 0; size < 3; ++size) {
    SCOPED_TRACE("text size " + std::to_string(size));
    kr::test::TempDir dir;
    std::string steps =
        "until:channels;refresh:0;until:imported;winsize:960,600;until:size:960x600;apchoice:text_size," +
        std::to_string(size);
    std::vector<std::string> lines = {"frame saved: {dir}/smallest.png (960x600)"};
    for (const Stop& stop : stops()) {
      steps += ";" + stop.steps + ";fits:" + stop.name;
      lines.push_back("fits: " + stop.name + " 0 faults in *");
    }
    steps = "until:channels;winsize:960,600;until:size:960x600;shot:smallest;" + steps.substr(steps.find("refresh")) +
            ";end";
    const Scenario s{"the smallest window: every page at one text size",
                     {kUntilEnd,
                      {"KR_TEST_ADD", "xtream|" + demo().panel.base_url() + "|demo|demo"},
                      {"HOME", "{dir}"},
                      {"KR_TEST_STEPS", steps}},
                     0,
                     lines};
    run_scenario(s, dir);
  }
}

// The sign-in screen of an empty library, each kind's form at each text size.
TEST(EndToEndSmallWindow, SignInHoldsAt960By600AtEachTextSize) {
  kr::test::TempDir dir;
  std::string steps = "winsize:960,600;until:size:960x600;until:shown:layer_sign_in";
  std::vector<std::string> lines;
  for (int size = 0; size < 3; ++size) {
    for (const char* kind : {"xtream", "m3u", "stalker"}) {
      const std::string name = std::string("sign-in-") + kind + "-" + std::to_string(size);
      steps += ";apchoice:text_size," + std::to_string(size) + ";addform:" + kind + ";fits:" + name;
      lines.push_back("fits: " + name + " 0 faults in *");
    }
  }
  const Scenario s{"the smallest window: the sign-in forms",
                   {kUntilEnd, {"HOME", "{dir}"}, {"KR_TEST_STEPS", steps + ";end"}},
                   0,
                   lines};
  run_scenario(s, dir);
}

}  // namespace
