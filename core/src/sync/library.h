#pragma once
// The bridge between the library tables and sync entries: export, the cheap fingerprint the change watch
// polls, and the apply of a peer's changes in one transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/database.h"
#include "sync/entries.h"
#include "sync/keys.h"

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
Result<uint32_t> apply_sync_changes(Db& db, const AccountMaps& maps, const SyncChanges& changes);

}  // namespace kr::sync
