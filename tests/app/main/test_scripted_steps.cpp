// Scripted runs: the switches' readings, the gating on KR_SNAPSHOT, the hooks' timing and the step language,
// all through the window interface as a user's actions would go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <map>

#include "fake_player.h"
#include "main/scripted_steps.h"
#include "main_window.h"
#include "run_events.h"
#include "spine/event_actions.h"

namespace kr {
namespace {

using test::run_events_for;

// The lookup holds its own copy of the map, so it can outlive the temporary it was built from. A
// missing name reads as unset, while a name with an empty value reads as set, a difference the
// set-up tests rely on.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
}

TEST(ScriptedReadings, SnapshotAfter) {
  // Whatever is not a whole unsigned number falls back to 8: unset, empty, negative, spaced or
  // with a unit. One leading plus is allowed. The largest 64-bit value is kept and the next one up
  // falls back instead of wrapping.
  const std::vector<std::pair<std::optional<std::string>, uint64_t>> cases = {
      {std::nullopt, 8},
      {"", 8},
      {"0", 0},
      {"+3", 3},
      {"-5", 8},
      {"abc", 8},
      {"3s", 8},
      {"++3", 8},
      {" 3", 8},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", 8},
      {std::string("\xff"), 8}};
  for (const auto& [value, after] : cases) EXPECT_EQ(parse_snapshot_after(value), after) << value.value_or("(unset)");
}

TEST(ScriptedReadings, StepNumber) {
  // Unreadable text gives 0 and not an error, so a step with a bad number still runs with 0.
  // 2147483648 is one past the 32-bit range and also gives 0, while -2147483648 just fits.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"50", 50}, {"+7", 7}, {"-3", -3}, {"", 0}, {"abc", 0}, {"5x", 0}, {"2147483648", 0}, {"-2147483648", INT32_MIN},
      {"+-1", 0}, {" 1", 0}};
  for (const auto& [text, n] : cases) EXPECT_EQ(step_number(text), n) << text;
}

TEST(ScriptedReadings, StepListAndGuideNumbers) {
  // Parts are trimmed and blank ones dropped, so the lone space between the semicolons makes no
  // step.
  EXPECT_EQ(split_step_list(" rail:guide ; ;state"), (std::vector<std::string>{"rail:guide", "state"}));
  EXPECT_EQ(split_step_list("guide; ;menu"), (std::vector<std::string>{"guide", "menu"}));
  EXPECT_TRUE(split_step_list(" ; ").empty());
  // Exactly three numbers must remain once unreadable parts are dropped: "1 , x, 2 ,3" has four
  // parts but three numbers and passes, while two or four numbers give nothing.
  EXPECT_EQ(guide_step_numbers("-2,0,3"), (std::array<int32_t, 3>{-2, 0, 3}));
  EXPECT_EQ(guide_step_numbers(" 1 , x, 2 ,3"), (std::array<int32_t, 3>{1, 2, 3}));  // unreadable parts skipped
  EXPECT_EQ(guide_step_numbers("1,2"), std::nullopt);
  EXPECT_EQ(guide_step_numbers("1,2,3,4"), std::nullopt);
}

TEST(ScriptedReadings, ZapAndFullscreenDelays) {
  // Each row is the snapshot delay, the zap delay and the full-screen delay. The rows fit the
  // snapshot delay less 4 and less 2, but at least 1: 8 gives 4 and 6, 5 gives 1 and 3. The rows
  // for 0 and 3 would show an unsigned subtraction that wrapped round.
  const std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> cases = {{0, 1, 1}, {3, 1, 1}, {8, 4, 6}, {5, 1, 3}};
  for (auto [after, zap, full] : cases) {
    EXPECT_EQ(zap_delay_seconds(after), zap) << after;
    EXPECT_EQ(fullscreen_delay_seconds(after), full) << after;
  }
}

// The verbs live in one table per screen: a word put in two would silently reach only the first.
TEST(ScriptedReadings, EachWordBelongsToOneGroup) {
  std::map<std::string, int> groups_of;
  for (const std::string& word : scripted_step_words()) ++groups_of[word];
  for (const auto& [word, count] : groups_of) EXPECT_EQ(count, 1) << word;
  // The count loop passes on an empty list, so some known words must be there too.
  for (const char* word : {"pin", "tune", "guide", "poster", "state", "mvadd"}) EXPECT_TRUE(groups_of.contains(word));
}

// Runs single steps straight on a window, without the step runner or its timer, so a step's effect
// can be checked as soon as run() returns.
class Steps : public testing::Test {
 protected:
  void SetUp() override {
    player_ = std::make_shared<test::FakePlayer>();
    // The second field stays null, so these steps run without it. "/snaps" is the folder that the
    // shot step puts before its file names.
    target_ = {QPointer<MainWindow>(&window_), nullptr, player_, "/snaps", {}};
  }
  // Returns what the step printed to standard output. GoogleTest allows one capture per stream at
  // a time, so a test must not hold its own capture of standard output while it calls this.
  std::string run(const std::string& step) {
    testing::internal::CaptureStdout();
    run_scripted_step(target_, step);
    return testing::internal::GetCapturedStdout();
  }
  MainWindow window_{nullptr};
  std::shared_ptr<test::FakePlayer> player_;
  StepTarget target_;
  // Filled by the callbacks a test installs, in call order. It keeps growing over several runs
  // until the test clears it.
  std::vector<std::string> calls_;
};

// A word that no screen knows is still echoed, and adds nothing else to standard output.
TEST_F(Steps, EveryStepPrintsItsLine) { EXPECT_EQ(run("nonsense:1"), "step: nonsense:1\n"); }

TEST_F(Steps, SecretsTypedByStepsAreNotPrinted) {
  for (const char* step : {"pin:2580", "keys:2580", "text:R4HN8-DC3VP", "pass:correct horse"}) {
    const std::string line = run(step);
    // Takes the text before the first colon, so "pin:2580" gives "pin" and the expected line is
    // "step: pin:(hidden)".
    const std::string word(step, std::string_view(step).find(':'));
    EXPECT_EQ(line, "step: " + word + ":(hidden)\n");
  }
  // Hiding the value affects the printed line alone: the last step of the loop has still filled
  // the field.
  EXPECT_EQ(window_.get_backup_passphrase(), "correct horse") << "the step still types it";
}

// Four digits are followed by "ok"; eight digits are pressed without it, being over the limit of
// seven. The keys step presses its digits and never adds "ok", even for a short entry.
TEST_F(Steps, PinPressesDigitsThenOkOnlyUpToSevenBytes) {
  window_.on_press_pin_key([&](QString k) { calls_.push_back(k.toStdString()); });
  run("pin:1234");
  EXPECT_EQ(calls_, (std::vector<std::string>{"1", "2", "3", "4", "ok"}));
  calls_.clear();
  run("pin:12345678");
  EXPECT_EQ(calls_, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  calls_.clear();
  run("keys:12");
  EXPECT_EQ(calls_, (std::vector<std::string>{"1", "2"}));
}

TEST_F(Steps, NumbersAndArgumentsReachTheirCallbacks) {
  // std::to_string prints six decimals, hence "seek 0.500000" in the expected list.
  window_.on_seek_to_fraction([&](float f) { calls_.push_back("seek " + std::to_string(f)); });
  window_.on_group_menu_action(
      [&](int i, QString a) { calls_.push_back("gact " + std::to_string(i) + " " + a.toStdString()); });
  window_.on_channel_menu_action(
      [&](int i, QString a) { calls_.push_back("chact " + std::to_string(i) + " " + a.toStdString()); });
  window_.on_choose_general_setting(
      [&](QString k, int i) { calls_.push_back("ap " + k.toStdString() + " " + std::to_string(i)); });
  window_.on_show_page([&](QString p) { calls_.push_back("page " + p.toStdString()); });
  window_.on_select_poster(
      [&](int r, int i) { calls_.push_back("poster " + std::to_string(r) + "," + std::to_string(i)); });
  // The number is a percentage and the callback takes a fraction: 50 arrives as 0.5, and the
  // unreadable "abc" as 0.
  run("seekto:50");
  run("seekto:abc");
  run("gact:2,hide");
  // Without a comma there is no action to pass on, so no call is made; the expected list goes
  // straight from "gact 2 hide" to the chact entry.
  run("gact:nocomma");
  run("chact:x,fav:1");  // unreadable number is 0; the action keeps its colon
  run("apchoice:accent,3");
  run("rail:guide");
  // Spaces around the two numbers are ignored. The next step has one number where two are needed,
  // and makes no call.
  run("poster: 1, 2");
  run("poster:1");
  EXPECT_EQ(calls_, (std::vector<std::string>{"seek 0.500000", "seek 0.000000", "gact 2 hide", "chact 0 fav:1",
                                              "ap accent 3", "page guide", "poster 1,2"}));
}

TEST_F(Steps, GuideStepShowsTheGuideAndMovesOneHourAtATime) {
  window_.on_show_page([&](QString p) { calls_.push_back("page " + p.toStdString()); });
  window_.on_shift_guide_time([&](int s) { calls_.push_back("shift " + std::to_string(s)); });
  window_.on_select_guide_programme(
      [&](int r, int c) { calls_.push_back("select " + std::to_string(r) + "," + std::to_string(c)); });
  // A shift of -2 becomes two calls of -1, made after the page is shown and before the programme
  // in row 3, column 1 is selected.
  run("guide:-2,3,1");
  EXPECT_EQ(calls_, (std::vector<std::string>{"page guide", "shift -1", "shift -1", "select 3,1"}));
  calls_.clear();
  // With two numbers instead of three the guide page still opens, but nothing is shifted or
  // selected.
  run("guide:1,2");
  EXPECT_EQ(calls_, (std::vector<std::string>{"page guide"}));
}

TEST_F(Steps, StateAndOtherPrintedLines) {
  window_.set_current_page("guide");
  window_.set_sign_in_needed(true);
  window_.set_current_channel_name("Arte");
  window_.set_toast_text("Added to favourites");
  // The whole line is compared, so a change to a label or to the order of the fields fails here.
  // The login field follows the sign-in flag, and the message is the toast's text.
  EXPECT_EQ(run("state"),
            "step: state\nstate: page=guide login=true muted=false fullscreen=false channel=Arte menu=false "
            "message=Added to favourites\n");
  window_.set_update_failed(true);
  window_.set_update_status_text("The provider refused the username or password.");
  EXPECT_EQ(run("import"), "step: import\nimport: failed=true The provider refused the username or password.\n");
  window_.set_current_stream_info("HD");
  // The position comes from the player's "time-pos" property and not from the window, and is
  // printed in the form Some(4.0).
  player_->doubles["time-pos"] = 4.0;
  EXPECT_EQ(run("playing"), "step: playing\nplaying: Arte [HD] · Tuning… · time Some(4.0)\n");
  // The image is there just for its size, which the line prints as width x height. The note is
  // empty, so "note=" is followed directly by a space.
  window_.set_poster_image(QImage(30, 45, QImage::Format_RGBA8888));
  EXPECT_EQ(run("posterstate"), "step: posterstate\nposter: open=false saving=false saved=false note= image=30x45\n");
}

TEST_F(Steps, UnknownInvokeNamesGoToStandardError) {
  int favourites = 0;
  window_.on_toggle_current_favourite([&] { ++favourites; });
  run("invoke:favourite");
  EXPECT_EQ(favourites, 1);
  // The error stream is captured here while run() captures standard output; the two captures can
  // overlap because they are different streams.
  testing::internal::CaptureStderr();
  run("invoke:nonsense");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "KR_TEST_STEPS: unknown invoke nonsense\n");
}

TEST_F(Steps, ShotSavesIntoTheSnapshotFolderAndFlipsTheMarker) {
  // The path is the target's folder, the step's argument and ".png". The fake player records the
  // request, so the test needs no such folder on disk.
  run("shot:home");
  EXPECT_EQ(player_->snapshots, std::vector<std::string>{"/snaps/home.png"});
  // The marker flips with each shot rather than being set, so the second shot brings it back to
  // false. Whoever watches it must look for a change and not for a value.
  EXPECT_TRUE(window_.get_repaint_toggle());
  run("shot:again");
  EXPECT_FALSE(window_.get_repaint_toggle());
}

TEST_F(Steps, PropertyStepsWriteCanonicalProperties) {
  std::vector<std::string> found;
  // The find step both fills the text field and calls the search callback, once with the whole
  // word and not once per letter.
  window_.on_find_channel([&](QString q) { found.push_back(q.toStdString()); });
  run("find:bbc");
  // One step sets two properties, the kind of playlist and the flag that opens the form; both are
  // checked below.
  run("addform:m3u");
  run("typed:12");
  run("closemenu");
  EXPECT_EQ(window_.get_channel_finder_text(), "bbc");
  EXPECT_EQ(found, std::vector<std::string>{"bbc"});
  EXPECT_EQ(window_.get_add_playlist_kind(), "m3u");
  EXPECT_TRUE(window_.get_add_playlist_open());
  EXPECT_EQ(window_.get_side_panel_text(), "12");
}

TEST(ScriptedSetup, NothingWithoutSnapshot) {
  MainWindow window(nullptr);
  int adds = 0;
  window.on_add_playlist_submitted([&](QString, QString, QString, QString, QString, QString) { ++adds; });
  // Two switches are set but KR_SNAPSHOT is not, so no timer is armed and even the page switch,
  // which acts at once, is ignored.
  auto steps = setup_scripted_steps(window, nullptr, nullptr, ModuleStates{},
                                    env_of({{"KR_TEST_ADD", "m3u|http://x"}, {"KR_TEST_PAGE", "guide"}}));
  EXPECT_EQ(steps->armed(), 0u);
  EXPECT_EQ(window.get_current_page(), "live");
}

TEST(ScriptedSetup, ArmsEachSetSwitchAndThePageActsAtOnce) {
  MainWindow window(nullptr);
  // Remove, zap and full screen are set to empty strings: being present is enough to arm them. No
  // event loop is turned in this test, so nothing that was armed gets to fire.
  auto steps = setup_scripted_steps(window, nullptr, std::make_shared<test::FakePlayer>(), ModuleStates{},
                                    env_of({{"KR_SNAPSHOT", "/tmp/x.png"},
                                            {"KR_SNAPSHOT_AFTER", "3"},
                                            {"KR_TEST_ADD", "m3u|http://x"},
                                            {"KR_TEST_REMOVE", ""},
                                            {"KR_TEST_PAGE", "guide"},
                                            {"KR_TEST_ZAP", ""},
                                            {"KR_TEST_FULLSCREEN", ""}}));
  // The page has changed by the time set-up returns, which is why it is not among the timers
  // counted next.
  EXPECT_EQ(window.get_current_page(), "guide");
  // add, remove, zap, full screen and the report.
  EXPECT_EQ(steps->armed(), 5u);
}

// The six callback arguments are joined with commas, so empty fields show up as gaps. For xtream
// the second and last are empty; for m3u the link goes in the last one and those between stay
// empty.
TEST(ScriptedSetup, AddHookReadsItsFieldsOrPrintsTheUsage) {
  struct Case {
    std::string value;
    std::vector<std::string> submitted;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"xtream|http://h:80|u|p", {"xtream,,http://h:80,u,p,"}, ""},
      {"m3u|http://list", {"m3u,,,,,http://list"}, ""},
      {"xtream|host|user", {}, "KR_TEST_ADD: xtream|server|user|pass or m3u|link\n"},
  };
  for (const auto& c : cases) {
    MainWindow window(nullptr);
    std::vector<std::string> submitted;
    window.on_add_playlist_submitted([&](QString a, QString b, QString d, QString e, QString f, QString g) {
      submitted.push_back((QStringList{a, b, d, e, f, g}.join(',')).toStdString());
    });
    // A snapshot delay of 100 keeps the report far beyond the 1.3 seconds the events run for, so
    // the add hook acts alone.
    auto steps = setup_scripted_steps(
        window, nullptr, nullptr, ModuleStates{},
        env_of({{"KR_SNAPSHOT", "/tmp/x.png"}, {"KR_SNAPSHOT_AFTER", "100"}, {"KR_TEST_ADD", c.value}}));
    // The capture starts after set-up, so the usage line must come from the hook's timer and not
    // from reading the switches.
    testing::internal::CaptureStderr();
    run_events_for(1300);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.value;
    EXPECT_EQ(submitted, c.submitted) << c.value;
  }
}

// Two spells of 1000 ms must give one page each, so the runner's tick has to be longer than half a
// second and no longer than one. Changing the tick means changing these spells.
TEST(ScriptedSetup, StepRunnerRunsOneStepPerTick) {
  MainWindow window(nullptr);
  auto steps = std::make_unique<ScriptedSteps>();
  std::vector<std::string> pages;
  window.on_show_page([&](QString p) { pages.push_back(p.toStdString()); });
  testing::internal::CaptureStdout();
  steps->start_step_runner({QPointer<MainWindow>(&window), nullptr, nullptr, {}, {}},
                           split_step_list("rail:guide; ;rail:films"));
  // The blank part between the two steps was dropped by the split and uses up no tick, so the
  // second spell reaches "rail:films".
  run_events_for(1000);
  EXPECT_EQ(pages, std::vector<std::string>{"guide"});
  run_events_for(1000);
  EXPECT_EQ(pages, (std::vector<std::string>{"guide", "films"}));
  run_events_for(950);  // idle after the last step
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "step: rail:guide\nstep: rail:films\n");
}

// `until:` holds the steps after it until its condition holds: here each wait takes one ended update.
TEST(ScriptedSetup, UntilHoldsTheNextStepsUntilItsConditionHolds) {
  // The test plays the updates by hand: it sets the sentence and the running flag and lets events
  // run in between. An update counts as ended when the flag goes from true to false, whatever the
  // sentence says.
  MainWindow window(nullptr);
  ScriptedSteps steps;
  std::vector<std::string> pages;
  window.on_show_page([&](QString p) { pages.push_back(p.toStdString()); });
  testing::internal::CaptureStdout();
  // The same condition stands twice, to show that one ended update cannot release both waits.
  steps.start_step_runner({QPointer<MainWindow>(&window), nullptr, nullptr, {}, {}},
                          split_step_list("until:imported;rail:guide;until:imported;rail:films"));
  // The sentence shown at start, before any update ran, ends none.
  window.set_update_status_text("Ready: 12 channels.");
  run_events_for(1000);
  EXPECT_TRUE(pages.empty());
  // A job that starts sets its first sentence before the running flag.
  window.set_update_status_text("Starting…");
  // The sentence has changed since the wait began, but the flag has only just gone up, so a change
  // of sentence must not count as an end.
  window.set_update_running(true);
  run_events_for(1500);
  EXPECT_TRUE(pages.empty()) << "a step ran while the update still ran";
  // pending() gives the reason for the hold in words while a wait is open, and is empty again once
  // the list has run out.
  EXPECT_EQ(steps.pending(), "waiting for the playlist update to end");
  window.set_update_status_text("Ready: 3 channels in 2 groups.");
  window.set_update_running(false);
  // The time has to cover both the check that finds the condition true and the tick that runs the
  // step after it.
  run_events_for(1400);
  EXPECT_EQ(pages, std::vector<std::string>{"guide"});
  run_events_for(2000);
  EXPECT_EQ(pages, std::vector<std::string>{"guide"}) << "the second wait needs an update of its own";
  // One ends and the next (queued) one starts at once: the wait is for the one that runs.
  window.set_update_running(true);
  // The flag drops and rises again with no event loop turn between. An end has been seen, yet the
  // wait must hold because another update is running.
  window.set_update_status_text("Ready: 1 channel.");
  window.set_update_running(false);
  window.set_update_running(true);
  run_events_for(1400);
  EXPECT_EQ(pages, std::vector<std::string>{"guide"}) << "an update still runs";
  // A refused login ends the wait just as a successful update does: the condition is about the end
  // and not the outcome.
  window.set_update_status_text("The provider refused the username or password");
  window.set_update_running(false);
  run_events_for(1400);
  EXPECT_EQ(pages, (std::vector<std::string>{"guide", "films"}));
  const std::string out = testing::internal::GetCapturedStdout();
  // The text after "after " is a measured time, so just the fixed part before it is searched for.
  EXPECT_NE(out.find("step: until:imported\nuntil: the playlist update to end after "), std::string::npos) << out;
  EXPECT_EQ(steps.pending(), "");
}

// An update that ended before the wait does not end one that runs when the wait begins (a refresh asked
// for by the step before, after the start-up's own update).
TEST(StepWaits, ImportedWaitsForTheUpdateThatRuns) {
  MainWindow window(nullptr);
  // The witness is made before the first update so that it sees every change of the flag; the
  // waits made later ask it what has already ended.
  WaitWitness witness(window, nullptr);
  // Sets the sentence before the flag and then runs pending events, so that change notices which
  // are queued get delivered before the next check.
  const auto update = [&](bool running, const char* text) {
    window.set_update_status_text(text);
    window.set_update_running(running);
    QCoreApplication::processEvents();
  };
  update(true, "Starting…");
  update(false, "Ready: 12 channels.");
  update(true, "Downloading the playlist…");
  // One update has ended and another is running when this wait is made. The ended one must not
  // satisfy it, so it holds once the flag drops again.
  auto wait = step_wait("imported", QPointer<MainWindow>(&window), nullptr, nullptr, ModuleStates{}, witness);
  ASSERT_TRUE(wait);
  EXPECT_FALSE(wait->holds()) << "an update still runs";
  update(false, "Ready: 13 channels.");
  EXPECT_TRUE(wait->holds());
  // Uses the same witness with no new update in between. The earlier ends are spent, so a fresh
  // wait starts out unfulfilled.
  auto next = step_wait("imported", QPointer<MainWindow>(&window), nullptr, nullptr, ModuleStates{}, witness);
  EXPECT_FALSE(next->holds()) << "each ended update is waited for once";
}

// After a refresh the wait is for the refresh's own update, even when it starts late and one ended before.
TEST(ScriptedSetup, ImportedAfterARefreshWaitsForThatUpdate) {
  MainWindow window(nullptr);
  ScriptedSteps steps;
  std::vector<std::string> pages;
  window.on_show_page([&](QString p) { pages.push_back(p.toStdString()); });
  testing::internal::CaptureStdout();
  // No refresh callback is installed here, so the step starts nothing by itself and the test plays
  // both updates.
  steps.start_step_runner({QPointer<MainWindow>(&window), nullptr, nullptr, {}, {}},
                          split_step_list("refresh:0;until:imported;rail:films"));
  // This update begins and ends before the event loop has turned, and so before the refresh step
  // has run.
  window.set_update_running(true);
  window.set_update_status_text("Ready: 12 channels.");
  window.set_update_running(false);  // the start-up's own update
  run_events_for(3000);
  EXPECT_TRUE(pages.empty()) << "the refresh's update has not run yet";
  // The refresh's update also starts and ends with no event loop turn between. A wait that just
  // looked at the flag on each tick would never see it running.
  window.set_update_running(true);
  window.set_update_status_text("Ready: 13 channels.");
  window.set_update_running(false);
  run_events_for(1400);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_EQ(pages, std::vector<std::string>{"films"});
}

TEST(ScriptedSetup, AWaitThatNeverHoldsGivesUpSayingWhatItWaitedFor) {
  MainWindow window(nullptr);
  ScriptedSteps steps;
  // Shortens the limit to 400 ms so that the test need not sit out the usual one. Nothing fills
  // the channel list here, so the first wait must run into it.
  steps.set_wait_deadline(400);
  std::vector<std::string> pages;
  window.on_show_page([&](QString p) { pages.push_back(p.toStdString()); });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  steps.start_step_runner({QPointer<MainWindow>(&window), nullptr, nullptr, {}, {}},
                          split_step_list("until:channels;until:nonsense;rail:guide"));
  run_events_for(4000);
  const std::string err = testing::internal::GetCapturedStderr();
  (void)testing::internal::GetCapturedStdout();
  EXPECT_TRUE(err.starts_with("KR_TEST_STEPS: gave up after ")) << err;
  // The measured time is left out of the match. The two messages must follow each other directly:
  // one for a known condition that never held, one for a word that is no condition.
  EXPECT_NE(err.find(" ms waiting for rows in the channel list\nKR_TEST_STEPS: unknown condition nonsense\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(pages, std::vector<std::string>{"guide"}) << "the steps go on after a wait gives up";
}

TEST(ScriptedSetup, EndReportsAtOnceAndStopsTheTimedReport) {
  MainWindow window(nullptr);
  ScriptedSteps steps;
  int reports = 0;
  // A minute is far longer than this test runs, so the one report counted below must come from the
  // end step and not from the timer.
  QTimer* timed = steps.arm(60'000, [&] { ++reports; });
  // Hands over the timer to stop and the report to make. Both functions raise the same counter, so
  // a report made twice would show as 2.
  steps.set_report(timed, [&] { ++reports; });
  testing::internal::CaptureStdout();
  steps.start_step_runner({QPointer<MainWindow>(&window), nullptr, nullptr, {}, {}},
                          split_step_list("state;end;state"));
  run_events_for(3200);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(timed->isActive());
  EXPECT_TRUE(out.starts_with("step: state\nstate: ")) << out;
  EXPECT_NE(out.find("step: end\n"), std::string::npos) << out;
  // The list has a second "state" after the end; its line must not follow, though the events run
  // long enough for more ticks.
  EXPECT_EQ(out.find("step: end\nstep: state"), std::string::npos) << "no step runs after the end";
}

TEST(StepWaits, ItemsCountOnlyWhenOnScreen) {
  QQuickWindow window;
  window.resize(400, 300);
  window.show();
  QQuickItem* root = window.contentItem();
  // Makes a plain item under the given parent, or under the window's root. The parent owns it, so
  // the items go when the window does.
  const auto item = [&](const char* name, QRectF box, QQuickItem* parent = nullptr) {
    auto* i = new QQuickItem(parent ? parent : root);
    i->setObjectName(name);
    i->setPosition(box.topLeft());
    i->setSize(box.size());
    return i;
  };
  // A plain item has no text of its own, so this adds a dynamic property for the text search to
  // read.
  item("shown", {10, 10, 50, 20})->setProperty("text", "Back to live");
  item("hidden", {10, 10, 50, 20})->setVisible(false);
  QQuickItem* faded = item("faded", {10, 10, 50, 20});
  faded->setOpacity(0);
  // This item is itself fully opaque but sits in one with opacity 0, so the check has to look at
  // the parents as well.
  item("inside", {0, 0, 10, 10}, faded);
  // The outer item is moved to 100,100, so the inner one's position of 0,0 lies inside the window.
  // The path "outer/inner" finds it, while "shown/inner" does not, as it is not a child of that
  // item.
  item("inner", {0, 0, 10, 10}, item("outer", {100, 100, 50, 50}));
  // An item with no width covers nothing and so does not count as on screen.
  item("flat", {10, 10, 0, 20});
  // Begins at x 500 in a window 400 wide, so it lies wholly past the right edge.
  item("away", {500, 10, 50, 20});
  for (const auto& [name, on] : std::vector<std::pair<QString, bool>>{{"shown", true},
                                                                      {"hidden", false},
                                                                      {"inside", false},
                                                                      {"flat", false},
                                                                      {"away", false},
                                                                      {"none", false},
                                                                      {"outer/inner", true},
                                                                      {"shown/inner", false}})
    EXPECT_EQ(item_named_on_screen(&window, name), on) << name.toStdString();
  // Part of the text is enough: "Back to" matches "Back to live".
  EXPECT_TRUE(item_text_on_screen(&window, "Back to"));
  EXPECT_FALSE(item_text_on_screen(&window, "Forward"));
  // A field counts as filled once it holds any text, and only while it is on screen.
  QQuickItem* field = item("field", {10, 40, 50, 20});
  field->setProperty("text", QString());
  EXPECT_FALSE(item_filled_on_screen(&window, "field")) << "an empty field";
  field->setProperty("text", QStringLiteral("K7"));
  EXPECT_TRUE(item_filled_on_screen(&window, "field"));
  EXPECT_FALSE(item_filled_on_screen(&window, "none")) << "no field of that name";
  // Has the same text as the filled field but hangs under the faded item, so being filled is not
  // enough.
  item("covered_field", {10, 40, 50, 20}, faded)->setProperty("text", QStringLiteral("K7"));
  EXPECT_FALSE(item_filled_on_screen(&window, "covered_field")) << "a field that is not on screen";
  window.hide();
  EXPECT_FALSE(item_named_on_screen(&window, "shown")) << "a hidden window shows nothing";
}

TEST(EventActions, PickSearchResultByKind) {
  MainWindow window(nullptr);
  std::vector<std::string> calls;
  window.on_open_search_channel([&](int i) { calls.push_back("channel " + std::to_string(i)); });
  window.on_remind_search_programme([&](int i) { calls.push_back("remind " + std::to_string(i)); });
  window.on_play_search_result([&](int i) { calls.push_back("film " + std::to_string(i)); });
  window.on_play_search_vod_result([&](int i) { calls.push_back("series " + std::to_string(i)); });
  QPointer<MainWindow> weak(&window);
  // The word picks the callback and the number picks the row. A missing number, as in "films", and
  // an unreadable one, as in "series,x", both give row 0.
  for (const char* step : {"programmes,2", "films", "series,x", "channels,1"}) pick_search_result_later(weak, step);
  // No events are run before this check, so the calls must have been made by the time the function
  // returned.
  EXPECT_EQ(calls, (std::vector<std::string>{"remind 2", "film 0", "series 0", "channel 1"}));
  // A window that is gone: nothing.
  QPointer<MainWindow> gone;
  // An empty pointer stands for a closed window: the call must return without touching it, and the
  // count stays at four.
  pick_search_result_later(gone, "films,1");
  EXPECT_EQ(calls.size(), 4u);
}

}  // namespace
}  // namespace kr
