#pragma once
// What this device answers to a peer's greeting, state request and apply request, and the record-keeping
// both sides of an exchange share.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sync/messages.h"
#include "sync_service/service.h"

namespace kr::sync {

struct ServedReply {
  uint16_t status = 200;
  std::string body;
};

// Takes the body, so a large one is let go as soon as it has been read.
ServedReply serve_sync_request(const SyncServicePtr& service, const std::string& path, std::string body);

// A greeting: a new device is held in memory only (as of another account, or as claiming this one's); a
// known one keeps its entry as it is, whatever the greeting says.
void record_peer_hello(SyncService& service, const std::string& id, const std::string& name, const std::string& kind,
                       bool same_account);
// After a successful sealed exchange: the known peer, or the device that greeted as the same account (which
// becomes known and is saved, pushing out the known device synced least lately past kMaxKnownPeers), is stamped with
// now and takes the name and kind its sealed message carried, if it carried them; an id that never greeted changes
// nothing.
void mark_peer_synced(SyncService& service, const std::string& id, const std::optional<SenderLabel>& sender);
void save_peers(SyncService& service);
// Removes the base files of the devices no longer known.
void remove_unknown_base_files(SyncService& service);

BaseMap load_peer_base(SyncService& service, const std::string& peer_id);
void save_peer_base(SyncService& service, const std::string& peer_id, const BaseMap& base);

}  // namespace kr::sync
