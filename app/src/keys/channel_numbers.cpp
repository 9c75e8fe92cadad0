#include "keys/channel_numbers.h"

namespace kr {

bool channel_number_matches(std::optional<uint32_t> number, std::string_view text) {
  return number && std::to_string(*number) == text;
}

std::string channel_caption_line(std::optional<uint32_t> number, const std::optional<std::string>& text) {
  std::string line = number ? std::to_string(*number) : std::string();
  if (text) line += (line.empty() ? "" : " · ") + *text;
  return line;
}

}  // namespace kr
