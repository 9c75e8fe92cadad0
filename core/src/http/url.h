#pragma once

#include <string>
#include <string_view>

namespace kr::http {

// Percent-encodes one URL component: every byte outside RFC 3986's unreserved set
// (ASCII letters, digits, - . _ ~) and outside `also_safe` becomes "%" and two upper-case
// hexadecimal digits. Used wherever a user name or password enters a path segment or query.
std::string percent_encode(std::string_view s, std::string_view also_safe = {});

}  // namespace kr::http
