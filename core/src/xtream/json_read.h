#pragma once

// Lenient readers of provider JSON and the two ways an answer is parsed: whole (small
// answers) or element by element (the big lists, never held as one document).

#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/field_caps.h"

namespace kr::xtream {

using Json = nlohmann::json;

inline constexpr int kMaxJsonDepth = 128;
// No real number is written in more bytes: a longer run of number bytes is refused as soon as it passes this, so
// that a run of millions of digits is never gathered.
inline constexpr size_t kMaxJsonNumberBytes = 64;

// The list reader keeps no text past this (see base/field_caps.h): one hostile field never costs
// more, and an address past its cap is still seen to be.
inline constexpr size_t kMaxListTextBytes = kMaxAddressBytes + 1;

// A number as its decimal text (as the JSON writer prints it); a text exactly as sent
// when it is not blank. Anything else gives none.
std::optional<std::string> xtream_text(const Json& v);
// As xtream_text, with texts trimmed of white space.
std::optional<std::string> xtream_trimmed_text(const Json& v);
// An integer in signed 64-bit range, or a text holding one (optional sign, digits).
std::optional<int64_t> xtream_int(const Json& v);

// A number, or a trimmed decimal text ("2019", "2019.5", "-3"), with the fraction cut off;
// values beyond the signed 64-bit range are clamped to it.
std::optional<int64_t> lenient_whole(const Json& v);
// A number, or a trimmed decimal text, as a 32-bit floating-point number.
std::optional<float> lenient_float(const Json& v);

// The caps of base/field_caps.h, and a NUL byte as the other readers take one: a text is cut there, an address
// or an id holding one is none (counted in `cuts`, when given).
std::optional<std::string> xtream_capped_text(std::optional<std::string> text, size_t cap, TextCuts* cuts);
std::optional<std::string> xtream_capped_address(std::optional<std::string> text, TextCuts* cuts);
// Whether an id or a link of an entry cannot be used: the entry is then left out.
bool xtream_part_unusable(const std::optional<std::string>& text, size_t cap, TextCuts* cuts);

// The member `key` of an object, or null when `v` is not an object or lacks it.
const Json& member(const Json& v, std::string_view key);

// Parses one JSON value (nesting limited to kMaxJsonDepth, numbers to kMaxJsonNumberBytes, white space only after
// it).
std::optional<Json> parse_json(std::string_view text);

// Parses one JSON value and hands each object element of a top-level array to `on_element`,
// holding only that element, built with only the members named in `keys`. Returns false when
// the text is not valid JSON; `is_array` tells whether the value was an array at all. Texts (up
// to kMaxListTextBytes), numbers and what is accepted are exactly as parse_json gives them;
// members not wanted are checked but not built.
bool parse_json_elements(std::string_view text, std::span<const std::string_view> keys,
                         const std::function<void(Json&&)>& on_element, bool* is_array = nullptr);
// The same over a text that arrives in pieces: each call gives the next piece, valid until the
// next call; an empty piece ends the text. A token may run over from one piece into the next.
using TextPieces = std::function<std::string_view()>;
bool parse_json_elements(const TextPieces& next_piece, std::span<const std::string_view> keys,
                         const std::function<void(Json&&)>& on_element, bool* is_array = nullptr);
// One JSON value whole, as parse_json gives it, but with only the object members named in `keys`, at every
// depth: the others are checked but not built, at the speed the text is read, so that members of no use (a
// list of millions, or millions of unknown keys) cost no memory. Texts as parse_json_elements keeps them.
std::optional<Json> parse_json_wanted(const TextPieces& next_piece, std::span<const std::string_view> keys);

// What parse_json_wanted builds of a value.
struct WantedMembers {
  // The object members built, at every depth.
  std::span<const std::string_view> keys;
  // Members built as those of `keys` are, whose value, when it is an object, keeps every member of its own (their
  // values read as any other): an object keyed by names not known in advance, such as season numbers.
  std::span<const std::string_view> open = {};
  // The array items and members of open objects built in the whole value; those past it are checked but not built.
  uint64_t max_items = std::numeric_limits<uint64_t>::max();
};
// As above; `left_out`, when given, gains the count of the items and open members past `max_items` (not of what
// they hold).
std::optional<Json> parse_json_wanted(const TextPieces& next_piece, const WantedMembers& wanted,
                                      uint64_t* left_out = nullptr);

}  // namespace kr::xtream
