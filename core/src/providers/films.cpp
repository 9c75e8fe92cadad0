#include "providers/films.h"

#include "stalker/vod.h"
#include "xtream/client.h"
#include "xtream/lists.h"

namespace kr {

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
