#pragma once
// Account links as the playlist job reads them (the backup and the playlist editor read them too).

#include <optional>
#include <string>
#include <string_view>

namespace kr::jobs {

// An Xtream account link: an http(s) address whose path ends in get.php or xmltv.php.
bool is_account_link(std::string_view link);
// The decoded password a link holds in the clear: an account link's first non-empty password parameter; any
// other http(s) link's first `password` query value, or else the password of its user part (u:p@host).
std::optional<std::string> link_password(std::string_view link);

}  // namespace kr::jobs
