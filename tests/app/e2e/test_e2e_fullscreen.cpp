// Full-screen playback in the real program: a live channel with two sound tracks and two subtitle tracks
// while it tunes, playing, with the sound and picture panel before and after choices, paused behind live,
// with a typed channel number, and left by Esc; and a catch-up programme with the control bar.
#include <fstream>

#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

const QColor kAccent("#F2F2F0");
const QColor kPanel("#151518");

// One channel whose stream carries English stereo and German 5.1 sound and two subtitle tracks, with the
// shared guide of the catch-up list (its programme on now under the id alpha).
struct TrackChannel {
  kr::test::TempDir media;
  kr::test::HttpServer server;
  TrackChannel() {
    const auto dir = media.path();
    const auto write = [&](const char* name, const char* text) {
      QFile f(QString::fromStdString((dir / name).string()));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(text);
    };
    write("en.srt", "1\n00:00:00,000 --> 00:00:30,000\nHello\n");
    write("de.srt", "1\n00:00:00,000 --> 00:00:30,000\nHallo\n");
    const std::string d = dir.string();
    auto made = kr::test::run_ffmpeg({"-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc=size=640x360:rate=25:duration=30",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440:duration=30",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=660:duration=30",
                                      "-i",
                                      d + "/en.srt",
                                      "-i",
                                      d + "/de.srt",
                                      "-map",
                                      "0:v",
                                      "-map",
                                      "1:a",
                                      "-map",
                                      "2:a",
                                      "-map",
                                      "3:s",
                                      "-map",
                                      "4:s",
                                      "-c:v",
                                      "mpeg4",
                                      "-q:v",
                                      "5",
                                      "-c:a",
                                      "aac",
                                      "-ac:a:0",
                                      "2",
                                      "-ac:a:1",
                                      "6",
                                      "-c:s",
                                      "srt",
                                      "-metadata:s:a:0",
                                      "language=eng",
                                      "-metadata:s:a:1",
                                      "language=ger",
                                      "-metadata:s:s:0",
                                      "language=eng",
                                      "-metadata:s:s:1",
                                      "language=ger",
                                      "-f",
                                      "matroska",
                                      d + "/tracks.mkv"});
    if (!made) ADD_FAILURE() << "no stream: " << made.error();
    // No file ending on the address: the importer takes .mkv links for films, not channels.
    server.route("/live/tracks", kr::test::Reply::from_file(dir / "tracks.mkv", "video/x-matroska"));
    server.route("/tracks.m3u", kr::test::Reply::text("#EXTM3U\n#EXTINF:-1 tvg-chno=\"7\" group-title=\"News\","
                                                      "Tracks TV\n" +
                                                          server.base_url() + "/live/tracks\n",
                                                      "audio/x-mpegurl"));
  }
};

TrackChannel& track_channel() {
  static TrackChannel channel;
  return channel;
}

std::vector<Scenario> scenarios() {
  const std::string list = track_channel().server.base_url() + "/tracks.m3u";
  return {
      {"full-screen live TV: tuning, the bar, the panel, paused, a typed number, Esc",
       {kUntilEnd,
        {"KR_M3U", list},
        {"KR_TEST_STEPS",
         "until:channels;channel:0;until:picture;full;holdtuning;shot:fs-tuning;channel:0;until:picture;shot:fs-live;"
         "menu;shot:panel;audio:2;subs:0;pic:1;sleep:1;shot:panel-chosen;closemenu;livepause;"
         "until:text:Back to live;shot:fs-paused;golive;key:1;key:2;shot:fs-number;until:text:No channel "
         "12;key:esc;state;end"}},
       0,
       {"step: full", "frame saved: {dir}/fs-tuning.png (1440x900)", "frame saved: {dir}/fs-live.png (1440x900)",
        "frame saved: {dir}/panel.png (1440x900)", "frame saved: {dir}/panel-chosen.png (1440x900)",
        "frame saved: {dir}/fs-paused.png (1440x900)", "frame saved: {dir}/fs-number.png (1440x900)",
        "state: * fullscreen=false *"},
       {},
       {"fs-tuning.png", "fs-live.png", "panel.png", "panel-chosen.png", "fs-paused.png", "fs-number.png"},
       {"fs-live.png"},
       {},
       {{"fs-tuning.png", 10, 450, QColor("#0B0B0D"), 4},
        {"fs-live.png", 20, 890, QColor("#000000"), 24},
        {"panel.png", 1050, 500, kPanel, 4},
        // The track playing by itself is marked as chosen, with no sound device on the machine as well.
        {"panel.png", 1300, 150, kAccent, 10},
        // The picture beside the panel is dimmed by its backdrop: neither the bright picture nor black.
        {"panel.png", 200, 500, QColor("#000000"), 10, true},
        {"panel.png", 200, 500, QColor("#00FFFF"), 40, true},
        // The German track, chosen, is the row in the accent.
        {"panel-chosen.png", 1300, 198, kAccent, 10},
        {"panel-chosen.png", 1050, 500, kPanel, 4},
        {"fs-number.png", 1300, 40, kPanel, 14}},
       {}},
      {"the sound and picture panel marks a channel's only sound track as chosen",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS", "until:channels;channel:1;until:picture;full;menu;shot:one-track;end"}},
       0,
       {"frame saved: {dir}/one-track.png (1440x900)"},
       {},
       {"one-track.png"},
       {},
       {},
       {{"one-track.png", 1300, 150, kAccent, 10}},
       {}},
      {"full-screen catch-up: the control bar and a seek",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|{m3u}/catchup.m3u"},
        {"KR_TEST_STEPS",
         "until:imported;import;channel:0;until:picture;invoke:from-start;until:picture;shot:fs-vod;state;key:left;"
         "seekto:50;vodstate;until:picture;playing;vodstate;end"}},
       0,
       {"step: invoke:from-start", "frame saved: {dir}/fs-vod.png (1440x900)", "state: * fullscreen=true *",
        // The seek bar shows where the seek goes at once, not where the player was before it (a tick may
        // land in between and show the player just past its target).
        "step: seekto:50", "vod: title=Evening news · Alpha News · * mode=true * bar=0.5*",
        "vod: title=Evening news · Alpha News · * mode=true *"},
       {},
       {"fs-vod.png"},
       {},
       {},
       {{"fs-vod.png", 20, 890, QColor("#000000"), 24}},
       {}},
  };
}

class Fullscreen : public testing::TestWithParam<size_t> {};

TEST_P(Fullscreen, Scenario) {
  kr::test::TempDir dir;
  // A machine without a sound card: ALSA's null device as the default, so the sound tracks stay selected
  // (without an audio output the player deselects them).
  {
    std::ofstream asoundrc(dir.path() / ".asoundrc");
    asoundrc << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
  }
  Scenario s = scenarios()[GetParam()];
  s.env["HOME"] = "{dir}";
  run_scenario(s, dir);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Fullscreen, testing::Range<size_t>(0, 2));

}  // namespace
