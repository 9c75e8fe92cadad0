// The harness of the end-to-end runs: the loopback providers, a scenario's description, and the run of the
// real program under Xvfb that checks it. Each test_e2e*.cpp file is its own binary and its own CTest entry,
// so the screens' runs go side by side.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include "db/database.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "support/fake_stalker.h"
#include "support/fake_xtream.h"
#include "support/http_server.h"
#include "support/live_stream.h"
#include "support/media_clips.h"
#include "support/temp_dir.h"

namespace kr::e2e {

using nlohmann::json;

// A password with every character that must be encoded in a URL; it must never show in output or files.
inline constexpr const char* kSecret = "s3cr/t?#%&pw";
inline constexpr const char* kMac = "00:1A:79:E2:E2:E2";
// The runs' clips: each video frame redraws the whole window in software, so few of them.
inline constexpr int kClipFrameRate = 5;
// A run whose steps wait for what they need (`until:`) and end with `end`: the snapshot time is only the
// deadline of the whole run, and the program's own end within kProgramDeadlineMs.
inline const std::pair<const std::string, std::string> kUntilEnd{"KR_SNAPSHOT_AFTER", "200"};
inline constexpr int kProgramDeadlineMs = 240'000;

// Where each thread of a running process is: the kernel's view, and the debugger's backtraces where gdb is installed.
std::string thread_stacks(qint64 pid);

// The providers every scenario may use, on loopback: an M3U server with a live channel, its guide and a
// web page; an Xtream panel and a set-top-box portal whose streams are a real clip.
struct Providers {
  kr::test::TempDir media;
  kr::test::HttpServer m3u;
  kr::test::FakeXtreamPanel xtream{"demo", kSecret};
  kr::test::FakeStalkerPortal portal;

  Providers() {
    kr::test::ClipStyle style;
    style.label = "E2E";
    style.seconds = 30;
    style.frame_rate = kClipFrameRate;
    if (auto made = kr::test::make_live_clip(media.path(), style); !made) {
      ADD_FAILURE() << "no clip: " << made.error();
      return;
    }
    auto live = kr::test::LiveChannel::open(media.path());
    if (!live) {
      ADD_FAILURE() << "no live channel: " << live.error();
      return;
    }
    const std::filesystem::path clip = (*live)->clip_file();
    const std::string base = m3u.base_url();
    m3u.route("/list.m3u", kr::test::Reply::text("#EXTM3U x-tvg-url=\"" + base +
                                                     "/guide.xml\"\n"
                                                     "#EXTINF:-1 tvg-id=\"alpha\" group-title=\"News\",Alpha News\n" +
                                                     base +
                                                     "/live/a/index.m3u8\n"
                                                     "#EXTINF:-1 tvg-id=\"beta\" group-title=\"Sport\",Beta Sport\n" +
                                                     base +
                                                     "/clip.ts\n"
                                                     "#EXTINF:-1 group-title=\"Sport\",Gamma Sport\n" +
                                                     base + "/clip.ts\n",
                                                 "audio/x-mpegurl"));
    m3u.route("/guide.xml", kr::test::Reply::text(guide_text(), "application/xml"));
    // The live view's runs: two channels with catch-up (the archive is the same clip) and a guide with a
    // programme on air and three after it, and one channel without either.
    m3u.route("/catchup.m3u",
              kr::test::Reply::text("#EXTM3U x-tvg-url=\"" + base + "/catchup.xml\"\n" +
                                        catchup_entry("alpha", "News", "Alpha News") + base + "/clip.ts\n" +
                                        catchup_entry("beta", "Sport", "Beta Sport") + base + "/clip.ts\n" +
                                        "#EXTINF:-1 group-title=\"Sport\",Gamma Sport\n" + base + "/clip.ts\n",
                                    "audio/x-mpegurl"));
    m3u.route("/catchup.xml", kr::test::Reply::text(catchup_guide_text(), "application/xml"));
    // A channel that plays and one with a programme on air whose stream is gone (no route: 404).
    m3u.route("/gone.m3u", kr::test::Reply::text("#EXTM3U x-tvg-url=\"" + base +
                                                     "/guide.xml\"\n"
                                                     "#EXTINF:-1 tvg-id=\"alpha\" group-title=\"News\",Alpha News\n" +
                                                     base +
                                                     "/clip.ts\n"
                                                     "#EXTINF:-1 tvg-id=\"beta\" group-title=\"Sport\",Gone Sport\n" +
                                                     base + "/gone.ts\n",
                                                 "audio/x-mpegurl"));
    m3u.route("/page.html", kr::test::Reply::text("<!DOCTYPE html><html><head><title>Welcome</title></head>"
                                                  "<body>Sign in</body></html>",
                                                  "text/html"));
    m3u.route("/clip.ts", kr::test::Reply::from_file(clip, "video/mp2t"));
    // The same list after an 8-s wait, so a run sees the first update under way.
    kr::test::Reply slow = kr::test::Reply::text(
        "#EXTM3U\n#EXTINF:-1 group-title=\"News\",Slow News\n" + base + "/clip.ts\n", "audio/x-mpegurl");
    slow.head_delay = std::chrono::milliseconds(8000);
    m3u.route("/slow.m3u", slow);
    // A film long enough to be resumed (the last minute counts as watched), seekable over Range, and its poster.
    kr::test::ClipStyle film_style{"FILM", "0x2f6fd6", 440, 150, 320, 180, kClipFrameRate};
    if (auto made = kr::test::make_file_clip(media.path() / "film.mp4", film_style); !made)
      ADD_FAILURE() << "no film: " << made.error();
    m3u.route("/film.mp4", kr::test::Reply::from_file(media.path() / "film.mp4", "video/mp4"));
    if (auto made = kr::test::make_picture(media.path() / "poster.png", {"P", "0x804020", 440, 6, 300, 450}); !made)
      ADD_FAILURE() << "no poster: " << made.error();
    m3u.route("/poster.png", kr::test::Reply::from_file(media.path() / "poster.png", "image/png"));
    kr::test::serve_live_channels(m3u, "/live/", {{"a", *live}});

    xtream.set_media([clip](const std::string& kind, const std::vector<std::string>&,
                            const kr::test::HttpRequest&) -> std::optional<kr::test::Reply> {
      if (kind != "live") return std::nullopt;
      return kr::test::Reply::from_file(clip, "video/mp2t");
    });

    portal.expect_mac(kMac);
    portal.set_genres(json::parse(R"([{"id":"1","title":"News"}])"));
    portal.set_channels(
        {json{{"id", 1}, {"name", "Portal One"}, {"tv_genre_id", "1"}, {"cmd", "ffrt http://localhost/ch/1_"}},
         json{{"id", 2}, {"name", "Portal Two"}, {"tv_genre_id", "1"}, {"cmd", "ffrt http://localhost/ch/2_"}},
         json{{"id", 3}, {"name", "Portal Gone"}, {"tv_genre_id", "1"}, {"cmd", "ffrt http://localhost/ch/gone_"}}});
    portal.set_epg_info(json{{"data", json::object()}});
    // The link of "Portal Gone" leads nowhere: its stream answers 404.
    portal.server().route("/stream/itv", [clip](const kr::test::HttpRequest& request) {
      if (request.param("cmd").value_or("").find("/ch/gone") != std::string::npos)
        return kr::test::Reply::status_only(404, "Not Found");
      return kr::test::Reply::from_file(clip, "video/mp2t");
    });
  }

  // Two programmes on now for the two channels with guide ids.
  static std::string guide_text() {
    const auto t = std::chrono::system_clock::now() - std::chrono::hours(1);
    const std::time_t start = std::chrono::system_clock::to_time_t(t);
    const std::time_t stop = start + 4 * 3600;
    char a[32], b[32];
    std::strftime(a, sizeof a, "%Y%m%d%H%M%S +0000", std::gmtime(&start));
    std::strftime(b, sizeof b, "%Y%m%d%H%M%S +0000", std::gmtime(&stop));
    std::string text = "<?xml version=\"1.0\"?><tv>";
    for (const char* id : {"alpha", "beta"}) {
      text += std::string("<channel id=\"") + id + "\"><display-name>" + id + "</display-name></channel>";
      text += std::string("<programme start=\"") + a + "\" stop=\"" + b + "\" channel=\"" + id + "\"><title>Show of " +
              id + "</title></programme>";
    }
    return text + "</tv>";
  }

  static std::string catchup_entry(const char* id, const char* group, const char* name) {
    return std::string("#EXTINF:-1 tvg-id=\"") + id + "\" group-title=\"" + group +
           "\" catchup=\"append\" catchup-days=\"1\" catchup-source=\"?utc={utc}\"," + name + "\n";
  }
  // On air since 30 minutes ago for an hour, then three half-hour programmes, on both guide ids.
  static std::string catchup_guide_text() {
    const std::time_t start = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 30 * 60;
    const auto stamp = [](std::time_t t) {
      char text[32];
      std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", std::gmtime(&t));
      return std::string(text);
    };
    const std::pair<const char*, std::time_t> programmes[] = {
        {"Evening news", 0}, {"Weather", 3600}, {"Match of the week", 5400}, {"Late film", 7200}};
    std::string text = "<?xml version=\"1.0\"?><tv>";
    for (const char* id : {"alpha", "beta"}) {
      text += std::string("<channel id=\"") + id + "\"><display-name>" + id + "</display-name></channel>";
      for (size_t i = 0; i < std::size(programmes); ++i) {
        const std::time_t from = start + programmes[i].second;
        const std::time_t to = i + 1 < std::size(programmes) ? start + programmes[i + 1].second : from + 1800;
        text += "<programme start=\"" + stamp(from) + "\" stop=\"" + stamp(to) + "\" channel=\"" + id + "\"><title>" +
                programmes[i].first + "</title><desc>What happened today, told in full.</desc>" + "</programme>";
      }
    }
    return text + "</tv>";
  }

  // "{m3u}", "{xtream}" and "{portal}" stand for the providers' addresses.
  std::string expand(std::string text) const {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{m3u}", m3u.base_url()},
                                     {"{xtream}", xtream.base_url()},
                                     {"{portal}", portal.base_url()},
                                     {"{secret}", kSecret},
                                     {"{mac}", kMac}}) {
      for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
  }
};

Providers& providers();

// A colour that a saved picture must show at a point (each channel within `tolerance`); `differs` turns it
// into a colour the point must not show.
struct Probe {
  std::string picture;
  int x;
  int y;
  QColor colour;
  int tolerance = 6;
  bool differs = false;
};

struct Scenario {
  const char* name;
  std::map<std::string, std::string> env;  // "{dir}" stands for the scenario's temporary folder
  int exit_code;
  std::vector<std::string> stdout_lines;  // each must appear as a whole line, in this order; "*" ends a prefix
  std::vector<std::string> stderr_lines;
  std::vector<std::string> pictures;             // PNG files that must exist, 1440x900 and not blank
  std::vector<std::string> video_pictures = {};  // of those, the ones that must show the clip's picture
  // Runs on the library in the data folder before the program starts.
  std::function<void(kr::Db&)> prepare = {};
  std::vector<Probe> probes = {};
  // Looks at the scenario's folder after the program ended.
  std::function<void(const std::filesystem::path&)> check = {};
  // Runs on the scenario's folder before the program starts, after `prepare`.
  std::function<void(const std::filesystem::path&)> before_start = {};
};

// The program the runs start.
QString program_path();

// The environment a scenario's program runs with in `dir`.
QProcessEnvironment program_env(const Scenario& s, const std::string& dir);

// The kinds of the streams ffprobe finds in a file ("video", "audio"), in order.
std::vector<std::string> probe_streams(const std::filesystem::path& file);

// Recordings go to the videos folder under the scenario's home folder.
void expect_one_playable_recording(const std::filesystem::path& dir);

// A stand-in xdg-open first on PATH that writes down, in `dir`/opened.txt, each folder or address it was
// asked to open; the PATH to give the program.
std::string with_fake_opener(const kr::test::TempDir& dir);

// Runs the program once in `dir` and checks what the scenario asks.
void run_scenario(const Scenario& s, const kr::test::TempDir& dir);

}  // namespace kr::e2e
