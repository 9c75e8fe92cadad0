#pragma once
// The user's country and language for ad targeting and the report: from LC_ALL or LANG, then the
// regional settings of the system where it has them, with "ZZ" and no language as the fallbacks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kr::ads {

struct Locale {
  std::string country = "ZZ";
  std::string language;
  bool operator==(const Locale&) const = default;
};

struct ParsedLocale {
  std::optional<std::string> language;
  std::optional<std::string> country;
  bool operator==(const ParsedLocale&) const = default;
};

ParsedLocale parse_locale(std::string_view text);

using LocaleLookup = std::function<std::optional<std::string>(const char* name)>;
// `env` gives LC_ALL and LANG; `regional` gives "LocaleName" and "Geo" (none where the system has no such
// settings).
Locale detect_country(const LocaleLookup& env, const LocaleLookup& regional);
// From the process environment; this system keeps no regional settings of its own beyond it.
Locale detect_country();

}  // namespace kr::ads
