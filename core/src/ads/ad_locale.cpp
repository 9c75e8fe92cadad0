/*
 * Works out a country and a language from locale names such as "de_AT.UTF-8". parse_locale takes
 * one name apart, and detect_country asks its two lookups in order of precedence and fills the
 * gaps. The lookups are passed in, so the same rules run on the process environment or on values a
 * caller supplies.
 */
#include "ads/ad_locale.h"

#include <cstdlib>
#include <vector>

#include "base/text.h"

namespace kr::ads {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool two_letters(std::string_view s) { return s.size() == 2 && ascii_letter(s[0]) && ascii_letter(s[1]); }

// Keeps empty pieces and returns at least one, even for empty text, which is why parse_locale may
// read tokens[0] unchecked. The pieces are views into s and must not outlive it.
std::vector<std::string_view> split_any(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || seps.find(s[i]) != std::string_view::npos) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

// "zh_Hant_TW.UTF-8" gives zh and TW, as the four-letter piece is passed over. "C.UTF-8" gives
// neither.
ParsedLocale parse_locale(std::string_view text) {
  ParsedLocale out;
  const std::string_view t = trim(text);
  const size_t at = t.find('@');
  std::string_view proper = t.substr(0, at);
  proper = proper.substr(0, proper.find('.'));
  const auto tokens = split_any(proper, "_-");
  if (two_letters(tokens[0])) out.language = ascii_lower(tokens[0]);
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (two_letters(tokens[i])) {
      out.country = ascii_upper(tokens[i]);
      break;
    }
  }
  if (at != std::string_view::npos) {
    for (std::string_view item : split_any(t.substr(at + 1), ";,")) {
      item = trim(item);
      // A region override beats the country found above: "en_US@rg=gbzzzz" gives GB.
      if (item.size() >= 5 && item.starts_with("rg=") && two_letters(item.substr(3, 2)))
        out.country = ascii_upper(item.substr(3, 2));
    }
  }
  return out;
}

Locale detect_country(const LocaleLookup& env, const LocaleLookup& regional) {
  std::optional<std::string> language;
  std::optional<std::string> country;
  for (const char* name : {"LC_ALL", "LANG"}) {
    const auto value = env(name);
    if (!value || !is_valid_utf8(*value)) continue;
    const ParsedLocale parsed = parse_locale(*value);
    // A name without a language, such as "C", says nothing about the user, so the next variable is
    // tried.
    if (!parsed.language) continue;
    language = parsed.language;
    if (parsed.country) return Locale{*parsed.country, *language};
    // A language without a country ends the search: with LC_ALL "de" and LANG "en_US" the result
    // keeps de and does not borrow US.
    break;
  }
  if (const auto name = regional("LocaleName")) {
    const ParsedLocale parsed = parse_locale(*name);
    if (!language) language = parsed.language;
    country = parsed.country;
  }
  // Geo outranks the country in LocaleName.
  if (const auto geo = regional("Geo"); geo && two_letters(*geo)) country = ascii_upper(*geo);
  return Locale{country.value_or("ZZ"), language.value_or("")};
}

Locale detect_country() {
  return detect_country(
      [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
      },
      [](const char*) -> std::optional<std::string> { return std::nullopt; });
}

}  // namespace kr::ads
