/*
 * Compares, captions and shifts channel numbers. channel_number_offsets works out one offset per
 * playlist from the whole list, and shown_channel_number applies it to a single channel, so both
 * must see the same playlists.
 */
#include "keys/channel_numbers.h"

#include <algorithm>
#include <limits>

namespace kr {

bool channel_number_matches(std::optional<uint32_t> number, std::string_view text) {
  return number && std::to_string(*number) == text;
}

std::string channel_caption_line(std::optional<uint32_t> number, const std::optional<std::string>& text) {
  std::string line = number ? std::to_string(*number) : std::string();
  if (text) line += (line.empty() ? "" : " · ") + *text;
  return line;
}

// The first pass gathers a span per playlist, the second walks the spans with the highest number
// shown so far. With playlists numbered 1 to 100, 1 to 50 and 200 to 210, the second gets offset
// 100 and shows 101 to 150, and the third stays as it is.
std::unordered_map<int64_t, uint32_t> channel_number_offsets(const std::vector<Channel>& channels) {
  struct Span {
    int64_t playlist_id = 0;
    std::optional<uint32_t> lowest;
    uint64_t highest = 0;     // of its own numbers
    uint64_t last_place = 0;  // list place (from 1) of its last unnumbered channel
  };
  std::vector<Span> spans;  // in the order the playlists first show
  std::unordered_map<int64_t, size_t> slot;
  for (size_t i = 0; i < channels.size(); ++i) {
    const Channel& c = channels[i];
    auto [it, added] = slot.try_emplace(c.playlist_id, spans.size());
    if (added) spans.push_back({c.playlist_id});
    Span& span = spans[it->second];
    if (c.number) {
      span.lowest = std::min(span.lowest.value_or(*c.number), *c.number);
      span.highest = std::max<uint64_t>(span.highest, *c.number);
    } else {
      span.last_place = i + 1;
    }
  }
  std::unordered_map<int64_t, uint32_t> offsets;
  uint64_t top = 0;
  for (const Span& span : spans) {
    uint64_t offset = 0;
    // The sums are 64-bit and top can pass 32 bits; such a value cannot be stored as an offset, so
    // the playlist then keeps its own numbers.
    if (span.lowest && *span.lowest <= top && top <= std::numeric_limits<uint32_t>::max()) {
      offset = top;
      offsets.emplace(span.playlist_id, static_cast<uint32_t>(offset));
    }
    if (span.lowest) top = std::max(top, span.highest + offset);
    top = std::max(top, span.last_place);
  }
  return offsets;
}

std::optional<uint32_t> shown_channel_number(const Channel& channel,
                                             const std::unordered_map<int64_t, uint32_t>& offsets) {
  if (!channel.number) return std::nullopt;
  const auto it = offsets.find(channel.playlist_id);
  if (it == offsets.end()) return channel.number;
  const uint64_t shown = uint64_t{*channel.number} + it->second;
  return shown <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(shown) : *channel.number;
}

}  // namespace kr
