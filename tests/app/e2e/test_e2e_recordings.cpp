// The Recordings page in the real program: a recording made from the live channel and a second one left
// running, a scheduled one, a kept programme and two downloads, the page's snapshot, its folder buttons
// against a stand-in file manager, and the page of a fresh data folder.
#include <algorithm>
#include <fstream>

#include "db/downloads.h"
#include "db/lists.h"
#include "db/recordings.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

constexpr int64_t kHourMs = 3'600'000;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::vector<std::string> lines_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the program finds at start: the M3U playlist with one film, a scheduled recording for tomorrow, a
// programme kept while it is on and a paused download. (The guide page that schedules and keeps
// programmes is not drawn yet, so those two rows are stored directly.)
void prepare_rows(kr::Db& db) {
  const int64_t now = now_ms();
  auto playlist =
      kr::add_playlist(db, "Playlist", kr::PlaylistKind::M3U, providers().m3u.url("/list.m3u"), std::nullopt);
  ASSERT_TRUE(playlist);
  kr::VodTitle film;
  film.source_key = "f1";
  film.name = "Harbour";
  film.poster = providers().m3u.url("/poster.png");
  film.stream_url = providers().m3u.url("/film.mp4");
  ASSERT_TRUE(kr::replace_vod_titles(db, *playlist, std::vector<kr::VodTitle>{film}, {}, {}));
  ASSERT_TRUE(kr::add_recording(db, *playlist, "beta", "Beta Sport", "Evening match", now + 24 * kHourMs,
                                now + 26 * kHourMs, kr::RecordingState::Scheduled, std::nullopt, 2, 10));
  ASSERT_TRUE(kr::add_watch_later(db, 1,
                                  kr::WatchLaterItem{"1:beta", now - kHourMs, now + kHourMs, "Show of beta",
                                                     "Beta Sport", std::nullopt, std::nullopt}));
  auto paused =
      kr::add_download(db, "9:elsewhere", "MOVIE", "Harbour Lights", 9, providers().m3u.url("/film.mp4"), std::nullopt);
  ASSERT_TRUE(paused);
  ASSERT_TRUE(
      kr::update_download(db, *paused, kr::DownloadState::kPaused, 40 * 1'048'576, 100 * 1'048'576, std::nullopt));
}

// A row card: #FFFFFF0A over the page's #0B0B0D.
const QColor kCard("#151517");

TEST(EndToEndRecordings, ThePageWithEveryKindOfRow) {
  kr::test::TempDir dir;
  const std::string path = with_fake_opener(dir);
  const Scenario s{
      "recordings page: running, scheduled and recorded rows, a kept programme and downloads",
      {kUntilEnd,
       {"KR_M3U", "{m3u}/list.m3u"},
       {"HOME", "{dir}"},
       {"XDG_CONFIG_HOME", "{dir}/config"},
       {"PATH", path},
       // Recorded for six seconds and stopped, then recorded again and left running; the film downloaded
       // from its details.
       {"KR_TEST_STEPS",
        "until:channels;channel:0;until:picture;invoke:record;until:advanced:6;invoke:record;until:advanced:4;"
        "invoke:record;rail:films;poster:0,0;until:details:Harbour;dvl;rail:recordings;until:downloaded;"
        "shot:recordings;recfolder;dlfolder;recplay:2;until:picture;playing;dlplay:0;until:picture;playing;"
        "rail:recordings;recstop:0;state;end"}},
      0,
      // The recording and the film are the harness's 640×360 clip and 320×180 film; stopping the running
      // recording settles it at once.
      {"step: dvl", "step: rail:recordings", "frame saved: {dir}/recordings.png (1440x900)", "step: recplay:2",
       "playing:  [640×360*", "step: dlplay:0", "playing:  [320×180*", "step: recstop:0",
       "state: page=recordings *message=Recorded: Alpha News", "eof-reached: *vod: true  title: Harbour"},
      {},
      {"recordings.png"},
      {},
      prepare_rows,
      // The running row's dot, a card over the page at x 118, the accent Play pill, the page beside the column.
      {{"recordings.png", 140, 239, QColor("#FF4D5E")},
       {"recordings.png", 118, 260, kCard},
       {"recordings.png", 866, 238, QColor("#F2F2F0")},
       {"recordings.png", 110, 600, QColor("#0B0B0D")}},
      [](const std::filesystem::path& d) {
        auto opened = lines_in(d / "opened.txt");
        std::sort(opened.begin(), opened.end());
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0], (d / "Videos" / "KORVANTE").string());
        EXPECT_EQ(opened[1], (d / "Videos" / "KORVANTE" / "Downloads").string());
        size_t recordings = 0;
        for (const auto& e : std::filesystem::directory_iterator(d / "Videos" / "KORVANTE"))
          recordings += e.path().extension() == ".ts" ? 1 : 0;
        EXPECT_EQ(recordings, 2u);
      }};
  run_scenario(s, dir);
}

TEST(EndToEndRecordings, AFreshDataFolderShowsTheThreeHints) {
  kr::test::TempDir dir;
  const Scenario s{
      "recordings page of a fresh data folder",
      {kUntilEnd,
       {"KR_M3U", "{m3u}/list.m3u"},
       {"HOME", "{dir}"},
       {"XDG_CONFIG_HOME", "{dir}/config"},
       {"KR_TEST_STEPS", "rail:recordings;until:text:Nothing recorded yet;shot:recordings-empty;state;end"}},
      0,
      {"frame saved: {dir}/recordings-empty.png (1440x900)", "state: page=recordings *"},
      {},
      {"recordings-empty.png"},
      {},
      {},
      // A stroke of "Nothing recorded yet." and of the Watch later hint.
      {{"recordings-empty.png", 141, 183, QColor("#8E8E93"), 8},
       {"recordings-empty.png", 305, 282, QColor("#6E6E76"), 8},
       {"recordings-empty.png", 600, 850, QColor("#0B0B0D")}}};
  run_scenario(s, dir);
}

}  // namespace
