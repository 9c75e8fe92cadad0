// The live view in the real program: a playing channel with its programme, now/next and coming-up, the
// same channel paused behind live, back to live and its programme from the start, and a locked channel.
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

const QColor kAccent("#F2F2F0");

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
