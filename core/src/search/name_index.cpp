#include "search/name_index.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/clock.h"
#include "base/text.h"
#include "profile/profile.h"

namespace kr {

std::string fold_for_like(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

// The first `keep` favourites, then the others, out of matches in list order.
template <class Entry>
std::vector<const Entry*> favourites_first(const std::vector<const Entry*>& matches,
                                           const std::unordered_set<int64_t>& favourites, size_t keep) {
  std::vector<const Entry*> out;
  if (!favourites.empty()) {
    for (const Entry* e : matches) {
      if (out.size() == keep) return out;
      if (favourites.contains(e->rowid)) out.push_back(e);
    }
  }
  for (const Entry* e : matches) {
    if (out.size() == keep) break;
    if (!favourites.contains(e->rowid)) out.push_back(e);
  }
  return out;
}

template <class Entry>
std::vector<int64_t> row_ids(const std::vector<const Entry*>& entries) {
  std::vector<int64_t> ids;
  ids.reserve(entries.size());
  for (const Entry* e : entries) ids.push_back(e->rowid);
  return ids;
}

bool still_matches(std::string_view name, std::string_view folded_query) {
  return fold_for_like(name).find(folded_query) != std::string::npos;
}

}  // namespace

Status NameIndex::load(Db& db, List& list, std::vector<NameRow> rows) {
  KR_TRY_ASSIGN(list.positions, playlist_positions(db));
  const auto position_of = [&](int64_t playlist) {
    auto it = list.positions.find(playlist);
    return it == list.positions.end() ? std::numeric_limits<int64_t>::max() : it->second;
  };
  std::sort(rows.begin(), rows.end(), [&](const NameRow& a, const NameRow& b) {
    return std::tuple(position_of(a.playlist_id), a.position, a.rowid) <
           std::tuple(position_of(b.playlist_id), b.position, b.rowid);
  });
  list.entries.clear();
  list.folded.clear();
  list.groups.clear();
  list.adult_groups.clear();
  std::unordered_map<std::string, int32_t> group_ids;
  list.entries.reserve(rows.size());
  for (NameRow& r : rows) {
    List::Entry e;
    e.rowid = r.rowid;
    e.playlist_id = r.playlist_id;
    e.position = r.position;
    e.name_at = static_cast<uint32_t>(list.folded.size());
    e.name_size = static_cast<uint32_t>(r.name.size());
    list.folded += fold_for_like(r.name);
    if (r.group) {
      auto [it, added] = group_ids.try_emplace(*r.group, static_cast<int32_t>(list.groups.size()));
      if (added) {
        list.adult_groups.push_back(is_adult(*r.group));
        list.groups.push_back(std::move(*r.group));
      }
      e.group = it->second;
    }
    list.entries.push_back(e);
  }
  list.loaded = true;
  return {};
}

Status NameIndex::renew(Db& db) {
  KR_TRY_ASSIGN(int64_t version, read_data_version(db));
  if (data_version_ == version && channels_.loaded && films_.loaded && series_.loaded && guide_.loaded) return {};
  KR_TRY_ASSIGN(SearchStamps stamps, read_search_stamps(db));
  const bool all = !stamps_;
  const bool channels_read = all || stamps.channels != stamps_->channels || !channels_.loaded;
  if (channels_read) {
    channels_.loaded = false;
    KR_TRY_ASSIGN(auto rows, list_channel_names(db));
    KR_TRY_VOID(load(db, channels_, std::move(rows)));
    ++reads_.channels;
  }
  if (all || stamps.films != stamps_->films || !films_.loaded) {
    films_.loaded = false;
    KR_TRY_ASSIGN(auto rows, list_vod_names(db, VodKind::Movie));
    KR_TRY_VOID(load(db, films_, std::move(rows)));
    ++reads_.films;
  }
  if (all || stamps.series != stamps_->series || !series_.loaded) {
    series_.loaded = false;
    KR_TRY_ASSIGN(auto rows, list_vod_names(db, VodKind::Series));
    KR_TRY_VOID(load(db, series_, std::move(rows)));
    ++reads_.series;
  }
  const bool guide_read = all || stamps.guide != stamps_->guide || !guide_.loaded;
  if (guide_read) {
    KR_TRY_VOID(load_guide(db));
    ++reads_.guide;
  }
  KR_TRY_ASSIGN(auto carried_ids, read_carried_guide_ids(db));
  std::vector<std::vector<int64_t>> carried(guide_.channels.size());
  for (size_t i = 0; i < guide_.channels.size(); ++i) {
    const auto& [playlist, epg_id] = guide_.channels[i];
    const auto ids = carried_ids.find(playlist);
    if (ids == carried_ids.end()) continue;
    const auto channels = ids->second.find(epg_id);
    if (channels != ids->second.end()) carried[i] = std::move(channels->second);
  }
  const bool carried_changed = guide_read || carried != guide_.carried;
  if (carried_changed) {
    guide_.carried = std::move(carried);
    guide_.shown.clear();
    for (size_t i = 0; i < guide_.items.size(); ++i) {
      if (!guide_.carried[guide_.items[i].channel].empty()) guide_.shown.push_back(static_cast<uint32_t>(i));
    }
  }
  if (carried_changed || channels_read) {
    std::unordered_map<int64_t, uint32_t> places;
    for (const auto& channels : guide_.carried) {
      for (int64_t rowid : channels) places.emplace(rowid, UINT32_MAX);
    }
    for (size_t e = 0; e < channels_.entries.size() && !places.empty(); ++e) {
      if (auto it = places.find(channels_.entries[e].rowid); it != places.end()) it->second = static_cast<uint32_t>(e);
    }
    guide_.carriers.assign(guide_.carried.size(), {});
    for (size_t i = 0; i < guide_.carried.size(); ++i) {
      for (int64_t rowid : guide_.carried[i]) {
        // A channel of another generation than the list's is never shown.
        if (const uint32_t e = places.at(rowid); e != UINT32_MAX) guide_.carriers[i].push_back(e);
      }
    }
  }
  stamps_ = std::move(stamps);
  data_version_ = version;
  return {};
}

namespace {

// The first place from `p` on where `query` begins, or null: the bytes that could begin it are found 16 at a time by
// its first and last byte, so that the guide's titles, tens of MB end to end, are read at about the memory's pace.
const char* find_bytes(const char* p, const char* end, std::string_view query) {
  const size_t m = query.size();
  if (static_cast<size_t>(end - p) < m) return nullptr;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(query[0]);
  const __m128i last = _mm_set1_epi8(query[m - 1]);
  for (; static_cast<size_t>(end - p) >= m - 1 + 16; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    for (; mask != 0; mask &= mask - 1) {
      const int at = std::countr_zero(mask);
      if (m <= 2 || std::memcmp(p + at + 1, query.data() + 1, m - 2) == 0) return p + at;
    }
  }
#endif
  const std::string_view rest(p, static_cast<size_t>(end - p));
  const size_t at = rest.find(query);
  return at == std::string_view::npos ? nullptr : p + at;
}

// The last place from `from` on, of `size` in all, that begins at or before `at` (the name or title a hit at `at`
// begins in), by steps that double and then halve: hits come in order, and often near one another.
template <class BeginOf>
size_t last_begun(size_t size, size_t from, uint32_t at, const BeginOf& begin_of) {
  size_t low = from;
  size_t step = 1;
  while (low + step < size && begin_of(low + step) <= at) {
    low += step;
    step *= 2;
  }
  size_t high = std::min(low + step, size);
  while (high - low > 1) {
    const size_t mid = low + (high - low) / 2;
    if (begin_of(mid) <= at)
      low = mid;
    else
      high = mid;
  }
  return low;
}

// The guide's folded titles told apart by their text while it is read: open addressing over title numbers, 4 bytes
// a slot and a byte of each title's hash beside it (so that most slots are passed without reading a title), so that
// millions of distinct titles cost little beside their text.
class TitleNumbers {
 public:
  TitleNumbers(std::string& text, std::vector<uint32_t>& at, size_t expected) : text_(text), at_(at) {
    size_t size = 1 << 12;
    while (size * 3 < expected * 4) size *= 2;
    slots_.assign(size, kFree);
    tags_.assign(size, 0);
  }

  uint32_t number(std::string_view folded) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    const size_t mask = slots_.size() - 1;
    const size_t hash = std::hash<std::string_view>{}(folded);
    const auto tag = static_cast<uint8_t>(hash >> 56);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kFree) {
        const auto n = static_cast<uint32_t>(at_.size() - 1);
        text_ += folded;
        at_.push_back(static_cast<uint32_t>(text_.size()));
        slots_[i] = n;
        tags_[i] = tag;
        ++count_;
        return n;
      }
      if (tags_[i] == tag && title(slots_[i]) == folded) return slots_[i];
    }
  }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;

  std::string_view title(uint32_t n) const { return std::string_view(text_).substr(at_[n], at_[n + 1] - at_[n]); }
  void grow() {
    std::vector<uint32_t> old(slots_.size() * 2, kFree);
    old.swap(slots_);
    tags_.assign(slots_.size(), 0);
    const size_t mask = slots_.size() - 1;
    for (uint32_t n : old) {
      if (n == kFree) continue;
      const size_t hash = std::hash<std::string_view>{}(title(n));
      size_t i = hash & mask;
      while (slots_[i] != kFree) i = (i + 1) & mask;
      slots_[i] = n;
      tags_[i] = static_cast<uint8_t>(hash >> 56);
    }
  }

  std::string& text_;
  std::vector<uint32_t>& at_;
  std::vector<uint32_t> slots_;
  std::vector<uint8_t> tags_;
  size_t count_ = 0;
};

// Reserved room is only paid for once written: a bound above the rows read costs nothing, and one far above them
// (row ids left sparse) is not reserved past this.
constexpr uint64_t kMostReservedProgrammes = uint64_t{1} << 24;

}  // namespace

size_t NameIndex::guide_bytes() const {
  const Guide& g = guide_;
  size_t bytes = g.items.size() * sizeof(Guide::Item) + g.starts.size() * sizeof(g.starts[0]) +
                 g.wide_rowids.size() * sizeof(int64_t) + g.title_text.size() + g.title_at.size() * sizeof(uint32_t) +
                 g.shown.size() * sizeof(uint32_t);
  for (const auto& [playlist, id] : g.channels) bytes += sizeof(playlist) + sizeof(id) + id.capacity();
  for (const auto& c : g.carried) bytes += sizeof(c) + c.size() * sizeof(int64_t);
  for (const auto& c : g.carriers) bytes += sizeof(c) + c.size() * sizeof(uint32_t);
  return bytes;
}

TitleMatches matching_titles(std::string_view title_text, std::span<const uint32_t> title_at,
                             std::string_view folded_query, size_t part_bytes) {
  const size_t count = title_at.empty() ? 0 : title_at.size() - 1;
  TitleMatches out;
  out.words.assign((count + 63) / 64, 0);
  if (folded_query.empty()) {
    for (size_t t = 0; t < count; ++t) out.words[t / 64] |= uint64_t{1} << (t % 64);
    out.count = count;
    return out;
  }
  if (count == 0) return out;
  // Titles [first, last) marked in their own words of the set, the count of those marked returned.
  const auto mark_part = [&](size_t first, size_t last) {
    const char* text = title_text.data();
    const char* end = text + title_at[last];
    size_t marked = 0;
    size_t t = first;
    for (const char* from = text + title_at[first]; const char* hit = find_bytes(from, end, folded_query);) {
      const auto at = static_cast<uint32_t>(hit - text);
      t = last_begun(last, t, at, [&](size_t i) { return title_at[i]; });
      // A hit that runs on into the next title is none.
      if (at + folded_query.size() <= title_at[t + 1]) {
        out.words[t / 64] |= uint64_t{1} << (t % 64);
        ++marked;
        from = text + title_at[t + 1];
      } else {
        from = hit + 1;
      }
    }
    return marked;
  };
  // A large guide's titles are read in parts on threads of their own: tens of MB on one core were most of a search
  // beside a large guide. Parts end on a multiple of 64 titles, so that each writes words of its own.
  const size_t bytes = title_text.size();
  size_t parts = part_bytes == 0 ? 1 : std::min<size_t>(kMostTitleParts, bytes / part_bytes);
  parts = std::clamp<size_t>(std::min<size_t>(parts, std::thread::hardware_concurrency()), 1, count / 64 + 1);
  std::vector<size_t> bounds{0};
  for (size_t p = 1; p < parts; ++p) {
    const auto it = std::upper_bound(title_at.begin(), title_at.end() - 1, static_cast<uint32_t>(bytes * p / parts));
    const size_t t = static_cast<size_t>(it - title_at.begin()) / 64 * 64;
    if (t > bounds.back() && t < count) bounds.push_back(t);
  }
  bounds.push_back(count);
  std::vector<size_t> marked(bounds.size() - 1, 0);
  std::vector<std::jthread> helpers;
  for (size_t p = 1; p + 1 < bounds.size(); ++p) {
    try {
      helpers.emplace_back([&, p] { marked[p] = mark_part(bounds[p], bounds[p + 1]); });
    } catch (const std::system_error&) {
      // No thread to be had: this one reads the part.
      marked[p] = mark_part(bounds[p], bounds[p + 1]);
    }
  }
  marked[0] = mark_part(bounds[0], bounds[1]);
  helpers.clear();
  for (const size_t m : marked) out.count += m;
  return out;
}

Status NameIndex::renew_lists(Db& db) {
  KR_TRY_ASSIGN(const int64_t version, read_data_version(db));
  if (lists_version_ == version || data_version_ == version) return {};
  lists_version_ = version;
  KR_TRY_ASSIGN(const SearchStamps stamps, read_search_stamps(db));
  const bool loaded = channels_.loaded && films_.loaded && series_.loaded && guide_.loaded;
  if (loaded && stamps_ && stamps == *stamps_) return {};
  return renew(db);
}

Status NameIndex::load_guide(Db& db) {
  guide_ = Guide{};
  Guide& g = guide_;
  struct Read {
    int64_t start = 0;
    Guide::Item item;
  };
  std::vector<Read> read;
  KR_TRY_ASSIGN(const uint64_t bound, programme_rows_bound(db));
  const uint64_t expected = std::min(bound, kMostReservedProgrammes);
  read.reserve(expected);
  g.title_text.reserve(expected * 24);
  g.title_at.reserve(expected + 1);
  g.title_at.push_back(0);
  std::optional<TitleNumbers> titles(std::in_place, g.title_text, g.title_at, expected);
  std::string folded;
  std::map<std::pair<int64_t, std::string>, uint32_t> channel_ids;
  uint32_t last_channel = 0;
  KR_TRY_VOID(read_programme_keys(db, now_ms(), [&](const ProgrammeKey& key) {
    folded.assign(key.title);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    Read r;
    r.start = key.start;
    r.item.title = titles->number(folded);
    // The rows come a guide channel at a time: most need no look-up.
    if (g.channels.empty() || g.channels[last_channel].first != key.playlist_id ||
        g.channels[last_channel].second != key.epg_id) {
      auto [channel, new_channel] = channel_ids.try_emplace(std::pair(key.playlist_id, std::string(key.epg_id)),
                                                            static_cast<uint32_t>(g.channels.size()));
      if (new_channel) g.channels.emplace_back(key.playlist_id, std::string(key.epg_id));
      last_channel = channel->second;
    }
    r.item.channel = last_channel;
    if (key.rowid >= 0 && key.rowid < Guide::kWideRowid) {
      r.item.rowid = static_cast<uint32_t>(key.rowid);
    } else {
      r.item.rowid = Guide::kWideRowid | static_cast<uint32_t>(g.wide_rowids.size());
      g.wide_rowids.push_back(key.rowid);
    }
    // A stop before the start is kept as the start: such a row is only ever a candidate the row itself decides.
    const uint64_t length =
        key.stop > key.start ? static_cast<uint64_t>(key.stop) - static_cast<uint64_t>(key.start) : 0;
    r.item.length = length >= Guide::kOpenEnded ? Guide::kOpenEnded : static_cast<uint32_t>(length);
    read.push_back(r);
  }));
  titles.reset();
  std::sort(read.begin(), read.end(), [&](const Read& a, const Read& b) {
    return std::tuple(a.start, a.item.channel, g.rowid(a.item)) < std::tuple(b.start, b.item.channel, g.rowid(b.item));
  });
  g.items.reserve(read.size());
  for (const Read& r : read) {
    if (g.starts.empty() || g.starts.back().first != r.start)
      g.starts.emplace_back(r.start, static_cast<uint32_t>(g.items.size()));
    g.items.push_back(r.item);
  }
  g.loaded = true;
  return {};
}

std::vector<bool> NameIndex::groups_left_out(const List& list, const SearchFilters& filters, bool channel_flags) const {
  std::vector<bool> out(list.groups.size(), false);
  for (size_t g = 0; g < list.groups.size(); ++g) {
    out[g] =
        (filters.kids && list.adult_groups[g]) || (channel_flags && filters.hidden_groups.contains(list.groups[g]));
  }
  return out;
}

std::vector<const NameIndex::List::Entry*> NameIndex::matching(const List& list, std::string_view folded_query,
                                                               const SearchFilters& filters, bool channel_flags) const {
  const std::vector<bool> group_out = groups_left_out(list, filters, channel_flags);
  std::vector<const List::Entry*> out;
  int64_t last_playlist = 0;
  bool last_enabled = false;
  bool have_last = false;
  const auto keep = [&](const List::Entry& e) {
    if (!have_last || e.playlist_id != last_playlist) {
      last_playlist = e.playlist_id;
      last_enabled = filters.enabled_positions.contains(e.playlist_id);
      have_last = true;
    }
    if (!last_enabled) return;
    if (e.group >= 0 && group_out[static_cast<size_t>(e.group)]) return;
    if (channel_flags && !filters.hidden_channels.empty() && filters.hidden_channels.contains(e.rowid)) return;
    out.push_back(&e);
  };
  const std::vector<List::Entry>& entries = list.entries;
  if (folded_query.empty()) {
    for (const List::Entry& e : entries) keep(e);
  } else {
    // The names end to end are searched at once, as the guide's titles are, and only the entries a hit begins in
    // are looked at: a name's own search costs more than the bytes it reads. After two neighbours matched, the
    // names that follow are looked at one by one while they match, as a query most names hold costs that anyway.
    const char* text = list.folded.data();
    const char* end = text + list.folded.size();
    const char* from = text;
    size_t entry = 0;
    size_t last_matched = SIZE_MAX;
    bool neighbours = false;
    for (;;) {
      if (neighbours) {
        if (++entry == entries.size()) break;
        const List::Entry& e = entries[entry];
        if (list.name(e).find(folded_query) != std::string_view::npos) {
          keep(e);
          continue;
        }
        neighbours = false;
        from = text + e.name_at + e.name_size;
        continue;
      }
      const char* hit = find_bytes(from, end, folded_query);
      if (!hit) break;
      const auto at = static_cast<uint32_t>(hit - text);
      entry = last_begun(entries.size(), entry, at, [&](size_t i) { return entries[i].name_at; });
      const List::Entry& e = entries[entry];
      const uint32_t name_end = e.name_at + e.name_size;
      // A hit that runs on into the next name is none.
      if (at + folded_query.size() > name_end) {
        from = hit + 1;
        continue;
      }
      neighbours = last_matched != SIZE_MAX && last_matched + 1 == entry;
      last_matched = entry;
      keep(e);
      from = text + name_end;
    }
  }
  // The list is in the order of the playlists' positions when it was read; a playlist moved since then
  // reorders the matches.
  bool moved = false;
  for (const auto& [id, position] : filters.enabled_positions) {
    auto it = list.positions.find(id);
    if (it == list.positions.end() || it->second != position) moved = true;
  }
  if (moved) {
    const auto position_of = [&](int64_t playlist) { return filters.enabled_positions.at(playlist); };
    std::stable_sort(out.begin(), out.end(), [&](const List::Entry* a, const List::Entry* b) {
      return std::tuple(position_of(a->playlist_id), a->position, a->rowid) <
             std::tuple(position_of(b->playlist_id), b->position, b->rowid);
    });
  }
  return out;
}

Result<NameMatches<Channel>> NameIndex::channels(Db& db, std::string_view query, int64_t profile_id, size_t keep) {
  const std::string folded = fold_for_like(trim(query));
  for (int attempt = 0;; ++attempt) {
    KR_TRY_VOID(renew(db));
    KR_TRY_ASSIGN(SearchFilters filters, read_search_filters(db, profile_id));
    const auto matches = matching(channels_, folded, filters, true);
    const auto shown = favourites_first(matches, filters.favourite_channels, keep);
    KR_TRY_ASSIGN(auto rows, fetch_channels_by_ids(db, row_ids(shown)));
    NameMatches<Channel> out;
    out.total = matches.size();
    const bool stale = std::any_of(rows.begin(), rows.end(), [&](const std::optional<Channel>& c) {
      return !c || !still_matches(c->name, folded);
    });
    // A row changed under the list between two looks at the library: read the list again, once.
    if (stale && attempt == 0) {
      channels_.loaded = false;
      continue;
    }
    for (auto& c : rows) {
      if (c && still_matches(c->name, folded)) out.first.push_back(std::move(*c));
    }
    return out;
  }
}

Result<NameMatches<VodTitle>> NameIndex::titles(Db& db, VodKind kind, std::string_view query, int64_t profile_id,
                                                size_t keep) {
  List& list = kind == VodKind::Movie ? films_ : series_;
  const std::string folded = fold_for_like(trim(query));
  for (int attempt = 0;; ++attempt) {
    KR_TRY_VOID(renew(db));
    KR_TRY_ASSIGN(SearchFilters filters, read_search_filters(db, profile_id));
    const auto matches = matching(list, folded, filters, false);
    std::vector<const List::Entry*> shown(matches.begin(), matches.begin() + std::min(keep, matches.size()));
    KR_TRY_ASSIGN(auto rows, fetch_vod_titles_by_ids(db, kind, row_ids(shown)));
    NameMatches<VodTitle> out;
    out.total = matches.size();
    const bool stale = std::any_of(rows.begin(), rows.end(), [&](const VodTitle& t) {
      return t.playlist_id == 0 || !still_matches(t.name, folded);
    });
    // A row changed under the list between two looks at the library: read the list again, once.
    if (stale && attempt == 0) {
      list.loaded = false;
      continue;
    }
    for (VodTitle& t : rows) {
      if (t.playlist_id != 0 && still_matches(t.name, folded)) out.first.push_back(std::move(t));
    }
    return out;
  }
}

Result<NameMatches<VodTitle>> NameIndex::films(Db& db, std::string_view query, int64_t profile_id, size_t keep) {
  return titles(db, VodKind::Movie, query, profile_id, keep);
}

Result<NameMatches<SeriesTitle>> NameIndex::series(Db& db, std::string_view query, int64_t profile_id, size_t keep) {
  KR_TRY_ASSIGN(auto found, titles(db, VodKind::Series, query, profile_id, keep));
  NameMatches<SeriesTitle> out;
  out.total = found.total;
  for (const VodTitle& t : found.first) out.first.push_back(to_series_title(t));
  return out;
}

Result<std::vector<ProgrammeHit>> NameIndex::programmes(Db& db, std::string_view query, int64_t now, uint32_t count,
                                                        int64_t profile_id) {
  KR_TRY_VOID(renew(db));
  std::vector<ProgrammeHit> hits;
  const std::string folded = fold_for_like(trim(query));
  const TitleMatches matched = guide_.matching_titles(folded);
  if (count == 0 || matched.count == 0) return hits;
  const std::string pattern = like_contains(trim(query));
  KR_TRY_ASSIGN(SearchFilters filters, read_search_filters(db, profile_id));
  const std::vector<bool> group_out = groups_left_out(channels_, filters, true);
  // Each programme with each channel that shows it, ordered as the library orders its hits, a start at a time,
  // so that only the hits kept are read: in a large guide each programme's row is on a page of its own.
  struct Pair {
    int64_t playlist_position = 0;
    int64_t position = 0;
    int64_t playlist_id = 0;
    int64_t programme = 0;
    int64_t channel = 0;
    int64_t start = 0;
    uint32_t item = 0;
    uint32_t entry = 0;
  };
  std::vector<Pair> chosen;
  std::vector<Pair> at_start;
  const auto& items = guide_.items;
  const auto& shown = guide_.shown;
  StartCursor starts(guide_);
  for (size_t i = 0; i < shown.size() && chosen.size() < count;) {
    const int64_t start = starts.of(shown[i]);
    at_start.clear();
    for (; i < shown.size() && starts.of(shown[i]) == start; ++i) {
      const Guide::Item& item = items[shown[i]];
      if (!matched.has(item.title) || guide_.stop(item, start) <= now) continue;
      const int64_t playlist = guide_.channels[item.channel].first;
      const auto position = filters.enabled_positions.find(playlist);
      if (position == filters.enabled_positions.end()) continue;
      for (uint32_t e : guide_.carriers[item.channel]) {
        const List::Entry& c = channels_.entries[e];
        if (c.playlist_id != playlist || (c.group >= 0 && group_out[static_cast<size_t>(c.group)]) ||
            filters.hidden_channels.contains(c.rowid))
          continue;
        at_start.push_back(
            Pair{position->second, c.position, playlist, guide_.rowid(item), c.rowid, start, shown[i], e});
      }
    }
    // Equal places keep the order the library's join meets them in: by playlist, programme row, channel row.
    std::sort(at_start.begin(), at_start.end(), [](const Pair& a, const Pair& b) {
      return std::tie(a.playlist_id, a.programme, a.channel) < std::tie(b.playlist_id, b.programme, b.channel);
    });
    std::stable_sort(at_start.begin(), at_start.end(), [](const Pair& a, const Pair& b) {
      return std::tie(a.playlist_position, a.position) < std::tie(b.playlist_position, b.position);
    });
    for (size_t k = 0; k < at_start.size() && chosen.size() < count; ++k) chosen.push_back(at_start[k]);
  }
  if (chosen.empty()) return hits;
  std::vector<HitRef> refs;
  refs.reserve(chosen.size());
  for (const Pair& pair : chosen) refs.push_back(HitRef{pair.playlist_id, pair.programme, pair.channel});
  KR_TRY_ASSIGN(auto rows, read_hit_rows(db, refs, pattern, now));
  for (size_t k = 0; k < chosen.size(); ++k) {
    const Guide::Item& item = items[chosen[k].item];
    const List::Entry& entry = channels_.entries[chosen[k].entry];
    const std::optional<Programme>& p = rows[k].programme;
    const std::optional<Channel>& c = rows[k].channel;
    const std::optional<std::string> group =
        entry.group >= 0 ? std::optional(channels_.groups[static_cast<size_t>(entry.group)]) : std::nullopt;
    // A row changed since the lists were read: the library's rows decide alone.
    if (!p || !c || p->start != chosen[k].start || p->epg_id != guide_.channels[item.channel].second ||
        c->playlist_id != chosen[k].playlist_id || c->epg_id != p->epg_id ||
        static_cast<int64_t>(c->position) != entry.position || c->group_name != group)
      return programmes_from_rows(db, matched, pattern, now, count, profile_id);
    hits.push_back(ProgrammeHit{*c, *p});
  }
  return hits;
}

Result<std::vector<ProgrammeHit>> NameIndex::programmes_from_rows(Db& db, const TitleMatches& matched,
                                                                  std::string_view pattern, int64_t now, uint32_t count,
                                                                  int64_t profile_id) {
  std::vector<ProgrammeHit> hits;
  // The candidates go to the library in batches in start order; a batch never splits one start, so the hits
  // of each batch come after those of the batch before, and the first `count` hits are the guide search's.
  std::vector<ProgrammeRef> batch;
  size_t batch_size = 128;
  const auto flush = [&]() -> Status {
    KR_TRY_ASSIGN(auto found, programme_hits_by_ids(db, batch, pattern, now, count - static_cast<uint32_t>(hits.size()),
                                                    profile_id));
    for (ProgrammeHit& hit : found) {
      if (hits.size() == count) break;
      hits.push_back(std::move(hit));
    }
    batch.clear();
    batch_size *= 4;
    return {};
  };
  // A programme no channel shows cannot be a hit: only the shown ones are walked, and the library is not
  // asked about the others.
  const auto& items = guide_.items;
  const auto& shown = guide_.shown;
  StartCursor starts(guide_);
  for (size_t i = 0; i < shown.size() && hits.size() < count; ++i) {
    const Guide::Item& item = items[shown[i]];
    const int64_t start = starts.of(shown[i]);
    if (!matched.has(item.title) || guide_.stop(item, start) <= now) continue;
    batch.push_back(ProgrammeRef{guide_.channels[item.channel].first, guide_.rowid(item)});
    const bool start_ends = i + 1 == shown.size() || starts.of(shown[i + 1]) != start;
    if (batch.size() >= batch_size && start_ends) KR_TRY_VOID(flush());
  }
  if (!batch.empty() && hits.size() < count) KR_TRY_VOID(flush());
  return hits;
}

}  // namespace kr
