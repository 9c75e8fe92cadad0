/*
 * Answers the requests of other devices and keeps the record of which devices are known. A
 * greeting is answered in the clear and puts a new device on one of two in-memory lists; a sealed
 * request must name accounts this device holds and open under their key before it is read. A
 * successful apply moves a greeted device to the known list, which is saved, and stores the base
 * for the next sync. Locks nest in a fixed order: save_mutex before known_mutex, and known_mutex
 * before others_mutex.
 */
#include "sync_service/server.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "db/database.h"
#include "sync/keys.h"
#include "sync/library.h"
#include "sync/protocol.h"
#include "sync_service/guards.h"
#include "sync_service/peers.h"
#include "sync_service/transport.h"

namespace kr::sync {

namespace {

const ServedReply kRefused400{400, "{}"};
const ServedReply kRefused403{403, "{}"};

// The reason goes to standard error only; the peer gets a bare 400.
ServedReply failed(const std::string& path, const std::string& text) {
  std::fprintf(stderr, "sync request on %s failed: %s\n", path.c_str(), text.c_str());
  return kRefused400;
}

std::vector<SyncAccount> accounts_of_library(SyncService& service, Db& db) {
  auto playlists = list_playlists(db);
  // If the playlists cannot be listed, the device counts as having no accounts: a greeting then
  // shares none and a sealed request gets 403.
  return local_accounts(service, playlists ? *playlists : std::vector<Playlist>{});
}

ServedReply serve_hello(SyncService& service, const std::string& path, const std::string& body) {
  auto hello = read_hello(body);
  if (!hello) return failed(path, hello.error());
  // A greeting that carries this device's own id is refused before anything is recorded.
  if (hello->from == service.device_id) return kRefused400;
  auto db = open_database(service.database_path);
  if (!db) return failed(path, display_core_error(db.error()));
  const auto shared = sorted_unique(shared_account_ids(accounts_of_library(service, *db), hello->accounts));
  record_peer_hello(service, hello->from, hello->name, hello->kind, !shared.empty());
  return {200, write_hello_reply({1, service.device_id, service.device_name, service.kind, shared})};
}

ServedReply serve_sealed(SyncService& service, const std::string& path, std::string body) {
  auto sealed = read_sealed(body);
  // Frees the raw text at once, so a large body is not held next to its parsed form.
  body = std::string();
  if (!sealed) return failed(path, sealed.error());
  const std::vector<std::string> accounts = sorted_unique(sealed->accounts);
  auto db = open_database(service.database_path);
  if (!db) return failed(path, display_core_error(db.error()));
  const auto kept = keep_accounts(accounts_of_library(service, *db), accounts);
  std::vector<std::string> kept_ids;
  for (const auto& a : kept) kept_ids.push_back(a.account_id);
  // The kept ids are a subset of the named ones, so equal counts mean equal sets. A peer that
  // names A and B to a device holding only A gives 1 against 2 and is refused. The empty list is
  // tested apart because 0 equals 0.
  if (accounts.empty() || sorted_unique(kept_ids).size() != accounts.size()) return kRefused403;
  const Bytes key = session_key(kept);
  // Path, both device ids, sorted accounts and direction all go into the associated data, so both
  // sides must build it from the same values or the message does not open.
  const auto opened =
      open_message(key, sealed->data, message_aad(path, sealed->from, service.device_id, accounts, Direction::Request));
  sealed->data = std::string();
  // The same answer as for accounts not held, so the peer cannot tell the two cases apart.
  if (!opened) return kRefused403;

  // A second exchange is turned away with 409 instead of waiting. This comes before the nonce is
  // recorded, so a request refused as busy has not used up its nonce.
  std::unique_lock lock(service.exchange_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return {409, "{}"};
  const AccountMaps maps = build_account_maps(kept);
  std::string reply;
  if (path == kStatePath) {
    auto request = read_state_request(*opened);
    if (!request) return failed(path, request.error());
    // Checked only once the message has opened and parsed, so that requests without the key take
    // no room in the limited nonce list.
    if (!accept_fresh_request(service, request->ts, request->nonce)) return kRefused403;
    auto state = export_sync_state(*db, maps);
    if (!state) return failed(path, display_core_error(state.error()));
    StateReply out;
    out.sender = SenderLabel{service.device_name, service.kind};
    out.profiles = std::move(state->profiles);
    out.entries.reserve(state->entries.size());
    for (auto& [k, e] : state->entries) out.entries.push_back(std::move(e));
    // The map's leftover nodes are released before the reply text is built, which may be large.
    state->entries = {};
    // The device id and the accounts travel in the same envelope as the sealed text, so the room
    // left for the state depends on them.
    auto text = write_state_reply_within(out, sealed_plaintext_limit(service.device_id, accounts));
    if (!text) {
      std::fprintf(stderr, "sync request on %s failed: the state of %zu entries is larger than one reply can carry\n",
                   path.c_str(), out.entries.size());
      return {400, std::string(kTooLargeReply)};
    }
    reply = std::move(*text);
  } else {
    // The routing in serve_sync_request lets only two paths through, so this branch is the apply
    // request.
    auto request = read_apply_request(*opened);
    if (!request) return failed(path, request.error());
    if (!accept_fresh_request(service, request->ts, request->nonce)) return kRefused403;
    auto applied = apply_incoming_changes(service, *db, maps, request->changes, sealed->from);
    if (!applied) return failed(path, applied.error());
    // Must come before save_peer_base, which ignores unknown ids: this call is what makes a device
    // that has only greeted known.
    mark_peer_synced(service, sealed->from, request->sender);
    // Has to run before left_out is moved into the reply below.
    forget_left_out(request->base, *applied);
    // A base claims only what both devices hold: a key this library does not hold (left out in an earlier
    // part, or never sent) is no shared entry, however many the peer lists.
    auto held = export_sync_state(*db, maps);
    if (!held) return failed(path, display_core_error(held.error()));
    // If the peer lists k1 and k2 and the library holds only k1 after the apply, the saved base
    // has k1 alone.
    std::erase_if(request->base, [&held](const auto& member) { return !held->entries.contains(member.first); });
    save_peer_base(service, sealed->from, request->base);
    reply = write_apply_reply({static_cast<int32_t>(applied->changed), std::move(applied->left_out)});
  }
  // Sealing needs only local values, so the next exchange need not wait for it.
  lock.unlock();
  const std::string aad = message_aad(path, sealed->from, service.device_id, accounts, Direction::Reply);
  return {200, write_sealed({service.device_id, accounts, seal_message(key, reply, aad)})};
}

template <class List>
void remove_id(List& list, const std::string& id) {
  list.erase(std::remove_if(list.begin(), list.end(), [&id](const Peer& p) { return p.id == id; }), list.end());
}

void remember(std::deque<Peer>& list, Peer peer) {
  // A device that greets again moves to the back, so the front is the one whose last greeting is
  // oldest, and it goes first when the list is full.
  remove_id(list, peer.id);
  list.push_back(std::move(peer));
  while (list.size() > kMaxRememberedPeers) list.pop_front();
}

}  // namespace

ServedReply serve_sync_request(const SyncServicePtr& service, const std::string& path, std::string body) {
  if (!service->enabled) return kRefused403;
  if (path == kHelloPath) return serve_hello(*service, path, body);
  if (path == kStatePath || path == kApplyPath) return serve_sealed(*service, path, std::move(body));
  return {404, "{}"};
}

void record_peer_hello(SyncService& service, const std::string& id, const std::string& name, const std::string& kind,
                       bool same_account) {
  {
    // mark_peer_synced takes these two mutexes in the same order; reversing it in one place could
    // deadlock.
    std::lock_guard known(service.known_mutex);
    std::lock_guard others(service.others_mutex);
    const bool is_known =
        std::any_of(service.known.begin(), service.known.end(), [&id](const Peer& p) { return p.id == id; });
    // Anyone can send a greeting with any id (ids travel in the multicast DNS records, account ids in the
    // clear): it changes nothing remembered, and a new device is saved only once a sealed exchange proves
    // it holds the account (mark_peer_synced). The name and kind of a known peer come only from its sealed
    // messages.
    if (!is_known) {
      Peer peer{id, take_chars(name, 60), take_chars(kind, 10), 0, same_account};
      if (same_account) {
        // A device is on one of the two lists at most, so it changes lists when a later greeting
        // gives another answer about the account.
        remove_id(service.other_account, id);
        remember(service.unproved, std::move(peer));
      } else {
        remove_id(service.unproved, id);
        remember(service.other_account, std::move(peer));
      }
    }
  }
  // Called after the locks are released, because sync_status takes the same mutexes.
  publish_sync_status(service);
}

void mark_peer_synced(SyncService& service, const std::string& id, const std::optional<SenderLabel>& sender) {
  bool changed = false, pushed_out = false;
  {
    std::lock_guard known(service.known_mutex);
    auto it = std::find_if(service.known.begin(), service.known.end(), [&id](const Peer& p) { return p.id == id; });
    if (it == service.known.end()) {
      // A device that greeted as the same account has now proved it: it is remembered from here on.
      std::lock_guard others(service.others_mutex);
      const auto greeted =
          std::find_if(service.unproved.begin(), service.unproved.end(), [&id](const Peer& p) { return p.id == id; });
      if (greeted != service.unproved.end()) {
        if (service.known.size() >= kMaxKnownPeers) {
          // The device synced least lately is forgotten, and its base file goes when the list is saved.
          service.known.erase(
              std::min_element(service.known.begin(), service.known.end(),
                               [](const Peer& a, const Peer& b) { return a.last_sync_at < b.last_sync_at; }));
          pushed_out = true;
        }
        service.known.push_back(std::move(*greeted));
        service.unproved.erase(greeted);
        // The erase and push_back above may invalidate `it`, so it is set again to the new last
        // entry, which the code below then stamps.
        it = std::prev(service.known.end());
      }
    }
    if (it != service.known.end()) {
      if (sender) {
        it->name = take_chars(sender->name, 60);
        it->kind = take_chars(sender->kind, 10);
      }
      it->last_sync_at = now_ms();
      it->same_account = true;
      changed = true;
    }
  }
  if (changed) {
    // Outside the block above on purpose: save_peers takes save_mutex first and known_mutex
    // second, so calling it with known_mutex held would reverse that order.
    save_peers(service);
    // The newest try worked, whichever device started it: an older failure is no longer the news.
    clear_last_sync_error(service);
  }
  if (pushed_out) remove_unknown_base_files(service);
  publish_sync_status(service);
}

void remove_unknown_base_files(SyncService& service) {
  std::vector<std::string> known_ids;
  {
    std::lock_guard lock(service.known_mutex);
    for (const Peer& p : service.known) known_ids.push_back(p.id);
  }
  std::lock_guard order(service.save_mutex);
  remove_other_base_files(service.sync_folder, known_ids);
}

void save_peers(SyncService& service) {
  // Taken before the list is copied. Otherwise a slow save could write its older copy over a newer
  // one.
  std::lock_guard order(service.save_mutex);
  std::vector<Peer> copy;
  {
    std::lock_guard lock(service.known_mutex);
    copy = service.known;
  }
  save_peers_file(service.sync_folder, copy);
}

BaseMap load_peer_base(SyncService& service, const std::string& peer_id) {
  return load_peer_base_file(service.sync_folder, peer_id);
}

void save_peer_base(SyncService& service, const std::string& peer_id, const BaseMap& base) {
  // Only a device the program knows keeps a base: a sender id of its own choosing must not leave a file each.
  std::vector<std::string> known_ids;
  {
    std::lock_guard lock(service.known_mutex);
    for (const Peer& p : service.known) known_ids.push_back(p.id);
  }
  if (std::find(known_ids.begin(), known_ids.end(), peer_id) == known_ids.end()) return;
  std::lock_guard order(service.save_mutex);
  if (!save_peer_base_file(service.sync_folder, peer_id, base))
    std::fprintf(stderr,
                 "sync with %s: the base of %zu entries is larger than a base is kept, so the next sync "
                 "only merges\n",
                 peer_id.substr(0, 6).c_str(), base.size());
  // The saved peer is in known_ids, so its own file stays while those of forgotten devices are
  // cleared on each save.
  remove_other_base_files(service.sync_folder, known_ids);
}

}  // namespace kr::sync
