/*
 * Text helpers over UTF-8 bytes: decoding and repair, case mapping, trimming, splitting, LIKE
 * patterns, and number and hex formatting. Plain ASCII is handled byte by byte where possible, and
 * ICU is used for the rest. Most functions that walk characters do so through next_code_point,
 * which moves a byte position forward. The functions share no state; trim and split return views
 * into the caller's text, which must outlive them.
 */
#include "base/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstring>

namespace kr {

// The position must be inside the text, since U8_NEXT reads the byte there before anything else.
// It moves at least one byte even on malformed input, so loops built on it end. Offsets are 32-bit
// because ICU's macro works on int32_t, which limits the text to less than 2 GiB.
char32_t next_code_point(std::string_view s, size_t& pos) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t len = static_cast<int32_t>(s.size());
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(p, i, len, c);
  pos = static_cast<size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// The lead byte tells the length and each following byte carries six bits: U+00E9 becomes C3 A9,
// from 0xC0 | 3 and 0x80 | 0x29. The value is not checked, so callers pass a code point of at most
// U+10FFFF.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Eight bytes at a time while they are ASCII, as most of a list's text is.
    while (s.size() - i >= 8) {
      // Copied with memcpy because the position need not be aligned for a 64-bit read.
      uint64_t eight;
      std::memcpy(&eight, s.data() + i, 8);
      // The mask picks the top bit of each of the eight bytes. Any set bit means a non-ASCII byte,
      // which the code below locates and decodes; byte order does not matter.
      if (eight & 0x8080808080808080) break;
      i += 8;
    }
    // The block loop can end exactly at the end of the text, and s[i] below would then read past
    // it.
    if (i == s.size()) break;
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t j = static_cast<int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(p, j, static_cast<int32_t>(s.size()), c);
    if (c < 0) return false;
    i = static_cast<size_t>(j);
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // The result can outgrow the input, since one bad byte may turn into the three bytes of U+FFFD.
  // The reserve is only a head start.
  out.reserve(s.size() + 8);
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    append_utf8(out, next_code_point(s, i));
  }
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

std::string to_lower(std::string_view s) {
  bool ascii = true;
  for (char ch : s) {
    if (static_cast<uint8_t>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return ascii_lower(s);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result independent of the machine's settings; under Turkish rules
  // "I" would become a dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string to_upper(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
  const int8_t t = u_charType(static_cast<UChar32>(c));
  // Wider than the digits 0 to 9: it also accepts characters such as "½" and the Roman numeral
  // "Ⅷ".
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

namespace {
// Byte length of the white-space character at i (0 when there is none); ASCII answered inline.
size_t white_space_len(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
  // return.
  if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
  size_t next = i;
  // A malformed sequence decodes to U+FFFD, which is not white space, so trimming stops there.
  return is_white_space(next_code_point(s, next)) ? next - i : 0;
}
}  // namespace

std::string_view trim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    const size_t n = white_space_len(s, begin);
    if (n == 0) break;
    begin += n;
  }
  size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    size_t start = end - 1;
    while (start > begin && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const size_t n = white_space_len(s, start);
    // The white space must reach exactly to the current end. Otherwise stray continuation bytes
    // follow it, and cutting at start would drop them as well.
    if (n == 0 || start + n != end) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string trimmed(std::string_view s) { return std::string(trim(s)); }

std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // An empty search text skips the loop and leaves the input unchanged. The search resumes behind
  // each match and never looks at inserted text: "aaa" with "aa" replaced by "b" gives "ba".
  for (size_t pos; !what.empty() && (pos = text.find(what, from)) != std::string_view::npos; from = pos + what.size()) {
    out.append(text.substr(from, pos - from));
    out.append(with);
  }
  out.append(text.substr(from));
  return out;
}

// Empty pieces are kept, so "a//b" split at '/' gives "a", "" and "b", and an empty text gives one
// empty piece.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::string like_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 4);
  for (char ch : s) {
    // Each input byte is looked at once, so the added backslashes are not escaped again: "5%_a"
    // becomes "5\%\_a".
    if (ch == '\\' || ch == '%' || ch == '_') out.push_back('\\');
    out.push_back(ch);
  }
  return out;
}

std::string like_contains(std::string_view s) { return "%" + like_escape(s) + "%"; }

std::string like_search(std::optional<std::string_view> search) {
  if (!search) return {};
  // A search of only white space becomes "%%", which matches any text.
  return like_contains(trim(*search));
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

bool is_ascii_digits(std::string_view s) {
  // This also makes parse_decimal_i64 refuse a lone sign, because nothing is left once the sign is
  // removed.
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string to_hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // The bytes are unsigned, so the shift gives an index from 0 to 15; 0xAF gives "af".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::string to_hex(std::string_view bytes) {
  return to_hex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<int64_t> parse_decimal_i64(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (!is_ascii_digits(s)) return std::nullopt;
  // Read as the magnitude in the negative range, which holds one more value than the positive one.
  int64_t value = 0;
  for (char c : s) {
    const int digit = c - '0';
    // Tests whether the next step would pass INT64_MIN before doing it. At -922337203685477580 a
    // digit 8 still fits and gives INT64_MIN exactly, while a 9 is refused.
    if (value < (INT64_MIN + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The magnitude 9223372036854775808 exists only as a negative number; negating it would
  // overflow.
  if (value == INT64_MIN) return std::nullopt;
  return -value;
}

std::string take_chars(std::string_view s, size_t n) {
  size_t pos = 0;
  // Advances whole code points, so a multi-byte character is never cut. A count beyond the text's
  // length returns all of it.
  for (size_t i = 0; i < n && pos < s.size(); ++i) next_code_point(s, pos);
  return std::string(s.substr(0, pos));
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string grouped_digits(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the number of digits left is a multiple of three: in 1234567 that is
    // before the 2 (six left) and the 5 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace kr
