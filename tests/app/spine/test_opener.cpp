/*
 * Checks which addresses open_web_url passes on, with a recording opener in the platform's place.
 * Both the return value and the number of calls are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spine/opener.h"

namespace kr {
namespace {

TEST(Opener, OnlyHttpAddressesWithAHostReachThePlatform) {
  std::vector<std::string> opened;
  set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://videos.example/watch?v=abc", true},
      {"http://127.0.0.1:8080/t", true},
      {"HTTPS://videos.example/", true},  // schemes compare without case once parsed
      {"http:", false},
      {"http:///nohost", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://host/file", false},
      {"https://exa mple.com/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the count below is 0 or 1 for this address alone.
    opened.clear();
    EXPECT_EQ(open_web_url(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
  }
  // The opener holds a reference to the local vector, so it has to be taken out before the test
  // returns.
  set_url_opener(nullptr);
}

}  // namespace
}  // namespace kr
