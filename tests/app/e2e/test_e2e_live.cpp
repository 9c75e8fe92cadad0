// The live view in the real program: a playing channel with its programme, now/next and coming-up, the
// same channel paused behind live, back to live and its programme from the start, and a locked channel.
#include <QRect>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/channels.h"
#include "e2e/e2e_harness.h"

namespace {

using namespace kr::e2e;

const QColor kAccent("#F2F2F0");
// The video card's own colour, where no picture is drawn; a black picture is within the probes' tolerance.
const QColor kEmptyCard("#050506");
// The live view's video card in a 1440 x 900 window.
const QRect kVideoCard(884, 116, 524, 294);

// The clip's test pattern has pure colour bars; the card without a picture has none of them.
size_t vivid_points(const std::filesystem::path& file, const QRect& area) {
  const QImage picture(QString::fromStdString(file.string()));
  EXPECT_FALSE(picture.isNull()) << file;
  size_t vivid = 0;
  for (int y = area.top(); y <= area.bottom(); y += 4)
    for (int x = area.left(); x <= area.right(); x += 4) {
      const QColor c = picture.pixelColor(x, y);
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 180) ++vivid;
    }
  return vivid;
}

// The pictures named show the clip in the video card before, and nothing of it in the others.
std::function<void(const std::filesystem::path&)> card_picture_goes(std::string before,
                                                                    std::vector<std::string> after) {
  return [before = std::move(before), after = std::move(after)](const std::filesystem::path& dir) {
    EXPECT_GT(vivid_points(dir / before, kVideoCard), 300u) << before << " shows no picture in the card";
    for (const std::string& name : after)
      EXPECT_EQ(vivid_points(dir / name, kVideoCard), 0u) << name << " still shows the last channel's picture";
  };
}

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
      {"a channel whose stream is gone takes the last picture away and says it did not play under its programme",
       {kUntilEnd,
        {"KR_TEST_ADD", "m3u|{m3u}/gone.m3u"},
        {"KR_TEST_STEPS",
         "until:imported;import;channel:0;until:picture;shot:before;number:2;until:text:This channel did not play;"
         "shot:failed;playing;end"}},
       0,
       {"import: failed=false *", "frame saved: {dir}/before.png (1440x900)", "step: number:2",
        "frame saved: {dir}/failed.png (1440x900)",
        "playing: Gone Sport [This channel did not play: it may be off air, or the provider refused it]*"},
       {},
       {"before.png", "failed.png"},
       {"before.png"},
       {},
       {{"failed.png", kVideoCard.center().x(), kVideoCard.center().y(), kEmptyCard, 8}},
       card_picture_goes("before.png", {"failed.png"})},
      {"a portal slow to give a link shows Tuning… without the last picture, and a link that leads nowhere says so",
       {kUntilEnd,
        {"KR_TEST_STEPS",
         "addportal:{portal}/c/,{mac};until:imported;import;until:picture;shot:before;channel:2;until:text:Tuning…;"
         "shot:asking;until:text:This channel did not play;shot:failed;playing;end"}},
       0,
       {"frame saved: {dir}/before.png (1440x900)", "step: channel:2", "frame saved: {dir}/asking.png (1440x900)",
        "frame saved: {dir}/failed.png (1440x900)",
        "playing: Portal Gone [This channel did not play: it may be off air, or the provider refused it]*"},
       {},
       {"before.png", "asking.png", "failed.png"},
       {"before.png"},
       // Links come 5 s after they are asked for, as from a busy portal.
       [](kr::Db&) { providers().portal.set_link_delay(std::chrono::seconds(5)); },
       {{"asking.png", kVideoCard.center().x(), kVideoCard.center().y(), kEmptyCard, 8},
        {"failed.png", kVideoCard.center().x(), kVideoCard.center().y(), kEmptyCard, 8}},
       card_picture_goes("before.png", {"asking.png", "failed.png"})},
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
