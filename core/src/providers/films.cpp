#include "providers/films.h"

#include "db/stream_ref.h"
#include "providers/provider.h"
#include "stalker/vod.h"
#include "xtream/client.h"
#include "xtream/links.h"
#include "xtream/lists.h"

namespace kr {
namespace {

std::optional<XtreamAccount> xtream_account_of(const Playlist& p, const std::optional<std::string>& password) {
  if (!p.username || p.username->empty() || !password) return std::nullopt;
  return XtreamAccount{p.url, *p.username, *password};
}

std::optional<XtreamAccount> account_of_link(std::string_view stream) {
  auto link = xtream::parse_xtream_stream_url(stream);
  if (!link) return std::nullopt;
  return XtreamAccount{link->server, link->username, link->password};
}

}  // namespace

std::optional<std::string> xtream_film_id(std::string_view ref) {
  const StreamRef read = StreamRef::read(ref);
  if (read.kind() != StreamRefKind::XtreamFilm) return std::nullopt;
  const std::string_view rest = read.rest();
  return std::string(rest.substr(0, rest.find('.')));
}

std::optional<DetailsRequest> details_request(const VodTitle& t, bool series, const Playlist& playlist,
                                              const std::optional<std::string>& password,
                                              const std::optional<std::string>& first_episode_url) {
  if (!series) {
    if (auto id = xtream_film_id(t.stream_url)) {
      if (auto account = xtream_account_of(playlist, password)) return DetailsRequest{*account, FilmDetails{*id}};
    } else if (auto link = xtream::parse_xtream_stream_url(t.stream_url)) {
      return DetailsRequest{{link->server, link->username, link->password}, FilmDetails{link->stream_id}};
    }
    return std::nullopt;
  }
  if (provider(playlist.kind).road == StreamRoad::Account) {
    if (auto account = xtream_account_of(playlist, password))
      return DetailsRequest{*account, SeriesDetails{t.source_key}};
    return std::nullopt;
  }
  if (first_episode_url && t.category) {
    if (auto account = account_of_link(*first_episode_url))
      return DetailsRequest{*account, SeriesByName{*t.category, t.name}};
  }
  return std::nullopt;
}

std::optional<VodInfo> account_details(const DetailsRequest& request) {
  const xtream::XtreamClient client =
      xtream::new_xtream_client(request.account.server, request.account.username, request.account.password);
  if (const auto* film = std::get_if<FilmDetails>(&request.what)) {
    if (auto info = xtream::xtream_vod_info(client, film->film_id)) return std::move(*info);
  } else if (const auto* series = std::get_if<SeriesDetails>(&request.what)) {
    if (auto info = xtream::xtream_series_info(client, series->series_id)) return std::move(*info);
  } else {
    const auto& by_name = std::get<SeriesByName>(request.what);
    if (auto info = xtream::xtream_find_series_info(client, by_name.category, by_name.name); info && *info)
      return std::move(**info);
  }
  return std::nullopt;
}

Result<std::vector<Episode>> account_series_episodes(const XtreamAccount& account, int64_t playlist_id,
                                                     const std::string& series_key, TextCuts* cuts) {
  const auto client = xtream::new_xtream_client(account.server, account.username, account.password);
  return xtream::xtream_series_episodes(client, playlist_id, series_key, cuts);
}

Result<std::vector<Episode>> portal_series_episodes(StalkerSession& session, int64_t playlist_id,
                                                    const std::string& series_key) {
  return stalker_series_episodes(session, playlist_id, series_key);
}

}  // namespace kr
