// The live view in the real program: a playing channel with its programme, now/next and coming-up, the
// same channel paused behind live, back to live and its programme from the start, and a locked channel.
#include "db/channels.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

const QColor kAccent("#F2F2F0");

// Two playlists that both number their channels from 1, as two providers do; the first ends at 10.
void two_numbered_playlists(kr::Db& db) {
  const std::string base = providers().m3u.base_url();
  for (const auto& [list, names] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"First", {"One A", "Two A", "Ten A"}}, {"Second", {"One B", "Two B"}}}) {
    auto id = kr::add_playlist(db, list, kr::PlaylistKind::M3U, base + "/" + list + ".m3u", std::nullopt);
    ASSERT_TRUE(id);
    std::vector<kr::Channel> channels;
    for (const std::string& name : names) {
      kr::Channel c;
      c.playlist_id = *id;
      c.source_key = name;
      c.name = name;
      c.group_name = "News";
      c.stream_url = base + "/clip.ts";
      c.position = static_cast<uint32_t>(channels.size());
      c.number = name == "Ten A" ? 10 : c.position + 1;
      channels.push_back(c);
    }
    ASSERT_TRUE(kr::replace_channels(db, *id, channels));
  }
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> table = {
      {"a playing channel, paused behind live, back to live and its programme from the start",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|{m3u}/catchup.m3u"},
        {"KR_TEST_STEPS",
         "until:imported;import;channel:0;until:picture;shot:playing;livepause;until:text:Back to live;shot:paused;"
         "golive;until:picture;shot:live;invoke:from-start;until:picture;shot:fromstart;playing;vodstate;end"}},
       0,
       {"import: failed=false *", "step: channel:0", "frame saved: {dir}/playing.png (1440x900)", "step: livepause",
        "frame saved: {dir}/paused.png (1440x900)", "step: golive", "frame saved: {dir}/live.png (1440x900)",
        "step: invoke:from-start", "frame saved: {dir}/fromstart.png (1440x900)", "playing:  [*",
        "vod: title=Evening news · Alpha News · * mode=true *"},
       {},
       {"playing.png", "paused.png", "live.png", "fromstart.png"},
       {"playing.png", "fromstart.png"},
       {},
       {// The playing row's card in the accent.
        {"playing.png", 360, 200, kAccent, 10},
        {"paused.png", 1330, 377, kAccent, 10},
        {"live.png", 1330, 377, kAccent, 10, true}},
       {}},
      {"a locked channel shows its lock screen",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/catchup.m3u"},
        {"KR_TEST_STEPS", "until:channels;channel:1;until:text:Make a parental PIN;shot:locked;playing;end"}},
       0,
       {"frame saved: {dir}/locked.png (1440x900)", "playing: Beta Sport [Locked] · Not playing*"},
       {},
       {"locked.png"},
       {},
       [](kr::Db& db) { ASSERT_TRUE(kr::set_flag(db, 1, "GROUP", "Sport", std::nullopt, true)); },
       // No parental PIN exists: the lock says so, and its accent pill offers to make one, below the
       // sentence; where the pill used to be is the sentence's dark page.
       {{"locked.png", 900, 130, QColor("#0B0B0D"), 3},
        {"locked.png", 1070, 328, kAccent, 10},
        {"locked.png", 1146, 304, QColor("#0B0B0D"), 3}},
       {}},
      {"the second playlist's channels go on from the first's numbers and are tuned by them",
       {kUntilEnd,
        {"KR_TEST_STEPS", "until:channels;shot:numbers;number:12;until:picture;playing;rail:guide;shot:guide;end"}},
       0,
       {"frame saved: {dir}/numbers.png (1440x900)", "playing: Two B [*", "frame saved: {dir}/guide.png (1440x900)"},
       {},
       {"numbers.png", "guide.png"},
       {},
       two_numbered_playlists,
       {},
       {}},
  };
  return table;
}

class LiveView : public testing::TestWithParam<size_t> {};

TEST_P(LiveView, Scenario) {
  kr::test::TempDir dir;
  run_scenario(scenarios()[GetParam()], dir);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LiveView, testing::Range<size_t>(0, scenarios().size()));

}  // namespace
