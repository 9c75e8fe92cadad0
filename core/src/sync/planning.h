#pragma once
// The three-way merge of one exchange: this device's entries, the peer's, and the base the two last agreed
// on. Pure; never fails.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "sync/entries.h"
#include "sync/messages.h"

namespace kr::sync {

struct SyncPlan {
  SyncChanges here;   // to apply on this device
  SyncChanges there;  // to send to the peer
  BaseMap base;       // what both hold afterwards
};

SyncPlan plan_sync_changes(const BaseMap& base, const std::vector<std::string>& local_profiles,
                           const std::unordered_map<std::string, SyncEntry>& local_entries,
                           const std::vector<std::string>& peer_profiles, const std::vector<SyncEntry>& peer_entries);

// Both maps already limited to the shared profiles; keys walked in ascending byte order.
SyncPlan merge_sync_states(const BaseMap& base, const std::map<std::string, const SyncEntry*>& local,
                           const std::map<std::string, const SyncEntry*>& peer);

}  // namespace kr::sync
