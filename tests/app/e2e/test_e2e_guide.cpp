// The TV guide page in the real program: an M3U list with a catch-up channel and a guide of yesterday and
// today on loopback, imported by the add-playlist job; the page, a programme picked on now, an upcoming one
// with its reminder, Watch later twice, a programme on now elsewhere, a channel cell and a past programme.
#include <cmath>
#include <thread>

#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

constexpr int64_t kHalfHour = 1800;

std::string xmltv_time(int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", std::gmtime(&t));
  return text;
}

// Half-hour programmes from 30 hours ago to 6 hours ahead, on half-hour marks, so the guide window (which
// opens at the half hour before the current one) always has a past one first, then the one on now, then
// an upcoming one. Alpha keeps three days of catch-up; Beta has none.
std::string guide_text() {
  const int64_t now = std::time(nullptr);
  const int64_t first = now / kHalfHour * kHalfHour - 60 * kHalfHour;
  std::string text = "<?xml version=\"1.0\"?><tv>";
  for (const char* id : {"alpha", "beta"})
    text += std::string("<channel id=\"") + id + "\"><display-name>" + id + "</display-name></channel>";
  for (int64_t start = first; start < now + 12 * kHalfHour; start += kHalfHour) {
    for (const char* id : {"alpha", "beta"}) {
      const int64_t slot = (start - first) / kHalfHour;
      text += "<programme start=\"" + xmltv_time(start) + "\" stop=\"" + xmltv_time(start + kHalfHour) +
              "\" channel=\"" + id + "\"><title>" + std::string(id == std::string("alpha") ? "Alpha" : "Beta") +
              " hour " + std::to_string(slot) + "</title><desc>Markup stays text: &lt;b&gt;bold&lt;/b&gt; &amp; " +
              "more.</desc></programme>";
    }
  }
  return text + "</tv>";
}

kr::test::HttpServer& guide_server() {
  static kr::test::HttpServer* server = [] {
    auto* s = new kr::test::HttpServer();
    const std::string clip = providers().m3u.url("/clip.ts");
    s->route("/catchup.m3u",
             kr::test::Reply::text("#EXTM3U x-tvg-url=\"" + s->base_url() +
                                       "/guide.xml\"\n"
                                       "#EXTINF:-1 tvg-id=\"alpha\" catchup=\"shift\" catchup-days=\"3\" "
                                       "group-title=\"News\",Alpha News\n" +
                                       clip +
                                       "\n"
                                       "#EXTINF:-1 tvg-id=\"beta\" group-title=\"Sport\",Beta Sport\n" +
                                       clip + "\n",
                                   "audio/x-mpegurl"));
    s->route("/guide.xml", kr::test::Reply::text(guide_text(), "application/xml"));
    // A live channel the guide knows nothing of.
    s->route("/noguide.m3u", kr::test::Reply::text("#EXTM3U\n#EXTINF:-1 group-title=\"News\",Plain News\n" +
                                                       providers().m3u.url("/live/a/index.m3u8") + "\n",
                                                   "audio/x-mpegurl"));
    return s;
  }();
  return *server;
}

// The now line of every row in the window at 1440 px: x = 374 + offset × 1038; rows from y 406, 58 high.
constexpr int kFirstRowY = 406;

TEST(EndToEndGuide, PageSelectionActionsAndChannelCell) {
  // The expected titles count half hours from the guide's making: the run must not cross a half hour.
  const int64_t left = kHalfHour - std::time(nullptr) % kHalfHour;
  if (left < 100) std::this_thread::sleep_for(std::chrono::seconds(left + 2));
  kr::test::TempDir dir;
  Scenario s{
      "the guide page, a programme on now, an upcoming one, Watch later, a channel elsewhere, the archive",
      {kUntilEnd,
       {"KR_MUTE", ""},
       {"KR_TEST_ADD", "m3u|" + guide_server().url("/catchup.m3u")},
       {"KR_TEST_STEPS",
        "until:imported;import;channel:0;until:picture;rail:guide;until:picture;shot:guide;gstate;"
        "guide:0,0,1;shot:selected;gstate;glater;gstate;glater;gstate;"
        "guide:0,0,2;shot:upcoming;gstate;gremind;gstate;gremind;gstate;"
        "guide:0,1,1;until:picture;playing;gwatch:0;until:picture;gstate;"
        "guide:-1,0,0;shot:archive_panel;gstate;invoke:from-start;state;vodstate;end"}},
      0,
      {"step: rail:guide", "frame saved: {dir}/guide.png (1440x900)",
       // Nothing picked: the panel shows Alpha's programme on now.
       "guide: title=Alpha hour 60 time=Now · * selected=false live=false upcoming=false archive=false later=false *",
       "frame saved: {dir}/selected.png (1440x900)",
       "guide: title=Alpha hour 60 time=* · Alpha News selected=true live=true upcoming=false archive=false "
       "later=false reminder=false *",
       "guide: title=Alpha hour 60 *later=true *message=Saved to Watch later (on the Recordings page)",
       "guide: title=Alpha hour 60 *later=false *message=Removed from Watch later",
       "guide: title=Alpha hour 61 * live=false upcoming=true archive=false later=false reminder=false *",
       "guide: title=Alpha hour 61 *reminder=true *message=Reminder set for Alpha hour 61 at *",
       "guide: title=Alpha hour 61 *reminder=false *message=Reminder removed",
       // On now on Beta: Beta plays.
       "playing: Beta Sport *",
       // A channel cell: the selection goes, the panel shows what Alpha has on now.
       "guide: title=Alpha hour 60 time=Now · * selected=false live=false upcoming=false archive=false *",
       // An hour earlier, the first programme is over and inside Alpha's catch-up days.
       "guide: title=Alpha hour 57 * selected=true live=false upcoming=false archive=true *",
       // From the start plays the programme on now full screen through the archive.
       "state: page=guide *fullscreen=true *", "vod: title=Alpha hour 60 · Alpha News · * mode=true *"},
      {},
      {"guide.png", "selected.png", "upcoming.png", "archive_panel.png"},
      {"guide.png"},
      {},
      {{"guide.png", 108, 500, QColor("#0B0B0D")},
       {"selected.png", 108, 500, QColor("#0B0B0D")},
       // The preview shows the picture, not the empty card.
       {"guide.png", 200, 170, QColor("#050506"), 6, true}}};
  run_scenario(s, dir);
  // The now line crosses every row at 374 + offset × 1038, the offset taken at the time the picture was saved.
  const std::filesystem::path picture = dir.path() / "guide.png";
  QImage shot(QString::fromStdString(picture.string()));
  ASSERT_FALSE(shot.isNull());
  const auto saved = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(picture));
  const double now = std::chrono::duration<double>(saved.time_since_epoch()).count();
  const double start = std::floor(now / kHalfHour) * kHalfHour - kHalfHour;
  const int line_x = static_cast<int>(std::lround(374 + (now - start) / 10800.0 * 1038));
  for (int row = 0; row < 2; ++row) {
    const int y = kFirstRowY + 58 * row + 5;
    bool found = false;
    for (int x = line_x - 3; x <= line_x + 2 && !found; ++x) {
      const QColor c = shot.pixelColor(x, y);
      found = std::abs(c.red() - 0xFF) < 12 && std::abs(c.green() - 0x4D) < 12 && std::abs(c.blue() - 0x5E) < 12;
    }
    EXPECT_TRUE(found) << "no now line at x " << line_x << " in row " << row;
  }
}

// "Play from the archive" on a programme that is over plays it from its start, full screen, through the
// channel's catch-up link, with the archive title.
TEST(EndToEndGuide, APastProgrammePlaysFromTheArchive) {
  const int64_t left = kHalfHour - std::time(nullptr) % kHalfHour;
  if (left < 60) std::this_thread::sleep_for(std::chrono::seconds(left + 2));
  kr::test::TempDir dir;
  Scenario s{"a past programme played from the archive",
             {kUntilEnd,
              {"KR_MUTE", ""},
              {"KR_TEST_ADD", "m3u|" + guide_server().url("/catchup.m3u")},
              {"KR_TEST_STEPS",
               "until:imported;import;channel:0;until:picture;rail:guide;guide:-1,0,0;gstate;invoke:play-archive;"
               "until:picture;playing;vodstate;shot:archive;end"}},
             0,
             {"guide: title=Alpha hour 57 * archive=true *", "step: invoke:play-archive", "playing:  [*",
              "vod: title=Alpha hour 57 · Alpha News · * mode=true *", "frame saved: {dir}/archive.png (1440x900)"},
             {},
             {"archive.png"},
             {"archive.png"}};
  run_scenario(s, dir);
}

// A channel without a guide: the panel shows its name, and Record records the channel playing, its
// button then offering to cancel that recording.
TEST(EndToEndGuide, RecordOnAChannelWithoutAGuide) {
  kr::test::TempDir dir;
  Scenario s{"Record on the guide page for a channel without a guide",
             {kUntilEnd,
              {"KR_MUTE", ""},
              {"HOME", "{dir}"},
              {"KR_TEST_ADD", "m3u|" + guide_server().url("/noguide.m3u")},
              {"KR_TEST_STEPS",
               "until:imported;import;channel:0;until:picture;rail:guide;until:picture;gstate;invoke:guide-record;"
               "gstate;shot:guide-record;end"}},
             0,
             {"guide: title=Plain News time= selected=false * recording=false *",
              "guide: title=Plain News * recording=true *message=Recording Plain News until *",
              "frame saved: {dir}/guide-record.png (1440x900)"},
             {},
             {"guide-record.png"}};
  run_scenario(s, dir);
}

}  // namespace
