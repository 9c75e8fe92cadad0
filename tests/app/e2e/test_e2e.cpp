// The real program, started as a user's machine would start it (under Xvfb with Mesa's software OpenGL),
// driven by its scripted-step switches. Each scenario checks the exit code, the output lines and the saved
// pictures.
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

namespace {

using nlohmann::json;

// A password with every character that must be encoded in a URL; it must never show in output or files.
constexpr const char* kSecret = "s3cr/t?#%&pw";
constexpr const char* kMac = "00:1A:79:E2:E2:E2";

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
    m3u.route("/page.html", kr::test::Reply::text("<!DOCTYPE html><html><head><title>Welcome</title></head>"
                                                  "<body>Sign in</body></html>",
                                                  "text/html"));
    m3u.route("/clip.ts", kr::test::Reply::from_file(clip, "video/mp2t"));
    // A film long enough to be resumed (the last minute counts as watched), seekable over Range, and its poster.
    kr::test::ClipStyle film_style{"FILM", "0x2f6fd6", 440, 150, 320, 180};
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
         json{{"id", 2}, {"name", "Portal Two"}, {"tv_genre_id", "1"}, {"cmd", "ffrt http://localhost/ch/2_"}}});
    portal.set_epg_info(json{{"data", json::object()}});
    portal.server().route("/stream/itv", kr::test::Reply::from_file(clip, "video/mp2t"));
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

Providers& providers() {
  static Providers* p = new Providers();
  return *p;
}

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
};

// The kinds of the streams ffprobe finds in a file ("video", "audio"), in order.
std::vector<std::string> probe_streams(const std::filesystem::path& file) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                                          QString::fromStdString(file.string())});
  if (!probe.waitForFinished(30'000) || probe.exitCode() != 0) return {};
  std::vector<std::string> kinds;
  for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) kinds.push_back(line.trimmed().toStdString());
  return kinds;
}

// Recordings go to the videos folder under the scenario's home folder.
void expect_one_playable_recording(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir / "Videos" / "KORVANTE", ec))
    if (e.path().extension() == ".ts") files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << "recordings found";
  EXPECT_GT(std::filesystem::file_size(files[0]), 100'000u);
  const auto kinds = probe_streams(files[0]);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "video"), kinds.end()) << files[0];
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "audio"), kinds.end()) << files[0];
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> table = {
      {"fresh machine: folders, database, sign-in, snapshot",
       {{"KR_SNAPSHOT_AFTER", "7"}, {"KR_TEST_STEPS", "state; ;rail:guide;shot:home"}},
       0,
       {"step: state", "state: page=live login=true muted=false fullscreen=false channel= menu=false message=",
        "step: rail:guide", "step: shot:home", "frame saved: {dir}/home.png (1440x900)", "playing:  · Not playing",
        "time-pos: None  dropped frames: None  hwdec: None", "eof-reached: *",
        "frame saved: {dir}/shot.png (1440x900)"},
       {},
       {"home.png", "shot.png"}},
      {"mute switch with an empty value, and the page switch",
       {{"KR_SNAPSHOT_AFTER", "5"}, {"KR_MUTE", ""}, {"KR_TEST_PAGE", "settings"}, {"KR_TEST_STEPS", "state"}},
       0,
       {"step: state", "state: page=settings login=true muted=true fullscreen=false channel= menu=false message="},
       {},
       {"shot.png"}},
      {"malformed switches: usage and unknown invoke",
       {{"KR_SNAPSHOT_AFTER", "5"}, {"KR_TEST_ADD", "xtream|host|user"}, {"KR_TEST_STEPS", "invoke:nonsense"}},
       0,
       {"step: invoke:nonsense"},
       {"KR_TEST_ADD: xtream|server|user|pass or m3u|link", "KR_TEST_STEPS: unknown invoke nonsense"},
       {"shot.png"}},
      {"a data folder that cannot be made is fatal", {{"KR_DATA_DIR", "/proc/korvante-cannot-be-here"}}, 1, {}, {}, {}},
      {"an M3U link from the sign-in screen: imported with its guide, listed, tuned and playing",
       {{"KR_SNAPSHOT_AFTER", "11"},
        {"KR_TEST_ADD", "m3u|{m3u}/list.m3u"},
        {"KR_TEST_STEPS", "wait;wait;import;state;channel:2;wait;wait;playing"}},
       0,
       {"import: failed=false Ready: 3 channels in 2 groups. TV guide for 2 of them.",
        "state: page=live login=false muted=false fullscreen=false channel=Alpha News *", "step: channel:2",
        "playing: Gamma Sport [640×360*", "playing: Gamma Sport · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"an Xtream account whose password needs encoding: imported and playing, the password shown nowhere",
       {{"KR_SNAPSHOT_AFTER", "10"},
        {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
        {"KR_TEST_STEPS", "wait;wait;import;wait;playing"}},
       0,
       {"import: failed=false Ready: 4 channels in 2 groups, 3 films and 3 series. TV guide for 2 of them.",
        "playing: BBC One HD [640×360*", "playing: BBC One HD · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"a set-top-box portal: connected, imported and playing through a portal link",
       {{"KR_SNAPSHOT_AFTER", "11"}, {"KR_TEST_STEPS", "addportal:{portal}/c/,{mac};wait;wait;wait;import;playing"}},
       0,
       {"import: failed=false Ready: 2 channels in 1 group.*", "playing: Portal One [640×360*",
        "playing: Portal One · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"an address where nothing listens: the sentence, and the sign-in screen stays",
       {{"KR_SNAPSHOT_AFTER", "6"},
        {"KR_TEST_ADD", "m3u|http://127.0.0.1:9/list.m3u"},
        {"KR_TEST_STEPS", "import;state"}},
       0,
       {"import: failed=true Could not reach the server. Check the address and your connection.",
        "state: page=live login=true *"},
       {},
       {"shot.png"}},
      {"a refused login: the sentence, and the sign-in screen stays",
       {{"KR_SNAPSHOT_AFTER", "6"}, {"KR_TEST_ADD", "xtream|{xtream}|demo|wrong"}, {"KR_TEST_STEPS", "import;state"}},
       0,
       {"import: failed=true The provider refused the username or password", "state: page=live login=true *"},
       {},
       {"shot.png"}},
      {"a web page instead of a playlist: the sentence, and the sign-in screen stays",
       {{"KR_SNAPSHOT_AFTER", "6"}, {"KR_TEST_ADD", "m3u|{m3u}/page.html"}, {"KR_TEST_STEPS", "import;state"}},
       0,
       {"import: failed=true The provider sent a web page instead of the playlist*", "state: page=live login=true *"},
       {},
       {"shot.png"}},
      {"zapping from the resumed first channel to the next one",
       {{"KR_SNAPSHOT_AFTER", "10"}, {"KR_M3U", "{m3u}/list.m3u"}, {"KR_TEST_ZAP", ""}},
       0,
       {"playing: Beta Sport · 640×360*"},
       {},
       {"shot.png"},
       {"shot.png"}},
      {"a channel of a locked group shows the lock and plays nothing",
       {{"KR_SNAPSHOT_AFTER", "8"}, {"KR_M3U", "{m3u}/list.m3u"}, {"KR_TEST_STEPS", "channel:0;wait;playing;state"}},
       0,
       {"playing: Alpha News [Locked] · Not playing*", "state: page=live login=false *channel=Alpha News *",
        "playing: Alpha News · Not playing"},
       {},
       {"shot.png"},
       {},
       [](kr::Db& db) { ASSERT_TRUE(kr::set_flag(db, 1, "GROUP", "News", std::nullopt, true)); }},
      {"a film plays, stops and resumes where it stopped; an episode near its end moves on to the next",
       {{"KR_SNAPSHOT_AFTER", "29"},
        {"KR_TEST_VOD", "films,0,0,play"},
        {"KR_TEST_STEPS",
         "wait;wait;wait;wait;seekto:50;playing;invoke:vod-stop;vodstate;openposter;wait;posterstate;"
         "vplay;wait;vodstate;invoke:vod-stop;rail:series;poster:0,0;episode:0;wait;wait;seekto:97;"
         "wait;wait;wait;wait;vodstate;playing"}},
       0,
       {"vod: title=Harbour mode=false at=none label=Resume from 1:1*",
        "poster: open=true saving=false saved=false note=300 × 450 · full size image=300x450",
        "vod: title=Harbour mode=true at=7*", "step: episode:0", "vod: title=Lighthouse · S1 E2 · Second mode=true *",
        "playing:  [*"},
       {},
       {},
       {},
       [](kr::Db& db) {
         auto id = kr::add_playlist(db, "Films", kr::PlaylistKind::M3U, providers().m3u.url("/list.m3u"), std::nullopt);
         ASSERT_TRUE(id);
         kr::VodTitle film;
         film.source_key = "f1";
         film.name = "Harbour";
         film.poster = providers().m3u.url("/poster.png");
         film.stream_url = providers().m3u.url("/film.mp4");
         kr::SeriesTitle series;
         series.source_key = "s1";
         series.name = "Lighthouse";
         std::vector<kr::Episode> episodes(2);
         for (size_t i = 0; i < episodes.size(); ++i) {
           episodes[i].series_key = "s1";
           episodes[i].source_key = "e" + std::to_string(i + 1);
           episodes[i].season = 1;
           episodes[i].number = static_cast<uint32_t>(i + 1);
           episodes[i].title = i == 0 ? "First" : "Second";
           episodes[i].stream_url = providers().m3u.url("/clip.ts");
         }
         ASSERT_TRUE(kr::replace_vod_titles(db, *id, std::vector<kr::VodTitle>{film},
                                            std::vector<kr::SeriesTitle>{series}, episodes));
       }},
      {"the watched channel is recorded, stopped and its file played back",
       {{"KR_SNAPSHOT_AFTER", "22"},
        {"KR_M3U", "{m3u}/list.m3u"},
        {"HOME", "{dir}"},
        {"XDG_CONFIG_HOME", "{dir}/config"},
        {"KR_TEST_STEPS",
         "channel:0;wait;wait;invoke:record;wait;wait;wait;wait;wait;recstop:0;wait;wait;recplay:0;wait;wait;wait;"
         "playing"}},
       0,
       // No guide is loaded, so the recording is named after the channel.
       {"playing: * · 640×360*",
        "eof-reached: Some(\"no\")  pause: Some(\"no\")  vod: true  title: Alpha News · Alpha News · *"},
       {},
       {},
       {},
       {},
       {},
       expect_one_playable_recording},
      // The guide page keeps Enter for itself, so its full screen comes from the Watch route; Esc leaves
      // full screen whichever page is underneath.
      {"the window frame: rail, columns and menu row; full screen from the live view and from the guide",
       {{"KR_SNAPSHOT_AFTER", "16"},
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS",
         "state;shot:live;key:enter;shot:full;key:esc;rail:guide;shot:guide;full;shot:guidefull;key:esc;state"}},
       0,
       {"state: page=live login=false muted=false fullscreen=false *", "frame saved: {dir}/live.png (1440x900)",
        "step: key:enter", "frame saved: {dir}/full.png (1440x900)", "step: key:esc", "step: rail:guide",
        "frame saved: {dir}/guide.png (1440x900)", "frame saved: {dir}/guidefull.png (1440x900)", "step: key:esc",
        "state: page=guide login=false *fullscreen=false *"},
       {},
       {"live.png", "full.png", "guide.png", "guidefull.png"},
       {"full.png"},
       {},
       {{"live.png", 24, 600, QColor("#151518")},
        {"live.png", 34, 168, QColor("#F2F2F0")},
        {"live.png", 400, 800, QColor("#0B0B0D")},
        {"live.png", 1030, 50, QColor("#0B0B0D"), 3, true},
        {"full.png", 10, 10, QColor("#000000")},
        {"full.png", 720, 20, QColor("#000000")},
        {"guide.png", 34, 168, QColor("#151518")},
        {"guide.png", 24, 600, QColor("#151518")},
        {"guidefull.png", 10, 10, QColor("#000000")}}},
      {"nothing playing: the empty video card",
       {{"KR_SNAPSHOT_AFTER", "5"}, {"KR_TEST_STEPS", "shot:empty"}},
       0,
       {"frame saved: {dir}/empty.png (1440x900)"},
       {},
       {"empty.png"},
       {},
       {},
       {{"empty.png", 900, 130, QColor("#050506")}, {"empty.png", 24, 600, QColor("#151518")}}},
  };
  return table;
}

std::string expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// "*" stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  if (!text.starts_with(pattern.substr(0, star))) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (size_t at = star; at <= text.size(); ++at)
    if (glob_match(rest, text.substr(at))) return true;
  return false;
}

std::vector<std::string> lines_of(const QByteArray& bytes) {
  std::vector<std::string> lines;
  for (const QByteArray& l : bytes.split('\n')) lines.push_back(l.toStdString());
  return lines;
}

void expect_lines_in_order(const std::vector<std::string>& got, const std::vector<std::string>& want,
                           const std::string& dir, const char* stream) {
  size_t at = 0;
  for (const std::string& w : want) {
    std::string line = expand(w, dir);
    line = providers().expand(line);
    const auto matches = [&](const std::string& g) { return glob_match(line, g); };
    while (at < got.size() && !matches(got[at])) ++at;
    EXPECT_LT(at, got.size()) << stream << " lacks, in order: " << line;
    if (at < got.size()) ++at;
  }
}

// Runs the program once in `dir` and checks what the scenario asks.
void run_scenario(const Scenario& s, const kr::test::TempDir& dir) {
  SCOPED_TRACE(s.name);
  const std::string d = dir.path().string();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KR_DATA_DIR", QString::fromStdString(d + "/data"));
  env.insert("KR_SNAPSHOT", QString::fromStdString(d + "/shot.png"));
  env.insert("KR_SECRETS", "memory");
  env.insert("KR_SYNC", "off");
  env.insert("KR_ADS_FEED_URL", "");  // no ad feed
  env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(d));
  for (const auto& [k, v] : s.env)
    env.insert(QString::fromStdString(k), QString::fromStdString(providers().expand(expand(v, d))));
  if (s.prepare) {
    std::filesystem::create_directories(dir.path() / "data");
    auto db = kr::open_database(dir.path() / "data" / "library.db");
    ASSERT_TRUE(db) << kr::display_core_error(db.error());
    s.prepare(*db);
  }

  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(d));
  program.start(QStringLiteral(KR_PROGRAM_PATH), {});
  ASSERT_TRUE(program.waitForStarted(10'000));
  ASSERT_TRUE(program.waitForFinished(60'000)) << "the program did not end by itself";
  const QByteArray out = program.readAllStandardOutput();
  const QByteArray err = program.readAllStandardError();
  SCOPED_TRACE("stdout:\n" + out.toStdString() + "\nstderr:\n" + err.toStdString());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), s.exit_code);
  expect_lines_in_order(lines_of(out), s.stdout_lines, d, "stdout");
  expect_lines_in_order(lines_of(err), s.stderr_lines, d, "stderr");

  if (s.exit_code == 0) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "library.db"));
    for (const char* cache : {"logos", "posters", "backdrops"})
      EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "cache" / cache)) << cache;
  } else {
    EXPECT_TRUE(err.startsWith("Error: ")) << err.toStdString();
  }
  for (const std::string& name : s.pictures) {
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(d + "/" + name))) << name;
    EXPECT_EQ(picture.size(), QSize(1440, 900)) << name;
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 9)
      for (int x = 0; x < picture.width(); x += 9) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << name << " looks blank";
  }
  for (const Probe& p : s.probes) {
    QImage picture(QString::fromStdString(d + "/" + p.picture));
    ASSERT_FALSE(picture.isNull()) << p.picture;
    const QColor got = picture.pixelColor(p.x, p.y);
    const bool near = std::abs(got.red() - p.colour.red()) <= p.tolerance &&
                      std::abs(got.green() - p.colour.green()) <= p.tolerance &&
                      std::abs(got.blue() - p.colour.blue()) <= p.tolerance;
    EXPECT_NE(near, p.differs) << p.picture << " at (" << p.x << ", " << p.y << ") shows " << got.name().toStdString()
                               << (p.differs ? ", not " : ", wanted ") << p.colour.name().toStdString();
  }
  // The clip's test pattern has pure colour bars; the window's own colours are dark and grey.
  for (const std::string& name : s.video_pictures) {
    QImage picture(QString::fromStdString(d + "/" + name));
    size_t vivid = 0;
    for (int y = 0; y < picture.height(); y += 4)
      for (int x = 0; x < picture.width(); x += 4) {
        const QColor c = picture.pixelColor(x, y);
        if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 180) ++vivid;
      }
    EXPECT_GT(vivid, 500u) << name << " shows no video";
  }
  // Nothing the program printed or stored holds the account's password.
  for (const QByteArray& text : {out, err}) EXPECT_FALSE(text.contains(kSecret)) << "the password shows in the output";
  if (s.check) s.check(dir.path());
  for (const char* file : {"library.db", "library.db-wal"}) {
    QFile f(QString::fromStdString((dir.path() / "data" / file).string()));
    if (f.open(QIODevice::ReadOnly)) EXPECT_FALSE(f.readAll().contains(kSecret)) << file << " holds the password";
  }
  QFile backup(QString::fromStdString(d + "/backup.json"));
  if (backup.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(backup.readAll().contains("demo")) << "the backup shows the account";
  }
}

class EndToEnd : public testing::TestWithParam<size_t> {};

TEST_P(EndToEnd, Scenario) {
  kr::test::TempDir dir;
  run_scenario(scenarios()[GetParam()], dir);
}

// A parental PIN made on the keypad and a backup saved with its sealed password; a second run in a fresh
// data folder restores it, and the restored account updates with its password.
TEST(EndToEndBackup, SavedThenRestoredIntoAFreshDataFolder) {
  kr::test::TempDir dir;
  const Scenario save{
      "save",
      {{"KR_SNAPSHOT_AFTER", "13"},
       {"KR_TEST_ADD", "xtream|{xtream}|demo|{secret}"},
       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
       {"KR_TEST_STEPS",
        "wait;wait;import;invoke:parental-create;pin:1234;pin:1234;state;pass:a long passphrase;invoke:backup-save;"
        "backup"}},
      0,
      {"import: failed=false Ready: 4 channels*", "step: pin:1234", "step: pin:1234", "state: page=live *",
       "backup: error=false Saved to {dir}/backup.json, with the passwords (encrypted)"},
      {},
      {"shot.png"}};
  run_scenario(save, dir);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "backup.json"));
  const Scenario restore{
      "restore",
      {{"KR_SNAPSHOT_AFTER", "13"},
       {"KR_DATA_DIR", "{dir}/fresh"},
       {"KR_TEST_BACKUP_PATH", "{dir}/backup.json"},
       {"KR_TEST_STEPS",
        "state;pass:a long passphrase;invoke:backup-pick;invoke:backup-restore;backup;wait;wait;"
        "import;state"}},
      0,
      {"state: page=live login=true *", "backup: error=false Restored 1 playlists. Downloading their channels…",
       "import: failed=false Ready: 4 channels*", "state: page=live login=false *"},
      {},
      {"shot.png"}};
  run_scenario(restore, dir);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd, testing::Range<size_t>(0, scenarios().size()));

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  providers();
  return RUN_ALL_TESTS();
}
