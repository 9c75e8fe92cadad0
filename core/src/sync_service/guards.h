#pragma once
// The accounts a device syncs under, and the guards around a sealed exchange: freshness and replay of a
// request, and the quiet window around applying a peer's changes.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "db/playlists.h"
#include "sync/keys.h"
#include "sync/library.h"
#include "sync_service/service.h"

namespace kr::sync {

inline constexpr int64_t kFreshnessMs = 900'000;
inline constexpr size_t kNonceWindow = 500;

// The sync accounts of these playlists, in their order; keys are derived once per identity and run.
std::vector<SyncAccount> local_accounts(SyncService& service, const std::vector<Playlist>& playlists);
std::vector<std::string> shared_account_ids(const std::vector<SyncAccount>& accounts,
                                            const std::vector<std::string>& ids);
std::vector<SyncAccount> keep_accounts(const std::vector<SyncAccount>& accounts, const std::vector<std::string>& ids);
// Sorted byte by byte, repeats removed.
std::vector<std::string> sorted_unique(std::vector<std::string> ids);

bool accept_fresh_request(SyncService& service, int64_t ts, const std::string& nonce);
std::expected<uint32_t, std::string> apply_incoming_changes(SyncService& service, Db& db, const AccountMaps& maps,
                                                            const SyncChanges& changes);
// True while a change of the library is taken as the result of a sync.
bool in_quiet_window(SyncService& service, int64_t now);

}  // namespace kr::sync
