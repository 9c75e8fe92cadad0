/*
 * Sorts each playlist entry into film, episode or neither, and turns the first two into rows of
 * the batch, while other entries leave it untouched. A usable type attribute decides before the
 * URL does. Keys are built from titles and groups and then numbered by the batch's counters, so
 * the same entries in another order can get different keys. Those counters and the taken counts
 * must outlive the row vectors, which are emptied between chunks.
 */
#include "m3u/vod_entries.h"

#include "base/text.h"
#include "names/names.h"

namespace kr {

using namespace m3u_detail;

namespace {

enum class EntryKind { None, Film, Episode };

// The folder markers are tested before the extension, so "/series/7.mkv" is an episode although
// .mkv alone means a film. Without a marker, only the last path segment is searched for a dot, so
// one in a folder name is not taken for an extension.
EntryKind kind_from_url(std::string_view url) {
  const std::string_view path = url_path_part(url);
  if (icontains(path, "/movie/")) return EntryKind::Film;
  if (icontains(path, "/series/")) return EntryKind::Episode;
  const size_t slash = path.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos) return EntryKind::None;
  const std::string_view ext = segment.substr(dot);
  for (std::string_view film : {".webm", ".mp4", ".mkv", ".avi", ".mov", ".m4v", ".wmv", ".flv"})
    if (ext.size() == film.size() && iends_with(ext, film)) return EntryKind::Film;
  return EntryKind::None;
}

// "live" ends the decision even when the URL ends in .mp4; a blank or unknown type falls through
// to the URL.
EntryKind entry_kind(const M3uEntry& entry) {
  if (const std::string* type = entry.attributes.find("tvg-type"); type && !is_blank(*type)) {
    const std::string t = ascii_lower(*type);
    if (t == "live") return EntryKind::None;
    if (t == "vod" || t == "movie" || t == "movies") return EntryKind::Film;
    if (t == "series" || t == "episode") return EntryKind::Episode;
  }
  return kind_from_url(entry.url);
}

}  // namespace

std::string unique_source_key(M3uVodBatch& batch, std::string base) {
  const uint32_t seen = batch.key_counts.add(base);
  if (seen > 1) {
    base += '#';
    base += std::to_string(seen);
  }
  return base;
}

void collect_m3u_vod_entry(M3uVodBatch& batch, const M3uEntry& entry, int64_t playlist_id) {
  const EntryKind kind = entry_kind(entry);
  if (kind == EntryKind::None) return;
  const std::string_view group = entry.group ? std::string_view(*entry.group) : std::string_view();
  std::string key;

  if (kind == EntryKind::Film) {
    // Read before emplace_back, so the new row does not count itself: 500 taken and 3 waiting give
    // position 503.
    const auto position = batch.films_taken + static_cast<uint32_t>(batch.films.size());
    VodTitle& film = batch.films.emplace_back();
    film.playlist_id = playlist_id;
    key.reserve(8 + entry.title.size() + group.size());
    key.append("movie|").append(entry.title).append("|").append(group);
    film.source_key = unique_source_key(batch, std::move(key));
    film.name = entry.title;
    film.category = entry.group;
    film.poster = m3u_attr(entry, "tvg-logo");
    film.year = title_year(entry.title);
    film.stream_url = entry.url;
    film.position = position;
    return;
  }

  EpisodeTitle split = split_episode_title(entry.title);
  std::string series_key;
  series_key.reserve(8 + split.name.size() + group.size());
  series_key.append("series|").append(split.name).append("|").append(group);
  // The counter remembers keys whose series rows have already left the batch, so a later chunk
  // does not create the series again. Category and poster therefore come from its first episode.
  if (batch.series_keys.add(series_key) == 1) {
    SeriesTitle s;
    s.playlist_id = playlist_id;
    s.source_key = series_key;
    s.name = split.name;
    s.category = entry.group;
    s.poster = m3u_attr(entry, "tvg-logo");
    s.position = batch.series_taken + static_cast<uint32_t>(batch.series.size());
    batch.series.push_back(std::move(s));
  }
  Episode& ep = batch.episodes.emplace_back();
  ep.playlist_id = playlist_id;
  key.reserve(32 + series_key.size() + entry.title.size());
  // series_key is copied into the episode's key here, before it is moved into the row below. "Dark
  // S01E02" in group Drama gives "ep|series|Dark|Drama|1|2|Dark S01E02".
  key.append("ep|").append(series_key).append("|").append(std::to_string(split.season)).append("|");
  key.append(std::to_string(split.episode)).append("|").append(entry.title);
  ep.source_key = unique_source_key(batch, std::move(key));
  ep.series_key = std::move(series_key);
  ep.season = split.season;
  ep.number = split.episode;
  ep.title = entry.title;
  ep.image = m3u_attr(entry, "tvg-logo");
  ep.stream_url = entry.url;
}

}  // namespace kr
