#pragma once
// A guide's time as XMLTV writes it, in UTC, for the guides tests build.

#include <cstdint>
#include <ctime>
#include <string>

namespace kr::test {

inline std::string xmltv_utc(int64_t ms) {
  const time_t t = static_cast<time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S +0000", &tm);
  return buf;
}

}  // namespace kr::test
