#include "providers/archive.h"

#include <string_view>
#include <utility>

#include "xtream/client.h"

namespace kr {
namespace {

// The server, user name and password of an Xtream live address ("…/live/<user>/<password>/<id>.ts").
std::optional<XtreamArchiveAccount> account_from_live_address(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
  const size_t host_end = url.find_first_of("/?#", scheme + 3);
  if (host_end == scheme + 3 || host_end == std::string_view::npos) return std::nullopt;
  const size_t live = url.find("/live/", host_end);
  if (live == std::string_view::npos) return std::nullopt;
  auto parts = xtream_parts_from_url(url);
  if (!parts || parts->stream_id.empty()) return std::nullopt;
  XtreamArchiveAccount account;
  account.server = std::string(url.substr(0, live));
  account.username = std::move(parts->username);
  account.password = std::move(parts->password);
  account.stream_id = std::move(parts->stream_id);
  return account;
}

}  // namespace

std::optional<XtreamArchiveAccount> archive_account(const Playlist& playlist, std::optional<std::string> password,
                                                    const Channel& channel) {
  std::optional<XtreamArchiveAccount> account;
  if (password) {
    account.emplace();
    account->server = xtream::normalize_xtream_server(playlist.url);
    account->username = playlist.username.value_or("");
    account->password = std::move(*password);
    account->stream_id = channel.source_key;
  } else {
    account = account_from_live_address(channel.stream_url);
  }
  if (account) account->timezone = playlist.server_timezone;
  return account;
}

}  // namespace kr
