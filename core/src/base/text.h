#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Full Unicode lower-case mapping (locale independent); invalid UTF-8 becomes U+FFFD.
std::string to_lower(std::string_view s);
// Full Unicode upper-case mapping ("ß" gives "SS"); invalid UTF-8 becomes U+FFFD.
std::string to_upper(std::string_view s);
// ASCII letters only; every other byte unchanged.
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);

// Trims Unicode white space (the White_Space property) at both ends.
std::string_view trim(std::string_view s);
std::string trimmed(std::string_view s);

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);  // the Alphabetic property
bool is_numeric(char32_t c);     // general categories Nd, Nl, No
inline bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

// Decodes the code point at `pos` and advances `pos`; invalid bytes give U+FFFD and advance by one.
char32_t next_code_point(std::string_view s, size_t& pos);
void append_utf8(std::string& out, char32_t c);
bool is_valid_utf8(std::string_view s);
// Replaces every invalid sequence with U+FFFD.
std::string to_valid_utf8(std::string_view s);

// The first n characters (code points) of the text.
std::string take_chars(std::string_view s, size_t n);

// The pieces between separators; n separators give n + 1 pieces.
std::vector<std::string_view> split(std::string_view s, char sep);
// Every occurrence of `what` (not empty) replaced, left to right, in one pass.
std::string replace_all(std::string_view text, std::string_view what, std::string_view with);

// Empty or only Unicode white space.
bool is_blank(std::string_view s);
// One or more ASCII digits and nothing else.
bool is_ascii_digits(std::string_view s);
// A whole decimal number of type T: one optional "+" (or "-" for a signed T), digits, nothing else; none when
// the text is anything else or the value does not fit.
template <class T>
std::optional<T> parse_decimal(std::string_view s) {
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-')) return std::nullopt;
  }
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A signed 64-bit decimal: an optional "+" or "-", then ASCII digits only; none for anything else,
// a lone sign or an overflow.
std::optional<int64_t> parse_decimal_i64(std::string_view s);

// Escapes user text for LIKE ... ESCAPE '\': the backslash first, then % and _.
std::string like_escape(std::string_view s);
// "%" + like_escape(s) + "%".
std::string like_contains(std::string_view s);
// The bound pattern of a name search: none gives "" (no filter), text is trimmed and wrapped by like_contains.
std::string like_search(std::optional<std::string_view> search);

// The value of one hexadecimal digit of either case, or -1.
int hex_digit_value(char c);
// Lower-case hexadecimal, two digits a byte.
// "59,744": the digits in groups of three.
std::string grouped_digits(uint64_t n);

std::string to_hex(std::span<const uint8_t> bytes);
std::string to_hex(std::string_view bytes);

}  // namespace kr
