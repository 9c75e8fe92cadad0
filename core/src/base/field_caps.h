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
// One word of an account's state shown in a line ("Active", "Expired"), or a time zone's name.
inline constexpr size_t kMaxAccountWordBytes = 256;

// What the caps took, for the update's note.
struct TextCuts {
  uint64_t cut = 0;        // titles and plots cut short
  uint64_t dropped = 0;    // addresses, and entries whose id or link was past its cap, left out
  uint64_t too_many = 0;   // entries past the count cap of their list, left out
  uint64_t repeated = 0;   // entries whose id an earlier entry of the list already had
  uint64_t zero_byte = 0;  // texts cut at a NUL byte, and addresses or entries holding one left out
  TextCuts& operator+=(const TextCuts& other) {
    cut += other.cut;
    dropped += other.dropped;
    too_many += other.too_many;
    repeated += other.repeated;
    zero_byte += other.zero_byte;
    return *this;
  }
  bool operator==(const TextCuts&) const = default;
};

// The text within `cap` bytes, cut at a character with an ellipsis.
std::optional<std::string> capped_text(std::optional<std::string> text, size_t cap, TextCuts* cuts);
// The text up to its first NUL byte (counted when there is one): no reader's text holds one.
void cut_at_zero_byte(std::string& text, TextCuts& cuts);
// Whether the address or id holds a NUL byte (counted): part of one is none, so it is left out.
bool holds_zero_byte(std::string_view text, TextCuts& cuts);
// The address, or none when it is longer than kMaxAddressBytes.
std::optional<std::string> capped_address(std::optional<std::string> text, TextCuts* cuts);
// Whether an id or a link of an entry is too long to use: the entry is then left out.
bool entry_part_too_long(const std::optional<std::string>& text, size_t cap, TextCuts* cuts);

// How the error of a whole answer past the reader's cap begins; answer_too_large gives it.
inline constexpr std::string_view kAnswerTooLarge = "The provider's answer is larger than ";
CoreError answer_too_large(uint64_t cap);

}  // namespace kr
