#pragma once
// Pins the local zone for tests whose texts are read in local time.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kr::test {

// The local zone is Europe/Berlin while this lives; the old zone (or none) comes back afterwards.
class BerlinZone {
 public:
  BerlinZone() {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  ~BerlinZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  BerlinZone(const BerlinZone&) = delete;
  BerlinZone& operator=(const BerlinZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace kr::test
