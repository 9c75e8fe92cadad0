#include "credits.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/joined.h"

namespace kr {

namespace {

// One credits line: neighbours under the same licence share it ("nlohmann-json and date (MIT)").
std::string credits_line(int line) {
  std::string out;
  std::vector<std::string_view> group;
  std::string_view licence;
  const auto flush = [&] {
    if (group.empty()) return;
    if (!out.empty()) out += ", ";
    out += joined_with_and(group) + " (" + std::string(licence) + ")";
    group.clear();
  };
  for (const Credit& c : credits()) {
    if (c.line != line) continue;
    // The finished group must go out before licence changes, as flush prints the old one. ICU
    // stands apart from the other MIT parts because PCRE2 comes between them.
    if (c.licence != licence) flush();
    licence = c.licence;
    group.push_back(c.name);
  }
  // The last group has no following row to flush it.
  flush();
  return out;
}

}  // namespace

const std::vector<Credit>& credits() {
  static const std::vector<Credit> table = {
      {"Qt 6", "LGPL 3", 0, {"Qt6::"}},
      {"libmpv", "GPL 3 or later", 1, {"PkgConfig::MPV"}},
      {"FFmpeg", "GPL 2 or later", 1, {}},
      {"SQLite", "public domain", 2, {"SQLite::SQLite3"}},
      {"libcurl", "curl licence", 2, {"CURL::libcurl"}},
      {"OpenSSL", "Apache 2.0", 2, {"OpenSSL::SSL", "OpenSSL::Crypto"}},
      {"nlohmann-json", "MIT", 2, {"nlohmann_json::nlohmann_json"}},
      {"date", "MIT", 2, {"date-tz"}},
      {"PCRE2", "BSD 3-clause", 2, {"PkgConfig::PCRE2"}},
      {"ICU", "MIT", 2, {"ICU::uc", "ICU::i18n", "ICU::data"}},
      {"zlib", "zlib licence", 2, {"ZLIB::ZLIB"}},
      {"libsecret", "LGPL 2.1 or later", 2, {"PkgConfig::LIBSECRET"}},
      {"Avahi", "LGPL 2.1 or later", 2, {"PkgConfig::AVAHI_CLIENT"}},
      {"GLib", "LGPL 2.1 or later", 2, {"PkgConfig::GIO"}},
      {"Kumbh Sans", "SIL Open Font License", 3, {}},
  };
  return table;
}

std::string credits_text() {
  return credits_line(0) + ", qt.io, for the interface. Made with Qt.\n" + credits_line(1) + " for playback.\n" +
         credits_line(2) + ".\n" + credits_line(3) + ".";
}

}  // namespace kr
