#include "sync_service/exchange.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "db/database.h"
#include "sync/keys.h"
#include "sync/library.h"
#include "sync/messages.h"
#include "sync/planning.h"
#include "sync/protocol.h"
#include "sync_service/guards.h"
#include "sync_service/server.h"
#include "sync_service/transport.h"

namespace kr::sync {

namespace {

using Outcome = std::expected<void, std::string>;

Outcome failure(std::string text) { return std::unexpected(std::move(text)); }

int64_t last_sync_of(SyncService& service, const std::string& id) {
  std::lock_guard lock(service.known_mutex);
  for (const Peer& p : service.known)
    if (p.id == id) return p.last_sync_at;
  return 0;
}

// One request of the changes for the peer: a run of them (deletes first, then upserts) and whether the new
// base goes with it.
struct ApplyPart {
  size_t begin = 0, end = 0;
  bool with_base = false;
};

// The bytes the base's members take in a request, none beyond `limit`.
std::optional<size_t> base_size_within(const BaseMap& base, size_t limit) {
  size_t size = 0;
  std::string key;
  for (const auto& [k, v] : base) {
    key.clear();
    append_json_string(key, k);
    size += key.size() + 2 + std::to_string(v).size();  // the colon, and a comma
    if (size > limit) return std::nullopt;
  }
  return size;
}

// The parts that carry `there` and the new base within `limit` bytes each: one when it all fits; otherwise
// the changes in parts with an empty base and the last part with the whole base, so that a part that never
// arrives leaves the peer no base that claims entries it does not hold (an empty base only merges). None
// when the base alone, or one entry, does not fit.
std::optional<std::vector<ApplyPart>> plan_apply_parts(const ApplyRequest& request, size_t limit) {
  const SyncChanges& there = request.changes;
  const size_t total = there.deletes.size() + there.upserts.size();
  // Both list names and brackets are counted, and a comma for every entry.
  const size_t fixed = write_apply_request({request.ts, request.nonce, {}, {}, request.sender}).size() +
                       std::string_view(R"("upserts":[],"deletes":[],)").size();
  const auto base_size = base_size_within(request.base, limit);
  if (!base_size || fixed + *base_size >= limit) return std::nullopt;
  const size_t last_room = limit - fixed - *base_size, part_room = limit - fixed;
  std::vector<size_t> rest(total + 1, 0);  // bytes of the entries from i on
  for (size_t i = total; i-- > 0;) {
    const SyncEntry& e = i < there.deletes.size() ? there.deletes[i] : there.upserts[i - there.deletes.size()];
    rest[i] = rest[i + 1] + written_entry_size(e) + 1;
  }
  std::vector<ApplyPart> parts;
  size_t i = 0;
  while (rest[i] > last_room) {
    const size_t begin = i;
    while (i < total && rest[begin] - rest[i + 1] <= part_room && rest[i] > last_room) ++i;
    if (i == begin) return std::nullopt;
    parts.push_back({begin, i, false});
  }
  parts.push_back({i, total, true});
  return parts;
}

ApplyRequest apply_part(const ApplyRequest& request, const ApplyPart& part) {
  ApplyRequest out{now_ms(), new_nonce(), {}, {}, request.sender};
  const auto& deletes = request.changes.deletes;
  const auto& upserts = request.changes.upserts;
  for (size_t i = part.begin; i < part.end; ++i) {
    if (i < deletes.size())
      out.changes.deletes.push_back(deletes[i]);
    else
      out.changes.upserts.push_back(upserts[i - deletes.size()]);
  }
  if (part.with_base) out.base = request.base;
  return out;
}

}  // namespace

bool sync_is_due(int64_t now, int64_t last_sync_at, int64_t min_age) {
  // Compared without forming the age, which a last sync far in the past would overflow.
  return last_sync_at <= now && last_sync_at <= now - min_age;
}

Outcome call_peer_sync(const SyncServicePtr& service, std::string& peer_key, const PeerAddress& address) {
  SyncService& s = *service;
  auto db = open_database(s.database_path);
  if (!db) return failure(display_core_error(db.error()));
  auto playlists = list_playlists(*db);
  const auto local = local_accounts(s, playlists ? *playlists : std::vector<Playlist>{});
  if (local.empty()) return {};

  std::vector<std::string> ids;
  for (const auto& a : local) ids.push_back(a.account_id);
  auto hello_reply =
      post_json(s, address, kHelloPath, write_hello({1, s.device_id, s.device_name, s.kind, sorted_unique(ids)}));
  if (!hello_reply) return failure(hello_reply.error());
  auto hello = read_hello_reply(*hello_reply);
  if (!hello) return failure(hello.error());
  const auto shared = sorted_unique(shared_account_ids(local, hello->accounts));
  record_peer_hello(s, hello->id, hello->name, hello->kind, !shared.empty());
  if (hello->id != peer_key) {
    std::lock_guard lock(s.online_mutex);
    s.online.erase(peer_key);
    s.online[hello->id] = address;
    peer_key = hello->id;
  }
  if (shared.empty()) return {};

  const auto accounts = keep_accounts(local, shared);
  const Bytes key = session_key(accounts);
  const SenderLabel self{s.device_name, s.kind};
  auto state_text =
      post_sealed(s, address, kStatePath, hello->id, key, shared, write_state_request({now_ms(), new_nonce(), self}));
  if (!state_text) return failure(state_text.error());
  auto state = read_state_reply(*state_text);
  if (!state) return failure(state.error());

  const AccountMaps maps = build_account_maps(accounts);
  auto mine = export_sync_state(*db, maps);
  if (!mine) return failure(display_core_error(mine.error()));
  const BaseMap base = load_peer_base(s, hello->id);
  SyncPlan plan = plan_sync_changes(base, mine->profiles, mine->entries, state->profiles, state->entries);
  auto applied = apply_incoming_changes(s, *db, maps, plan.here, hello->id);
  if (!applied) return failure(applied.error());
  // What was left out here is not in the base: the next exchange neither takes it as synced nor has the
  // peer delete it.
  forget_left_out(plan.base, *applied);

  // What does not fit in one request goes in parts; the writing stops at the limit, so a library far too
  // large costs no more than one request's worth of text.
  const size_t limit = sealed_plaintext_limit(s.device_id, shared);
  ApplyRequest request{now_ms(), new_nonce(), std::move(plan.there), std::move(plan.base), self};
  std::optional<std::string> whole = write_apply_request_within(request, limit);
  std::vector<ApplyPart> parts{{0, 0, true}};
  if (!whole) {
    auto planned = plan_apply_parts(request, limit);
    if (!planned) return failure(kTooLargeHereText);
    parts = std::move(*planned);
  }
  for (const ApplyPart& part : parts) {
    std::optional<std::string> text = std::move(whole);
    if (!text) text = write_apply_request_within(apply_part(request, part), limit);
    if (!text) return failure(kTooLargeHereText);
    auto apply_reply = post_sealed(s, address, kApplyPath, hello->id, key, shared, *text);
    if (!apply_reply) return failure(apply_reply.error());
    // What the peer left out is not claimed by this side's base either.
    if (auto reply = read_apply_reply(*apply_reply))
      for (const std::string& left : reply->left_out) request.base.erase(left);
  }

  mark_peer_synced(s, hello->id, state->sender);
  save_peer_base(s, hello->id, request.base);
  std::fprintf(stderr, "synced with %s: here %zu+/%zu-, there %zu+/%zu-\n", hello->id.substr(0, 6).c_str(),
               plan.here.upserts.size(), plan.here.deletes.size(), request.changes.upserts.size(),
               request.changes.deletes.size());
  return {};
}

void sync_with_peer(const SyncServicePtr& service, std::string peer_key, unsigned attempt) {
  for (;; ++attempt) {
    if (service->closing) return;
    PeerAddress address;
    {
      std::lock_guard lock(service->online_mutex);
      const auto it = service->online.find(peer_key);
      if (it == service->online.end()) return;
      address = it->second;
    }
    Outcome outcome;
    {
      std::lock_guard exchange(service->exchange_mutex);
      outcome = call_peer_sync(service, peer_key, address);
    }
    if (outcome) {
      clear_last_sync_error(*service);
      publish_sync_status(*service);
      return;
    }
    if (outcome.error() == "busy" && attempt < 2) {
      const int64_t pause = 1500 + 14 * int64_t(system_random_bytes(1)[0]);
      if (!sync_sleep(*service, pause)) return;
      continue;
    }
    std::fprintf(stderr, "sync with %s: %s\n", peer_key.substr(0, 6).c_str(), outcome.error().c_str());
    set_last_sync_error(*service, outcome.error(), peer_key);
    return;
  }
}

void sync_online_peers(const SyncServicePtr& service, int64_t min_age_ms) {
  std::vector<std::string> keys;
  {
    std::lock_guard lock(service->online_mutex);
    for (const auto& [key, address] : service->online) keys.push_back(key);
  }
  const int64_t now = now_ms();
  for (const std::string& key : keys) {
    if (service->closing) return;
    if (sync_is_due(now, last_sync_of(*service, key), min_age_ms)) sync_with_peer(service, key, 0);
  }
}

void sync_now(const SyncServicePtr& service) {
  start_sync_thread(service, "sync now", [service] { sync_online_peers(service, 0); });
}

void watch_local_changes(const SyncServicePtr& service, uint64_t generation) {
  const auto current = [&] { return service->running && service->generation == generation && !service->closing; };
  int64_t last_pass = now_ms(), last_publish = last_pass;
  auto db = open_database(service->database_path);
  std::string previous;
  std::optional<int64_t> pending;
  while (current()) {
    if (!sync_sleep(*service, 1000) || !current()) break;
    const int64_t now = now_ms();
    if (db) {
      auto f = sync_fingerprint(*db);
      std::string fingerprint = f ? std::move(*f) : std::string();
      if (fingerprint != previous) {
        if (!previous.empty() && !in_quiet_window(*service, now)) pending = now;
        previous = std::move(fingerprint);
      }
    }
    if (pending && now - *pending >= kQuietAfterChangeMs) {
      pending.reset();
      sync_online_peers(service, 0);
    }
    // "synced just now" and who is on the network age without any event.
    if (now - last_publish >= kRepublishMs) {
      publish_sync_status(*service);
      last_publish = now;
    }
    if (now - last_pass >= kPeriodicPassMs) {
      sync_online_peers(service, kPeriodicMinAgeMs);
      last_pass = now;
    }
  }
}

void follow_discovery_events(const std::shared_ptr<DiscoveryChannel>& channel, const SyncServicePtr& service) {
  std::map<std::string, std::string> names;
  while (auto event = channel->next()) {
    if (!service->running || service->closing) return;
    if (event->kind == DiscoveryEvent::Kind::Removed) {
      const auto it = names.find(event->full_name);
      if (it == names.end()) continue;
      {
        std::lock_guard lock(service->online_mutex);
        service->online.erase(it->second);
      }
      names.erase(it);
      publish_sync_status(*service);
      continue;
    }
    const auto txt = event->txt.find("id");
    if (txt == event->txt.end()) continue;
    const std::string id = txt->second && is_valid_utf8(*txt->second) ? *txt->second : std::string();
    if (id == service->device_id) continue;
    const auto v4 = std::find_if(event->addresses.begin(), event->addresses.end(),
                                 [](const ResolvedAddress& a) { return a.ipv4 && a.usable; });
    if (v4 == event->addresses.end()) continue;
    names[event->full_name] = id;
    {
      std::lock_guard lock(service->online_mutex);
      const PeerAddress address{v4->text, event->port};
      service->unreachable.erase(address_key(address));
      service->online[id] = address;
    }
    publish_sync_status(*service);
    if (sync_is_due(now_ms(), last_sync_of(*service, id), kDiscoveredMinAgeMs + 1)) sync_with_peer(service, id, 0);
  }
}

void sync_fixed_peer(const SyncServicePtr& service, const std::string& host, uint16_t port) {
  const std::string key = "addr:" + host + ":" + std::to_string(port);
  {
    std::lock_guard lock(service->online_mutex);
    service->online[key] = PeerAddress{host, port};
  }
  sync_with_peer(service, key, 0);
}

}  // namespace kr::sync
