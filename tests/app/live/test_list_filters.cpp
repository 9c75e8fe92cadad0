// Which positions a channel view holds and the orders the channel list can be put in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "live/list_filters.h"

namespace kr {
namespace {

Channel channel(std::string name, std::optional<uint32_t> number = std::nullopt,
                std::optional<std::string> group = std::nullopt) {
  Channel c;
  c.playlist_id = 1;
  // The name doubles as the key, and must be copied here before the next line moves it away.
  c.source_key = name;
  c.name = std::move(name);
  c.number = number;
  c.group_name = std::move(group);
  return c;
}

using Positions = std::vector<size_t>;

TEST(ListFilters, MatchingFindsSubstringsInTheRange) {
  const std::vector<std::string> keys = {"bbc one", "itv", "bbc two", "sky bbc", "cbbc"};
  // A match may start inside a word, as in "cbbc".
  EXPECT_EQ(positions_matching(keys, 0, keys.size(), "bbc"), (Positions{0, 2, 3, 4}));
  // The end is exclusive, so "sky bbc" at 3 is left out. Results are positions in the whole list,
  // not offsets into the range.
  EXPECT_EQ(positions_matching(keys, 1, 3, "bbc"), (Positions{2}));
  EXPECT_EQ(positions_matching(keys, 0, 99, "bbc t"), (Positions{2}));  // an end past the list stops at it
  EXPECT_EQ(positions_matching(keys, 0, keys.size(), "zz"), Positions{});
}

TEST(ListFilters, RefsKeepTheirOrderAndSkipUnknownOnes) {
  const std::unordered_map<std::string, size_t> index = {{"1:a", 0}, {"1:b", 1}, {"2:c", 2}};
  const std::vector<std::string> refs = {"2:c", "1:gone", "1:a", "9:x", "1:b"};
  // The result follows the refs, not the list: "2:c" comes first and gives 2, and the two unknown
  // refs leave no gap.
  EXPECT_EQ(positions_of_refs(refs, index), (Positions{2, 0, 1}));
  EXPECT_EQ(positions_of_refs(std::vector<std::string>{"1:gone"}, index), Positions{});
}

TEST(ListFilters, GroupMatchesExactlyAndNeverAChannelWithoutGroup) {
  const ChannelList list = {channel("a", {}, "News"), channel("b", {}, "news"), channel("c"), channel("d", {}, ""),
                            channel("e", {}, "News")};
  EXPECT_EQ(positions_in_group(list, 0, list.size(), "News"), (Positions{0, 4}));
  EXPECT_EQ(positions_in_group(list, 0, list.size(), ""), (Positions{3}));  // an empty name is a group
  // The range covers positions 1 to 3, between the two "News" channels at 0 and 4.
  EXPECT_EQ(positions_in_group(list, 1, 4, "News"), Positions{});
}

TEST(ListFilters, SortKeysAreTidiedStrippedAndLowerCased) {
  const ChannelList list = {channel("BBC Two"), channel("#1 News"), channel("bbc One"), channel("UK | ÉTÉ HD"),
                            channel("--- ")};
  const Positions all = {0, 1, 2, 3, 4};
  // Keys are looked up by position. Tidying drops "UK |" and "HD", stripping removes the leading
  // "#" and dashes, and lower-casing reaches past ASCII. A name with nothing left still gets an
  // entry, an empty one.
  const ChannelSortKeys keys = build_channel_sort_keys(all, list, true, true);
  EXPECT_EQ(keys.at(0), "bbc two");
  EXPECT_EQ(keys.at(1), "1 news");
  EXPECT_EQ(keys.at(2), "bbc one");
  EXPECT_EQ(keys.at(3), "été");
  EXPECT_EQ(keys.at(4), "");
  EXPECT_TRUE(compare_by_mapped_name(keys, 1, 2));
  EXPECT_FALSE(compare_by_mapped_name(keys, 0, 2));
  // Only the positions passed in get a key, so a comparison needs both its positions among them.
  EXPECT_EQ(build_channel_sort_keys(Positions{0}, list, false, false).size(), 1u);

  Positions sorted = {0, 1, 2};
  sort_positions_by_name(sorted, list, false, false);
  EXPECT_EQ(sorted, (Positions{1, 2, 0}));  // '1 news', 'bbc one', 'bbc two'
}

TEST(ListFilters, NameSortIsStableAndComparesBytes) {
  const ChannelList list = {channel("bbc One"), channel("Zed"),  channel("BBC One"),
                            channel("été"),     channel("Ezra"), channel("bbc one")};
  Positions p = {0, 1, 2, 3, 4, 5};
  sort_positions_by_name(p, list, false, false);
  EXPECT_EQ(p, (Positions{0, 2, 5, 4, 1, 3}));  // equal keys keep index order; 'é' sorts after ASCII
  // Equal keys stay in the order given, which need not be list order.
  Positions reversed = {5, 2, 0};
  sort_positions_by_name(reversed, list, false, false);
  EXPECT_EQ(reversed, (Positions{5, 2, 0}));
}

TEST(ListFilters, NumberOrderPutsNumberedChannelsFirstUnsigned) {
  struct Case {
    std::vector<std::optional<uint32_t>> numbers;
    Positions sorted;
  };
  // Zero counts as a number and sorts before 1. Equal numbers, like the two 2s at 1 and 3, keep
  // their order. 3,000,000,000 would be negative as a signed 32-bit value and wrongly come before
  // 2,147,483,647.
  const Case cases[] = {
      {{10, 2, std::nullopt, 2}, {1, 3, 0, 2}},
      {{std::nullopt, 1, 0}, {2, 1, 0}},
      {{3'000'000'000u, 2'147'483'647u, std::nullopt}, {1, 0, 2}},
      {{std::nullopt, std::nullopt, 5}, {2, 0, 1}},  // unnumbered ones keep index order at the end
  };
  for (const Case& c : cases) {
    ChannelList list;
    for (const auto& n : c.numbers) list.push_back(channel("c" + std::to_string(list.size()), n));
    Positions p;
    for (size_t i = 0; i < list.size(); ++i) p.push_back(i);
    sort_positions_by_number(p, list);
    EXPECT_EQ(p, c.sorted);
  }
}

TEST(ListFilters, RowsPastTheSponsoredRowMoveDown) {
  const Positions p = {0, 2, 3, 7};
  // The position equal to the sponsored row moves as well: 3 becomes 4 and 7 becomes 8, while 0
  // and 2 stay.
  EXPECT_EQ(shift_rows_past_ad(p, 3), (Positions{0, 2, 4, 8}));
  EXPECT_EQ(shift_rows_past_ad(p, std::nullopt), p);
}

}  // namespace
}  // namespace kr
