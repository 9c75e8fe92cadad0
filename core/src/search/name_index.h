#pragma once
// The search worker's name lists: every channel, film and series name and the titles and times of every
// programme not yet over, kept in memory so that a query is matched without reading the library's tables. The lists are
// read again when the library has changed since (a playlist or guide imported, a playlist removed). The matches give
// the same rows in the same order as the plain LIKE queries: the profile's filters are read fresh for each search, and
// the rows shown are read from the library by row id.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/channels.h"
#include "db/guide.h"
#include "db/search_lists.h"
#include "db/vod.h"

namespace kr {

// ASCII letters lowered, every other byte kept: the case rule of SQL LIKE.
std::string fold_for_like(std::string_view text);

template <class Row>
struct NameMatches {
  std::vector<Row> first;  // at most the number asked for, in list order
  uint64_t total = 0;      // every match
};

// Per title, whether it holds a query, a bit each, and how many do: a search that none matches ends without walking
// millions of bits.
struct TitleMatches {
  std::vector<uint64_t> words;
  size_t count = 0;
  bool has(uint32_t title) const { return (words[title / 64] >> (title % 64)) & 1; }
};
// The titles of `text`, end to end (title i is [at[i], at[i + 1])), that hold `folded_query`. Parts of `part_bytes` of
// the text are read on threads of their own, up to kMostTitleParts of them; 0 reads it all on this thread.
inline constexpr size_t kTitlePartBytes = size_t{8} << 20;
inline constexpr size_t kMostTitleParts = 4;
TitleMatches matching_titles(std::string_view text, std::span<const uint32_t> at, std::string_view folded_query,
                             size_t part_bytes = kTitlePartBytes);

class NameIndex {
 public:
  // Channels whose name holds the query, the profile's favourites first, each part in list order.
  Result<NameMatches<Channel>> channels(Db& db, std::string_view query, int64_t profile_id, size_t keep);
  Result<NameMatches<VodTitle>> films(Db& db, std::string_view query, int64_t profile_id, size_t keep);
  Result<NameMatches<SeriesTitle>> series(Db& db, std::string_view query, int64_t profile_id, size_t keep);
  // Programmes not yet over whose title holds the query, one hit per channel, earliest first.
  Result<std::vector<ProgrammeHit>> programmes(Db& db, std::string_view query, int64_t now, uint32_t count,
                                               int64_t profile_id);

  // Reads again whatever changed in the library; the searches call it themselves.
  Status renew(Db& db);
  // As renew, but only when a list itself changed: what the library's other writes change (the guide ids channels
  // carry) is looked at by the next search, so that a worker can call this while idle at little cost.
  Status renew_lists(Db& db);
  // How many times each list has been read, for tests.
  struct Reads {
    int channels = 0;
    int films = 0;
    int series = 0;
    int guide = 0;
  };
  const Reads& reads() const { return reads_; }
  // What the guide's lists hold, in bytes, for the benchmarks.
  size_t guide_bytes() const;

 private:
  struct List {
    struct Entry {
      int64_t rowid = 0;
      int64_t playlist_id = 0;
      int64_t position = 0;
      uint32_t name_at = 0;
      uint32_t name_size = 0;
      int32_t group = -1;
    };
    std::vector<Entry> entries;  // in list order for `positions`
    std::string folded;          // the folded names end to end
    std::vector<std::string> groups;
    std::vector<bool> adult_groups;
    std::unordered_map<int64_t, int64_t> positions;  // the playlists' positions the order was made with
    bool loaded = false;

    std::string_view name(const Entry& e) const { return std::string_view(folded).substr(e.name_at, e.name_size); }
  };
  // The programmes not over when the guide was read, by start, each in 16 bytes: a guide of millions of programmes
  // costs less here than its rows in the guide's file. A title is one of the distinct folded titles, a guide channel
  // one of `channels`.
  struct Guide {
    struct Item {
      uint32_t rowid = 0;  // in its playlist's guide table; with kWideRowid set, a place in `wide_rowids`
      uint32_t title = 0;
      uint32_t channel = 0;
      uint32_t length = 0;  // stop - start; kOpenEnded when longer than it holds
    };
    static constexpr uint32_t kWideRowid = 0x8000'0000u;
    static constexpr uint32_t kOpenEnded = UINT32_MAX;
    std::vector<Item> items;
    // Each start with its first item, in order.
    std::vector<std::pair<int64_t, uint32_t>> starts;
    std::vector<int64_t> wide_rowids;
    // The distinct folded titles end to end: title i is [title_at[i], title_at[i + 1]) of `title_text`.
    std::string title_text;
    std::vector<uint32_t> title_at;
    std::vector<std::pair<int64_t, std::string>> channels;  // playlist and guide id
    // Per guide channel, the row ids of the channels of its playlist that carry its guide id: read on every
    // change to the library, since a guide match or a chosen guide channel gives channels guide ids without a new
    // list.
    std::vector<std::vector<int64_t>> carried;
    // The items of carried guide channels, as places in `items`, in the same order: a search walks these
    // alone, so programmes no channel shows cost nothing. Made again when `carried` changes.
    std::vector<uint32_t> shown;
    // Per guide channel, its carrying channels as places in the channel list's entries (those of the list's
    // generations): made again when either list or `carried` changes.
    std::vector<std::vector<uint32_t>> carriers;
    bool loaded = false;

    size_t title_count() const { return title_at.empty() ? 0 : title_at.size() - 1; }
    int64_t rowid(const Item& item) const {
      return item.rowid & kWideRowid ? wide_rowids[item.rowid & ~kWideRowid] : item.rowid;
    }
    int64_t stop(const Item& item, int64_t start) const {
      return item.length == kOpenEnded ? std::numeric_limits<int64_t>::max() : start + item.length;
    }
    kr::TitleMatches matching_titles(std::string_view folded_query) const {
      return kr::matching_titles(title_text, title_at, folded_query);
    }
  };
  // The starts of items met in the order of their places.
  class StartCursor {
   public:
    explicit StartCursor(const Guide& guide) : starts_(guide.starts) {}
    int64_t of(uint32_t item) {
      while (at_ + 1 < starts_.size() && starts_[at_ + 1].second <= item) ++at_;
      return starts_[at_].first;
    }

   private:
    const std::vector<std::pair<int64_t, uint32_t>>& starts_;
    size_t at_ = 0;
  };

  Status load(Db& db, List& list, std::vector<NameRow> rows);
  Status load_guide(Db& db);
  // The programme hits as the library's rows alone give them, from the candidates the guide list names.
  Result<std::vector<ProgrammeHit>> programmes_from_rows(Db& db, const TitleMatches& matched, std::string_view pattern,
                                                         int64_t now, uint32_t count, int64_t profile_id);
  // Per group of `list`: left out for this profile (hidden, or adult on a kids profile).
  std::vector<bool> groups_left_out(const List& list, const SearchFilters& filters, bool channel_flags) const;
  Result<NameMatches<VodTitle>> titles(Db& db, VodKind kind, std::string_view query, int64_t profile_id, size_t keep);
  // The entries of `list` that match and that the filters let through, in list order.
  std::vector<const List::Entry*> matching(const List& list, std::string_view folded_query,
                                           const SearchFilters& filters, bool channel_flags) const;

  List channels_;
  List films_;
  List series_;
  Guide guide_;
  std::optional<int64_t> data_version_;
  std::optional<int64_t> lists_version_;  // the library's state renew_lists last looked at
  std::optional<SearchStamps> stamps_;
  Reads reads_;
};

}  // namespace kr
