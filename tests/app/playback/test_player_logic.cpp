// The player's own logic without video: number texts, version check, loadfile forms, address rule,
// settings, track labels, timer texts. A recording fake stands in for libmpv where only the calls matter.
#include <gtest/gtest.h>
#include <mpv/client.h>

#include <QQuickWindow>
#include <map>

#include "base/clock.h"
#include "db/settings.h"
#include "main_window.h"
#include "playback/mpv_player.h"
#include "playback/mpv_render.h"
#include "playback/playback.h"
#include "playback/playback_timers.h"
#include "playback/playback_tracks.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

class FakePlayer : public Player {
 public:
  std::vector<std::vector<std::string>> commands;
  std::vector<std::pair<std::string, std::string>> sets;
  std::map<std::string, std::string> texts;
  std::map<std::string, int64_t> ints;
  std::map<std::string, double> doubles;

  void command(const std::vector<std::string>& args) override { commands.push_back(args); }
  void set_property(const std::string& name, const std::string& value) override {
    sets.emplace_back(name, value);
    texts[name] = value;
  }
  std::optional<std::string> get_text_property(const std::string& name) override {
    auto it = texts.find(name);
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
  std::optional<double> get_double_property(const std::string& name) override {
    auto it = doubles.find(name);
    if (it == doubles.end()) return std::nullopt;
    return it->second;
  }
  std::optional<int64_t> get_int_property(const std::string& name) override {
    auto it = ints.find(name);
    if (it == ints.end()) return std::nullopt;
    return it->second;
  }
  void set_flag_property(const std::string& name, bool value) override { texts[name] = value ? "yes" : "no"; }
  void request_frame_snapshot(const std::string&) override {}
  std::string value_of(const std::string& name) const { return texts.count(name) ? texts.at(name) : "<unset>"; }
};

TEST(PlayerNumbers, SeekSecondsAreShortestPlainDecimals) {
  const std::pair<double, const char*> cases[] = {
      {30, "30"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {-10, "-10"}, {1e20, "100000000000000000000"}, {1e-7, "0.0000001"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(seek_seconds_text(value), text) << value;
}

TEST(PlayerNumbers, SeekPercentIsClampedWithThreeDecimals) {
  const std::pair<double, const char*> cases[] = {
      {0.5, "50.000"}, {1.2, "100.000"}, {-0.1, "0.000"}, {0.12345, "12.345"}, {std::nan(""), "0.000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(seek_percent_text(value), text) << value;
}

TEST(PlayerNumbers, SeekCommandsCarryTheirMode) {
  FakePlayer p;
  p.seek_relative(-2.5);
  p.seek_percent(1.2);
  ASSERT_EQ(p.commands.size(), 2u);
  EXPECT_EQ(p.commands[0], (std::vector<std::string>{"seek", "-2.5", "relative"}));
  EXPECT_EQ(p.commands[1], (std::vector<std::string>{"seek", "100.000", "absolute-percent"}));
}

TEST(PlayerPause, ToggleFlipsAndPausesWhenUnreadable) {
  FakePlayer p;
  EXPECT_TRUE(p.toggle_pause());  // nothing readable: pause
  EXPECT_EQ(p.value_of("pause"), "yes");
  EXPECT_FALSE(p.toggle_pause());
  EXPECT_EQ(p.value_of("pause"), "no");
  EXPECT_FALSE(p.is_paused());
  EXPECT_FALSE(p.is_eof_reached());
}

TEST(PlayerVersion, OnlyTheMajorVersionCounts) {
  const unsigned long built = MPV_CLIENT_API_VERSION;
  EXPECT_FALSE(client_api_mismatch(built, MPV_MAKE_VERSION(2, 0)));
  EXPECT_FALSE(client_api_mismatch(built, MPV_MAKE_VERSION(2, 5)));
  for (unsigned long loaded : {MPV_MAKE_VERSION(1, 109), MPV_MAKE_VERSION(3, 0)}) {
    const auto text = client_api_mismatch(built, loaded);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("version mismatch"), std::string::npos);
    EXPECT_NE(text->find(std::to_string(built)), std::string::npos) << *text;
    EXPECT_NE(text->find(std::to_string(loaded)), std::string::npos) << *text;
  }
}

TEST(PlayerLoad, LoadfileFormFollowsTheLoadedLibrary) {
  const std::string url = "http://127.0.0.1/a.ts";
  EXPECT_EQ(loadfile_command(url, std::nullopt, MPV_MAKE_VERSION(2, 0)),
            (std::vector<std::string>{"loadfile", url, "replace"}));
  EXPECT_EQ(loadfile_command(url, 75, MPV_MAKE_VERSION(2, 0)),
            (std::vector<std::string>{"loadfile", url, "replace", "start=75.0"}));
  EXPECT_EQ(loadfile_command(url, 12.25, MPV_MAKE_VERSION(2, 3)),
            (std::vector<std::string>{"loadfile", url, "replace", "-1", "start=12.2"}));
}

TEST(PlayerLoad, OnlyStreamAddressesArePlayed) {
  const std::pair<const char*, bool> cases[] = {{"http://h/live/u/p/1.ts", true},
                                                {"HTTPS://h/x.m3u8", true},
                                                {"rtmp://h/app", true},
                                                {"rtsp://h/s", true},
                                                {"udp://@239.0.0.1:1234", true},
                                                {"rtp://239.0.0.1:5004", true},
                                                {"rtmps://h/app", true},
                                                {"RTMPE://h/app", true},
                                                {"rtmpt://h/app", true},
                                                {"rtmpte://h/app", true},
                                                {"rtmpts://h/app", true},
                                                {"rtsps://h/s", true},
                                                {"srt://h:9000?mode=caller", true},
                                                {"rist://h:5000", true},
                                                {"srtp://h:5004", true},
                                                {"mms://h/s", true},
                                                {"mmsh://h/s", true},
                                                {"MmsT://h/s", true},
                                                {"hls+http://h/x.m3u8", true},
                                                {"HLS+HTTPS://h/x.m3u8", true},
                                                {"ftp://h/film.mkv", true},
                                                {"/home/u/Videos/rec.ts", true},
                                                {"file:///home/u/rec.ts", true},
                                                {"ytdl://x", false},
                                                {"av://lavfi:testsrc", false},
                                                {"AV://v4l2:/dev/video0", false},
                                                {"avdevice://x11grab", false},
                                                {"lavf://concat:/etc/passwd", false},
                                                {"fd://3", false},
                                                {"fdclose://3", false},
                                                {"edl://a;b", false},
                                                {"memory://abc", false},
                                                {"dvb://1", false},
                                                {"cdda://", false},
                                                {"smb://h/share/x.ts", false},
                                                {"data:video/mp4;base64,AAAA", false},
                                                {"javascript:alert(1)", false},
                                                {"http:x", false},
                                                {"relative.ts", false},
                                                {"", false},
                                                {"--script=/tmp/x.lua", false}};
  for (const auto& [address, ok] : cases) EXPECT_EQ(is_stream_address(address), ok) << address;
}

TEST(PlayerLoad, ARefusalNamesTheSchemeInASentence) {
  const std::pair<const char*, const char*> cases[] = {
      {"YTDL://x", "This address begins with \"ytdl:\", which the player does not open."},
      {"av://lavfi:testsrc", "This address begins with \"av:\", which the player does not open."},
      {"javascript:alert(1)", "This address begins with \"javascript:\", which the player does not open."},
      {"http:x", "The address does not say where the \"http\" stream is."},
      {"relative.ts", "The address does not say how to reach the stream."},
      {"--script=/tmp/x:1", "The address does not say how to reach the stream."},
      {"", "The address is empty: there is nothing to play."}};
  for (const auto& [address, text] : cases) EXPECT_EQ(refused_address_text(address).value_or(""), text) << address;
  EXPECT_EQ(refused_address_text("rtmps://h/app"), std::nullopt);
}

class PlaybackSettings : public testing::Test {
 protected:
  void SetUp() override {
    auto db = open_database(dir_.file("library.db"));
    ASSERT_TRUE(db);
    state_ = std::make_shared<BorrowCell<AppState>>();
    state_->write()->db = std::move(*db);
  }
  void set(const char* key, const char* value) { ASSERT_TRUE(set_setting(state_->write()->db, key, value)); }

  test::TempDir dir_;
  AppStateBox state_;
};

TEST_F(PlaybackSettings, IndexRule) {
  const std::pair<std::optional<std::string_view>, size_t> cases[] = {
      {std::nullopt, 1}, {"0", 0},  {"2", 2},    {"+2", 2}, {"7", 1}, {"3", 1},   {"-1", 1},
      {" 2", 1},         {"2 ", 1}, {"word", 1}, {"", 1},   {"+", 1}, {"++2", 1}, {"99999999999999999999999", 1}};
  for (const auto& [stored, index] : cases) EXPECT_EQ(playback_index(stored, 1, 3), index) << stored.value_or("none");
}

TEST_F(PlaybackSettings, AppliedOptionsFollowTheStoredValues) {
  set("buffer", "7");
  set("picture", "+3");
  set("subs_on", "true");
  set("audio_lang", " en , fr ");
  FakePlayer p;
  apply_playback_settings(state_, p);
  EXPECT_EQ(p.value_of("demuxer-max-bytes"), "150MiB");
  EXPECT_EQ(p.value_of("demuxer-max-back-bytes"), "75MiB");
  EXPECT_EQ(p.value_of("cache-pause-initial"), "no");
  EXPECT_EQ(p.value_of("video-aspect-override"), "16:9");
  EXPECT_EQ(p.value_of("keepaspect"), "yes");
  EXPECT_EQ(p.value_of("sid"), "no");
  EXPECT_EQ(p.value_of("hwdec"), "auto-safe");  // missing: on
  EXPECT_EQ(p.value_of("alang"), "en,fr");
  EXPECT_EQ(p.value_of("slang"), "en,fr");
  EXPECT_EQ(p.value_of("demuxer-seekable-cache"), "yes");

  set("buffer", "2");
  set("picture", "5");
  set("subs_on", "1");
  set("hwdec", "0");
  set("audio_lang", "");
  apply_playback_settings(state_, p);
  EXPECT_EQ(p.value_of("demuxer-max-bytes"), "400MiB");
  EXPECT_EQ(p.value_of("cache-pause-initial"), "yes");
  EXPECT_EQ(p.value_of("video-aspect-override"), "-1");
  EXPECT_EQ(p.value_of("panscan"), "0");
  EXPECT_EQ(p.value_of("sid"), "auto");
  EXPECT_EQ(p.value_of("hwdec"), "no");
  EXPECT_EQ(p.value_of("alang"), "");
}

TEST_F(PlaybackSettings, PictureModesSetThreePropertiesInOrder) {
  const std::pair<size_t, std::array<const char*, 3>> cases[] = {{0, {"yes", "0", "-1"}},  {1, {"yes", "1.0", "-1"}},
                                                                 {2, {"no", "0", "-1"}},   {3, {"yes", "0", "16:9"}},
                                                                 {4, {"yes", "0", "4:3"}}, {9, {"yes", "0", "-1"}}};
  for (const auto& [index, values] : cases) {
    FakePlayer p;
    apply_picture_mode(p, index);
    ASSERT_EQ(p.sets.size(), 3u);
    EXPECT_EQ(p.sets[0], (std::pair<std::string, std::string>{"keepaspect", values[0]})) << index;
    EXPECT_EQ(p.sets[1], (std::pair<std::string, std::string>{"panscan", values[1]})) << index;
    EXPECT_EQ(p.sets[2], (std::pair<std::string, std::string>{"video-aspect-override", values[2]})) << index;
  }
}

TEST_F(PlaybackSettings, TheTimerAfterItsWindowHasGoneTouchesNothing) {
  auto gone = std::make_unique<MainWindow>(nullptr);
  auto player = std::make_shared<FakePlayer>();
  auto timer = register_playback(*gone, *gone, *gone, state_, std::make_shared<PlaybackState>(), player);
  gone.reset();
  const size_t sets = player->sets.size();
  ASSERT_TRUE(QMetaObject::invokeMethod(timer.get(), "timeout"));
  EXPECT_EQ(player->sets.size(), sets);
}

TEST_F(PlaybackSettings, SeekStepsBarDelayAndSettingsPage) {
  EXPECT_EQ(seek_back_seconds(state_), 10);
  EXPECT_EQ(seek_forward_seconds(state_), 30);
  set("seek_back", "4");
  set("seek_forward", "5");
  set("info_timeout", "3");
  set("audio_lang", "en , de");
  EXPECT_EQ(seek_back_seconds(state_), 60);
  EXPECT_EQ(seek_forward_seconds(state_), 300);
  MainWindow w(nullptr);
  load_playback_settings(w, w, state_);
  EXPECT_EQ(w.get_info_timeout_index(), 3);
  EXPECT_EQ(w.get_bar_hide_seconds(), 0);
  EXPECT_EQ(w.get_audio_lang_text(), "en , de");  // the page shows the text as stored
  EXPECT_TRUE(w.get_hwdec_setting());
  EXPECT_TRUE(w.get_resume_last_setting());
  EXPECT_FALSE(w.get_subs_on_setting());
  EXPECT_EQ(w.get_buffer_index(), 1);
}

TEST_F(PlaybackSettings, TrackChoicesResetBeforeAStream) {
  FakePlayer p;
  reset_track_choices(state_, p);
  EXPECT_EQ(p.sets, (std::vector<std::pair<std::string, std::string>>{{"aid", "auto"}, {"sid", "no"}, {"speed", "1"}}));
  set("subs_on", "1");
  reset_track_choices(state_, p);
  EXPECT_EQ(p.value_of("sid"), "auto");
}

TEST(TrackLabels, DescribeTrack) {
  const auto audio = [](std::optional<std::string> lang, std::optional<std::string> title,
                        std::optional<int64_t> channels, std::optional<std::string> codec) {
    TrackInfo t;
    t.audio = true;
    t.language = std::move(lang);
    t.title = std::move(title);
    t.channel_count = channels;
    t.codec = std::move(codec);
    return t;
  };
  EXPECT_EQ(describe_track(audio("ger", "  ", 6, "aac")), "German · 5.1 · AAC");
  EXPECT_EQ(describe_track(audio("ENG", "Director", 2, std::nullopt)), "English · Director · Stereo");
  EXPECT_EQ(describe_track(audio(std::nullopt, std::nullopt, 0, "ac3")), "Unknown language · AC3");
  EXPECT_EQ(describe_track(audio("fra", std::nullopt, 3, std::nullopt)), "French · 3 channels");
  EXPECT_EQ(describe_track(audio("xx", std::nullopt, 9, std::nullopt)), "XX · 9 channels");
  TrackInfo sub = audio("fre", std::nullopt, 2, "subrip");
  sub.audio = false;
  EXPECT_EQ(describe_track(sub), "French · SUBRIP");  // no layout on subtitles
}

TEST(TrackLabels, LanguageNames) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"ENG", "English"}, {"en", "English"},  {"pt-br", "PT-BR"}, {"tlh", "TLH"},   {"und", "Unknown language"},
      {"zgh", "Amazigh"}, {"ber", "Amazigh"}, {"nld", "Dutch"},   {"he", "Hebrew"}, {std::nullopt, "Unknown language"},
      {"eng ", "ENG "},   {"deu", "German"},  {"ce", "CE"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(language_name(code), name) << code.value_or("none");
}

TEST(TrackLabels, PanelRows) {
  EXPECT_EQ(audio_track_rows({}), std::vector<TrackRowData>{});
  EXPECT_EQ(subtitle_track_rows({}), (std::vector<TrackRowData>{{"Off", 0, true}}));
  TrackInfo a{2, "eng", std::nullopt, "aac", 1, true, true};
  TrackInfo s1{std::nullopt, "fre", std::nullopt, std::nullopt, 1, false, false};
  TrackInfo s2{std::nullopt, "ger", std::nullopt, std::nullopt, 2, false, true};
  EXPECT_EQ(audio_track_rows({a, s1, s2}), (std::vector<TrackRowData>{{"English · Stereo · AAC", 1, true}}));
  EXPECT_EQ(subtitle_track_rows({a, s1, s2}),
            (std::vector<TrackRowData>{{"Off", 0, false}, {"French", 1, false}, {"German", 2, true}}));
}

TEST(TrackLabels, SpeedAndSleepTexts) {
  const std::pair<std::optional<double>, int> speeds[] = {{0.5, 0}, {0.755, 1}, {1.1, 2}, {2.0, 5}, {std::nullopt, 2}};
  for (const auto& [speed, index] : speeds) EXPECT_EQ(speed_choice_index(speed), index) << speed.value_or(-1);
  const std::pair<std::optional<int64_t>, const char*> sleeps[] = {
      {90'000, "Stops in 2 minutes"}, {60'000, "Stops in 1 minute"},  {60'001, "Stops in 2 minutes"},
      {500, "Stops in 1 minute"},     {-5'000, "Stops in 0 minutes"}, {std::nullopt, ""}};
  const int64_t now = 1'700'000'000'000;
  for (const auto& [left, text] : sleeps) {
    EXPECT_EQ(sleep_timer_label(left ? std::optional<int64_t>(now + *left) : std::nullopt, now), text);
  }
}

TEST(PlayerTimers, BadgeAndBehindLiveTexts) {
  const std::pair<std::optional<int64_t>, const char*> badges[] = {{std::nullopt, ""}, {576, "SD"}, {699, "SD"},
                                                                   {700, "HD"},        {720, "HD"}, {1080, "FHD"},
                                                                   {1800, "4K"},       {2160, "4K"}};
  for (const auto& [h, badge] : badges) EXPECT_EQ(quality_badge_text(h), badge);
  EXPECT_EQ(behind_live_label(0.4, true), "0 s behind live");
  EXPECT_EQ(behind_live_label(0.4, false), "");
  EXPECT_EQ(behind_live_label(59.6, false), "1 min 00 s behind live");
  EXPECT_EQ(behind_live_label(150, false), "2 min 30 s behind live");
  EXPECT_EQ(behind_live_label(61, false), "1 min 01 s behind live");
  EXPECT_EQ(behind_live_label(12.5, false), "13 s behind live");
}

// Without OpenGL (this binary draws with the software renderer) the player is created but never loads.
TEST(PlayerEngine, WithoutOpenGLNothingLoads) {
  QQuickWindow window;
  MainWindow iface(nullptr);
  iface.set_video_area_width(320);
  iface.set_video_area_height(180);
  auto player = create_mpv_player(&window, &iface, {{"ao", "null"}, {"hwdec", "no"}});
  ASSERT_TRUE(player) << player.error();
  testing::internal::CaptureStderr();
  window.resize(320, 180);
  window.show();
  for (int i = 0; i < 50 && !(*player)->renderer()->frames_drawn(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.update();
  }
  (*player)->load_url("http://127.0.0.1:9/never.ts");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the window is not drawn with OpenGL: no video"), std::string::npos) << err;
  EXPECT_FALSE((*player)->shared_slots()->render_ready);
  EXPECT_EQ((*player)->shared_slots()->pending_url, "http://127.0.0.1:9/never.ts");
  EXPECT_EQ((*player)->get_text_property("idle-active"), "yes");
  // A stop before the render context exists drops the waiting address: it must not play later.
  (*player)->stop();
  EXPECT_EQ((*player)->shared_slots()->pending_url, std::nullopt);
  // A second renderer on the same window is refused.
  auto second = create_mpv_player(&window, &iface, {{"ao", "null"}});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().rfind("rendering notifier: ", 0), 0u) << second.error();
}

TEST(PlayerEngine, RefusedAddressAndValuesAreReportedWithoutTheAddress) {
  QQuickWindow window;
  MainWindow iface(nullptr);
  auto player = create_mpv_player(&window, &iface, {{"ao", "null"}});
  ASSERT_TRUE(player) << player.error();
  (*player)->shared_slots()->render_ready = true;
  testing::internal::CaptureStderr();
  (*player)->load_url("ytdl://user:secret@example.com/x");
  (*player)->set_string_property("speed", "fast");
  (*player)->set_string_property(std::string("spe\0ed", 6), "1");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("mpv loadfile: "), std::string::npos) << err;
  EXPECT_EQ(err.find("secret"), std::string::npos) << err;
  EXPECT_NE(err.find("mpv set speed: "), std::string::npos) << err;
  EXPECT_NE(err.find("NUL"), std::string::npos) << err;
  EXPECT_FALSE((*player)->get_int_property(std::string("track-list/count\0x", 18)));
}

TEST(PlayerEngine, SnapshotRequestKeepsOnlyTheLatestPath) {
  QQuickWindow window;
  MainWindow iface(nullptr);
  auto player = create_mpv_player(&window, &iface, {{"ao", "null"}});
  ASSERT_TRUE(player) << player.error();
  test::TempDir dir;
  const std::string first = dir.file("a.png").string(), second = dir.file("b.png").string();
  (*player)->request_frame_snapshot(first);
  (*player)->request_frame_snapshot(second);
  window.resize(64, 48);
  window.show();
  testing::internal::CaptureStdout();
  for (int i = 0; i < 200 && !std::filesystem::exists(second); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::filesystem::exists(second)) << out;
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_NE(out.find("frame saved: " + second + " ("), std::string::npos) << out;
}

}  // namespace
}  // namespace kr
