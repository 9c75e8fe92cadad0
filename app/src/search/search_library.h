#pragma once
// The search itself, run on the search worker with its own connection: channels (favourites first),
// programmes on now or later, films and series whose name holds the query, each capped at 60 with the
// full count kept.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/channels.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/vod.h"
#include "search/name_index.h"

namespace kr {

inline constexpr size_t kSearchGroupLimit = 60;

struct SearchRequest {
  std::string query;  // trimmed
  uint64_t request_id = 0;
  int64_t profile_id = 1;
};

struct SearchResults {
  std::vector<Channel> channels;
  std::vector<ProgrammeHit> programmes;
  std::vector<VodTitle> films;
  std::vector<SeriesTitle> series;
  uint64_t request_id = 0;
  uint64_t channel_total = 0;
  uint64_t film_total = 0;
  uint64_t series_total = 0;
  // Read on the worker too, so the UI thread builds the rows without a query: per channel the title on now
  // (empty when the guide has none), per programme whether a reminder is set.
  std::vector<std::string> channel_now_titles;
  std::vector<bool> programme_reminded;
  // Set when the worker could not search at all: the sentence for the user.
  std::optional<std::string> failure;

  bool empty() const { return channels.empty() && programmes.empty() && films.empty() && series.empty(); }
};

// A query that fails counts as an empty list; a failed favourites read only loses the favourites-first order.
// This form runs the plain LIKE queries over the tables.
SearchResults search_library(Db& db, const SearchRequest& request, int64_t now);
// The worker's form: the same results, matched on the worker's name lists.
SearchResults search_library(Db& db, NameIndex& names, const SearchRequest& request, int64_t now);

}  // namespace kr
