#pragma once
// The client side of sync: when this device starts an exchange, with which peers, and the exchange itself.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "sync_service/discovery.h"
#include "sync_service/service.h"

namespace kr::sync {

inline constexpr int64_t kDiscoveredMinAgeMs = 15'000;
inline constexpr int64_t kPeriodicPassMs = 120'000;
inline constexpr int64_t kPeriodicMinAgeMs = 115'000;
inline constexpr int64_t kQuietAfterChangeMs = 3'000;
inline constexpr int64_t kRepublishMs = 60'000;

struct ExchangeCounts {
  size_t here_upserts = 0, here_deletes = 0, there_upserts = 0, there_deletes = 0;
};

// Runs one exchange. Once the peer has greeted, `peer_key` becomes its device id (the online entry moves
// with it), so a retry finds the peer again.
std::expected<void, std::string> call_peer_sync(const SyncServicePtr& service, std::string& peer_key,
                                                const PeerAddress& address);
void sync_with_peer(const SyncServicePtr& service, std::string peer_key, unsigned attempt);
void sync_online_peers(const SyncServicePtr& service, int64_t min_age_ms);
void sync_now(const SyncServicePtr& service);
// Due when at least `min_age` has passed; a last sync ahead of the clock (it went back) waits for its time,
// so a clock set back does not start a sync with every peer.
bool sync_is_due(int64_t now, int64_t last_sync_at, int64_t min_age);
void watch_local_changes(const SyncServicePtr& service, uint64_t generation);
void follow_discovery_events(const std::shared_ptr<DiscoveryChannel>& channel, const SyncServicePtr& service);
void sync_fixed_peer(const SyncServicePtr& service, const std::string& host, uint16_t port);

}  // namespace kr::sync
