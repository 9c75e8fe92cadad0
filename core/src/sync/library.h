#pragma once
// The bridge between the library tables and sync entries: export, the cheap fingerprint the change watch
// polls, and the apply of a peer's changes in one transaction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/database.h"
#include "sync/entries.h"
#include "sync/keys.h"
#include "sync/messages.h"

namespace kr::sync {

struct AccountMaps {
  std::unordered_map<int64_t, std::string> by_playlist;
  std::unordered_map<std::string, int64_t> by_account;  // the lowest playlist id of an account
};

struct LocalSyncState {
  std::vector<std::string> profiles;  // normalised names, sorted, unique
  std::unordered_map<std::string, SyncEntry> entries;
};

AccountMaps build_account_maps(const std::vector<SyncAccount>& accounts);
std::optional<std::string> to_portable_ref(const std::unordered_map<int64_t, std::string>& by_playlist,
                                           std::string_view ref);
std::optional<std::string> to_local_ref(const std::unordered_map<std::string, int64_t>& by_account,
                                        std::string_view ref);

// Newer wins; on equal times the entry already there stays.
void merge_sync_entry(std::unordered_map<std::string, SyncEntry>& entries, SyncEntry entry);

Result<LocalSyncState> export_sync_state(Db& db, const AccountMaps& maps);
Result<std::string> sync_fingerprint(Db& db);
// What an apply changed, and the upserts it left out: their keys, which the base must not claim (so neither
// side takes them as synced, and the other device is never told to delete them), and why.
struct SyncApplied {
  uint32_t changed = 0;
  std::vector<std::string> left_out;
  size_t unfit = 0;  // not as this program's writers store it, or of no profile or account of this library
  // Of the favourites, history and watch-later lists: past a profile's or the library's count, or past the
  // bytes of text a sync may bring a profile.
  std::array<size_t, 3> full{};
  std::array<size_t, 3> too_long{};
};

// Upserts keep to the caps of the lists (db/list_caps.h): an entry for a channel this library has not
// imported yet is kept, as a device may know more, and counts.
Result<SyncApplied> apply_sync_changes(Db& db, const AccountMaps& maps, const SyncChanges& changes);
// What an apply left out and why, for the sync log ("left out 50,000 favourites: …"); empty when nothing was.
std::string left_out_text(const SyncApplied& applied);
// The base without the keys an apply left out.
void forget_left_out(BaseMap& base, const SyncApplied& applied);

}  // namespace kr::sync
