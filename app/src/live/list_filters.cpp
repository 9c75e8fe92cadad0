/*
 * Turns channel lists into vectors of positions and reorders those vectors; the channels
 * themselves are never moved. The filters walk a half-open range in ascending order or follow a
 * list of references, and the sorts then permute such a vector in place. Sorting by name derives
 * one key per position up front, while sorting by number reads the channels at each comparison.
 * The shift past the sponsored row belongs last, because its output counts model rows and no
 * longer indexes the channel list.
 */
#include "live/list_filters.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "names/names.h"

namespace kr {

std::vector<size_t> positions_matching(std::span<const std::string> search_texts, size_t first, size_t end,
                                       std::string_view query) {
  std::vector<size_t> out;
  // A bound beyond the list is cut back: with 5 texts, first 3 and end 10, positions 3 and 4 are
  // tested. A `first` at or past the end gives an empty result.
  end = std::min(end, search_texts.size());
  for (size_t i = first; i < end; ++i)
    if (search_texts[i].find(query) != std::string::npos) out.push_back(i);
  return out;
}

std::vector<size_t> positions_of_refs(std::span<const std::string> refs,
                                      const std::unordered_map<std::string, size_t>& index) {
  std::vector<size_t> out;
  out.reserve(refs.size());
  // Unknown references are dropped, so the result can be shorter than `refs` and must not be
  // paired with it by index. A repeated reference yields its position again.
  for (const std::string& ref : refs)
    if (auto it = index.find(ref); it != index.end()) out.push_back(it->second);
  return out;
}

std::vector<size_t> positions_in_group(const ChannelList& channels, size_t first, size_t end, std::string_view group) {
  std::vector<size_t> out;
  end = std::min(end, channels.size());
  for (size_t i = first; i < end; ++i)
    if (channels[i].group_name && *channels[i].group_name == group) out.push_back(i);
  return out;
}

std::string channel_sort_key(std::string_view name, bool tidy_prefixes, bool tidy_suffixes) {
  const std::string tidied = tidy_channel_name(name, tidy_prefixes, tidy_suffixes);
  size_t pos = 0;
  // `pos` moves only after a whole code point has proved non-alphanumeric, so it never stops
  // inside a multi-byte character. A name without letters or digits runs to the end and gets an
  // empty key, which sorts before the others.
  while (pos < tidied.size()) {
    size_t next = pos;
    if (is_alphanumeric(next_code_point(tidied, next))) break;
    pos = next;
  }
  return to_lower(std::string_view(tidied).substr(pos));
}

ChannelSortKeys build_channel_sort_keys(std::span<const size_t> positions, const ChannelList& channels,
                                        bool tidy_prefixes, bool tidy_suffixes) {
  ChannelSortKeys keys;
  keys.reserve(positions.size());
  // A position past the list gets no key, and the at() look-ups of both name orderings throw for
  // it, so positions must fit `channels`. A repeated position shares one key.
  for (size_t p : positions)
    if (p < channels.size()) keys.emplace(p, channel_sort_key(channels[p].name, tidy_prefixes, tidy_suffixes));
  return keys;
}

bool compare_by_mapped_name(const ChannelSortKeys& keys, size_t a, size_t b) {
  // std::string compares char as unsigned bytes, which is the UTF-8 byte order.
  return keys.at(a) < keys.at(b);
}

bool compare_by_number(const ChannelList& channels, size_t a, size_t b, const std::vector<bool>* own_number) {
  // A position beyond the end of `own_number` counts as having no number of its own, as does a
  // channel whose number is unset whatever the flag says.
  const auto own = [&](size_t p) {
    return channels[p].number.has_value() && (!own_number || (p < own_number->size() && (*own_number)[p]));
  };
  const bool oa = own(a);
  const bool ob = own(b);
  // When just one of the two is numbered, that one goes first. Numbers 7, none and 3 at positions
  // 0, 1 and 2 give the order 2, 0, 1.
  if (oa != ob) return oa;
  if (oa && *channels[a].number != *channels[b].number) return *channels[a].number < *channels[b].number;
  return a < b;
}

void sort_positions_by_number(std::vector<size_t>& positions, const ChannelList& channels,
                              const std::vector<bool>* own_number) {
  std::stable_sort(positions.begin(), positions.end(),
                   [&](size_t a, size_t b) { return compare_by_number(channels, a, b, own_number); });
}

void sort_positions_by_name(std::vector<size_t>& positions, const ChannelList& channels, bool tidy_prefixes,
                            bool tidy_suffixes) {
  const ChannelSortKeys keys = build_channel_sort_keys(positions, channels, tidy_prefixes, tidy_suffixes);
  // Sorting (key, position) pairs keeps the hash look-ups out of the comparisons; the order is that of
  // compare_by_mapped_name under a stable sort.
  std::vector<std::pair<const std::string*, size_t>> keyed;
  keyed.reserve(positions.size());
  // The pointers refer to strings inside `keys`, which stays unchanged and alive until the sort is
  // done.
  for (size_t p : positions) keyed.emplace_back(&keys.at(p), p);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) positions[i] = keyed[i].second;
}

std::vector<size_t> shift_rows_past_ad(std::span<const size_t> positions, std::optional<size_t> sponsored_row) {
  std::vector<size_t> out(positions.begin(), positions.end());
  // With the sponsored row at 2, positions 1, 2 and 3 become rows 1, 3 and 4, leaving row 2 free.
  if (sponsored_row)
    for (size_t& p : out)
      if (p >= *sponsored_row) ++p;
  return out;
}

}  // namespace kr
