// The real player in the real main window: libmpv on short clips made by ffmpeg, served over loopback HTTP,
// drawn through OpenGL (Mesa's software renderer under Xvfb).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickItem>
#include <QQuickWindow>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "motion.h"
#include "playback/playback_timers.h"
#include "playback/playback_tracks.h"
#include "playback/status_text.h"
#include "spine/app_state.h"
#include "support/player_window.h"
#include "support/temp_dir.h"
#include "vod/vod_playback.h"

namespace kr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::wait_until;

void ffmpeg(const std::string& args) {
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -y " + args;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// The clips, made once for the whole run.
struct Clips {
  fs::path dir;
  Clips() {
    dir = fs::temp_directory_path() / ("kr-player-clips-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string d = dir.string() + "/";
    const std::string h264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 ";
    ffmpeg("-f lavfi -i testsrc2=s=1280x720:r=25:d=6" + h264 + d + "hd.ts");
    ffmpeg(
        "-f lavfi -i color=c=red:s=320x90:r=25:d=3 -f lavfi -i color=c=blue:s=320x90:r=25:d=3 "
        "-filter_complex vstack" +
        h264 + d + "redblue.ts");
    ffmpeg(
        "-f lavfi -i testsrc2=s=320x180:r=25:d=3 -f lavfi -i sine=f=440:d=3 -f lavfi -i sine=f=880:d=3 "
        "-map 0 -map 1 -map 2" +
        h264 + "-c:a aac -ac 2 -metadata:s:a:0 language=eng -metadata:s:a:1 language=ger " + d + "tracks.ts");
    std::ofstream(d + "subs.srt") << "1\n00:00:00,000 --> 00:00:02,500\nBonjour\n";
    ffmpeg("-f lavfi -i testsrc2=s=320x180:r=25:d=3 -i " + d + "subs.srt -map 0 -map 1" + h264 +
           "-c:s srt -metadata:s:s:0 language=fre " + d + "subs.mkv");
    // Sound alone, long enough that it never ends while a test waits on it: a radio channel.
    ffmpeg("-f lavfi -i sine=f=440:d=40 -c:a aac -b:a 32k " + d + "radio.ts");
    // Five pictures a second: few enough that each one's window frames can be told apart.
    ffmpeg("-f lavfi -i testsrc2=s=320x180:r=5:d=4" + h264 + d + "slow.ts");
    // Red and blue by turns, one picture each: a window one picture late shows the other colour.
    ffmpeg(
        "-f lavfi -i color=c=black:s=320x180:r=5:d=4 -vf "
        "format=rgb24,geq=r='255*mod(N\\,2)':g=0:b='255-255*mod(N\\,2)'" +
        h264 + d + "turns.ts");
    fs::create_directories(d + "hls");
    ffmpeg("-f lavfi -i testsrc2=s=320x180:r=25:d=4" + h264 +
           "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename " + d + "hls/seg%d.ts " + d +
           "hls/vod.m3u8");
  }
  ~Clips() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Clips& clips() {
  static Clips c;
  return c;
}

class VideoPlayback : public test::PlayerWindowTest {
 protected:
  PlaybackState playback_;
  void SetUp() override {
    ASSERT_FALSE(clips().dir.empty());
    server_.serve_dir("/f/", clips().dir);
    ASSERT_NO_FATAL_FAILURE(open_player_window());
  }
  std::string url(const std::string& file) { return server_.url("/f/" + file); }
  bool playing(const std::string& file) {
    return wait_until([&] {
      auto path = player_->get_text_property("path");
      return path && path->ends_with(file) && player_->get_int_property("video-params/w") &&
             player_->renderer()->frames_drawn() > 0;
    });
  }
  MainWindow& iface() { return *handle_->iface; }

  AppStateBox state_ = std::make_shared<BorrowCell<AppState>>();
};

TEST_F(VideoPlayback, PicturePublishedInAlternatingTargetsOfTheAreaSize) {
  show();
  player_->load_url(url("hd.ts"));
  ASSERT_TRUE(playing("hd.ts"));
  // The status reads the engine's reports, which reach this thread a moment after the picture.
  EXPECT_TRUE(wait_until([&] { return read_playback_status(*player_).starts_with("1280×720"); }))
      << read_playback_status(*player_);

  const double dpr = handle_->window->effectiveDevicePixelRatio();
  const auto expected =
      video_target_size(static_cast<float>(dpr), iface().get_video_area_width(), iface().get_video_area_height());
  ASSERT_TRUE(expected);
  std::vector<quint32> published;
  wait_until([&] {
    const VideoFrame f = iface().get_video_frame();
    if (f.texture && (published.empty() || published.back() != f.texture)) published.push_back(f.texture);
    return published.size() >= 6;
  });
  ASSERT_GE(published.size(), 6u);
  EXPECT_EQ(std::set<quint32>(published.begin(), published.end()).size(), 2u);
  const auto pairs = player_->renderer()->pairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].width, expected->first);
  EXPECT_EQ(pairs[0].height, expected->second);
  EXPECT_EQ(iface().get_video_frame().width, static_cast<int>(expected->first));

  // The watchdog's badge and the poll's end of the loading state.
  playback_watchdog_tick(iface(), iface(), state_, *player_, std::chrono::steady_clock::now());
  EXPECT_EQ(iface().get_quality_badge_text(), "HD");
  // A portal channel tuned next: its "Tuning…" stands while the engine's last report is still this picture.
  state_->write()->status_text = "Tuning…";
  playback_watchdog_tick(iface(), iface(), state_, *player_, std::chrono::steady_clock::now());
  EXPECT_EQ(iface().get_current_stream_info(), "Tuning…");
  EXPECT_EQ(iface().get_quality_badge_text(), "");
  state_->write()->status_text.reset();
  mark_playback_start();
  iface().set_stream_loading(true);
  player_poll_tick(iface(), *player_, *playback_start() + 300ms);
  EXPECT_TRUE(iface().get_stream_loading());
  player_poll_tick(iface(), *player_, *playback_start() + 450ms);
  EXPECT_FALSE(iface().get_stream_loading());
}

// The brand mark's cycle draws window frames of its own: these count the video's alone.
class VideoWindowFrames : public VideoPlayback {
 protected:
  void SetUp() override {
    Motion::set_brand_cycle(false);
    VideoPlayback::SetUp();
  }
  void TearDown() override {
    VideoPlayback::TearDown();
    Motion::set_brand_cycle(true);
  }
};

// Each new picture costs the window one frame, and none after it; a picture standing still, paused or at
// the end, costs none.
TEST_F(VideoWindowFrames, EachNewPictureDrawsTheWindowOnce) {
  show();
  uint64_t swaps = 0;
  auto last_swap = std::chrono::steady_clock::now();
  QObject::connect(handle_->window, &QQuickWindow::frameSwapped, handle_->window, [&] {
    ++swaps;
    last_swap = std::chrono::steady_clock::now();
  });
  const auto drawn = [&] { return player_->renderer()->frames_drawn(); };
  const auto falls_quiet = [&] {
    return wait_until([&] { return std::chrono::steady_clock::now() - last_swap > 500ms; }, 5s);
  };
  player_->load_url(url("slow.ts"));
  ASSERT_TRUE(playing("slow.ts"));
  const uint64_t drawn_from = drawn(), swaps_from = swaps;
  ASSERT_TRUE(wait_until([&] { return drawn() >= drawn_from + 12; }));
  // One frame of slack at each end: a picture drawn before the count whose frame came after it, and the
  // reverse.
  EXPECT_LE(swaps - swaps_from, drawn() - drawn_from + 2)
      << "window frames for " << drawn() - drawn_from << " pictures";
  player_->set_pause(true);
  ASSERT_TRUE(wait_until([&] { return player_->is_paused(); }));
  EXPECT_TRUE(falls_quiet()) << "the window keeps drawing while paused";
  player_->set_pause(false);
  ASSERT_TRUE(wait_until([&] { return player_->is_eof_reached(); }));
  EXPECT_TRUE(falls_quiet()) << "the window keeps drawing at the end";
}

// What the window shows after each of its frames is the picture libmpv drew last, never the one before.
TEST_F(VideoWindowFrames, TheWindowShowsTheNewestPicture) {
  show();
  QQuickWindow* window = handle_->window;
  auto* area = window->findChild<QQuickItem*>("video_area");
  ASSERT_TRUE(area);
  const auto centre_pixel = [](int x, int y) {
    std::array<uchar, 4> px{};
    QOpenGLContext::currentContext()->functions()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px[0] > px[2];  // red, not blue
  };
  std::optional<bool> drawn_red;
  int compared = 0, wrong = 0;
  player_->renderer()->set_draw_observer([&](const TexturePair& pair) {
    drawn_red = centre_pixel(static_cast<int>(pair.width / 2), static_cast<int>(pair.height / 2));
  });
  QObject::connect(
      window, &QQuickWindow::afterRendering, window,
      [&] {
        if (!drawn_red) return;
        const double dpr = window->effectiveDevicePixelRatio();
        const QPointF c = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)) * dpr;
        QOpenGLContext* gl = QOpenGLContext::currentContext();
        window->beginExternalCommands();
        GLint bound = 0;
        gl->functions()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        gl->functions()->glBindFramebuffer(GL_FRAMEBUFFER, gl->defaultFramebufferObject());
        const int height = static_cast<int>(std::lround(window->height() * dpr));
        const bool shown_red = centre_pixel(static_cast<int>(c.x()), height - 1 - static_cast<int>(c.y()));
        gl->functions()->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        window->endExternalCommands();
        ++compared;
        if (shown_red != *drawn_red) ++wrong;
      },
      Qt::DirectConnection);
  player_->load_url(url("turns.ts"));
  ASSERT_TRUE(playing("turns.ts"));
  ASSERT_TRUE(wait_until([&] { return compared >= 12; }));
  player_->set_pause(true);
  ASSERT_TRUE(wait_until([&] { return player_->is_paused(); }));
  window->update();
  const int at_pause = compared;
  ASSERT_TRUE(wait_until([&] { return compared > at_pause; }));
  EXPECT_EQ(wrong, 0) << "of " << compared << " window frames, these showed the picture before";
  player_->renderer()->set_draw_observer({});
}

TEST_F(VideoPlayback, PositionPauseSeekSpeedAndEnd) {
  show();
  player_->load_url(url("hd.ts"));
  ASSERT_TRUE(playing("hd.ts"));
  ASSERT_TRUE(wait_until([&] { return player_->get_double_property("time-pos").value_or(0) > 0.3; }));
  player_->set_pause(true);
  ASSERT_TRUE(wait_until([&] { return player_->is_paused(); }));
  const double paused_at = player_->get_double_property("time-pos").value_or(-1);
  wait_until([] { return false; }, 400ms);
  EXPECT_DOUBLE_EQ(player_->get_double_property("time-pos").value_or(-2), paused_at);
  EXPECT_FALSE(player_->toggle_pause());

  player_->seek_percent(0.5);
  ASSERT_TRUE(wait_until([&] { return player_->get_double_property("time-pos").value_or(0) >= 2.9; }));
  player_->set_string_property("speed", "1.5");
  refresh_track_panel(iface(), state_, playback_, *player_);
  EXPECT_EQ(iface().get_speed_index(), 4);
  const auto pd = player_->get_position_and_duration();
  ASSERT_TRUE(pd);
  EXPECT_NEAR(pd->second, 6.0, 0.2);

  player_->seek_relative(30);
  ASSERT_TRUE(wait_until([&] { return player_->is_eof_reached(); }));
}

TEST_F(VideoPlayback, StartPositionIsHonouredAndUnpauses) {
  show();
  player_->set_pause(true);
  player_->load_url_at(url("hd.ts"), 3.0);
  ASSERT_TRUE(playing("hd.ts"));
  ASSERT_TRUE(wait_until([&] { return player_->get_double_property("time-pos").has_value(); }));
  EXPECT_GE(*player_->get_double_property("time-pos"), 2.9);
  EXPECT_FALSE(player_->is_paused());
}

// The engine holds a file at its end paused; the next one (the next episode, at its start or where it was
// left) plays as soon as it is loaded, and the pause it reports is the engine's own.
TEST_F(VideoPlayback, TheNextFileAfterAnEndPlaysAtOnce) {
  show();
  const struct {
    const char* ended;
    double start;
  } cases[] = {{"redblue.ts", 0.0}, {"tracks.ts", 0.0}, {"redblue.ts", 2.0}};
  for (const auto& c : cases) {
    const std::string what = std::string(c.ended) + ", then hd.ts at " + std::to_string(c.start) + " s";
    player_->load_url(url(c.ended));
    ASSERT_TRUE(playing(c.ended)) << what;
    ASSERT_TRUE(wait_until([&] {
      return player_->is_eof_reached() && player_->get_flag_property("pause").value_or(false);
    })) << what
        << ": the engine did not hold the end";

    player_->load_url_at(url("hd.ts"), c.start);
    EXPECT_TRUE(wait_until([&] {
      const auto path = player_->get_text_property("path");
      return path && path->ends_with("hd.ts") && player_->get_double_property("time-pos").value_or(0) > c.start + 1.0;
    })) << what
        << ": the next file stands still, paused: " << player_->get_text_property("pause").value_or("?");
    EXPECT_EQ(player_->get_flag_property("pause"), player_->reported_flag_property("pause")) << what;
    // One press of Space pauses it.
    EXPECT_TRUE(player_->toggle_pause()) << what;
    EXPECT_EQ(player_->get_flag_property("pause"), true) << what;
    player_->set_pause(false);
  }
}

TEST_F(VideoPlayback, TrackListsAndLabels) {
  show();
  player_->load_url(url("tracks.ts"));
  ASSERT_TRUE(playing("tracks.ts"));
  refresh_track_panel(iface(), state_, playback_, *player_);
  auto* audio = dynamic_cast<TrackRowModel*>(iface().get_audio_track_rows().get());
  ASSERT_TRUE(audio);
  ASSERT_EQ(audio->rows().size(), 2u);
  EXPECT_EQ(audio->rows()[0].label, "English · Stereo · AAC");
  EXPECT_EQ(audio->rows()[1].label, "German · Stereo · AAC");
  EXPECT_TRUE(audio->rows()[0].selected);
  player_->set_string_property("aid", std::to_string(audio->rows()[1].track_id));
  refresh_track_panel(iface(), state_, playback_, *player_);
  audio = dynamic_cast<TrackRowModel*>(iface().get_audio_track_rows().get());
  EXPECT_TRUE(audio->rows()[1].selected);
  EXPECT_FALSE(audio->rows()[0].selected);

  player_->load_url(url("subs.mkv"));
  ASSERT_TRUE(playing("subs.mkv"));
  ASSERT_TRUE(wait_until([&] { return player_->get_int_property("track-list/count").value_or(0) >= 2; }));
  refresh_track_panel(iface(), state_, playback_, *player_);
  auto* subs = dynamic_cast<TrackRowModel*>(iface().get_subtitle_track_rows().get());
  ASSERT_TRUE(subs);
  ASSERT_EQ(subs->rows().size(), 2u);
  EXPECT_EQ(subs->rows()[1].label, "French · SUBRIP");
  EXPECT_TRUE(subs->rows()[0].selected);
  player_->set_string_property("sid", std::to_string(subs->rows()[1].track_id));
  ASSERT_TRUE(wait_until([&] { return player_->get_text_property("sid") != "no"; }));
  refresh_track_panel(iface(), state_, playback_, *player_);
  subs = dynamic_cast<TrackRowModel*>(iface().get_subtitle_track_rows().get());
  EXPECT_TRUE(subs->rows()[1].selected);
  EXPECT_FALSE(subs->rows()[0].selected);
}

TEST_F(VideoPlayback, HlsVideoOnDemand) {
  show();
  player_->load_url(url("hls/vod.m3u8"));
  ASSERT_TRUE(playing("vod.m3u8"));
  ASSERT_TRUE(wait_until([&] { return player_->get_position_and_duration().has_value(); }));
  EXPECT_NEAR(player_->get_position_and_duration()->second, 4.0, 0.3);
}

TEST_F(VideoPlayback, WatchdogTextsWithAMovedClock) {
  show();
  server_.route("/silent.ts", test::Reply{.never_answer = true});
  {
    auto s = state_->write();
    s->current_index = 0;
    s->current_channel = Channel{};
  }
  player_->load_url(server_.url("/silent.ts"));
  mark_playback_start();
  const auto start = *playback_start();
  // The watchdog reads the engine's reports, so the waits do too.
  ASSERT_TRUE(wait_until([&] { return player_->reported_flag_property("idle-active") == false; }));
  playback_watchdog_tick(iface(), iface(), state_, *player_, start + 19s);
  EXPECT_EQ(iface().get_current_stream_info(), "Tuning…");
  EXPECT_EQ(iface().get_quality_badge_text(), "");
  iface().set_vod_mode(true);
  playback_watchdog_tick(iface(), iface(), state_, *player_, start + 20500ms);
  EXPECT_EQ(iface().get_current_stream_info(), "Tuning…");
  iface().set_vod_mode(false);
  playback_watchdog_tick(iface(), iface(), state_, *player_, start + 20500ms);
  EXPECT_EQ(iface().get_current_stream_info(), kNoPictureText);

  player_->stop_playback();
  ASSERT_TRUE(wait_until([&] { return player_->reported_flag_property("idle-active") == true; }));
  // Idle within its first 3 s, a live tune is still tuning: no "Not playing" before its failure sentence.
  playback_watchdog_tick(iface(), iface(), state_, *player_, start + 2s);
  EXPECT_EQ(iface().get_current_stream_info(), "Tuning…");
  playback_watchdog_tick(iface(), iface(), state_, *player_, start + 3500ms);
  EXPECT_EQ(iface().get_current_stream_info(), kDidNotPlayText);
  clear_playback_start();
  playback_watchdog_tick(iface(), iface(), state_, *player_, start + 3500ms);
  EXPECT_EQ(iface().get_current_stream_info(), "Not playing");
  server_.stop();
}

// A first picture, after a start or a seek, holds the engine until this thread has drawn it; a tick that
// asked the engine meanwhile waited until the engine gave the picture up, and the picture was dropped.
TEST_F(VideoPlayback, TicksWhileAPictureIsPendingDropNoFrame) {
  show();
  // Late frames are kept, so a drop can only be a picture the engine gave up waiting for.
  player_->set_property("framedrop", "no");
  {
    auto s = state_->write();
    s->current_index = 0;
    s->current_channel = Channel{};
    s->vod.now_playing = VodPlayRequest{.title = "Clip", .kind = "MOVIE", .reference = "clip"};
    // No progress is saved meanwhile: the fixture has no library.
    s->vod.progress_stamp_ms = now_ms() + 3'600'000;
  }
  mark_playback_start();
  const auto start = *playback_start();
  // Every tick on every turn of the loop, so one falls inside each first picture's wait; the poll as a
  // second into the loading, when it reads the engine.
  const auto ticks_until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      iface().set_stream_loading(true);
      player_poll_tick(iface(), *player_, start + 1s);
      playback_watchdog_tick(iface(), iface(), state_, *player_, std::chrono::steady_clock::now());
      tick_on_demand(iface(), state_, *player_);
      if (done()) return true;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  player_->load_url(url("hd.ts"));
  const auto drawn = [&] { return player_->renderer()->frames_drawn(); };
  // The engine reports the picture's size from its own thread, so a tick may run just before the size lands:
  // the condition waits for a tick that has shown it.
  ASSERT_TRUE(ticks_until([&] {
    return drawn() > 0 && iface().get_current_stream_info().startsWith(QStringLiteral("1280×720"));
  })) << "no picture; the stream line says "
      << iface().get_current_stream_info().toStdString();
  player_->seek_percent(0.5);
  const uint64_t before_seek = drawn();
  ASSERT_TRUE(ticks_until([&] {
    return player_->reported_double_property("time-pos").value_or(0) >= 2.9 && drawn() > before_seek + 5;
  })) << "no picture after the seek";
  EXPECT_EQ(player_->get_int_property("frame-drop-count"), 0);
  EXPECT_EQ(player_->get_int_property("decoder-frame-drop-count").value_or(0), 0);
}

TEST_F(VideoPlayback, SnapshotShowsThePictureUpright) {
  show();
  player_->load_url(url("redblue.ts"));
  ASSERT_TRUE(playing("redblue.ts"));
  wait_until([] { return false; }, 300ms);
  test::TempDir dir;
  const std::string path = dir.file("shot.png").string();
  testing::internal::CaptureStdout();
  player_->request_frame_snapshot(path);
  const bool saved = wait_until([&] { return fs::exists(path) && fs::file_size(path) > 0; });
  wait_until([] { return false; }, 100ms);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(saved) << out;
  const QImage shot(QString::fromStdString(path));
  ASSERT_FALSE(shot.isNull());
  const double dpr = handle_->window->effectiveDevicePixelRatio();
  EXPECT_NE(out.find("frame saved: " + path + " (" + std::to_string(shot.width()) + "x" +
                     std::to_string(shot.height()) + ")"),
            std::string::npos)
      << out;
  EXPECT_EQ(shot.width(), static_cast<int>(std::lround(handle_->window->width() * dpr)));
  auto* area = handle_->window->findChild<QQuickItem*>("video_area");
  ASSERT_TRUE(area);
  const QRectF r = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
  const auto pixel = [&](double fy) {
    return shot.pixelColor(static_cast<int>((r.x() + r.width() / 2) * dpr),
                           static_cast<int>((r.y() + r.height() * fy) * dpr));
  };
  const QColor top = pixel(0.3), bottom = pixel(0.7);
  EXPECT_GT(top.red(), 180) << top.name().toStdString();
  EXPECT_LT(top.blue(), 80) << top.name().toStdString();
  EXPECT_GT(bottom.blue(), 180) << bottom.name().toStdString();
  EXPECT_LT(bottom.red(), 80) << bottom.name().toStdString();
}

TEST_F(VideoPlayback, ARefusedAddressWaitingForTheFirstFrameNeverReachesTheEngine) {
  player_->load_url("av://lavfi:testsrc2=s=320x180:d=30");
  show();
  ASSERT_TRUE(wait_until([&] { return player_->renderer() && player_->renderer()->has_render_context(); }))
      << "the render context never came";
  EXPECT_EQ(player_->get_int_property("playlist-count"), 0) << player_->get_text_property("path").value_or("");
  player_->load_url(url("hd.ts"));
  ASSERT_TRUE(playing("hd.ts"));
}

// Once the engine has no picture (stopped, the next address failed, or the next stream has sound alone) the
// window shows none, not the last frame standing still; the next stream's picture comes back.
TEST_F(VideoPlayback, TheLastPictureGoesWhenNothingPlays) {
  show();
  const struct {
    const char* what;
    std::function<void()> end;
  } cases[] = {
      {"a stop", [&] { player_->stop(); }},
      {"an address that answers 404", [&] { player_->load_url(url("missing.ts")); }},
      // The engine never goes idle here: only its closed video output says the picture is gone.
      {"a stream with sound alone", [&] { player_->load_url(url("radio.ts")); }},
  };
  for (const auto& c : cases) {
    player_->load_url(url("hd.ts"));
    ASSERT_TRUE(playing("hd.ts")) << c.what;
    ASSERT_TRUE(wait_until([&] { return iface().get_video_frame().texture != 0; })) << c.what;
    c.end();
    EXPECT_TRUE(wait_until([&] { return iface().get_video_frame().texture == 0; }))
        << c.what << ": the last frame still stands";
  }
  player_->load_url(url("hd.ts"));
  ASSERT_TRUE(playing("hd.ts"));
  EXPECT_TRUE(wait_until([&] { return iface().get_video_frame().texture != 0; }));
}

TEST_F(VideoPlayback, OnlyTheLastLoadBeforeTheFirstFrameIsPlayed) {
  player_->load_url(url("redblue.ts"));
  player_->load_url(url("hd.ts"));
  EXPECT_FALSE(player_->get_text_property("path"));
  show();
  ASSERT_TRUE(playing("hd.ts"));
  EXPECT_EQ(server_.request_count("/f/redblue.ts"), 0u);
}

}  // namespace
}  // namespace kr
