#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.h"

namespace kr {

// The one list of provider kinds, each with the text libraries and backups store for it: a new kind is its row
// here, its entry in providers/ and its client folder. A row's text never changes, or stored libraries would read
// as another kind. The first row is the kind an unknown text reads as.
// clang-format off
#define KR_PLAYLIST_KINDS(row) \
  row(M3U,     "M3U")          \
  row(Xtream,  "XTREAM")       \
  row(Stalker, "STALKER")
// clang-format on

enum class PlaylistKind {
#define KR_PLAYLIST_KIND_NAME(name, text) name,
  KR_PLAYLIST_KINDS(KR_PLAYLIST_KIND_NAME)
#undef KR_PLAYLIST_KIND_NAME
};

struct PlaylistKindRow {
  PlaylistKind kind;
  std::string_view text;
};
inline constexpr PlaylistKindRow kPlaylistKinds[] = {
#define KR_PLAYLIST_KIND_ROW(name, text) {PlaylistKind::name, text},
    KR_PLAYLIST_KINDS(KR_PLAYLIST_KIND_ROW)
#undef KR_PLAYLIST_KIND_ROW
};

std::string_view playlist_kind_text(PlaylistKind kind);
// A stored text reads as its kind exactly; every other text reads as the first kind.
PlaylistKind playlist_kind_from_text(std::string_view text);

struct Playlist {
  int64_t id = 0;
  std::string name;
  PlaylistKind kind = kPlaylistKinds[0].kind;
  std::string url;
  std::optional<std::string> username;
  bool enabled = true;
  std::optional<int64_t> last_updated;
  std::optional<std::string> last_error;
  std::optional<std::string> server_timezone;
  int32_t time_offset_minutes = 0;
  // Why the guide link the person typed could not be read at the last update; none when it was, or none typed.
  std::optional<std::string> guide_link_error;
  bool operator==(const Playlist&) const = default;
};

// The most playlists a library keeps, and so a backup lists: far more than anyone signs in to.
inline constexpr size_t kMaxPlaylists = 10'000;

// Refused with a sentence once the library holds kMaxPlaylists.
Result<int64_t> add_playlist(Db& db, std::string_view name, PlaylistKind kind, std::string_view url,
                             const std::optional<std::string>& username);
Result<std::vector<Playlist>> list_playlists(Db& db);
Status reorder_playlist(Db& db, int64_t id, int32_t offset);
Status remove_playlist(Db& db, int64_t id);
Status set_playlist_name(Db& db, int64_t id, std::string_view name);
Status set_playlist_enabled(Db& db, int64_t id, bool enabled);
// An account's user name, typed again after a restore that could not bring it back.
Status set_playlist_username(Db& db, int64_t id, std::string_view username);
// A link typed again after a restore that kept it masked.
Status set_playlist_url(Db& db, int64_t id, std::string_view url);
// The link replaced while it still reads `was`, with the old text erased from the library's files: the freed
// bytes of its page are zeroed and the log copied back into the file (as far as readers let it).
Status erase_playlist_url(Db& db, int64_t id, std::string_view was, std::string_view url);
Status set_playlist_offset_minutes(Db& db, int64_t id, int32_t minutes);
Status set_playlist_error(Db& db, int64_t id, std::string_view message);
Status set_playlist_timezone(Db& db, int64_t id, const std::optional<std::string>& zone);
Result<uint32_t> count_channels(Db& db, int64_t playlist_id);
Result<uint32_t> count_channel_groups(Db& db, int64_t playlist_id);
// (films, series) of one playlist.
Result<std::pair<uint32_t, uint32_t>> count_playlist_vod_titles(Db& db, int64_t playlist_id);

// A playlist update marks its playlist before it writes and stamps it (last update, no error) once all
// its lists landed, marked then as waiting for its guide; the mark goes once the guide is in too. A marked
// playlist's update did not finish and is run again at the next start, so that one stopped during its
// guide (a first one's, above all, which leaves the playlist without any) is too. While its lists are
// pending, replacing its channels does not stamp it.
Status mark_lists_pending(Db& db, int64_t id);
Status mark_playlist_updated(Db& db, int64_t id, int64_t time_ms);
Status mark_guide_landed(Db& db, int64_t id);
// Enabled playlists whose last update did not finish, in list order.
Result<std::vector<int64_t>> list_unfinished_playlists(Db& db);

// The lists a provider can send empty.
enum class ListKind { Channels, Films, Series };
std::string_view list_kind_text(ListKind kind);
// Since when (Unix ms) the provider has sent this list empty, at every update since, while it was kept; none when
// the last answer had rows. A mark from before its time was kept reads as the current time.
Result<std::optional<int64_t>> list_empty_since(Db& db, int64_t playlist_id, ListKind kind);
// Marks the list as sent empty since `since_ms`, or clears the mark.
Status set_list_empty_since(Db& db, int64_t playlist_id, ListKind kind, std::optional<int64_t> since_ms);

// (films, series) over enabled playlists.
Result<std::pair<uint32_t, uint32_t>> count_vod_titles(Db& db);

}  // namespace kr
