#pragma once
// One favourite, history entry or watch-later entry as it travels between devices, and a batch of
// changes. References are portable: the account id in place of the local playlist id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/json_reader.h"

namespace kr::sync {

// The longest text of an entry a peer may send. The library's own texts are within their readers' caps, far
// shorter; a message holding a longer one is refused whole, as any other fault of it is.
inline constexpr size_t kMaxEntryTextBytes = 1'048'576;

struct WFav {
  std::string kind;
  std::string ref;
  int64_t added_at = 0;
  bool operator==(const WFav&) const = default;
};

struct WHist {
  std::string kind;
  std::string ref;
  std::string title;
  int64_t last_watched_at = 0;
  int64_t position_ms = 0;
  int64_t duration_ms = 0;
  int64_t total_watch_ms = 0;
  bool operator==(const WHist&) const = default;
};

struct WLater {
  std::string ref;
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  std::string title;
  std::string channel_name;
  std::optional<std::string> epg_id;
  std::optional<std::string> description;
  int64_t added_at = 0;
  bool operator==(const WLater&) const = default;
};

struct SyncEntry {
  std::string key;
  std::string p;  // the profile's normalised name
  int64_t ts = 0;
  std::optional<WFav> f;
  std::optional<WHist> h;
  std::optional<WLater> w;
  bool operator==(const SyncEntry&) const = default;
};

struct SyncChanges {
  std::vector<SyncEntry> upserts;
  std::vector<SyncEntry> deletes;
  bool empty() const { return upserts.empty() && deletes.empty(); }
  bool operator==(const SyncChanges&) const = default;
};

// Surrounding Unicode white space removed, then the full lower-case mapping.
std::string normalize_profile_name(std::string_view name);

// The most items of any list one message holds (entries, profiles, accounts) and the members of one object
// (a base): several times what the largest library holds (a backup's lists together); a message with more is
// refused whole, as soon as the reader meets the first item past the cap.
inline constexpr size_t kMaxSyncListItems = 400'000;
inline constexpr JsonLimits kSyncLimits{kMaxSyncListItems, kMaxSyncListItems, true};

// What a peer's entry may store, as the program's own writers store it: a kind they write, a reference within
// its cap, times between 1970 and 2100, positions and durations that a playback can have and a watch-later
// entry that ends after it starts and lasts at most 31 days. False when the entry is to be left out; its texts
// are cut to the library's caps (a title at 4 KiB, a description at 64 KiB).
bool fit_entry(SyncEntry& e);

std::string favourite_key(std::string_view p, std::string_view kind, std::string_view ref);
std::string history_key(std::string_view p, std::string_view kind, std::string_view ref);
std::string watch_later_key(std::string_view p, std::string_view ref, int64_t start_ms);

// The writers stop, and say false, as soon as `out` holds more than `limit` bytes, so a list too long to
// send never takes the memory of its whole text.
bool write_entries(std::string& out, const std::vector<SyncEntry>& entries, size_t limit = SIZE_MAX);
bool write_changes(std::string& out, const SyncChanges& changes, size_t limit = SIZE_MAX);
// The length of one entry's text.
size_t written_entry_size(const SyncEntry& entry);

bool read_entry(const JsonNode& n, SyncEntry& out, JsonError& error);
bool read_entries(const JsonNode& n, std::vector<SyncEntry>& out, JsonError& error);
bool read_changes(const JsonNode& n, SyncChanges& out, JsonError& error);

}  // namespace kr::sync
