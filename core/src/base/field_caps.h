#pragma once

// The caps of a provider's text fields, shared by the panel and the portal readers: a title, a
// name or a plot is cut at its cap (at a character, with an ellipsis); an address past its cap
// (an inline picture of megabytes) is left out, since part of one is none. Each cut is counted,
// so that the update can say so.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kr {

inline constexpr size_t kMaxTitleBytes = 4096;
inline constexpr size_t kMaxPlotBytes = 65'536;
inline constexpr size_t kMaxAddressBytes = 1'048'576;

// What the caps took, for the update's note.
struct TextCuts {
  uint64_t cut = 0;      // titles and plots cut short
  uint64_t dropped = 0;  // addresses, and entries whose id or link was past its cap, left out
  TextCuts& operator+=(const TextCuts& other) {
    cut += other.cut;
    dropped += other.dropped;
    return *this;
  }
  bool operator==(const TextCuts&) const = default;
};

// The text within `cap` bytes, cut at a character with an ellipsis.
std::optional<std::string> capped_text(std::optional<std::string> text, size_t cap, TextCuts* cuts);
// The address, or none when it is longer than kMaxAddressBytes.
std::optional<std::string> capped_address(std::optional<std::string> text, TextCuts* cuts);
// Whether an id or a link of an entry is too long to use: the entry is then left out.
bool entry_part_too_long(const std::optional<std::string>& text, size_t cap, TextCuts* cuts);

// How the error of a whole answer past the reader's cap begins; answer_too_large gives it.
inline constexpr std::string_view kAnswerTooLarge = "The provider's answer is larger than ";
CoreError answer_too_large(uint64_t cap);

}  // namespace kr
