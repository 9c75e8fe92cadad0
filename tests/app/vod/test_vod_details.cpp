/*
 * Checks, without a window or a server, three decisions behind the page of a film or series: what
 * the page shows, where a series' episodes come from, and which request fetches a title's details.
 * Each is a function of its inputs alone, so tables of cases call vod_detail_view, episode_source
 * and details_request_for directly. The tables share one title, one set of provider details and
 * one playlist builder, whose values differ on purpose: an expected text thereby tells which
 * source it was taken from.
 */
#include <gtest/gtest.h>

#include <variant>

#include "vod/vod_details.h"

namespace kr {
namespace {

// Playlist 3 and key "77" give the selected key "3:77" expected below, and "77" is also the id by
// which an account's series is asked for.
VodItem title_of(bool series) {
  VodItem item;
  item.series = series;
  item.title.playlist_id = 3;
  item.title.source_key = "77";
  item.title.name = "Harbour Lights";
  item.title.category = "Drama";
  item.title.rating = 6.5f;
  item.title.year = 2019;
  item.title.plot = "The list's own summary.";
  return item;
}

// Where a field also exists in title_of, the value here differs, so a text shows whether the
// provider or the list supplied it. 95 * 60 seconds become "1 h 35 min". The rating 7.25 is exact
// in binary and lies midway between two decimals; the view shows 7.2.
VodInfo full_info() {
  VodInfo info;
  info.plot = "The provider's story.";
  info.cast = "A. Lane, B. Moss";
  info.director = "C. Reed";
  info.genre = "Thriller";
  info.release_date = "2021-05-04";
  info.country = "Norway";
  info.age_rating = "12";
  info.backdrop = "http://127.0.0.1/b.jpg";
  info.trailer = "trailer-key";
  info.duration_secs = 95 * 60;
  info.rating = 7.25f;
  return info;
}

TEST(VodDetailView, TextsAndStatesFollowWhatIsKnownOfTheTitle) {
  const QImage picture(4, 4, QImage::Format_RGB32);
  // The followed series' case keeps a pointer to this episode, so it has to outlive the table.
  Episode second;
  second.season = 2;
  second.number = 5;
  struct Case {
    const char* what;
    VodDetailInputs in;
    std::string facts, rating, story, released, play_label;
    bool details_loading, has_backdrop, can_start_over, following;
  };
  // An absent entry and an empty one differ: asked without an entry means loading, while an empty
  // VodInfoEntry means the provider had nothing, and the list's own fields stay. With details,
  // genre replaces category, but the year remains the list's 2019 despite a release in 2021. A
  // backdrop needs both the picture and details that name one. The saved position (42 * 60 + 7) *
  // 1000 ms reads 42:07; a series ignores it and goes by its next episode's position.
  const Case cases[] = {
      {"a film never asked for details: the list's own fields",
       {.item = title_of(false)},
       "2019  ·  Drama",
       "6.5",
       "The list's own summary.",
       "",
       "Play",
       false,
       false,
       false,
       false},
      {"a film whose details are on their way",
       {.item = title_of(false), .details_asked = true},
       "2019  ·  Drama",
       "6.5",
       "The list's own summary.",
       "",
       "Play",
       true,
       false,
       false,
       false},
      {"a film whose provider gave no details: no longer loading",
       {.item = title_of(false), .entry = VodInfoEntry{}, .details_asked = true},
       "2019  ·  Drama",
       "6.5",
       "The list's own summary.",
       "",
       "Play",
       false,
       false,
       false,
       false},
      {"a film with details, its backdrop cached and a saved position",
       {.item = title_of(false),
        .entry = VodInfoEntry{full_info()},
        .backdrop = picture,
        .saved_position_ms = (42 * 60 + 7) * 1000},
       "2019  ·  1 h 35 min  ·  Thriller",
       "7.2",
       "The provider's story.",
       "4 May 2021",
       "Resume from 42:07",
       false,
       true,
       true,
       false},
      {"a backdrop found without details naming one is not shown",
       {.item = title_of(false), .backdrop = picture},
       "2019  ·  Drama",
       "6.5",
       "The list's own summary.",
       "",
       "Play",
       false,
       false,
       false,
       false},
      {"a followed series with seasons, its next episode resumed",
       {.item = title_of(true),
        .season_count = 3,
        .following = true,
        .next_episode = &second,
        .next_position_ms = 1000},
       "2019  ·  3 seasons  ·  Drama",
       "6.5",
       "The list's own summary.",
       "",
       "Resume S2 E5",
       false,
       false,
       false,
       true},
      {"a series without episodes has no play label and never starts over",
       {.item = title_of(true), .season_count = 1, .saved_position_ms = 5000},
       "2019  ·  1 season  ·  Drama",
       "6.5",
       "The list's own summary.",
       "",
       "",
       false,
       false,
       false,
       false},
      {"following is a series' state only",
       {.item = title_of(false), .following = true},
       "2019  ·  Drama",
       "6.5",
       "The list's own summary.",
       "",
       "Play",
       false,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    // Names the case in each failure below, since the checks themselves do not say which row they
    // belong to.
    SCOPED_TRACE(c.what);
    const VodDetailView view = vod_detail_view(c.in);
    EXPECT_EQ(view.selected_key.toStdString(), "3:77");
    EXPECT_EQ(view.title.toStdString(), "Harbour Lights");
    EXPECT_EQ(view.facts.toStdString(), c.facts);
    EXPECT_EQ(view.record.rating.toStdString(), c.rating);
    EXPECT_EQ(view.record.story.toStdString(), c.story);
    EXPECT_EQ(view.record.released.toStdString(), c.released);
    EXPECT_EQ(view.play_label.toStdString(), c.play_label);
    EXPECT_EQ(view.record.details_loading, c.details_loading);
    EXPECT_EQ(view.record.has_backdrop, c.has_backdrop);
    EXPECT_EQ(view.can_start_over, c.can_start_over);
    EXPECT_EQ(view.following, c.following);
    EXPECT_EQ(view.is_series, c.in.item.series);
  }
}

TEST(VodDetailView, ProviderFieldsFillTheRecordAndMissingOnesStayEmpty) {
  VodDetailInputs in{.item = title_of(false), .entry = VodInfoEntry{full_info()}, .in_my_list = true};
  in.poster = QImage(2, 2, QImage::Format_RGB32);
  VodDetailView view = vod_detail_view(in);
  EXPECT_EQ(view.record.cast.toStdString(), "A. Lane, B. Moss");
  EXPECT_EQ(view.record.director.toStdString(), "C. Reed");
  EXPECT_EQ(view.record.country.toStdString(), "Norway");
  EXPECT_EQ(view.record.age_rating.toStdString(), "12");
  EXPECT_EQ(view.trailer_key.toStdString(), "trailer-key");
  EXPECT_TRUE(view.in_my_list);
  EXPECT_TRUE(view.poster.has_value());

  // A title with nothing but its name: no facts, no rating, no story, no poster.
  VodItem bare;
  // Rating, year, category and plot stay unset, and the entry passed below is empty, so neither
  // source has anything to offer. Each text has to come out empty, with no stray separator in the
  // facts.
  bare.title.playlist_id = 1;
  bare.title.source_key = "9";
  bare.title.name = "Untitled";
  view = vod_detail_view({.item = bare, .entry = VodInfoEntry{}});
  EXPECT_EQ(view.facts.toStdString(), "");
  EXPECT_EQ(view.meta.toStdString(), "");
  EXPECT_EQ(view.record.rating.toStdString(), "");
  EXPECT_EQ(view.record.story.toStdString(), "");
  EXPECT_EQ(view.record.cast.toStdString(), "");
  EXPECT_EQ(view.trailer_key.toStdString(), "");
  EXPECT_FALSE(view.poster.has_value());
  EXPECT_FALSE(view.in_my_list);
}

// The id matches title_of's playlist. Port 9 sets this server apart from the links on port 8 in
// the request table, so an expected request shows whether its account came from the playlist or
// from a link.
Playlist playlist_of_kind(PlaylistKind kind, std::optional<std::string> username = "user") {
  Playlist p;
  p.id = 3;
  p.kind = kind;
  p.url = "http://127.0.0.1:9";
  p.username = std::move(username);
  return p;
}

TEST(VodEpisodeSource, LibraryFirstThenThePlaylistsOwnWay) {
  const Playlist xtream = playlist_of_kind(PlaylistKind::Xtream);
  const Playlist portal = playlist_of_kind(PlaylistKind::Stalker);
  const Playlist m3u = playlist_of_kind(PlaylistKind::M3U);
  const VodItem series = title_of(true);
  const VodItem film = title_of(false);
  struct Case {
    const char* what;
    const VodItem* item;
    const Playlist* playlist;
    bool stored, keyring_waiting, has_password;
    EpisodeSource source;
  };
  // The rows fix the order of the checks. A film ends at None even with episodes stored; stored
  // episodes then win over a missing playlist or password. A portal is not held up by the keyring.
  // For an Xtream account, waiting comes before missing: while the password is being read
  // has_password is false too, and reporting it as missing would be wrong.
  const Case cases[] = {
      {"a film has none", &film, &xtream, true, false, true, EpisodeSource::None},
      {"stored episodes come first", &series, &xtream, true, true, false, EpisodeSource::Library},
      {"stored episodes without a playlist", &series, nullptr, true, false, false, EpisodeSource::Library},
      {"a playlist gone", &series, nullptr, false, false, true, EpisodeSource::None},
      {"a portal's series", &series, &portal, false, true, false, EpisodeSource::Portal},
      {"an account whose password is being read", &series, &xtream, false, true, false,
       EpisodeSource::WaitingForKeyring},
      {"an account without its password", &series, &xtream, false, false, false, EpisodeSource::PasswordMissing},
      {"an account with its password", &series, &xtream, false, false, true, EpisodeSource::Provider},
      {"a plain list fetches nothing", &series, &m3u, false, false, true, EpisodeSource::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(episode_source(*c.item, c.playlist, c.stored, c.keyring_waiting, c.has_password), c.source) << c.what;
}

// "kind id at server as user/password", or "none".
std::string request_text(const std::optional<DetailsRequest>& request) {
  // Flattening the request to text lets one table compare all three kinds, account included, and
  // makes a failure readable.
  if (!request) return "none";
  const XtreamAccount& a = request->account;
  const std::string who = " at " + a.server + " as " + a.username + "/" + a.password;
  if (auto* film = std::get_if<FilmDetails>(&request->what)) return "film " + film->film_id + who;
  if (auto* series = std::get_if<SeriesDetails>(&request->what)) return "series " + series->series_id + who;
  // The last kind left; std::get throws if the variant holds something else, so a kind added later
  // fails here instead of being printed wrongly.
  const auto& named = std::get<SeriesByName>(request->what);
  return "series named " + named.category + "/" + named.name + who;
}

TEST(VodDetailsRequest, AnAccountFromThePlaylistOrTheTitlesOwnLinks) {
  const Playlist xtream = playlist_of_kind(PlaylistKind::Xtream);
  const Playlist nameless = playlist_of_kind(PlaylistKind::Xtream, std::nullopt);
  const Playlist m3u = playlist_of_kind(PlaylistKind::M3U);
  VodItem listed_film = title_of(false);
  listed_film.title.stream_url = "xtream:movie:12.mkv";
  VodItem linked_film = title_of(false);
  linked_film.title.stream_url = "http://127.0.0.1:8/movie/u/p/34.mp4";
  VodItem plain_film = title_of(false);
  plain_film.title.stream_url = "http://127.0.0.1:8/films/34.mp4";
  const VodItem series = title_of(true);
  VodItem series_without_category = title_of(true);
  series_without_category.title.category.reset();
  const std::optional<std::string> pass = "pass";
  const std::optional<std::string> episode_link = "http://127.0.0.1:8/series/u/p/56.mkv";
  struct Case {
    const char* what;
    const VodItem* item;
    const Playlist* playlist;
    std::optional<std::string> password, first_episode;
    std::string request;
  };
  // "xtream:movie:12.mkv" carries only the id 12, so the account with its user name and password
  // has to come from the playlist. A link of the form /movie/u/p/34.mp4 brings server, user,
  // password and id itself; /films/34.mp4 does not have that form and gives none, even with an
  // account at hand. An account's series goes by its key and does not fall back to the episode
  // link when the password is absent. A plain list's series takes the account from that link and
  // is looked up by category and name, so it needs both.
  const Case cases[] = {
      {"a listed film with the account", &listed_film, &xtream, pass, {}, "film 12 at http://127.0.0.1:9 as user/pass"},
      {"a listed film without the password", &listed_film, &xtream, {}, {}, "none"},
      {"a listed film of an account without a user name", &listed_film, &nameless, pass, {}, "none"},
      {"a film's own Xtream link needs no password",
       &linked_film,
       &m3u,
       {},
       {},
       "film 34 at http://127.0.0.1:8 as u/p"},
      {"a plain film link", &plain_film, &xtream, pass, {}, "none"},
      {"an account's series", &series, &xtream, pass, episode_link, "series 77 at http://127.0.0.1:9 as user/pass"},
      {"an account's series without the password", &series, &xtream, {}, episode_link, "none"},
      {"a list's series by its first episode's link",
       &series,
       &m3u,
       {},
       episode_link,
       "series named Drama/Harbour Lights at http://127.0.0.1:8 as u/p"},
      {"a list's series without stored episodes", &series, &m3u, {}, {}, "none"},
      {"a list's series without a category", &series_without_category, &m3u, {}, episode_link, "none"},
      {"a list's series whose episode link is plain", &series, &m3u, {}, "http://127.0.0.1:8/e/56.mkv", "none"},
  };
  // The playlist is dereferenced here, so unlike in the episode table no row may leave it null.
  for (const Case& c : cases)
    EXPECT_EQ(request_text(details_request_for(*c.item, *c.playlist, c.password, c.first_episode)), c.request)
        << c.what;
}

}  // namespace
}  // namespace kr
