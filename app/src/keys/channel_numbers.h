#pragma once
// Channel numbers as the user types and reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/channels.h"

namespace kr {

// The number in plain decimal equals the text byte for byte ("07" never matches 7); no number never matches.
bool channel_number_matches(std::optional<uint32_t> number, std::string_view text);
// The number and the text that are present, joined with " · ", number first.
std::string channel_caption_line(std::optional<uint32_t> number, const std::optional<std::string>& text);

// What each playlist adds to its channels' own numbers so that one number names one channel across
// playlists: a playlist whose lowest number is at or below the highest number shown before it (an
// unnumbered channel shows its place in the list) continues after that number; the others keep their
// own. `channels` are in list order, playlist by playlist; playlists that need nothing are left out.
std::unordered_map<int64_t, uint32_t> channel_number_offsets(const std::vector<Channel>& channels);
// The channel's number with its playlist's offset; a number the offset would push past 32 bits stays.
std::optional<uint32_t> shown_channel_number(const Channel& channel,
                                             const std::unordered_map<int64_t, uint32_t>& offsets);

}  // namespace kr
