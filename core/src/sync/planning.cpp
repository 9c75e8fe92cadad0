/*
 * Compares local and peer entries with the times in the base and plans what each side must store
 * or delete. plan_sync_changes keeps only entries of profiles both sides have, ordered by key;
 * merge_sync_states then walks the two maps in step. The plan's base is built anew, so a deleted
 * key drops out of it.
 */
#include "sync/planning.h"

#include <algorithm>
#include <set>

namespace kr::sync {

SyncPlan plan_sync_changes(const BaseMap& base, const std::vector<std::string>& local_profiles,
                           const std::unordered_map<std::string, SyncEntry>& local_entries,
                           const std::vector<std::string>& peer_profiles, const std::vector<SyncEntry>& peer_entries) {
  const std::set<std::string> peer_set(peer_profiles.begin(), peer_profiles.end());
  std::set<std::string, std::less<>> shared;
  for (const std::string& p : local_profiles)
    if (peer_set.contains(p)) shared.insert(p);

  std::map<std::string, const SyncEntry*> local, peer;
  for (const auto& [key, e] : local_entries)
    if (shared.contains(e.p)) local[key] = &e;
  for (const SyncEntry& e : peer_entries)
    if (shared.contains(e.p)) peer[e.key] = &e;
  return merge_sync_states(base, local, peer);
}

SyncPlan merge_sync_states(const BaseMap& base, const std::map<std::string, const SyncEntry*>& local,
                           const std::map<std::string, const SyncEntry*>& peer) {
  SyncPlan plan;
  auto l = local.begin();
  auto r = peer.begin();
  while (l != local.end() || r != peer.end()) {
    // Both flags are true on equal keys, and at least one always is, so every round moves on.
    const bool take_l = r == peer.end() || (l != local.end() && l->first <= r->first);
    const bool take_r = l == local.end() || (r != peer.end() && r->first <= l->first);
    const std::string& key = take_l ? l->first : r->first;
    const auto b = base.find(key);
    const bool has_base = b != base.end();
    if (take_l && take_r) {
      const SyncEntry& L = *l->second;
      const SyncEntry& R = *r->second;
      // The newer copy goes to the older side with the larger watch total: ts 200 with 5000 ms
      // against ts 100 with 9000 ms sends ts 200 with 9000 ms. Unless both have h, nothing is sent
      // and only the base takes the later time.
      if (L.h && R.h && L.ts != R.ts) {
        const int64_t total = std::max(L.h->total_watch_ms, R.h->total_watch_ms);
        SyncEntry newer = L.ts > R.ts ? L : R;
        newer.h->total_watch_ms = total;
        (L.ts > R.ts ? plan.there : plan.here).upserts.push_back(std::move(newer));
      }
      plan.base[key] = std::max(L.ts, R.ts);
    } else if (take_l) {
      const SyncEntry& L = *l->second;
      // The peer lacks this key. With a base time of 100, an entry of 100 counts as removed there
      // and is deleted here; one of 150 has changed since and is sent again.
      if (has_base && L.ts <= b->second) {
        plan.here.deletes.push_back(L);
      } else {
        plan.there.upserts.push_back(L);
        plan.base[key] = L.ts;
      }
    } else {
      const SyncEntry& R = *r->second;
      if (has_base && R.ts <= b->second) {
        plan.there.deletes.push_back(R);
      } else {
        plan.here.upserts.push_back(R);
        plan.base[key] = R.ts;
      }
    }
    if (take_l) ++l;
    if (take_r) ++r;
  }
  return plan;
}

}  // namespace kr::sync
