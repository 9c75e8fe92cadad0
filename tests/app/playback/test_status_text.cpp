#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/clock.h"
#include "fake_player.h"
#include "playback/status_text.h"

namespace kr {
namespace {

TEST(ChannelInitials, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"BBC One HD", "BO"},
      {"Arte", "AR"},
      {"HD", "TV"},
      {"4k sd", "TV"},
      {"Sky-News", "SN"},
      {"", "TV"},
      {"  ", "TV"},
      {"A", "A"},
      {"cnn|int", "CI"},
      {"rai_uno:2", "RU"},
      {"ñandú tv", "ÑT"},
      {"\u3000日本\u3000テレビ", "日テ"},
      {"uhd Fhd news", "NE"},
      // Marks that public playlists put beside a name are no initials.
      {"ZDF \u24C8", "ZD"},
      {"Das Erste \u24C8", "DE"},
      {"\u2605 Sky \u2605", "SK"},
      {"\u24C8", "TV"},
      {"(BBC) One", "BO"},
  };
  for (const auto& [name, initials] : cases) EXPECT_EQ(channel_initials(name), initials) << name;
}

TEST(CleanFormText, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\u201Chttp://host:80/get.php\n?user=a\u201D", "http://host:80/get.php?user=a"},
      {"  'user'  ", "user"},
      {"<00:1A:79:12:34:56>", "00:1A:79:12:34:56"},
      {"pa\"ss", "pa\"ss"},  // quotes inside stay
      {"\u00ABa b\u00BB", "ab"},
      {"", ""},
      {" \t\r\n\u00A0", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(clean_form_text(in), out) << in;
}

TEST(QualityBadge, Heights) {
  const std::vector<std::pair<int64_t, std::string>> cases = {{1800, "4K"}, {1799, "FHD"}, {1000, "FHD"}, {999, "HD"},
                                                              {700, "HD"},  {699, "SD"},   {0, "SD"}};
  for (auto [h, badge] : cases) EXPECT_EQ(quality_badge_for_height(h), badge) << h;
  test::FakePlayer p;
  EXPECT_EQ(quality_badge_from_height(p), std::nullopt);
  p.ints["video-params/h"] = 2160;
  EXPECT_EQ(quality_badge_from_height(p), "4K");
}

TEST(PlaybackStatus, Readings) {
  struct Case {
    const char* what;
    std::function<void(test::FakePlayer&)> set;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"idle", [](auto& p) { p.text["idle-active"] = "yes"; }, "Not playing"},
      {"no picture yet", [](auto&) {}, "Tuning…"},
      {"buffering", [](auto& p) { p.text["paused-for-cache"] = "yes"; }, "Buffering…"},
      {"picture only",
       [](auto& p) {
         p.ints["video-params/w"] = 1920;
         p.ints["video-params/h"] = 1080;
       },
       "1920×1080"},
      {"estimated rate wins and format is upper-cased",
       [](auto& p) {
         p.ints["video-params/w"] = 1920;
         p.ints["video-params/h"] = 1080;
         p.doubles["estimated-vf-fps"] = 25.0;
         p.doubles["container-fps"] = 50.0;
         p.text["video-format"] = "h264";
       },
       "1920×1080 · 25 fps · H264"},
      {"container rate rounds",
       [](auto& p) {
         p.ints["video-params/w"] = 1280;
         p.ints["video-params/h"] = 720;
         p.doubles["container-fps"] = 59.94;
       },
       "1280×720 · 60 fps"},
  };
  for (const auto& c : cases) {
    test::FakePlayer p;
    c.set(p);
    EXPECT_EQ(read_playback_status(p), c.status) << c.what;
  }
}

TEST(FormatTimeAgo, Boundaries) {
  set_now_ms_for_tests(1'000'000'000'000);
  const int64_t now = 1'000'000'000'000;
  const std::vector<std::pair<int64_t, std::string>> cases = {{now + 5000, "just now"},
                                                              {now - 59'999, "just now"},
                                                              {now - 60'000, "1 min ago"},
                                                              {now - 3'599'999, "59 min ago"},
                                                              {now - 3'600'000, "1 h ago"},
                                                              {now - 86'399'999, "23 h ago"},
                                                              {now - 86'400'000, "1 day ago"},
                                                              {now - 2 * 86'400'000LL + 1, "1 day ago"},
                                                              {now - 2 * 86'400'000LL, "2 days ago"},
                                                              {now - 3 * 86'400'000LL, "3 days ago"}};
  for (auto [t, text] : cases) EXPECT_EQ(format_time_ago(t), text) << now - t;
  set_now_ms_for_tests(std::nullopt);
}

TEST(ClockTexts, EnglishNamesWithoutLeadingZero) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // 2026-03-05 08:07 UTC, a Thursday.
  const ClockTexts t = clock_texts(1772698020000);
  EXPECT_EQ(t.time, "08:07");
  EXPECT_EQ(t.date, "Thursday 5 March");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(TimingLine, OneDecimal) {
  EXPECT_EQ(timing_line("play_index", 12.345), "timing: play_index 12.3 ms");
  EXPECT_EQ(timing_line("groups", 0), "timing: groups 0.0 ms");
}

}  // namespace
}  // namespace kr
