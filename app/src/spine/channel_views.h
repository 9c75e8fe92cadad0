#pragma once
// The cached index of every channel the active profile may see, and the views of the group list.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "db/channels.h"

namespace kr {

using ChannelList = std::vector<Channel>;
using SharedChannels = std::shared_ptr<const ChannelList>;

// Every channel of an index ordered by name under one pair of tidy switches.
struct ChannelNameOrder {
  bool tidy_prefixes = false;
  bool tidy_suffixes = false;
  std::vector<size_t> positions;  // the index's positions, by name, equal names in index order
  SharedChannels channels;        // the index's channels in that order
};

struct ChannelIndex {
  std::vector<std::string> search_keys;  // lower-cased names; entry i belongs to channels[i]
  SharedChannels channels = std::make_shared<const ChannelList>();
  std::unordered_map<std::string, size_t> positions;  // channel reference -> position
  // What each playlist adds to its own numbers (`channel_number_offsets`); `channels` hold the sums, and a
  // channel without a number holds its place in this list, so that a number shown or typed names one channel.
  std::unordered_map<int64_t, uint32_t> number_offsets;
  // Entry i is true when channels[i] has a number of its own: the number sort puts the others last.
  std::vector<bool> own_number;
  // The named groups with their channel counts, in the order each first shows in the list.
  std::vector<ChannelGroup> groups;
  // Made by the first list sorted by name and made anew when the tidy switches differ, so that a long
  // list is not sorted at each rebuild; it goes with the index when the channels change. UI thread only, once
  // the index is shared.
  mutable std::shared_ptr<const ChannelNameOrder> name_order;
};
using SharedChannelIndex = std::shared_ptr<const ChannelIndex>;

struct AllChannelsView {
  bool operator==(const AllChannelsView&) const = default;
};
struct FavouritesView {
  bool operator==(const FavouritesView&) const = default;
};
struct RecentlyWatchedView {
  bool operator==(const RecentlyWatchedView&) const = default;
};
struct GroupView {
  std::string name;
  bool operator==(const GroupView&) const = default;
};
using ChannelListView = std::variant<AllChannelsView, FavouritesView, RecentlyWatchedView, GroupView>;

// "All channels", "Favourites", "Recently watched" or the group name.
std::string view_title(const ChannelListView& view);

}  // namespace kr
