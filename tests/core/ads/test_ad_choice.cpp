// The rule book: eligibility, the grace period, spacing and daily caps, rotation, the weighted draw, the
// counting of views and opens, pruning and the UTC dates.
#include <gtest/gtest.h>

#include <functional>

#include "ads/ad_choice.h"

namespace kr::ads {
namespace {

// 2026-03-10T12:00:00Z
constexpr int64_t kNow = 1'773'144'000'000;
// In milliseconds, the unit of kNow and of the context's times.
constexpr int64_t kHour = 3'600'000;

// An ad that passes every rule in context(), so a test spoils just the one field it is about. The
// default id "a" is the key under which the cases fill the view counts.
Ad good_ad(std::string id = "a") {
  Ad ad;
  ad.id = std::move(id);
  ad.placements = {"poster", "channel", "details", "pause", "preroll", "midroll", "postroll"};
  ad.platforms = {"tv", "desktop"};
  ad.stores = {"play", "web"};
  ad.headline = "Headline";
  ad.image = "https://cdn.example/p.png";
  ad.poster = "https://cdn.example/poster.png";
  ad.link_url = "https://example.org/";
  return ad;
}

ChoiceContext context() {
  ChoiceContext c;
  c.country = "GB";
  c.language = "en";
  c.now_ms = kNow;
  // Two days since the first run, which is past the default grace period of 24 hours. Tests of the
  // grace period move this value.
  c.first_run_ms = kNow - 48 * kHour;
  return c;
}

TEST(AdEligible, EachRuleCanKeepAnAdOut) {
  struct Case {
    const char* rule;
    // Gets the state as well as the ad, because the cap rules compare a limit in the ad with views
    // counted in the state.
    std::function<void(Ad&, AdState&)> change;
    uint8_t placement;
    bool eligible;
  };
  // The digits group the cases by rule. An ad runs from its start up to but not including its end:
  // starting at kNow is allowed, ending at kNow is not. Fractions of a second are dropped, so a
  // start 750 ms after kNow counts as now. An offset other than zero is refused even where the
  // moment has passed: 02:00 at +02:00 is midnight UTC, twelve hours before kNow, yet the ad stays
  // out.
  const Case cases[] = {
      {"as given", [](Ad&, AdState&) {}, kPoster, true},
      {"1 no placements", [](Ad& a, AdState&) { a.placements.clear(); }, kChannel, false},
      {"1 other placement", [](Ad& a, AdState&) { a.placements = {"poster"}; }, kChannel, false},
      {"1 case of the placement", [](Ad& a, AdState&) { a.placements = {"Channel"}; }, kChannel, false},
      {"2 no desktop", [](Ad& a, AdState&) { a.platforms = {"tv"}; }, kChannel, false},
      {"3 no stores", [](Ad& a, AdState&) { a.stores.clear(); }, kChannel, false},
      {"4 empty image", [](Ad& a, AdState&) { a.image.clear(); }, kChannel, false},
      {"4 http image", [](Ad& a, AdState&) { a.image = "http://cdn.example/p.png"; }, kChannel, false},
      {"5 link in capitals", [](Ad& a, AdState&) { a.link_url = "HTTPS://example.org"; }, kChannel, false},
      {"5 ftp link", [](Ad& a, AdState&) { a.link_url = "ftp://example.org/"; }, kChannel, false},
      {"6 ftp scan address", [](Ad& a, AdState&) { a.scan_url = "ftp://x"; }, kChannel, false},
      {"6 blank scan address", [](Ad& a, AdState&) { a.scan_url = "  "; }, kChannel, true},
      {"7 poster missing", [](Ad& a, AdState&) { a.poster.reset(); }, kPoster, false},
      {"7 poster blank", [](Ad& a, AdState&) { a.poster = " "; }, kPoster, false},
      {"7 poster only for the grid", [](Ad& a, AdState&) { a.poster.reset(); }, kDetails, true},
      {"8 ftp video", [](Ad& a, AdState&) { a.video = "ftp://v"; }, kChannel, false},
      {"9 blank headline", [](Ad& a, AdState&) { a.headline = " \t"; }, kChannel, false},
      {"10 country in lower case", [](Ad& a, AdState&) { a.countries = {"gb"}; }, kChannel, true},
      {"10 other country", [](Ad& a, AdState&) { a.countries = {"FR"}; }, kChannel, false},
      {"11 excluded", [](Ad& a, AdState&) { a.exclude_countries = {"Gb"}; }, kChannel, false},
      {"12 language in capitals", [](Ad& a, AdState&) { a.languages = {"EN"}; }, kChannel, true},
      {"12 other language", [](Ad& a, AdState&) { a.languages = {"de"}; }, kChannel, false},
      {"13 starts now", [](Ad& a, AdState&) { a.starts_at = "2026-03-10T12:00:00.750Z"; }, kChannel, true},
      {"13 starts later", [](Ad& a, AdState&) { a.starts_at = "2026-03-10T12:00:01Z"; }, kChannel, false},
      {"13 offset", [](Ad& a, AdState&) { a.starts_at = "2026-03-10T02:00:00+02:00"; }, kChannel, false},
      {"13 zero offset", [](Ad& a, AdState&) { a.starts_at = "2026-03-10T00:00:00-0000"; }, kChannel, true},
      {"14 ends now", [](Ad& a, AdState&) { a.ends_at = "2026-03-10T12:00:00Z"; }, kChannel, false},
      {"14 ends later", [](Ad& a, AdState&) { a.ends_at = " 2026-03-10T12:00:01+00:00 "; }, kChannel, true},
      {"14 unreadable", [](Ad& a, AdState&) { a.ends_at = "soon"; }, kChannel, false},
      {"15 day cap reached",
       [](Ad& a, AdState& s) {
         // Reaching the cap is enough: three views on kNow's UTC day with a limit of three leave
         // no room.
         a.max_per_day = 3;
         s.counts["a"].days["2026-03-10"] = 3;
       },
       kChannel, false},
      {"15 yesterday's views",
       [](Ad& a, AdState& s) {
         // The same three views one UTC day earlier do not count against today.
         a.max_per_day = 3;
         s.counts["a"].days["2026-03-09"] = 3;
       },
       kChannel, true},
      {"16 total cap reached",
       [](Ad& a, AdState& s) {
         // Only the total is set here, with no days, so the lifetime cap must not depend on the
         // daily counts.
         a.max_total = 3;
         s.counts["a"].total = 3;
       },
       kChannel, false},
      {"16 no cap", [](Ad&, AdState& s) { s.counts["a"].total = 3; }, kChannel, true},
  };
  for (const Case& c : cases) {
    // A fresh ad and state for each case, so no change leaks into the next.
    Ad ad = good_ad();
    AdState state;
    c.change(ad, state);
    EXPECT_EQ(ad_eligible(ad, c.placement, context(), state), c.eligible) << c.rule;
  }
  // Test mode lets http addresses through.
  Ad http = good_ad();
  http.image = "http://127.0.0.1/p.png";
  ChoiceContext test = context();
  test.test_mode = true;
  EXPECT_TRUE(ad_eligible(http, kChannel, test, AdState{}));
}

TEST(ChooseAd, GraceKidsAndPauseStopEveryPlacement) {
  AdFeed feed;
  feed.ads = {good_ad()};
  uint64_t rng = 1;
  ChoiceContext c = context();
  c.first_run_ms = kNow - kHour;
  EXPECT_FALSE(choose_ad(&feed, kChannel, c, AdState{}, rng));
  // A refusal must not advance the generator: the seed is still 1. The same context in test mode
  // then gets an ad, which shows that the grace period was the only obstacle.
  EXPECT_EQ(rng, 1u);
  c.test_mode = true;
  EXPECT_TRUE(choose_ad(&feed, kChannel, c, AdState{}, rng));
  c.test_mode = false;
  feed.grace_hours = 500;  // counts as a week
  // 168 hours is one week. A first run exactly that long ago is already outside the grace period,
  // so the limit is inclusive, and the 500 hours in the feed were cut down to it.
  c.first_run_ms = kNow - 168 * kHour;
  EXPECT_TRUE(choose_ad(&feed, kChannel, c, AdState{}, rng));
  // A negative grace period counts as none, so even a first run at this very moment gets an ad.
  feed.grace_hours = -5;
  c.first_run_ms = kNow;
  EXPECT_TRUE(choose_ad(&feed, kChannel, c, AdState{}, rng));
  c.kids = true;
  EXPECT_FALSE(choose_ad(&feed, kChannel, c, AdState{}, rng));
  c.kids = false;
  feed.paused = true;
  EXPECT_FALSE(choose_ad(&feed, kChannel, c, AdState{}, rng));
  EXPECT_FALSE(choose_ad(nullptr, kChannel, c, AdState{}, rng));
}

TEST(ChooseAd, PauseAndFullScreenSpacingAndDailyCaps) {
  AdFeed feed;
  feed.ads = {good_ad()};
  uint64_t rng = 1;
  ChoiceContext c = context();
  const int64_t noon = kNow;
  AdState s = count_ad_view(AdState{}, feed.ads[0], kPause, noon);
  // Pause ads are ten minutes apart: refused at 599,999 ms after the last one, allowed at 600,000.
  c.now_ms = noon + 600'000 - 1;
  EXPECT_FALSE(choose_ad(&feed, kPause, c, s, rng));
  c.now_ms = noon + 600'000;
  EXPECT_TRUE(choose_ad(&feed, kPause, c, s, rng));
  // The pause spacing leaves full-screen ads alone, and the other way round.
  EXPECT_TRUE(choose_ad(&feed, kPreroll, c, s, rng));
  // Starts again from an empty state, so only the preroll view counts. One full-screen view holds
  // back preroll, midroll and postroll alike for 1,200,000 ms, which is twenty minutes.
  s = count_ad_view(AdState{}, feed.ads[0], kPreroll, noon);
  c.now_ms = noon + 1'200'000 - 1;
  for (uint8_t p : {kPreroll, kMidroll, kPostroll}) EXPECT_FALSE(choose_ad(&feed, p, c, s, rng)) << int(p);
  EXPECT_TRUE(choose_ad(&feed, kPause, c, s, rng));
  c.now_ms = noon + 1'200'000;
  EXPECT_TRUE(choose_ad(&feed, kMidroll, c, s, rng));

  // Six a day, then none until the next UTC day.
  AdState six;
  // The views fall on the hour from 06:00 to 11:00 UTC, all on one day and far enough apart for
  // the spacing.
  for (int i = 0; i < 6; ++i) six = count_ad_view(six, feed.ads[0], kPause, noon - 6 * kHour + i * kHour);
  EXPECT_EQ(six.pauses_today, 6);
  // At 13:00 the last view is two hours old, so the refusal can come only from the daily cap.
  c.now_ms = noon + kHour;
  EXPECT_FALSE(choose_ad(&feed, kPause, c, six, rng));
  c.now_ms = noon + 12 * kHour;  // the next day
  EXPECT_TRUE(choose_ad(&feed, kPause, c, six, rng));
  // The same history with one pause fewer is let through at the same hour, which puts the limit at
  // exactly six.
  AdState five = six;
  five.pauses_today = 5;
  c.now_ms = noon + kHour;
  EXPECT_TRUE(choose_ad(&feed, kPause, c, five, rng));
}

TEST(ChooseAd, SplitMixDrawAndClampedWeights) {
  // The published SplitMix64 outputs for seed 0: E220A8397B1DCDAF, 6E789E6AA1B965F4.
  uint64_t rng = 0;
  // Half of 2^32 as the bound makes the draw equal to the upper 32 bits of the output, halved. The
  // draw thus scales the high bits into the range and takes no remainder. Each call advances rng,
  // so the second one sees the second output.
  EXPECT_EQ(draw_below(rng, 1u << 31), 0xE220A839u >> 1);
  EXPECT_EQ(draw_below(rng, 1u << 31), 0x6E789E6Au >> 1);

  AdFeed feed;
  feed.ads = {good_ad("A"), good_ad("B")};
  feed.ads[0].weight = 0;   // counts as 1
  feed.ads[1].weight = 25;  // counts as 10
  // Seed 0 draws 9 of 11 (B), then 4 of 11 (B); a draw of 0 picks A.
  rng = 0;
  EXPECT_EQ(choose_ad(&feed, kChannel, context(), AdState{}, rng)->id, "B");
  EXPECT_EQ(choose_ad(&feed, kChannel, context(), AdState{}, rng)->id, "B");
  int a = 0;
  for (uint64_t seed = 0; seed < 2000; ++seed) {
    // choose_ad advances the generator through its reference, so it gets a copy and the loop
    // counter stays intact.
    uint64_t r = seed;
    a += choose_ad(&feed, kChannel, context(), AdState{}, r)->id == "A";
  }
  // A should win one draw in eleven, about 181 of 2000. The seeds are fixed, so the count is the
  // same on each run and the tolerance cannot make the test flaky.
  EXPECT_NEAR(a, 2000 / 11, 60);
}

TEST(ChooseAd, RotationAndDuplicateIds) {
  AdFeed feed;
  feed.ads = {good_ad("A"), good_ad("B")};
  AdState s;
  // Keyed by the placement's name, so only the choice for "channel" is affected.
  s.last_shown["channel"] = "A";
  // B wins for all fifty seeds: the ad shown last is left out of the draw, not merely made less
  // likely.
  for (uint64_t seed = 0; seed < 50; ++seed) {
    uint64_t r = seed;
    EXPECT_EQ(choose_ad(&feed, kChannel, context(), s, r)->id, "B");
  }
  // The last one shown comes back when it is the only one left.
  feed.ads[1].placements = {"poster"};
  uint64_t r = 3;
  EXPECT_EQ(choose_ad(&feed, kChannel, context(), s, r)->id, "A");
  // An id listed twice counts once, as its first eligible copy with that copy's weight.
  AdFeed twice;
  twice.ads = {good_ad("A"), good_ad("A"), good_ad("B")};
  twice.ads[1].weight = 10;
  twice.ads[1].headline = "second copy";
  int a = 0;
  for (uint64_t seed = 0; seed < 400; ++seed) {
    r = seed;
    const Ad* got = choose_ad(&twice, kChannel, context(), AdState{}, r);
    EXPECT_NE(got->headline, "second copy");
    a += got->id == "A";
  }
  // A's first copy and B both have the default weight, so A should win about half of the 400
  // draws. Adding the second copy's weight of 10 would push A well above that.
  EXPECT_NEAR(a, 200, 50);
}

TEST(CountAd, ViewsOpensAndSaturation) {
  const Ad ad = good_ad();
  // A view raises the total, the day's count and the pending tally, and becomes the last shown for
  // its placement. A details ad is neither a pause nor a full-screen ad, so both spacing times
  // stay at zero.
  AdState s = count_ad_view(AdState{}, ad, kDetails, kNow);
  EXPECT_EQ(total_views(s, "a"), 1);
  EXPECT_EQ(views_on_day(s, "a", "2026-03-10"), 1);
  EXPECT_EQ(s.last_shown.at("details"), "a");
  EXPECT_EQ(s.pending.at("2026-03-10").at("a|details"), (AdTally{1, 0}));
  EXPECT_EQ(s.last_pause_ms, 0);
  EXPECT_EQ(s.last_fullscreen_ms, 0);

  // An open adds only to the pending tally, under the ad id and placement joined by "|". It is not
  // a view, so the caps and the rotation do not move.
  AdState opened = count_ad_open(s, ad, kChannel, kNow);
  EXPECT_EQ(total_views(opened, "a"), 1);
  EXPECT_EQ(opened.last_shown, s.last_shown);
  EXPECT_EQ(opened.pending.at("2026-03-10").at("a|channel"), (AdTally{0, 1}));

  AdState full;
  // Every counter starts at its maximum. One more step would overflow a signed integer, which is
  // undefined in C++, so the counters must stay where they are.
  full.counts["a"].total = INT32_MAX;
  full.counts["a"].days["2026-03-10"] = INT32_MAX;
  full.pending["2026-03-10"]["a|pause"] = AdTally{INT32_MAX, INT32_MAX};
  // Names kNow's own day, so the full pauses_today belongs to the day being counted.
  full.pause_day = "2026-03-10";
  full.pauses_today = INT32_MAX;
  full = count_ad_open(count_ad_view(full, ad, kPause, kNow), ad, kPause, kNow);
  EXPECT_EQ(full.counts["a"].total, INT32_MAX);
  EXPECT_EQ(full.counts["a"].days["2026-03-10"], INT32_MAX);
  EXPECT_EQ(full.pending["2026-03-10"]["a|pause"], (AdTally{INT32_MAX, INT32_MAX}));
  EXPECT_EQ(full.pauses_today, INT32_MAX);
}

TEST(CountAd, PruneKeepsAWeekOfDays) {
  AdState s;
  // Seen from 10 March, the 3rd is seven days back and stays, while the 2nd is eight days back and
  // goes. A day in the future and an unreadable one go too. The total of 9 is kept apart from the
  // days, so pruning does not lower it.
  for (const char* day : {"2026-03-02", "2026-03-03", "2026-03-10", "2026-03-11", "soon"}) {
    s.counts["a"].days[day] = 1;
    s.pending[day]["a|poster"] = AdTally{1, 0};
  }
  s.counts["a"].total = 9;
  s = prune_ad_counts(s, kNow);
  EXPECT_EQ(s.counts["a"].days.size(), 2u);
  EXPECT_TRUE(s.counts["a"].days.contains("2026-03-03"));
  EXPECT_TRUE(s.counts["a"].days.contains("2026-03-10"));
  EXPECT_EQ(s.counts["a"].total, 9);
  EXPECT_EQ(s.pending.size(), 2u);
}

TEST(AdDates, UtcDaysAndTimestamps) {
  EXPECT_EQ(day_string(0), "1970-01-01");
  // One millisecond before the epoch belongs to the day before: the division has to round down,
  // not towards zero.
  EXPECT_EQ(day_string(-1), "1969-12-31");
  EXPECT_EQ(day_string(kNow), "2026-03-10");
  // One millisecond either side of midnight.
  const int64_t midnight = 1'773'187'200'000;
  EXPECT_EQ(day_string(midnight - 1), "2026-03-10");
  EXPECT_EQ(day_string(midnight), "2026-03-11");
  EXPECT_EQ(days_between("2026-02-28", "2026-03-01"), 1);
  // 2024 is a leap year, so 29 February lies in between. The result is the second day minus the
  // first and can be negative.
  EXPECT_EQ(days_between("2024-02-28", "2024-03-01"), 2);
  EXPECT_EQ(days_between("2026-03-10", "2026-03-03"), -7);
  // Days must have the full ten-character form; a one-digit month or a trailing newline gives no
  // result.
  EXPECT_FALSE(days_between("2026-3-10", "2026-03-03"));
  EXPECT_FALSE(days_between("2026-03-10\n", "2026-03-03"));
  EXPECT_EQ(parse_utc_timestamp("2026-05-01T00:00:00Z"), 1'777'593'600'000);
  EXPECT_EQ(parse_utc_timestamp("2026-05-01T00:00:00.750Z"), 1'777'593'600'000);
  for (const char* bad : {"2026-05-01T00:00:00", "2026-05-01 00:00:00Z", "2026-05-01T00:00:00.Z",
                          "2026-05-01T00:00:00+01:00", "2026-05-01T00:00:00Zx"})
    EXPECT_FALSE(parse_utc_timestamp(bad)) << bad;
}

TEST(AdLinkText, LabelOrShortenedAddress) {
  Ad ad = good_ad();
  ad.link_url = "https://www.shop.example/deals//";
  EXPECT_EQ(ad_link_text(ad), "shop.example/deals");
  ad.link_label = "   ";
  EXPECT_EQ(ad_link_text(ad), "shop.example/deals");
  // A blank label falls back to the address, but one with text is used untouched, leading space
  // included.
  ad.link_label = " Shop now";
  EXPECT_EQ(ad_link_text(ad), " Shop now");
  ad.link_label.reset();
  ad.link_url = "https://";
  EXPECT_EQ(ad_link_text(ad), "");
  // A plain http scheme stays visible in the text; only the trailing slash goes.
  ad.link_url = "http://x.example/";
  EXPECT_EQ(ad_link_text(ad), "http://x.example");
}

}  // namespace
}  // namespace kr::ads
