/*
 * Splits a channel reference without copying: the rest is a view into the caller's text.
 */
#include "backup/format.h"

#include "base/text.h"

namespace kr {

std::optional<std::pair<int64_t, std::string_view>> split_channel_ref(std::string_view ref) {
  // Later colons stay in the rest: "5:a:b" gives (5, "a:b").
  const size_t colon = ref.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto id = parse_decimal_i64(ref.substr(0, colon));
  if (!id) return std::nullopt;
  return std::pair{*id, ref.substr(colon + 1)};
}

}  // namespace kr
