#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/batched_insert.h"
#include "db/database.h"
#include "db/paced_write.h"

namespace kr {

// A film row, and the row of the film and series lists (series have an empty stream_url).
struct VodTitle {
  int64_t playlist_id = 0;
  std::string source_key;
  std::string name;
  std::optional<std::string> category;
  std::optional<std::string> poster;
  std::optional<float> rating;
  std::optional<uint32_t> year;
  std::optional<int64_t> added;  // provider's time, Unix ms
  std::string stream_url;
  std::optional<std::string> plot;
  uint32_t position = 0;
  bool operator==(const VodTitle&) const = default;
};

struct SeriesTitle {
  int64_t playlist_id = 0;
  std::string source_key;
  std::string name;
  std::optional<std::string> category;
  std::optional<std::string> poster;
  std::optional<float> rating;
  std::optional<uint32_t> year;
  std::optional<int64_t> added;
  std::optional<std::string> plot;
  uint32_t position = 0;
  bool operator==(const SeriesTitle&) const = default;
};

struct Episode {
  int64_t playlist_id = 0;
  std::string series_key;
  std::string source_key;
  uint32_t season = 0;
  uint32_t number = 0;
  std::string title;
  std::optional<std::string> plot;
  std::optional<uint32_t> duration_secs;
  std::optional<std::string> image;
  std::string stream_url;
  bool operator==(const Episode&) const = default;
};

// Films are marked as kind MOVIE, series as SERIES.
enum class VodKind { Movie, Series };

struct VodView {
  enum class Kind { All, MyList, ContinueWatching, RecentlyAdded, Category };
  Kind kind = Kind::All;
  std::string category;  // for Kind::Category

  static VodView all() { return {Kind::All, {}}; }
  static VodView my_list() { return {Kind::MyList, {}}; }
  static VodView continue_watching() { return {Kind::ContinueWatching, {}}; }
  static VodView recently_added() { return {Kind::RecentlyAdded, {}}; }
  static VodView of_category(std::string name) { return {Kind::Category, std::move(name)}; }
};

struct VodCategory {
  std::string name;
  uint32_t count = 0;
  bool operator==(const VodCategory&) const = default;
};

SeriesTitle to_series_title(const VodTitle& title);

// Which of a playlist's stored lists a replacement leaves as they are (the episodes go with the series).
struct KeptVod {
  bool films = false;
  bool series = false;
};
// Replaces a playlist's films, series and episodes in one transaction, but for the kept ones.
Status replace_vod_titles(Db& db, int64_t playlist_id, std::span<const VodTitle> films,
                          std::span<const SeriesTitle> series, std::span<const Episode> episodes, KeptVod kept = {});
// A playlist's films, series and episodes written as the rows arrive, in the transactions of a
// PacedWrite that other fills may share. The first fill (the playlist has none of them yet) writes
// the shown rows; a staged one writes the next generation of the films and of the series, but for
// the rows it finds unchanged, which it leaves where they are (see LastingRows), and finish() shows
// those of the lists not kept in one short transaction and then removes the rows no longer shown.
// After a failure, take_back() removes what was written.
// One table's part of a VodFill: what it writes with, and in a staged fill the lookup of each key's stored rows.
struct VodTableFill {
  explicit VodTableFill(BatchedInsert write) : insert(std::move(write)) {}
  BatchedInsert insert;
  std::optional<sql::Statement> lookup;
  // The lookup's parameter for the generation shown before the fill.
  int shown_param = 0;
  std::optional<LastingRows> lasting;
  int64_t shown = 0;
  // The generation the fill writes: the lasting one for a first fill.
  int64_t next = kLastingGeneration;
};

class VodFill {
 public:
  static Result<VodFill> prepare(Db& db, int64_t playlist_id);
  static Result<VodFill> prepare_staged(Db& db, int64_t playlist_id);
  // Whether the playlist has no films, series or episodes.
  static Result<bool> has_none(Db& db, int64_t playlist_id);
  Status add(PacedWrite& paced, std::span<const VodTitle> films, std::span<const SeriesTitle> series,
             std::span<const Episode> episodes);
  // Commits the run's last transaction. The kept lists stay as they are shown; a first fill has none shown and
  // removes what it wrote of them.
  Status finish(PacedWrite& paced, KeptVod kept = {});
  Status take_back();

 private:
  static Result<VodFill> prepare_with(Db& db, int64_t playlist_id, bool staged);
  VodFill(Db& db, int64_t playlist_id, VodTableFill films, VodTableFill series, VodTableFill episodes, bool staged)
      : db_(&db),
        playlist_id_(playlist_id),
        films_(std::move(films)),
        series_(std::move(series)),
        episodes_(std::move(episodes)),
        staged_(staged) {}
  Db* db_;
  int64_t playlist_id_;
  VodTableFill films_, series_, episodes_;
  bool staged_;
  bool shown_ = false;
};

// Runs in the caller's transaction.
Status insert_episodes(Db& db, int64_t playlist_id, std::span<const Episode> episodes);
// A portal episode's key: its series and its season's link (`<cmd>#<n>`). A key of the link alone, as
// libraries stored before, is carried to this one by replace_episodes.
std::string portal_episode_key(std::string_view series_key, std::string_view link);
// Replaces the episodes of one series in one transaction. On a portal playlist, the watch history and
// downloads held under an episode's old key move to its new one, unless another series has that old key too.
Status replace_episodes(Db& db, int64_t playlist_id, std::string_view series_key, std::span<const Episode> episodes);
Result<std::vector<Episode>> list_episodes(Db& db, int64_t playlist_id, std::string_view series_key);

// `limit` narrows the view's own limit (60 for ContinueWatching, 90 read for RecentlyAdded).
Result<std::vector<VodTitle>> query_vod_titles(Db& db, VodKind kind, const VodView& view,
                                               std::optional<std::string_view> search, int64_t profile_id,
                                               std::optional<uint32_t> limit = std::nullopt);
// The same view as row ids only, in the same order: what a grid of a whole catalogue keeps.
Result<std::vector<int64_t>> query_vod_ids(Db& db, VodKind kind, const VodView& view,
                                           std::optional<std::string_view> search, int64_t profile_id);
// The rows of these ids in the order given; an id no longer stored gives an empty title (playlist id 0).
Result<std::vector<VodTitle>> fetch_vod_titles_by_ids(Db& db, VodKind kind, std::span<const int64_t> ids);
Result<std::optional<int64_t>> find_vod_id(Db& db, VodKind kind, int64_t playlist_id, std::string_view source_key);
// Titles of the kind in enabled playlists.
Result<uint64_t> count_vod_titles(Db& db, VodKind kind);
Result<std::vector<VodTitle>> list_movies(Db& db, const VodView& view, std::optional<std::string_view> search,
                                          int64_t profile_id);
Result<std::vector<SeriesTitle>> list_series(Db& db, const VodView& view, std::optional<std::string_view> search,
                                             int64_t profile_id);
// A series of an enabled playlist that profile 1 may see, or none.
Result<std::optional<SeriesTitle>> find_series(Db& db, int64_t playlist_id, std::string_view source_key);
Result<std::vector<VodCategory>> list_vod_categories(Db& db, bool series, int64_t profile_id);

}  // namespace kr
