#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::http {

// Percent-encodes one URL component: every byte outside RFC 3986's unreserved set
// (ASCII letters, digits, - . _ ~) and outside `also_safe` becomes "%" and two upper-case
// hexadecimal digits. Used wherever a user name or password enters a path segment or query.
std::string percent_encode(std::string_view s, std::string_view also_safe = {});

// The scheme of an address ("rtmps" of "RTMPS://..."), lower-cased; none when the address does not
// start with one.
std::optional<std::string> address_scheme(std::string_view address);

// Whether a lower-case scheme names a network stream the player reads. The player's own protocols
// (av, lavf, fd, edl, memory …), downloaders (ytdl) and device readers reach the computer itself and
// are not among them.
bool is_network_stream_scheme(std::string_view scheme);

// A link cut at its '?' and '#': what comes before, its non-empty query parameters in their order, and the
// fragment. join_link puts them back together.
struct LinkParts {
  std::string_view base;  // up to and without the '?'
  std::vector<std::string_view> params;
  std::string_view fragment;  // from the '#' on, or empty
};
LinkParts split_link(std::string_view link);
std::string join_link(const LinkParts& parts);

// What keeps the place of a web link's password that is kept elsewhere.
inline constexpr std::string_view kKeptPassword = "***";
// The first password a web link (http or https) holds in the clear, still percent-encoded: its first
// `password` query value, else the password of its user part (u:p@host). Empty values and kept places are
// none.
std::optional<std::string> raw_link_password(std::string_view link);
// The web link with each of those passwords that reads `from` (any but an empty one or a kept place, when
// `from` is empty) replaced by `to`; any other link, or one without them, comes back unchanged.
std::string replace_link_passwords(std::string_view link, std::string_view from, std::string_view to);

}  // namespace kr::http
