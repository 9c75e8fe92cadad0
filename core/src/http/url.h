#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace kr::http
