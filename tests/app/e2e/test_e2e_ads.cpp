// The ads in the real program against the fake ad service on loopback: a film's pre-roll with its overlay
// and skip, a long film's mid-roll reached through a seek, the pause banner, the sponsored channel row, and
// a run with nothing configured.
#include <fstream>

#include "ads/ad_choice.h"
#include "ads/ad_state.h"
#include "e2e/e2e_harness.h"
#include "support/fake_ads.h"

namespace {

using namespace kr::e2e;

// The same colour as the 0xc02020 that fills the ad picture below, so the two must change
// together. With a tolerance of 30, a probe accepts a red channel from 162 to 222 around 192.
const QColor kAdRed("#C02020");

// The ad service with its picture, and a film long enough for a mid-roll (46 minutes at 2 frames a second).
struct AdWorld {
  // Declared first and so destroyed last, after the server whose route names a file in this
  // folder.
  kr::test::TempDir media;
  kr::test::FakeAdsService service;
  kr::test::HttpServer films;
  // Problems are reported with ADD_FAILURE because a constructor cannot use ASSERT, which returns
  // from the function. The failure lands on the test that first calls world().
  AdWorld() {
    const auto dir = media.path();
    if (auto made = kr::test::make_picture(dir / "ad.png", {"", "0xc02020", 440, 1, 1280, 720}); !made)
      ADD_FAILURE() << "no ad picture: " << made.error();
    QFile picture(QString::fromStdString((dir / "ad.png").string()));
    if (picture.open(QIODevice::ReadOnly)) service.add_picture("ad.png", picture.readAll().toStdString());
    // 2760 seconds at 2 frames a second make 5520 frames, small and quick to encode. A keyframe
    // every 4 frames is one every 2 seconds, so a seek has a near place to land. Half of the film
    // is 1380 seconds, and the mid-roll scenario goes to 1377, just before it.
    auto made = kr::test::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=2:duration=2760", "-c:v", "mpeg4",
                                      "-q:v", "10", "-g", "4", "-an", "-f", "mp4", (dir / "long.mp4").string()});
    if (!made) ADD_FAILURE() << "no long film: " << made.error();
    films.route("/long.mp4", kr::test::Reply::from_file(dir / "long.mp4", "video/mp4"));
  }
  // One ad for the given placements.
  void feed(const std::vector<std::string>& placements) {
    // The feed holds this single ad, so whatever placement shows up in a run's output must come
    // from it. Its id "a" is what the state lines and the tally keys repeat.
    nlohmann::json ad = kr::test::eligible_ad("a", placements, service.picture_url("ad.png"));
    ad["advertiser"] = "Acme";
    ad["headline"] = "Fresh coffee every morning";
    ad["seconds"] = 12;
    service.set_feed(nlohmann::json{{"graceHours", 0}, {"ads", {ad}}}.dump());
  }
};

AdWorld& world() {
  // Made on first use and shared by the tests of this process, so the film is encoded once. A feed
  // stays in place until the next feed() call.
  static AdWorld w;
  return w;
}

// HOME is the scenario's folder so that ALSA finds the .asoundrc which the test writes there. The
// scenario with nothing configured does not use this function, as it must run without the feed
// address.
std::map<std::string, std::string> ads_env(std::string steps) {
  return {kUntilEnd,
          {"KR_ADS_FEED_URL", world().service.feed_url()},
          {"KR_ADS_TEST", "1"},
          {"HOME", "{dir}"},
          {"KR_TEST_STEPS", std::move(steps)}};
}

// Three films, so the grid may hold its sponsored card; the first is the long one.
void three_films(kr::Db& db) {
  auto id = kr::add_playlist(db, "Films", kr::PlaylistKind::M3U, providers().m3u.url("/list.m3u"), std::nullopt);
  ASSERT_TRUE(id);
  std::vector<kr::VodTitle> films(3);
  for (size_t i = 0; i < films.size(); ++i) {
    films[i].source_key = "f" + std::to_string(i);
    // Gives "Harbour", "Film 1" and "Film 2" under the keys f0 to f2. With position 0 the long
    // film comes first, so poster:0,0 opens it and the output names it as 1:f0.
    films[i].name = i == 0 ? "Harbour" : "Film " + std::to_string(i);
    films[i].stream_url = world().films.url("/long.mp4");
    films[i].position = static_cast<uint32_t>(i);
  }
  ASSERT_TRUE(kr::replace_vod_titles(db, *id, films, {}, {}));
}

// The overlay's marks over the red picture.
std::vector<Probe> overlay_probes(const std::string& shot) {
  // The dark points allow 60 around #0B0B0D, so red may reach at most 71. The bare ad picture has
  // 192 there and fails, which proves that the badge and the bar are drawn over it.
  return {{shot, 300, 450, kAdRed, 30},
          {shot, 1100, 300, kAdRed, 30},
          // The "Ad" pill in the badge, the badge's dark back beside the countdown, the bottom bar.
          {shot, 44, 47, QColor("#FFD230"), 30},
          {shot, 32, 47, QColor("#0B0B0D"), 60},
          {shot, 200, 860, QColor("#0B0B0D"), 60}};
}

// Returned by value and rebuilt on each call. It goes through ads_env() to world(), so the first
// call also starts the ad service and encodes the film.
std::vector<Scenario> scenarios() {
  return {
      {"a film's pre-roll: the overlay with its countdown, then Skip starts the film",
       ads_env("until:adfeed;rail:films;poster:0,0;until:ads:details=Some(;vplay;until:ads:busy=true;"
               "until:shown:video_ad_overlay/"
               "picture;ads:state;shot:ad-preroll;ads:open:full;ads:skip;until:ads:busy=false;until:picture;ads:state;"
               "vodstate;"
               "end"),
       0,
       {"ads: enabled=true poster=Some(\"a\") channel=None channel-row=* details=Some(\"Fresh coffee every morning\") "
        "pause=None full=Some(\"Fresh coffee every morning\") left=* busy=true middle=1:f0@-1",
        "frame saved: {dir}/ad-preroll.png (1440x900)", "ads: would open https://www.example.org/a/",
        "ads: enabled=true * full=None left=0 busy=false *", "vod: title=Harbour mode=true *"},
       {},
       {"ad-preroll.png"},
       {},
       three_films,
       overlay_probes("ad-preroll.png"),
       [](const std::filesystem::path& dir) {
         EXPECT_TRUE(std::filesystem::exists(dir / "data" / "ads" / "feed.json"));
         const auto state = kr::ads::parse_state(*kr::ads::read_whole_file(dir / "data" / "ads" / "state.json"));
         ASSERT_TRUE(state);
         ASSERT_EQ(state->pending.size(), 1u);
         const auto& day = state->pending.begin()->second;
         // The run shows the pre-roll once and opens its link once with ads:open:full, so both
         // numbers must be 1. For the details placement only the views are compared.
         EXPECT_EQ(day.at("a|preroll"), (kr::ads::AdTally{1, 1}));
         EXPECT_EQ(day.at("a|details").views, 1);
       }},
      {"a long film's mid-roll after a seek near the half, then the pause banner",
       ads_env("until:adfeed;rail:films;poster:0,0;until:details:Harbour;vplay;until:picture;ads:at:1377;"
               "until:ads:busy=true;until:shown:video_ad_overlay/"
               "picture;ads:state;shot:ad-midroll;ads:skip;until:ads:busy=false;"
               "until:picture;ads:vpause;until:ads:pause=Some(;ads:state;shot:ad-pause;end"),
       0,
       {"ads: enabled=true * full=Some(\"Fresh coffee every morning\") left=* busy=true middle=1:f0@* done",
        "frame saved: {dir}/ad-midroll.png (1440x900)",
        "ads: enabled=true * pause=Some(\"Fresh coffee every morning\") full=None left=0 busy=false *",
        "frame saved: {dir}/ad-pause.png (1440x900)"},
       {},
       {"ad-midroll.png", "ad-pause.png"},
       {},
       three_films,
       overlay_probes("ad-midroll.png"),
       {}},
      {"the sponsored channel row",
       [] {
         // Called on the spot to add a playlist to the common switches. The list has three
         // channels, so channel-row=3, counted from 0, is the row right after them.
         auto env = ads_env(
             "until:channels;until:adfeed;ads:live;until:ads:channel-row=3;until:shown:picture;ads:state;"
             "shot:ad-channel;end");
         env["KR_M3U"] = "{m3u}/list.m3u";
         return env;
       }(),
       0,
       {"ads: enabled=true poster=None channel=Some(\"a\") channel-row=3 *",
        "frame saved: {dir}/ad-channel.png (1440x900)"},
       {},
       {"ad-channel.png"},
       {},
       {},
       // The sponsored row's picture under the third channel.
       {{"ad-channel.png", 400, 419, kAdRed, 40}},
       {}},
      {"nothing configured: no ads anywhere and no ads folder",
       {kUntilEnd,
        {"KR_M3U", "{m3u}/list.m3u"},
        {"KR_TEST_STEPS", "until:channels;ads:live;rail:films;ads:state;shot:no-ads;end"}},
       0,
       {"ads: enabled=false poster=None channel=None channel-row=-1 details=None pause=None full=None left=0 "
        "busy=false middle=@0",
        "frame saved: {dir}/no-ads.png (1440x900)"},
       {},
       {"no-ads.png"},
       {},
       {},
       // Where the sponsored row's picture would be, the list's own background.
       {{"no-ads.png", 400, 419, kAdRed, 40, true}},
       [](const std::filesystem::path& dir) {
         // Looks for both the state folder and the picture cache: without a feed address, even the
         // ads:live step must leave nothing on disk.
         EXPECT_FALSE(std::filesystem::exists(dir / "data" / "ads"));
         EXPECT_FALSE(std::filesystem::exists(dir / "data" / "cache" / "ads"));
       }},
  };
}

class Ads : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    // Follows the order of the scenarios() table, so a moved row needs its feed moved too. Each
    // feed names only the placements its run checks, which is why others are expected as None.
    // Index 3 gets no feed.
    const size_t n = GetParam();
    if (n == 0) world().feed({"poster", "details", "preroll"});
    if (n == 1) world().feed({"midroll", "pause"});
    if (n == 2) world().feed({"channel"});
  }
};

TEST_P(Ads, Scenario) {
  kr::test::TempDir dir;
  {
    // The null device takes the sound, so the runs need no sound card. The inner block closes the
    // file before the program starts and reads it.
    std::ofstream asoundrc(dir.path() / ".asoundrc");
    asoundrc << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
  }
  run_scenario(scenarios()[GetParam()], dir);
}

// The count is written out because scenarios().size() would build the ad world, with its long
// encode, while the tests are only being registered. A fifth scenario needs a 5 here to be run.
INSTANTIATE_TEST_SUITE_P(Scenarios, Ads, testing::Range<size_t>(0, 4));

}  // namespace
