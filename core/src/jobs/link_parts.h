#pragma once
// Account links as the playlist job reads them (the backup and the playlist editor read them too).

#include <optional>
#include <string>
#include <string_view>

namespace kr::jobs {

// An Xtream account link: an http(s) address whose path ends in get.php or xmltv.php.
bool is_account_link(std::string_view link);
// The decoded value of its first non-empty password parameter.
std::optional<std::string> link_password(std::string_view link);

}  // namespace kr::jobs
