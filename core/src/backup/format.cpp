#include "backup/format.h"

#include <charconv>

#include "base/text.h"

namespace kr {

std::optional<std::pair<int64_t, std::string_view>> split_channel_ref(std::string_view ref) {
  const size_t colon = ref.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto id = parse_decimal_i64(ref.substr(0, colon));
  if (!id) return std::nullopt;
  return std::pair{*id, ref.substr(colon + 1)};
}

std::optional<uint64_t> parse_unsigned_setting(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!is_ascii_digits(text)) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kr
