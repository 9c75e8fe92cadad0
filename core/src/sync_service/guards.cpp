#include "sync_service/guards.h"

#include <algorithm>
#include <set>

#include "base/clock.h"

namespace kr::sync {

std::vector<SyncAccount> local_accounts(SyncService& service, const std::vector<Playlist>& playlists) {
  std::vector<SyncAccount> out;
  for (const Playlist& p : playlists) {
    std::optional<std::string> password;
    if (p.kind == PlaylistKind::Xtream && service.credentials) password = service.credentials(p.id);
    const auto identity = account_identity(p.kind, p.url, p.username, password);
    if (!identity) continue;
    const Bytes digest = sha256(as_bytes(*identity));
    std::optional<std::pair<std::string, Bytes>> cached;
    {
      std::lock_guard lock(service.key_cache_mutex);
      if (auto it = service.key_cache.find(digest); it != service.key_cache.end()) cached = it->second;
    }
    if (!cached) {
      AccountKeys keys = derive_account_keys(*identity);
      cached = std::make_pair(keys.account_id, keys.account_key);
      std::lock_guard lock(service.key_cache_mutex);
      service.key_cache[digest] = *cached;
    }
    out.push_back(SyncAccount{cached->first, p.id, cached->second});
  }
  return out;
}

std::vector<std::string> shared_account_ids(const std::vector<SyncAccount>& accounts,
                                            const std::vector<std::string>& ids) {
  const std::set<std::string> wanted(ids.begin(), ids.end());
  std::vector<std::string> out;
  for (const SyncAccount& a : accounts)
    if (wanted.contains(a.account_id)) out.push_back(a.account_id);
  return out;
}

std::vector<SyncAccount> keep_accounts(const std::vector<SyncAccount>& accounts, const std::vector<std::string>& ids) {
  const std::set<std::string> wanted(ids.begin(), ids.end());
  std::vector<SyncAccount> out;
  for (const SyncAccount& a : accounts)
    if (wanted.contains(a.account_id)) out.push_back(a);
  return out;
}

std::vector<std::string> sorted_unique(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

bool accept_fresh_request(SyncService& service, int64_t ts, const std::string& nonce) {
  const int64_t now = now_ms();
  // Compared without overflow: a ts near either end of the range is simply stale.
  if (ts < now - kFreshnessMs || ts > now + kFreshnessMs) return false;
  std::lock_guard lock(service.nonce_mutex);
  if (std::find(service.nonces.begin(), service.nonces.end(), nonce) != service.nonces.end()) return false;
  service.nonces.push_back(nonce);
  while (service.nonces.size() > kNonceWindow) service.nonces.pop_front();
  return true;
}

std::expected<uint32_t, std::string> apply_incoming_changes(SyncService& service, Db& db, const AccountMaps& maps,
                                                            const SyncChanges& changes) {
  if (changes.empty()) return 0u;
  {
    std::lock_guard lock(service.quiet_mutex);
    service.quiet_until = now_ms() + 60'000;
  }
  auto applied = apply_sync_changes(db, maps, changes);
  {
    std::lock_guard lock(service.quiet_mutex);
    service.quiet_until = now_ms() + 2'000;
  }
  if (!applied) return std::unexpected(display_core_error(applied.error()));
  return *applied;
}

bool in_quiet_window(SyncService& service, int64_t now) {
  std::lock_guard lock(service.quiet_mutex);
  return now < service.quiet_until;
}

}  // namespace kr::sync
