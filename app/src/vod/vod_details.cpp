/*
 * Turns what is known of one title into values ready to show, reading nothing itself. The
 * provider's details come first, and the library's own record fills in for rating, story and
 * category; after that, films and series differ in their play label. A separate decision names the
 * place a series' episodes have to come from.
 */
#include "vod/vod_details.h"

#include <string>
#include <vector>

#include "providers/films.h"
#include "providers/provider.h"
#include "spine/qt_text.h"
#include "vod/vod_texts.h"

namespace kr {

namespace {

// Year, seasons, running time and genre (else the category), as far as known.
std::string facts_line(const VodTitle& t, const VodInfo& info, size_t season_count) {
  std::vector<std::string> facts;
  if (auto year = vod_year(t, info.release_date)) facts.push_back(std::to_string(*year));
  if (season_count > 0) facts.push_back(season_count_text(season_count));
  if (info.duration_secs) facts.push_back(running_time_text(*info.duration_secs));
  if (info.genre) {
    facts.push_back(*info.genre);
  } else if (t.category) {
    facts.push_back(*t.category);
  }
  std::string text;
  // The separator goes before each fact but the first, so a missing fact leaves no gap.
  for (const std::string& f : facts) text += (text.empty() ? "" : "  ·  ") + f;
  return text;
}

}  // namespace

VodDetailView vod_detail_view(const VodDetailInputs& in) {
  const VodTitle& t = in.item.title;
  // Never asked and asked without result both give an empty VodInfo here, so the fallbacks below
  // cover both.
  const VodInfo info = in.entry && *in.entry ? **in.entry : VodInfo{};
  VodDetailView view;
  view.selected_key = to_qstring(in.item.reference());
  view.title = to_qstring(t.name);
  view.meta = to_qstring(vod_meta_line(t));
  view.facts = to_qstring(facts_line(t, info, in.season_count));

  VodDetailRecord& record = view.record;
  record.age_rating = to_qstring(info.age_rating.value_or(""));
  record.cast = to_qstring(info.cast.value_or(""));
  record.country = to_qstring(info.country.value_or(""));
  record.director = to_qstring(info.director.value_or(""));
  if (info.rating) {
    record.rating = to_qstring(one_decimal(*info.rating));
  } else if (t.rating) {
    record.rating = to_qstring(one_decimal(*t.rating));
  }
  if (info.release_date) record.released = to_qstring(release_date_text(*info.release_date));
  record.story = to_qstring(info.plot ? *info.plot : t.plot.value_or(""));
  // Both the address and the cached picture are needed, so the flag is set only when there is
  // something to draw.
  if (info.backdrop && in.backdrop) {
    record.backdrop = *in.backdrop;
    record.has_backdrop = true;
  }
  // An empty entry is an answer too: it ends the loading state even while the request is still
  // marked as asked.
  record.details_loading = !in.entry && in.details_asked;

  view.trailer_key = to_qstring(info.trailer.value_or(""));
  view.is_series = in.item.series;
  view.following = in.item.series && in.following;
  view.in_my_list = in.in_my_list;
  view.poster = in.poster;
  if (in.item.series) {
    view.play_label =
        in.next_episode ? to_qstring(episode_play_label(*in.next_episode, in.next_position_ms)) : QString();
  } else {
    view.play_label = to_qstring(film_play_label(in.saved_position_ms));
    // Only a film with a saved position can be started over; a series carries its position in the
    // next episode's label.
    view.can_start_over = in.saved_position_ms.has_value();
  }
  return view;
}

EpisodeSource episode_source(const VodItem& item, const Playlist* playlist, bool stored, bool keyring_waiting,
                             bool has_password) {
  if (!item.series) return EpisodeSource::None;
  // Stored episodes win before the playlist is looked at, so they show even when it cannot be
  // found or its password is missing.
  if (stored) return EpisodeSource::Library;
  if (!playlist) return EpisodeSource::None;
  const StreamRoad road = provider(playlist->kind).road;
  if (road == StreamRoad::Portal) return EpisodeSource::Portal;
  if (road != StreamRoad::Account) return EpisodeSource::None;
  // Tested before the password: while the keyring is being read there is none yet, and it would be
  // reported as missing.
  if (keyring_waiting) return EpisodeSource::WaitingForKeyring;
  return has_password ? EpisodeSource::Provider : EpisodeSource::PasswordMissing;
}

std::optional<DetailsRequest> details_request_for(const VodItem& item, const Playlist& playlist,
                                                  const std::optional<std::string>& password,
                                                  const std::optional<std::string>& first_episode_url) {
  return details_request(item.title, item.series, playlist, password, first_episode_url);
}

}  // namespace kr
