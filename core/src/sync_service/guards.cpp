/*
 * Works out which sync accounts the local playlists belong to, and decides whether a request or a
 * library change should be acted on. Derived keys are cached in the service under key_cache_mutex.
 * Accepted nonces are held in the service and written out with each acceptance, so a later run can
 * load them again. Applying a peer's changes moves a deadline in the service, which
 * in_quiet_window compares with the caller's time.
 */
#include "sync_service/guards.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/clock.h"
#include "base/text.h"
#include "crypto/crypto.h"
#include "providers/provider.h"
#include "sync_service/peers.h"

namespace kr::sync {

std::vector<SyncAccount> local_accounts(SyncService& service, const std::vector<Playlist>& playlists) {
  std::vector<SyncAccount> out;
  for (const Playlist& p : playlists) {
    const auto identity = provider(p.kind).sync_identity(p, [&]() -> std::optional<std::string> {
      if (!service.credentials) return std::nullopt;
      return service.credentials(p.id);
    });
    if (!identity) continue;
    const Bytes digest = sha256(as_bytes(*identity));
    std::optional<std::pair<std::string, Bytes>> cached;
    {
      std::lock_guard lock(service.key_cache_mutex);
      if (auto it = service.key_cache.find(digest); it != service.key_cache.end()) cached = it->second;
    }
    // The mutex is not held while keys are derived, so two threads that miss at once both derive
    // them, and the later store overwrites the earlier one.
    if (!cached) {
      AccountKeys keys = derive_account_keys(*identity);
      cached = std::make_pair(keys.account_id, keys.account_key);
      std::lock_guard lock(service.key_cache_mutex);
      service.key_cache[digest] = *cached;
    }
    // Two playlists with one identity give two entries with the same account_id, so callers that
    // need a set of ids pass them through sorted_unique.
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
  // std::unique drops only adjacent repeats, so the sort has to come first.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

namespace {

bool is_fresh(int64_t ts, int64_t now) {
  // Compared without overflow: a ts near either end of the range is simply stale.
  return ts >= now - kFreshnessMs && ts <= now + kFreshnessMs;
}

std::filesystem::path nonces_path(const std::filesystem::path& sync_folder) { return sync_folder / "request-nonces"; }

}  // namespace

std::deque<std::pair<int64_t, std::string>> load_request_nonces(const std::filesystem::path& sync_folder) {
  std::deque<std::pair<int64_t, std::string>> out;
  const auto text = read_whole_file(nonces_path(sync_folder));
  if (!text) return out;
  const int64_t now = now_ms();
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    // A last line without a newline is still read: the rest becomes empty and the loop ends after
    // it.
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const auto ts = parse_decimal<int64_t>(line.substr(0, space));
    if (ts && is_fresh(*ts, now)) out.emplace_back(*ts, std::string(line.substr(space + 1)));
  }
  return out;
}

bool accept_fresh_request(SyncService& service, int64_t ts, const std::string& nonce) {
  const int64_t now = now_ms();
  if (!is_fresh(ts, now)) return false;
  // The digest has a fixed form whatever the nonce contains, so a space or newline in a nonce
  // cannot break the line format of the saved file.
  const std::string digest = sha256_hex(nonce);
  // Held from the lookup through the file write: of two requests with the same nonce only one gets
  // in, and saves follow the order of the list.
  std::lock_guard lock(service.nonce_mutex);
  auto& seen = service.nonces;
  // A nonce is kept for as long as its timestamp would pass the check above; after that the timestamp alone
  // refuses it.
  std::erase_if(seen, [now](const auto& entry) { return !is_fresh(entry.first, now); });
  if (std::any_of(seen.begin(), seen.end(), [&digest](const auto& entry) { return entry.second == digest; }))
    return false;
  if (seen.size() >= kMaxRememberedNonces) return false;
  seen.emplace_back(ts, digest);
  std::string text;
  for (const auto& [t, d] : seen) text.append(std::to_string(t)).append(" ").append(d).append("\n");
  (void)write_file_replacing(nonces_path(service.sync_folder), text);
  return true;
}

std::expected<SyncApplied, std::string> apply_incoming_changes(SyncService& service, Db& db, const AccountMaps& maps,
                                                               const SyncChanges& changes, std::string_view peer) {
  if (changes.empty()) return SyncApplied{};
  {
    std::lock_guard lock(service.quiet_mutex);
    // A long deadline covers the apply while it runs; afterwards it is shortened, on failure too.
    // An apply that ends at 5,000 sets 7,000, so 6,999 is still quiet and 7,000 is not.
    service.quiet_until = now_ms() + 60'000;
  }
  auto applied = apply_sync_changes(db, maps, changes);
  {
    std::lock_guard lock(service.quiet_mutex);
    service.quiet_until = now_ms() + 2'000;
  }
  if (!applied) return std::unexpected(display_core_error(applied.error()));
  if (const std::string text = left_out_text(*applied); !text.empty())
    std::fprintf(stderr, "sync with %s: %s\n", std::string(peer.substr(0, 6)).c_str(), text.c_str());
  return std::move(*applied);
}

bool in_quiet_window(SyncService& service, int64_t now) {
  std::lock_guard lock(service.quiet_mutex);
  return now < service.quiet_until;
}

}  // namespace kr::sync
