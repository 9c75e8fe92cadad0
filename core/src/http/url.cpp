#include "http/url.h"

#include <algorithm>

namespace kr::http {

namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view s, std::string_view also_safe) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c) || (c < 0x80 && also_safe.find(ch) != std::string_view::npos)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> address_scheme(std::string_view address) {
  const size_t colon = address.find(':');
  const auto scheme_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  };
  if (colon == std::string_view::npos || colon == 0 || colon > 32 ||
      !std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), scheme_char))
    return std::nullopt;
  std::string scheme(address.substr(0, colon));
  for (char& c : scheme) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return scheme;
}

bool is_network_stream_scheme(std::string_view scheme) {
  static constexpr std::string_view kSchemes[] = {"http",  "https",  "hls+http", "hls+https", "rtmp",  "rtmps", "rtmpe",
                                                  "rtmpt", "rtmpte", "rtmpts",   "rtsp",      "rtsps", "rtp",   "srtp",
                                                  "udp",   "srt",    "rist",     "mms",       "mmsh",  "mmst",  "ftp"};
  return std::find(std::begin(kSchemes), std::end(kSchemes), scheme) != std::end(kSchemes);
}

}  // namespace kr::http
