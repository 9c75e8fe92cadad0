#pragma once
// Account links as the playlist job reads them (the backup and the playlist editor read them too).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kr::jobs {

// An Xtream account link: an http(s) address whose path ends in get.php or xmltv.php.
bool is_account_link(std::string_view link);
// The decoded password a link holds in the clear: an account link's first non-empty password parameter; any
// other http(s) link's first `password` query value, or else the password of its user part (u:p@host).
std::optional<std::string> link_password(std::string_view link);

// A playlist read from a file on this computer keeps a `file:` link (file:///home/a/list.m3u). The file such a
// link names, its escapes decoded; none for any other link, or for a file link of another host.
std::optional<std::filesystem::path> local_playlist_file(std::string_view link);
// The link kept for an absolute path: "file://" and the path, each byte beyond the plain ones escaped.
std::string local_playlist_link(const std::filesystem::path& path);

}  // namespace kr::jobs
