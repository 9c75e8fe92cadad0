#pragma once
// The films and series pages' texts and small rules: pure functions of their inputs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/vod.h"

// sanitize_download_name, the download twin of the poster name, lives with the download file names.
#include "record/record_files.h"

namespace kr {

// Where the trailer ids of the providers' details are watched, unless the setting names another page; the
// id goes after "v=".
inline constexpr std::string_view kTrailerWatchPrefix = "https://www.youtube.com/watch?v=";

// "7.5": one decimal, as ratings show.
std::string one_decimal(float value);
// Year, "★ 7.5" and category, each when present, joined by " · ".
std::string vod_meta_line(const VodTitle& title);
// "42:07" under an hour, else "1:02:03"; negative and fractional seconds count whole from 0.
std::string vod_time_text(double seconds);
// Running time: "59 min", "1 h 05 min" (a started minute counts whole).
std::string running_time_text(uint32_t seconds);
// "3 March 2024" from a text starting with %Y-%m-%d; any other text comes back unchanged.
std::string release_date_text(std::string_view provider_text);
// The row's year, else the first four characters of the release date when they are digits.
std::optional<uint32_t> vod_year(const VodTitle& title, const std::optional<std::string>& release_date);
// "1 season", "3 seasons".
std::string season_count_text(size_t seasons);
// "Resume from 42:07", or "Play" without a saved position.
std::string film_play_label(std::optional<int64_t> position_ms);
// "Play S1 E2" / "Resume S1 E2".
std::string episode_play_label(const Episode& episode, int64_t position_ms);
// The minutes of an episode, rounded up: "46 min"; empty without a running time.
std::string episode_duration_text(const std::optional<uint32_t>& seconds);
// "{series} · S1 E2 · {title}", or the episode title alone without a series name.
std::string episode_player_title(std::string_view series_name, const Episode& episode);
// "{series} S01E02 {title}", trimmed: the name of a queued episode download.
std::string episode_download_title(std::string_view series_name, const Episode& episode);
// Why a film (or an episode) did not start: the engine gave up on it (`idle`), or it gave no picture in time.
std::string on_demand_failed_text(bool episode, bool idle);

// The position stored when playback ends at `position_s` of `duration_s`: 0 (watched to its end) at 95 % or
// within the last minute of a known duration, else the position in ms.
int64_t stored_watch_position_ms(double position_s, double duration_s);
// Seconds as whole milliseconds; 0 for a value that is not a number.
int64_t whole_ms(double seconds);

// The address a trailer key opens: a key starting with "http://" or "https://" (lower case) that has a host
// as it is; any other key, percent-encoded, as the `v` id of `watch_page`. Empty for an empty key.
std::string trailer_url(std::string_view key, std::string_view watch_page = kTrailerWatchPrefix);

// Portal references resolve on a worker ("Asking the portal for the film…").
bool is_portal_stream_ref(std::string_view ref);

// The first `limit` characters of `name`, letters and digits of any script kept and every other character
// replaced by "_", except the extra characters of each variant; the caller trims.
std::string sanitize_poster_name(std::string_view name, size_t limit);  // keeps  .-()'&
// "{name} poster.jpg" with the name sanitized to 80 characters and trimmed.
std::string proposed_poster_file_name(std::string_view title_name);

// The title reference: playlist id, ":" and source key.
std::string title_reference(int64_t playlist_id, std::string_view source_key);

}  // namespace kr
