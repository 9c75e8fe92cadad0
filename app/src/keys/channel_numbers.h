#pragma once
// Channel numbers as the user types and reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The number in plain decimal equals the text byte for byte ("07" never matches 7); no number never matches.
bool channel_number_matches(std::optional<uint32_t> number, std::string_view text);
// The number and the text that are present, joined with " · ", number first.
std::string channel_caption_line(std::optional<uint32_t> number, const std::optional<std::string>& text);

}  // namespace kr
