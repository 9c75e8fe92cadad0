// The user's country and language from the locale texts, with the regional settings as the second source.
#include <gtest/gtest.h>

#include <map>

#include "ads/ad_locale.h"

namespace kr::ads {
namespace {

LocaleLookup vars(std::map<std::string, std::string> m) {
  return [m](const char* name) -> std::optional<std::string> {
    auto it = m.find(name);
    return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

TEST(AdLocale, ParsesLocaleTexts) {
  struct Case {
    const char* text;
    std::optional<std::string> language;
    std::optional<std::string> country;
  };
  const Case cases[] = {
      {"en_GB.UTF-8@euro", "en", "GB"},        {"zh-Hant-TW", "zh", "TW"},
      {"es-419", "es", std::nullopt},          {"en_US@rg=gbzzzz", "en", "GB"},
      {" de.UTF-8 ", "de", std::nullopt},      {"C", std::nullopt, std::nullopt},
      {"POSIX", std::nullopt, std::nullopt},   {"eng_GB", std::nullopt, "GB"},
      {"en_US@a=b;rg=fr,rg=dezz", "en", "DE"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_locale(c.text), (ParsedLocale{c.language, c.country})) << c.text;
}

TEST(AdLocale, SourcesInOrderOfTrust) {
  struct Case {
    std::map<std::string, std::string> env;
    std::map<std::string, std::string> regional;
    Locale expected;
  };
  const Case cases[] = {
      {{{"LC_ALL", "en_GB.UTF-8"}}, {{"LocaleName", "fr-FR"}, {"Geo", "DE"}}, {"GB", "en"}},
      {{{"LANG", "C"}}, {{"LocaleName", "fr-FR"}}, {"FR", "fr"}},
      {{{"LANG", "de.UTF-8"}}, {{"LocaleName", "fr-FR"}}, {"FR", "de"}},
      {{}, {{"LocaleName", "en-US"}, {"Geo", "gb"}}, {"GB", "en"}},
      {{}, {{"LocaleName", "en-US"}, {"Geo", "GBR"}}, {"US", "en"}},
      {{{"LC_ALL", "C"}, {"LANG", "it_IT"}}, {}, {"IT", "it"}},
      {{}, {}, {"ZZ", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_country(vars(c.env), vars(c.regional)), c.expected);
}

}  // namespace
}  // namespace kr::ads
