// The window's key rules and the action registry, on a window interface with recording handlers and the
// window's own number-entry timer driven by a pinned clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <utility>
#include <vector>

#include "ad_slots.h"
#include "keys/key_bindings.h"
#include "keys/key_handler.h"
#include "keys/key_text.h"
#include "main_window.h"
#include "ui_clock.h"
#include "window_root.h"

namespace kr {
namespace {

const QString kEsc = QString(QChar(0x1B));
const QString kBack = QString(QChar(0x08));

class KeyHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiClock::set_for_tests(10'000);
    // The default bindings, as the application answers them.
    window_.on_action_for_key([](QString scope, QString key) {
      const KeyBindings bindings = built_in_key_bindings(scope.toStdString());
      const auto name = key_display_name(key);
      auto it = name ? bindings.find(*name) : bindings.end();
      return it == bindings.end() ? QString() : QString::fromStdString(it->second);
    });
    window_.on_type_channel_number([this](QString d) { raised_.push_back("type_channel_number " + d.toStdString()); });
    window_.on_exit_fullscreen([this] { raised_.push_back("exit_fullscreen"); });
    window_.on_show_page([this](QString p) { raised_.push_back("show_page " + p.toStdString()); });
    window_.on_stop_vod_playback([this] { raised_.push_back("stop_vod_playback"); });
    window_.on_previous_channel([this] { raised_.push_back("previous_channel"); });
    window_.on_toggle_fullscreen([this] { raised_.push_back("toggle_fullscreen"); });
    window_.on_toggle_vod_pause([this] { raised_.push_back("toggle_vod_pause"); });
    window_.on_pause_clicked([this] { raised_.push_back("pause_clicked"); });
    window_.on_change_volume([this](int step) { raised_.push_back("change_volume " + std::to_string(step)); });
    window_.on_toggle_mute([this] { raised_.push_back("toggle_mute"); });
    ads_.on_skip_video_ad([this] { raised_.push_back("skip_video_ad"); });
    ads_.on_leave_video_ad([this] { raised_.push_back("leave_video_ad"); });
  }
  void TearDown() override { UiClock::set_for_tests(std::nullopt); }

  bool press(const QString& text, bool control = false) { return keys_.key_pressed({text, control, false}); }
  // A key as the toolkit reports it: its code, no text.
  bool press_key(Qt::Key key) { return keys_.key_event(key, QString(), 0); }
  void at(qint64 ms) { UiClock::set_for_tests(ms); }
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  std::vector<std::string> take() { return std::exchange(raised_, {}); }
  QString typed() const { return window_.get_side_panel_text(); }

  MainWindow window_{nullptr};
  AdSlots ads_{nullptr};
  WindowRoot root_{window_, ads_};
  KeyHandler keys_{window_, window_, window_, window_, window_, window_, &ads_, [this] { root_.note_channel_digit(); }};
  std::vector<std::string> raised_;
};

TEST_F(KeyHandlerTest, TypedDigitsAreTunedOnceBetweenOnePointSixAndOnePointEightSeconds) {
  press("1");
  at(10'300);
  press("2");
  at(10'600);
  EXPECT_TRUE(press("3"));
  EXPECT_EQ(typed(), "123");
  settle();
  ASSERT_TRUE(root_.number_entry_timer_running());
  // The window's 200 ms ticks, in the phase of the last digit's worst case.
  std::optional<qint64> tuned_at;
  for (qint64 t = 10'600; t <= 13'000; t += 200) {
    at(t);
    if (root_.number_entry_timer_running()) root_.number_entry_tick();
    settle();
    if (!tuned_at && !raised_.empty()) tuned_at = t;
  }
  ASSERT_TRUE(tuned_at);
  EXPECT_GE(*tuned_at - 10'600, 1600);
  EXPECT_LE(*tuned_at - 10'600, 1800);
  EXPECT_EQ(take(), std::vector<std::string>{"type_channel_number 123"});
  EXPECT_EQ(typed(), "");
}

TEST_F(KeyHandlerTest, SixthDigitIsDroppedButMovesTheDeadline) {
  for (const char* d : {"1", "2", "3", "4", "5"}) press(d);
  at(11'000);
  EXPECT_TRUE(press("6"));
  EXPECT_EQ(typed(), "12345");
  EXPECT_EQ(root_.number_entry_deadline(), 12'600);
}

TEST_F(KeyHandlerTest, ReturnBackspaceAndEscapeWithAndWithoutDigits) {
  // With digits: Return tunes at once, Backspace drops the whole number, Escape clears without leaving.
  press("4");
  press("2");
  EXPECT_TRUE(press("\n"));
  EXPECT_EQ(take(), std::vector<std::string>{"type_channel_number 42"});
  EXPECT_EQ(typed(), "");
  press("4");
  press("2");
  EXPECT_TRUE(press(kBack));
  EXPECT_EQ(typed(), "");
  press("7");
  EXPECT_TRUE(press(kEsc));
  EXPECT_EQ(typed(), "");
  EXPECT_TRUE(take().empty());
  // Without digits they go on: Return and Backspace to the bindings, Escape leaves full screen.
  EXPECT_TRUE(press("\n"));
  EXPECT_TRUE(press(kBack));
  EXPECT_TRUE(press(kEsc));
  EXPECT_EQ(take(), (std::vector<std::string>{"toggle_fullscreen", "previous_channel", "exit_fullscreen"}));
}

TEST_F(KeyHandlerTest, SignsAndDotsAreNotDigits) {
  EXPECT_FALSE(press("."));
  // The signs are the volume's.
  EXPECT_TRUE(press("-"));
  EXPECT_TRUE(press("+"));
  EXPECT_EQ(typed(), "");
  EXPECT_EQ(take(), (std::vector<std::string>{"change_volume -5", "change_volume 5"}));
}

// The volume keys of other players where they leave the channel numbers alone, and the keyboard's own volume
// keys wherever the window has the keys.
TEST_F(KeyHandlerTest, VolumeKeysInLiveTvAndInTheFilmPlayer) {
  const auto keys_do = [this](std::initializer_list<const char*> texts) {
    for (const char* text : texts) EXPECT_TRUE(press(text)) << text;
    return take();
  };
  const std::vector<std::string> down_up_down_up = {"change_volume -5", "change_volume 5", "change_volume -5",
                                                    "change_volume 5"};
  EXPECT_EQ(keys_do({"/", "*", "-", "+"}), down_up_down_up);
  // In live TV 9 and 0 stay channel numbers, in full screen too.
  window_.set_fullscreen_mode(true);
  EXPECT_EQ(keys_do({"/", "*", "-", "+"}), down_up_down_up);
  EXPECT_TRUE(press("9"));
  EXPECT_TRUE(press("0"));
  EXPECT_EQ(typed(), "90");
  window_.set_side_panel_text("");
  EXPECT_TRUE(take().empty());
  // A film has no channel numbers: 9 and 0 are the volume.
  window_.set_vod_mode(true);
  EXPECT_EQ(keys_do({"/", "*", "9", "0"}), down_up_down_up);
  EXPECT_EQ(typed(), "");

  // The keyboard's volume keys: on another page, over the sound and picture panel.
  window_.set_fullscreen_mode(false);
  window_.set_vod_mode(false);
  window_.set_current_page("guide");
  window_.set_sound_picture_open(true);
  EXPECT_TRUE(press_key(Qt::Key_VolumeDown));
  EXPECT_TRUE(press_key(Qt::Key_VolumeUp));
  EXPECT_TRUE(press_key(Qt::Key_VolumeMute));
  EXPECT_EQ(take(), (std::vector<std::string>{"change_volume -5", "change_volume 5", "toggle_mute"}));
  EXPECT_TRUE(window_.get_sound_picture_open());
}

TEST_F(KeyHandlerTest, ControlLFindsAChannelFromEveryPageAndFullScreen) {
  int focus = 0;
  QObject::connect(&window_, &MainWindow::focus_channel_finder_called, [&] { ++focus; });
  EXPECT_TRUE(press("l", true));
  EXPECT_EQ(focus, 1);
  EXPECT_TRUE(take().empty());

  window_.set_current_page("guide");
  EXPECT_TRUE(press("L", true));
  EXPECT_EQ(take(), std::vector<std::string>{"show_page live"});
  window_.set_current_page("live");
  window_.set_fullscreen_mode(true);
  EXPECT_TRUE(press("l", true));
  EXPECT_EQ(take(), std::vector<std::string>{"exit_fullscreen"});
  EXPECT_EQ(focus, 3);

  // A film in full screen keeps its keys.
  window_.set_vod_mode(true);
  EXPECT_FALSE(press("l", true));
  EXPECT_EQ(focus, 3);
}

TEST_F(KeyHandlerTest, RecordingByItsKeySaysHowToStop) {
  bool refuse = false;
  window_.on_toggle_recording_current([&] {
    raised_.push_back("toggle_recording_current");
    if (!refuse) window_.set_current_channel_recording(!window_.get_current_channel_recording());
  });
  window_.set_current_channel_name("World Report");
  EXPECT_TRUE(press("r"));
  EXPECT_EQ(window_.get_toast_text(), "Recording World Report: press R again to stop");
  // Stopping says what the recordings module says; no second "press again".
  window_.set_toast_text("Recording stopped");
  EXPECT_TRUE(press("R"));
  EXPECT_FALSE(window_.get_current_channel_recording());
  EXPECT_EQ(window_.get_toast_text(), "Recording stopped");
  // A recording that did not start keeps the module's own words.
  refuse = true;
  window_.set_toast_text("The recording could not be added");
  EXPECT_TRUE(press("r"));
  EXPECT_EQ(window_.get_toast_text(), "The recording could not be added");
  EXPECT_EQ(take(), (std::vector<std::string>{"toggle_recording_current", "toggle_recording_current",
                                              "toggle_recording_current"}));
}

TEST_F(KeyHandlerTest, CtrlFOpensSearchExceptBehindThePanelAnAdOrAFilm) {
  window_.set_current_page("guide");
  EXPECT_TRUE(press("f", true));
  EXPECT_TRUE(press("F", true));
  EXPECT_EQ(take(), (std::vector<std::string>{"show_page search", "show_page search"}));

  window_.set_sound_picture_open(true);
  EXPECT_FALSE(press("f", true));
  EXPECT_FALSE(press(" "));  // every key but Escape is refused while the panel is open
  EXPECT_TRUE(press(kEsc));
  EXPECT_FALSE(window_.get_sound_picture_open());

  AdSlot ad;
  ad.present = true;
  ads_.set_video_ad(ad);
  EXPECT_TRUE(press("f", true));
  EXPECT_TRUE(press(kBack));
  // The keys the ad names skip it; Escape leaves the film with it.
  for (const QString& skip : {QString("\n"), QString(" "), QString(QChar(key_char::kRight))}) EXPECT_TRUE(press(skip));
  EXPECT_TRUE(press(kEsc));
  EXPECT_EQ(take(), (std::vector<std::string>{"skip_video_ad", "skip_video_ad", "skip_video_ad", "skip_video_ad",
                                              "leave_video_ad"}));
  ads_.set_video_ad(AdSlot{});

  window_.set_fullscreen_mode(true);
  window_.set_vod_mode(true);
  EXPECT_FALSE(press("f", true));
  EXPECT_TRUE(press(" "));
  EXPECT_TRUE(press(kEsc));
  EXPECT_EQ(take(), (std::vector<std::string>{"toggle_vod_pause", "stop_vod_playback"}));
}

TEST_F(KeyHandlerTest, OtherPagesTakeNoKeysButFullScreenKeepsTheLiveRules) {
  window_.set_current_page("recordings");
  EXPECT_FALSE(press("5"));
  EXPECT_FALSE(press(kEsc));
  EXPECT_TRUE(take().empty());

  window_.set_fullscreen_mode(true);
  window_.set_bar_visible(false);
  EXPECT_TRUE(press("5"));
  EXPECT_TRUE(window_.get_bar_visible());  // any key in full screen shows the bar
  EXPECT_TRUE(press(kEsc));                // clears the digit
  EXPECT_TRUE(press(kEsc));                // leaves full screen
  EXPECT_EQ(take(), std::vector<std::string>{"exit_fullscreen"});
}

// The guide page's grid: the arrows, Page Up and Down, Home and Return go to the guide as its key names;
// Escape leaves for Live TV; digits and letters are not the guide's.
TEST_F(KeyHandlerTest, TheGuidePageTakesItsMovesReturnAndEscape) {
  std::vector<std::string> moves;
  window_.on_guide_key([&](QString key) {
    moves.push_back(key.toStdString());
    return key == u"enter" ? QStringLiteral("fullscreen") : QString();
  });
  window_.set_current_page("guide");
  const std::vector<std::pair<Qt::Key, std::string>> keys = {
      {Qt::Key_Up, "up"},       {Qt::Key_Down, "down"},     {Qt::Key_Left, "left"},
      {Qt::Key_Right, "right"}, {Qt::Key_PageUp, "pageup"}, {Qt::Key_PageDown, "pagedown"},
      {Qt::Key_Home, "home"},   {Qt::Key_Return, "enter"},  {Qt::Key_Enter, "enter"}};
  std::vector<std::string> wanted;
  for (const auto& [key, name] : keys) {
    EXPECT_TRUE(keys_.key_event(key, key == Qt::Key_Return ? "\r" : "", 0)) << name;
    wanted.push_back(name);
  }
  EXPECT_EQ(moves, wanted);
  // Return on the programme playing: full screen, as Watch.
  EXPECT_EQ(take(), (std::vector<std::string>{"toggle_fullscreen", "toggle_fullscreen"}));
  EXPECT_FALSE(press("5"));
  EXPECT_FALSE(press("r"));
  EXPECT_FALSE(keys_.key_event(Qt::Key_Down, "", int(Qt::ControlModifier)));
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(press(kEsc));
  EXPECT_EQ(take(), std::vector<std::string>{"show_page live"});
  EXPECT_EQ(moves.size(), wanted.size());
}

// Escape on a film or series opened from Search goes back to the results, once; on one opened otherwise it
// does nothing.
TEST_F(KeyHandlerTest, EscapeOnATitleOpenedFromSearchGoesBackToTheResults) {
  for (const char* page : {"films", "series"}) {
    SCOPED_TRACE(page);
    window_.set_current_page(page);
    EXPECT_FALSE(press(kEsc));
    window_.set_search_opened_title(true);
    EXPECT_TRUE(press(kEsc));
    EXPECT_FALSE(window_.get_search_opened_title());
    EXPECT_FALSE(press(kEsc));
    EXPECT_EQ(take(), std::vector<std::string>{"show_page search"});
  }
  window_.set_current_page("recordings");
  window_.set_search_opened_title(true);
  EXPECT_FALSE(press(kEsc));
  EXPECT_TRUE(take().empty());
}

TEST_F(KeyHandlerTest, ControlKeysSkipTheBindings) {
  EXPECT_FALSE(press(" ", true));
  EXPECT_TRUE(press(" "));
  EXPECT_EQ(take(), std::vector<std::string>{"pause_clicked"});
}

// The registry: every id of each scope raises its callback with its argument.
class ShortcutRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto log = [this](std::string what) { raised_.push_back(std::move(what)); };
    window_.on_tune_channel_index([log](int s) { log("tune_channel_index " + std::to_string(s)); });
    window_.on_skip_step([log](int s) { log("skip_step " + std::to_string(s)); });
    window_.on_skip_vod([log](int s) { log("skip_vod " + std::to_string(s)); });
    window_.on_choose_picture_size([log](int s) { log("choose_picture_size " + std::to_string(s)); });
    window_.on_show_page([log](QString p) { log("show_page " + p.toStdString()); });
    window_.on_pause_clicked([log] { log("pause_clicked"); });
    window_.on_toggle_fullscreen([log] { log("toggle_fullscreen"); });
    window_.on_previous_channel([log] { log("previous_channel"); });
    window_.on_resume_playback([log] { log("resume_playback"); });
    window_.on_open_sound_and_picture([log] { log("open_sound_and_picture"); });
    window_.on_toggle_current_favourite([log] { log("toggle_current_favourite"); });
    window_.on_toggle_mute([log] { log("toggle_mute"); });
    window_.on_toggle_recording_current([log] { log("toggle_recording_current"); });
    window_.on_show_multiview([log] { log("show_multiview"); });
    window_.on_toggle_vod_pause([log] { log("toggle_vod_pause"); });
    window_.on_change_volume([log](int s) { log("change_volume " + std::to_string(s)); });
  }
  std::vector<std::string> run(std::string_view id, bool vod) {
    raised_.clear();
    handled_ = handle_shortcut(window_, window_, window_, id, vod);
    return raised_;
  }

  MainWindow window_{nullptr};
  std::vector<std::string> raised_;
  bool handled_ = false;
};

TEST_F(ShortcutRegistry, EveryIdOfEachScope) {
  const std::vector<std::pair<std::string, std::string>> live = {
      {"channel-up", "tune_channel_index -1"},
      {"channel-down", "tune_channel_index 1"},
      {"rewind", "skip_step -1"},
      {"forward", "skip_step 1"},
      {"pause", "pause_clicked"},
      {"fullscreen", "toggle_fullscreen"},
      {"previous", "previous_channel"},
      {"live", "resume_playback"},
      {"menu", "open_sound_and_picture"},
      {"picture", "choose_picture_size 1"},
      {"favourite", "toggle_current_favourite"},
      {"mute", "toggle_mute"},
      {"volume-down", "change_volume -5"},
      {"volume-up", "change_volume 5"},
      {"record", "toggle_recording_current"},
      {"guide", "show_page guide"},
      {"multiview", "show_multiview"},
  };
  const std::vector<std::pair<std::string, std::string>> vod = {
      {"pause", "toggle_vod_pause"},      {"rewind", "skip_vod -1"}, {"forward", "skip_vod 1"},
      {"menu", "open_sound_and_picture"}, {"mute", "toggle_mute"},   {"volume-down", "change_volume -5"},
      {"volume-up", "change_volume 5"},
  };
  for (const auto& [id, callback] : live) {
    EXPECT_EQ(run(id, false), std::vector<std::string>{callback}) << id;
    EXPECT_TRUE(handled_) << id;
  }
  for (const auto& [id, callback] : vod) {
    EXPECT_EQ(run(id, true), std::vector<std::string>{callback}) << id;
    EXPECT_TRUE(handled_) << id;
  }
  // The live actions the films scope lacks propagate.
  for (const auto& [id, callback] : live) {
    const bool in_vod = std::any_of(vod.begin(), vod.end(), [&](const auto& v) { return v.first == id; });
    if (in_vod) continue;
    EXPECT_TRUE(run(id, true).empty()) << id;
    EXPECT_FALSE(handled_) << id;
  }
  // Every action of the key tables has an entry in the registry of its scope.
  for (const char* scope : {"live", "vod"}) {
    const auto ids = shortcut_action_ids(std::string_view(scope) == "vod");
    for (const KeyAction& action : key_actions(scope))
      EXPECT_NE(std::find(ids.begin(), ids.end(), action.id), ids.end()) << scope << " " << action.id;
  }
}

TEST_F(ShortcutRegistry, ExactIdsOnlyAndThePictureStep) {
  for (bool vod : {false, true}) {
    EXPECT_TRUE(run("", vod).empty());
    EXPECT_FALSE(handled_);
    EXPECT_TRUE(run("Pause", vod).empty());
    EXPECT_FALSE(handled_);
  }
  window_.set_picture_size_index(4);
  EXPECT_EQ(run("picture", false), std::vector<std::string>{"choose_picture_size 5"});
  window_.set_picture_size_index(std::numeric_limits<int>::max());
  EXPECT_EQ(run("picture", false),
            std::vector<std::string>{"choose_picture_size " + std::to_string(std::numeric_limits<int>::max())});
}

}  // namespace
}  // namespace kr
