/*
 * Cuts links into parts, encodes bytes for use in them, and finds or swaps the passwords web links
 * carry. Both password functions turn away other links first, then work on the views split_link
 * gives. Those views point into the caller's string, so that string must outlive them. Finding and
 * swapping share the same helpers and so agree on what a password is. Nothing is percent-decoded
 * here: values are compared and returned as they stand in the link.
 */
#include "http/url.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace kr::http {

namespace {

bool is_unreserved(unsigned char c) {
  // Spelled-out ASCII ranges do not change with the C locale, as isalnum can.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view s, std::string_view also_safe) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // A plain char may be negative, and c >> 4 would then index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    // The 0x80 test keeps bytes of multi-byte characters encoded whatever `also_safe` holds: "é"
    // in UTF-8 becomes "%C3%A9". A '%' is encoded too unless listed, so encoding twice turns "%20"
    // into "%2520".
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
  // No slashes are needed after the colon, so "edl:x" gives "edl". A '/' before the first colon
  // fails the character test, so "/a:b" has no scheme.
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

namespace {

bool is_web_address(std::string_view link) { return link.starts_with("http://") || link.starts_with("https://"); }

// Where the password of the address's user part lies (between its ':' and its '@'); none without one.
struct UserPassword {
  // Offsets rather than a view, so that replace_link_passwords can use them on its own copy of the
  // base.
  size_t at = 0;
  size_t size = 0;
};
std::optional<UserPassword> user_password(std::string_view base) {
  const size_t scheme = base.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const size_t start = scheme + 3;
  const size_t end = base.find_first_of("/@", start);
  if (end == std::string_view::npos || base[end] != '@') return std::nullopt;
  const size_t colon = base.find(':', start);
  if (colon == std::string_view::npos || colon > end) return std::nullopt;
  return UserPassword{colon + 1, end - colon - 1};
}

// A `password` query parameter's value; none for any other parameter.
std::optional<std::string_view> password_value(std::string_view piece) {
  const size_t eq = piece.find('=');
  if (eq == std::string_view::npos || piece.substr(0, eq) != "password") return std::nullopt;
  return piece.substr(eq + 1);
}

bool in_the_clear(std::string_view value) { return !value.empty() && value != kKeptPassword; }

}  // namespace

LinkParts split_link(std::string_view link) {
  LinkParts parts;
  // The fragment goes first, since a '?' after the '#' belongs to it and starts no query.
  if (const size_t hash = link.find('#'); hash != std::string_view::npos) {
    parts.fragment = link.substr(hash);
    link = link.substr(0, hash);
  }
  const size_t q = link.find('?');
  parts.base = link.substr(0, q);
  // Empty pieces are dropped, so "x?&a=1&&b=2" joins back as "x?a=1&b=2".
  if (q != std::string_view::npos)
    for (std::string_view piece : split(link.substr(q + 1), '&'))
      if (!piece.empty()) parts.params.push_back(piece);
  return parts;
}

std::string join_link(const LinkParts& parts) {
  std::string out(parts.base);
  for (size_t i = 0; i < parts.params.size(); ++i) {
    out += i == 0 ? '?' : '&';
    out += parts.params[i];
  }
  out += parts.fragment;
  return out;
}

std::optional<std::string> raw_link_password(std::string_view link) {
  if (!is_web_address(link)) return std::nullopt;
  const LinkParts parts = split_link(link);
  for (std::string_view piece : parts.params)
    if (auto v = password_value(piece); v && in_the_clear(*v)) return std::string(*v);
  if (auto user = user_password(parts.base))
    if (const std::string_view v = parts.base.substr(user->at, user->size); in_the_clear(v)) return std::string(v);
  return std::nullopt;
}

std::string replace_link_passwords(std::string_view link, std::string_view from, std::string_view to) {
  if (!is_web_address(link)) return std::string(link);
  const auto wanted = [&](std::string_view v) { return from.empty() ? in_the_clear(v) : v == from; };
  LinkParts parts = split_link(link);
  // An owned copy, because parts.base is only a view; it must live until join_link has read it.
  std::string base(parts.base);
  if (auto user = user_password(parts.base); user && wanted(base.substr(user->at, user->size)))
    base.replace(user->at, user->size, to);
  parts.base = base;
  // Every replaced piece views this one string. `to` goes in as given, so the caller encodes it
  // first.
  const std::string replaced = "password=" + std::string(to);
  for (std::string_view& piece : parts.params)
    if (const auto v = password_value(piece); v && wanted(*v)) piece = replaced;
  return join_link(parts);
}

}  // namespace kr::http
