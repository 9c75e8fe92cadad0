/*
 * Checks that KeyCounter numbers the occurrences of a key alike whether its digests stay in memory
 * or move to the temporary file. The first two tests drive the counter directly, with a few
 * awkward keys and then with many. The last one goes through the channel and film builders, which
 * turn those numbers into the "#2", "#3" endings of repeated source keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "m3u/key_counter.h"
#include "m3u/parser.h"
#include "m3u/vod_entries.h"

namespace kr {
namespace {

// 0 keeps every digest in memory; the others move them to the temporary file that often.
constexpr size_t kSpillAfter[] = {0, 1, 2, 3, 5};

// add returns how often the key has been seen, this time included. Keys differ by case, also
// outside ASCII, the empty key counts like another, and "News|UK#2" is a key of its own, not the
// second "News|UK".
TEST(KeyCounterTest, CountsEachKeysOccurrences) {
  const std::vector<std::pair<std::string, uint32_t>> steps = {
      {"News|UK", 1}, {"News|US", 1}, {"News|UK", 2}, {"", 1},        {"News|UK", 3}, {"", 2},
      {"news|uk", 1}, {"News|US", 2}, {"Nëws|UK", 1}, {"NËWS|UK", 1}, {"Nëws|UK", 2}, {"News|UK#2", 1},
      {"a", 1},       {"b", 1},       {"c", 1},       {"d", 1},       {"a", 2},       {"News|UK", 4},
  };
  for (const size_t bound : kSpillAfter) {
    SCOPED_TRACE(bound);
    KeyCounter counter;
    counter.spill_after(bound);
    for (const auto& [key, want] : steps) {
      SCOPED_TRACE(key);
      EXPECT_EQ(counter.add(key), want);
    }
    // The 18 steps hold 11 different keys; spilled ones still count. Since 11 is above the largest
    // bound, 5, each bound but 0 must have spilled.
    EXPECT_EQ(counter.size(), 11u);
    if (bound != 0) EXPECT_GT(counter.spilled(), 0u);
  }
}

TEST(KeyCounterTest, KeepsEveryKeyAcrossGrowthAndSpills) {
  constexpr int kKeys = 200'000;
  for (const size_t bound : {size_t{0}, size_t{10'000}}) {
    SCOPED_TRACE(bound);
    KeyCounter counter;
    counter.spill_after(bound);
    for (int i = 0; i < kKeys; ++i) ASSERT_EQ(counter.add("Channel " + std::to_string(i) + "|Group"), 1u) << i;
    // These repeats must find digests that were spilled long before.
    for (int i = 0; i < kKeys; i += 7) ASSERT_EQ(counter.add("Channel " + std::to_string(i) + "|Group"), 2u) << i;
    // Multiples of 21 are also multiples of 7, so this is their third time.
    for (int i = 0; i < kKeys; i += 21) ASSERT_EQ(counter.add("Channel " + std::to_string(i) + "|Group"), 3u) << i;
    EXPECT_EQ(counter.size(), static_cast<size_t>(kKeys));
    if (bound != 0) {
      // With a bound of 10,000, at least 190,000 of the 200,000 keys must be in the file.
      EXPECT_GE(counter.spilled(), static_cast<size_t>(kKeys) - bound);
      EXPECT_LE(counter.size() - counter.spilled(), bound);
    }
  }
}

M3uEntry entry(std::string title, std::string url, std::optional<std::string> group) {
  M3uEntry e;
  e.title = std::move(title);
  e.url = std::move(url);
  e.group = std::move(group);
  return e;
}

// The keys a playlist's rows get, repeats and all, whether the counts stay in memory or not.
TEST(KeyCounterTest, RowsGetTheSameKeysWhenTheCountsSpill) {
  const std::vector<M3uEntry> entries = {
      entry("A", "http://s/1.ts", "G"),
      entry("A", "http://s/2.ts", "G"),
      entry("A", "http://s/3.ts", std::nullopt),
      entry("Inception (2010)", "http://h/movie/1.mp4", "Films"),
      entry("A", "http://s/4.ts", "G"),
      entry("Inception (2010)", "http://h/movie/2.mp4", "Films"),
      entry("Show S01E01", "http://h/series/1.mkv", "Drama"),
      entry("Show S01E02", "http://h/series/2.mkv", "Drama"),
      entry("Show S01E01", "http://h/series/3.mkv", "Drama"),
      entry("Äpfel", "http://s/5.ts", "Süd"),
      entry("äpfel", "http://s/6.ts", "Süd"),
      entry("Äpfel", "http://s/7.ts", "Süd"),
      entry("Inception (2010)", "http://h/movie/3.mp4", "Films"),
  };
  // The first occurrence keeps the plain key and the nth gets "#n". The entry without a group has
  // the key "A|", so it does not advance the count of "A|G".
  const std::vector<std::string> channels = {"A|G", "A|G#2", "A|", "A|G#3", "Äpfel|Süd", "äpfel|Süd", "Äpfel|Süd#2"};
  const std::vector<std::string> films = {"movie|Inception (2010)|Films", "movie|Inception (2010)|Films#2",
                                          "movie|Inception (2010)|Films#3"};
  // The third episode repeats the first under another URL and still gets "#2": the URL is not part
  // of the key.
  const std::vector<std::string> episodes = {"ep|series|Show|Drama|1|1|Show S01E01",
                                             "ep|series|Show|Drama|1|2|Show S01E02",
                                             "ep|series|Show|Drama|1|1|Show S01E01#2"};
  for (const size_t bound : kSpillAfter) {
    SCOPED_TRACE(bound);
    ChannelBatch batch;
    M3uVodBatch vod;
    batch.key_counts.spill_after(bound);
    vod.key_counts.spill_after(bound);
    // If a spilled series key were forgotten, a later episode of "Show" would make the series
    // again.
    vod.series_keys.spill_after(bound);
    for (const M3uEntry& e : entries) {
      // Every entry is offered to both functions, and the expected lists show that each ends up on
      // one side only.
      build_m3u_channel(batch, e, M3uAttributes{}, 1);
      collect_m3u_vod_entry(vod, e, 1);
    }
    std::vector<std::string> got;
    for (const Channel& c : batch.channels) got.push_back(c.source_key);
    EXPECT_EQ(got, channels);
    got.clear();
    for (const VodTitle& f : vod.films) got.push_back(f.source_key);
    EXPECT_EQ(got, films);
    got.clear();
    for (const Episode& ep : vod.episodes) got.push_back(ep.source_key);
    EXPECT_EQ(got, episodes);
    ASSERT_EQ(vod.series.size(), 1u) << "a series is made by its first episode only";
  }
}

}  // namespace
}  // namespace kr
