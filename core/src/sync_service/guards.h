#pragma once
// The accounts a device syncs under, and the guards around a sealed exchange: freshness and replay of a
// request, and the quiet window around applying a peer's changes.

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "db/playlists.h"
#include "sync/keys.h"
#include "sync/library.h"
#include "sync_service/service.h"

namespace kr::sync {

inline constexpr int64_t kFreshnessMs = 900'000;
// Far more than any run of exchanges asks for within the freshness span; when it is full, requests are
// refused until older ones go stale rather than forgetting one that could still be replayed.
inline constexpr size_t kMaxRememberedNonces = 20'000;

// The sync accounts of these playlists, in their order; keys are derived once per identity and run.
std::vector<SyncAccount> local_accounts(SyncService& service, const std::vector<Playlist>& playlists);
std::vector<std::string> shared_account_ids(const std::vector<SyncAccount>& accounts,
                                            const std::vector<std::string>& ids);
std::vector<SyncAccount> keep_accounts(const std::vector<SyncAccount>& accounts, const std::vector<std::string>& ids);
// Sorted byte by byte, repeats removed.
std::vector<std::string> sorted_unique(std::vector<std::string> ids);

// The nonces saved by earlier runs whose timestamps are still fresh.
std::deque<std::pair<int64_t, std::string>> load_request_nonces(const std::filesystem::path& sync_folder);
bool accept_fresh_request(SyncService& service, int64_t ts, const std::string& nonce);
// Applies a peer's changes; what was left out is said on standard error (the sync log), beginning with `peer`.
std::expected<SyncApplied, std::string> apply_incoming_changes(SyncService& service, Db& db, const AccountMaps& maps,
                                                               const SyncChanges& changes, std::string_view peer);
// True while a change of the library is taken as the result of a sync.
bool in_quiet_window(SyncService& service, int64_t now);

}  // namespace kr::sync
