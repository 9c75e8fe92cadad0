#include "search/search_library.h"

#include <algorithm>
#include <unordered_set>

#include "db/lists.h"

namespace kr {

namespace {

template <class T>
uint64_t keep_first(std::vector<T>& list) {
  const uint64_t total = list.size();
  if (list.size() > kSearchGroupLimit) list.resize(kSearchGroupLimit);
  return total;
}

// What the rows show besides the matches: the title on now of each channel, whether a programme has a
// reminder. Read here on the worker, so the UI thread builds the rows without a query.
void add_now_and_reminders(Db& db, SearchResults& out, int64_t now) {
  for (const Channel& c : out.channels) {
    auto now_next = now_next_programmes(db, c, now);
    out.channel_now_titles.push_back(now_next && now_next->first ? now_next->first->title : std::string());
  }
  for (const ProgrammeHit& hit : out.programmes) {
    const bool on_now = hit.programme.start <= now && now < hit.programme.stop;
    out.programme_reminded.push_back(!on_now &&
                                     has_reminder(db, channel_ref(hit.channel), hit.programme.start).value_or(false));
  }
}

}  // namespace

SearchResults search_library(Db& db, const SearchRequest& request, int64_t now) {
  SearchResults out;
  out.request_id = request.request_id;
  const std::string& q = request.query;
  const int64_t profile = request.profile_id;

  out.channels = list_channels(db, ChannelView::all(), q, profile).value_or(std::vector<Channel>{});
  if (out.channels.size() > 1) {
    std::unordered_set<std::string> favourites;
    for (const Channel& c :
         list_channels(db, ChannelView::favorites(), std::nullopt, profile).value_or(std::vector<Channel>{}))
      favourites.insert(channel_ref(c));
    std::stable_partition(out.channels.begin(), out.channels.end(),
                          [&](const Channel& c) { return favourites.contains(channel_ref(c)); });
  }
  out.films = query_vod_titles(db, VodKind::Movie, VodView::all(), q, profile).value_or(std::vector<VodTitle>{});
  out.series = list_series(db, VodView::all(), q, profile).value_or(std::vector<SeriesTitle>{});
  out.programmes = search_guide_programmes(db, q, std::max<int64_t>(0, now), kSearchGroupLimit, profile)
                       .value_or(std::vector<ProgrammeHit>{});
  out.channel_total = keep_first(out.channels);
  out.film_total = keep_first(out.films);
  out.series_total = keep_first(out.series);
  add_now_and_reminders(db, out, now);
  return out;
}

SearchResults search_library(Db& db, NameIndex& names, const SearchRequest& request, int64_t now) {
  SearchResults out;
  out.request_id = request.request_id;
  const std::string& q = request.query;
  const int64_t profile = request.profile_id;
  if (auto found = names.channels(db, q, profile, kSearchGroupLimit)) {
    out.channels = std::move(found->first);
    out.channel_total = found->total;
  }
  if (auto found = names.films(db, q, profile, kSearchGroupLimit)) {
    out.films = std::move(found->first);
    out.film_total = found->total;
  }
  if (auto found = names.series(db, q, profile, kSearchGroupLimit)) {
    out.series = std::move(found->first);
    out.series_total = found->total;
  }
  out.programmes = names.programmes(db, q, std::max<int64_t>(0, now), kSearchGroupLimit, profile)
                       .value_or(std::vector<ProgrammeHit>{});
  add_now_and_reminders(db, out, now);
  return out;
}
}  // namespace kr
