#pragma once

// What the films and series pages ask of a provider on a worker: a title's details, given by an account, and a
// series' episodes, of an account or of a portal. The kind's road (`Provider::road`) says which one asks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "stalker/session.h"
#include "xtream/details.h"

namespace kr {

// An account's address and sign-in.
struct XtreamAccount {
  std::string server;
  std::string username;
  std::string password;
};

struct FilmDetails {
  std::string film_id;
};
struct SeriesDetails {
  std::string series_id;
};
struct SeriesByName {
  std::string category;
  std::string name;
};
struct DetailsRequest {
  XtreamAccount account;
  std::variant<FilmDetails, SeriesDetails, SeriesByName> what;
};

// The film id of an account's film reference (StreamRefKind::XtreamFilm): its rest before the first ".".
std::optional<std::string> xtream_film_id(std::string_view ref);

// Where a title's details are asked, when its playlist or its links give an account: a film by its id (from
// the account, else from its own link), a series by its id, else by category and name through the account of
// its first stored episode's link.
std::optional<DetailsRequest> details_request(const VodTitle& title, bool series, const Playlist& playlist,
                                              const std::optional<std::string>& password,
                                              const std::optional<std::string>& first_episode_url);

// Worker thread: the details the account gives; none when it gives none or cannot be asked.
std::optional<VodInfo> account_details(const DetailsRequest& request);

// Worker thread: a series' episodes from its account; episodes and seasons past their caps are counted in `cuts`.
Result<std::vector<Episode>> account_series_episodes(const XtreamAccount& account, int64_t playlist_id,
                                                     const std::string& series_key, TextCuts* cuts = nullptr);
// Worker thread: a series' episodes from its portal.
Result<std::vector<Episode>> portal_series_episodes(StalkerSession& session, int64_t playlist_id,
                                                    const std::string& series_key);

}  // namespace kr
