/*
 * Applies the caps to single text fields: long texts are shortened, while addresses and ids are
 * refused whole. What was taken is added to the caller's counters, which may be null in the
 * functions that take a pointer.
 */
#include "base/field_caps.h"

#include "base/reader.h"

namespace kr {

std::optional<std::string> capped_text(std::optional<std::string> text, size_t cap, TextCuts* cuts) {
  if (!text || text->size() <= cap) return text;
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // The cap must be at least the ellipsis's 3 bytes, or this wraps. With a cap of 10 the cut
  // starts at 7; if byte 7 continues a two-byte character, it moves to 6 and the result has 9
  // bytes.
  size_t end = cap - kEllipsis.size();
  while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80) --end;
  text->resize(end);
  text->append(kEllipsis);
  if (cuts) ++cuts->cut;
  return text;
}

std::optional<std::string> capped_address(std::optional<std::string> text, TextCuts* cuts) {
  if (!entry_part_too_long(text, kMaxAddressBytes, cuts)) return text;
  return std::nullopt;
}

bool entry_part_too_long(const std::optional<std::string>& text, size_t cap, TextCuts* cuts) {
  if (!text || text->size() <= cap) return false;
  if (cuts) ++cuts->dropped;
  return true;
}

void cut_at_zero_byte(std::string& text, TextCuts& cuts) {
  if (const size_t at = text.find('\0'); at != std::string::npos) {
    text.resize(at);
    ++cuts.zero_byte;
  }
}

bool holds_zero_byte(std::string_view text, TextCuts& cuts) {
  if (text.find('\0') == std::string_view::npos) return false;
  ++cuts.zero_byte;
  return true;
}

CoreError answer_too_large(uint64_t cap) {
  return CoreError::message(std::string(kAnswerTooLarge) + byte_cap_text(cap) + ", so it was not read.");
}

}  // namespace kr
