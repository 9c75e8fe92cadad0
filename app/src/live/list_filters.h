#pragma once
// Which positions of a channel list a view holds, and the orders it can be put in. Pure functions over the
// caller's lists; positions index the list the caller passes.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spine/channel_views.h"

namespace kr {

// Channel position -> the key its name sorts by.
using ChannelSortKeys = std::unordered_map<size_t, std::string>;

// The positions from `first` to `end` - 1 whose search text contains `query`, ascending.
std::vector<size_t> positions_matching(std::span<const std::string> search_texts, size_t first, size_t end,
                                       std::string_view query);
// The position of each reference the index knows, in the order of the references.
std::vector<size_t> positions_of_refs(std::span<const std::string> refs,
                                      const std::unordered_map<std::string, size_t>& index);
// The positions from `first` to `end` - 1 whose group is exactly `group`; channels without a group never match.
std::vector<size_t> positions_in_group(const ChannelList& channels, size_t first, size_t end, std::string_view group);

// The tidied name without its leading non-alphanumeric characters, lower-cased.
std::string channel_sort_key(std::string_view name, bool tidy_prefixes, bool tidy_suffixes);
ChannelSortKeys build_channel_sort_keys(std::span<const size_t> positions, const ChannelList& channels,
                                        bool tidy_prefixes, bool tidy_suffixes);
// key(a) < key(b) by UTF-8 bytes. Both positions must have keys.
bool compare_by_mapped_name(const ChannelSortKeys& keys, size_t a, size_t b);

// Numbered channels first by number (unsigned), then the others; the position breaks every tie.
// `own_number`, when given, says which channels have a number of their own (the others show their place
// in the list); without it, a channel has one when its number is set.
bool compare_by_number(const ChannelList& channels, size_t a, size_t b, const std::vector<bool>* own_number = nullptr);
void sort_positions_by_number(std::vector<size_t>& positions, const ChannelList& channels,
                              const std::vector<bool>* own_number = nullptr);
// Stable: equal keys keep their order.
void sort_positions_by_name(std::vector<size_t>& positions, const ChannelList& channels, bool tidy_prefixes,
                            bool tidy_suffixes);

// Model rows for list positions: with a sponsored row, the positions at or after it move down by one.
std::vector<size_t> shift_rows_past_ad(std::span<const size_t> positions, std::optional<size_t> sponsored_row);

}  // namespace kr
