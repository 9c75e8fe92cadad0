#pragma once

// Stored Xtream stream references turned into playable URLs, and account details
// recognised inside pasted or playlist links.

#include <optional>
#include <string>
#include <string_view>

namespace kr::xtream {

struct XtreamAccountRef {
  std::string server;  // as the playlist stores it; normalised here
  std::string username;
  std::string password;
};

struct XtreamGetLink {
  std::string server;  // no trailing "/"
  std::string username;
  std::string password;
  bool operator==(const XtreamGetLink&) const = default;
};

struct XtreamStreamLink {
  std::string server;  // scheme, host and path segments before the kind; no trailing "/"
  std::string username;
  std::string password;
  std::string stream_id;  // ASCII digits
  bool operator==(const XtreamStreamLink&) const = default;
};

// A plain URL or any other reference comes back unchanged; an Xtream reference gives its URL
// (user name and password percent-encoded) when an account is given, none without one.
// The URL holds the password: mask it before it is shown.
std::optional<std::string> resolve_xtream_ref(std::string_view ref, const std::optional<XtreamAccountRef>& account);

std::optional<XtreamGetLink> parse_xtream_get_url(std::string_view text);
std::optional<XtreamStreamLink> parse_xtream_stream_url(std::string_view text);

// "%" and two hexadecimal digits become that byte ("+" stays); the result is made valid UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace kr::xtream
