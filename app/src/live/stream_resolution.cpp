#include "live/stream_resolution.h"

#include <algorithm>

#include "base/clock.h"
#include "base/text.h"
#include "catchup/catchup.h"
#include "db/playlists.h"
#include "http/http.h"
#include "spine/console.h"
#include "spine/password_store.h"
#include "spine/worker_slots.h"
#include "stalker/device.h"
#include "stalker/links.h"
#include "xtream/client.h"
#include "xtream/links.h"

namespace kr {
namespace {

std::optional<Playlist> find_playlist(const AppStateBox& state, int64_t playlist_id) {
  auto s = state->write();
  auto playlists = list_playlists(s->db);
  if (!playlists) return std::nullopt;
  for (Playlist& p : *playlists)
    if (p.id == playlist_id) return std::move(p);
  return std::nullopt;
}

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

std::optional<StalkerSessionPtr> stalker_session_for(const AppStateBox& state, int64_t playlist_id) {
  {
    auto s = state->read();
    auto it = s->stalker_sessions.find(playlist_id);
    if (it != s->stalker_sessions.end() && it->second) return it->second;
  }
  auto playlist = find_playlist(state, playlist_id);
  if (!playlist || playlist->kind != PlaylistKind::Stalker) return std::nullopt;
  Device device;
  if (auto secret = get_playlist_password(playlist_id)) {
    if (auto read = read_device_json(*secret)) device = std::move(*read);
  }
  const std::string user = playlist->username.value_or("");
  const std::string mac(trim(user));
  if (mac.empty()) return std::nullopt;
  auto session = stalker_connect(playlist->url, mac, device);
  if (!session || !*session) return std::nullopt;
  StalkerSessionPtr shared = *session;
  state->write()->stalker_sessions[playlist_id] = shared;
  return shared;
}

std::optional<std::string> resolve_stream_url(const AppStateBox& state, std::string_view ref, int64_t playlist_id) {
  if (is_portal_ref(ref)) {
    auto session = stalker_session_for(state, playlist_id);
    if (!session) return std::nullopt;
    auto link = stalker_create_link(**session, ref);
    if (!link) {
      print_err("portal link: " + http::mask_credentials(display_core_error(link.error()), portal_secrets(**session)));
      return std::nullopt;
    }
    return std::move(*link);
  }
  // A plain address needs no account: its playlist's password is not asked of the keyring at every tune.
  std::optional<xtream::XtreamAccountRef> account;
  if (auto playlist = ref.starts_with("xtream:") ? find_playlist(state, playlist_id) : std::nullopt) {
    if (auto password = get_playlist_password(playlist_id))
      account = xtream::XtreamAccountRef{playlist->url, playlist->username.value_or(""), std::move(*password)};
  }
  return xtream::resolve_xtream_ref(ref, account);
}

std::expected<std::string, std::string> resolve_archive_url(const AppStateBox& state, const Channel& channel,
                                                            int64_t start_ms, int64_t stop_ms) {
  if (!channel.catchup) return std::unexpected("This channel has no archive");
  const Catchup& catchup = *channel.catchup;
  auto playlist = find_playlist(state, channel.playlist_id);
  if (!playlist) return std::unexpected("The playlist is gone");

  const int64_t now = now_ms() / 1000;
  const int64_t start = start_ms / 1000;
  // A programme still on air ends now; a window shorter than a minute is no archive.
  const int64_t end = std::max(start + 60, std::min(stop_ms / 1000, now));
  const int64_t offset = int64_t{playlist->time_offset_minutes} * 60;

  CatchupRequest request;
  request.template_text = catchup.source;
  request.start = start;
  request.end = end;
  request.now = now;
  request.offset = offset;
  request.mode = catchup.mode;

  switch (catchup.mode) {
    case CatchupMode::Stalker: {
      auto session = stalker_session_for(state, channel.playlist_id);
      if (!session) return std::unexpected("This playlist's portal details are missing");
      auto link = stalker_archive_link(**session, channel.source_key, start + offset);
      if (!link)
        return std::unexpected(http::mask_credentials(display_core_error(link.error()), portal_secrets(**session)));
      return std::move(*link);
    }
    case CatchupMode::Xtream: {
      std::optional<std::string> password;
      if (playlist->kind == PlaylistKind::Xtream) password = get_playlist_password(playlist->id);
      XtreamArchiveAccount account;
      if (password) {
        account.server = xtream::normalize_xtream_server(playlist->url);
        account.username = playlist->username.value_or("");
        account.password = std::move(*password);
        account.stream_id = channel.source_key;
      } else if (auto parsed = account_from_live_address(channel.stream_url)) {
        account = std::move(*parsed);
      } else {
        return std::unexpected("Cannot find the archive from the channel's link");
      }
      account.timezone = playlist->server_timezone;
      request.live_url = channel.stream_url;
      request.account = std::move(account);
      break;
    }
    default: {
      auto live = resolve_stream_url(state, channel.stream_url, channel.playlist_id);
      if (!live) return std::unexpected("The password for this playlist is missing");
      request.live_url = std::move(*live);
      break;
    }
  }
  auto url = build_catchup_url(request);
  if (!url) return std::unexpected(http::mask_credentials(display_core_error(url.error())));
  return std::move(*url);
}

}  // namespace kr
