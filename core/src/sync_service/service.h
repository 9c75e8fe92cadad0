#pragma once
// The one object of LAN sync: this device's identity, the switch, the peers known and online, the
// listener and discovery state and the status the settings page shows. Shared by reference count between
// the UI thread and the service's own threads; every mutable field has its own lock.

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "crypto/crypto.h"
#include "sync_service/discovery.h"
#include "sync_service/peers.h"

namespace kr::sync {

struct PeerAddress {
  std::string host;
  uint16_t port = 0;
  bool operator==(const PeerAddress&) const = default;
};

struct PeerRow {
  std::string id;
  std::string name;
  std::string kind;
  int64_t last_sync_at = 0;
  bool same_account = false;
  bool online = false;
  bool operator==(const PeerRow&) const = default;
};

struct SyncStatus {
  std::vector<PeerRow> peers;
  std::optional<std::string> last_error;
  bool enabled = false;
  bool running = false;
  // The device the last error is about: its id, or "addr:" and the address it was tried at; empty for none.
  std::string last_error_peer;
  std::string device_name;  // this device's own, as its peers list it
};

using CredentialLookup = std::function<std::optional<std::string>(int64_t playlist_id)>;
using StatusListener = std::function<void(const SyncStatus&)>;
// Starts a named thread; false when it could not be started. The application hands its worker registry in,
// so shutdown can wait for the sync threads.
using ThreadStarter = std::function<bool(std::string name, std::function<void()> body)>;

// Limits of the server; tests shorten the times.
struct ServerLimits {
  int receive_timeout_ms = 15'000;
  // The request line and headers: a peer sends them at once, so a connection that trickles them is cut.
  int head_limit_ms = 3'000;
  int request_limit_ms = 30'000;
  int send_timeout_ms = 15'000;
  // After the head the body must keep coming: past the grace, each byte received buys the time it takes at
  // the minimum rate (bytes a second; 0: no minimum), so a trickle is cut long before the request limit.
  int body_grace_ms = 2'000;
  int min_body_rate = 32 * 1024;
};

// A connection still reading its request; the accept loop may cut it to make room for another.
struct OpenReader {
  int fd = -1;
  std::string source;
};

// Whether a connection's source address is on a local network; tests put their own in.
using SourceCheck = std::function<bool(const sockaddr_storage&)>;

inline constexpr size_t kMaxRememberedPeers = 64;
// The known devices too: past it, the one synced least lately is forgotten with its base file.
inline constexpr size_t kMaxKnownPeers = kMaxRememberedPeers;
// A device that synced this long ago at most, and was not missed since, counts as on the network even when
// this one has no address for it (it started the sync itself).
inline constexpr int64_t kSeenLatelyMs = 255'000;

struct SyncService {
  std::filesystem::path database_path;
  std::filesystem::path sync_folder;
  std::string device_id;
  std::string kind;
  std::string device_name;
  CredentialLookup credentials;
  StatusListener status_listener;
  ThreadStarter start_thread;
  DiscoveryFactory discovery_factory;
  ServerLimits limits;
  SourceCheck local_source;

  std::mutex online_mutex;
  std::map<std::string, PeerAddress> online;
  // Addresses ("host:port") a connection lately failed to reach, with when; any answer from one takes it out.
  std::map<std::string, int64_t> unreachable;

  // What the network side was started with, so that switching sync on again starts it the same way.
  std::atomic<bool> announce{true};
  std::mutex fixed_mutex;
  std::vector<PeerAddress> fixed_peers;

  std::mutex known_mutex;
  std::vector<Peer> known;
  // Orders the writes of peers.json, so an older copy never lands after a newer one.
  std::mutex save_mutex;

  // Devices of other accounts met this run, and devices that greeted as the same account but have not yet
  // proved it with a sealed exchange: in memory only, oldest out beyond kMaxRememberedPeers each.
  std::mutex others_mutex;
  std::deque<Peer> other_account;
  std::deque<Peer> unproved;

  // Accepted request nonces (as digests) with their timestamps, kept while the timestamp is fresh and
  // saved in the sync folder, so neither a restart nor a run of other requests lets one be used again.
  std::mutex nonce_mutex;
  std::deque<std::pair<int64_t, std::string>> nonces;

  std::mutex key_cache_mutex;
  std::map<Bytes, std::pair<std::string, Bytes>> key_cache;

  std::mutex error_mutex;
  std::optional<std::string> last_error;
  std::string last_error_peer;

  std::mutex quiet_mutex;
  int64_t quiet_until = 0;

  // Connection threads running (each reading or answering one request); the sealed requests (and greetings
  // of addresses that lately proved themselves) being answered, and the other greetings; the source
  // addresses that have a connection open.
  std::atomic<unsigned> active_connections{0};
  std::atomic<unsigned> serving{0};
  std::atomic<unsigned> greeting{0};
  std::mutex sources_mutex;
  std::set<std::string> busy_sources;
  // Connections still reading their request, oldest first; the source addresses lately cut for sending too
  // slowly, and those whose sealed requests were lately served, each with when (steady clock, ms).
  std::mutex readers_mutex;
  std::deque<OpenReader> readers;
  std::set<int> cut_readers;  // cut, and their threads not yet past reading
  std::map<std::string, int64_t> slow_sources;
  std::map<std::string, int64_t> proved_sources;

  std::mutex discovery_mutex;
  std::shared_ptr<Discovery> discovery;

  std::mutex port_mutex;
  uint16_t port = 0;
  // The listening socket while its accept thread runs: a stop shuts it, so a start right after can bind the
  // same port again. The accept thread clears it before it closes the socket.
  std::mutex listener_mutex;
  int listener_fd = -1;

  std::mutex exchange_mutex;

  std::atomic<bool> enabled{true};
  std::atomic<bool> running{false};
  // Each start of the network side; a thread of an older start ends when it sees a newer one.
  std::atomic<uint64_t> generation{0};

  // Set once at program exit: exchanges in flight are cut and sleeping threads wake.
  std::atomic<bool> closing{false};
  std::mutex wake_mutex;
  std::condition_variable wake;
  std::mutex sockets_mutex;
  std::set<int> open_sockets;
};

using SyncServicePtr = std::shared_ptr<SyncService>;

struct SyncServiceOptions {
  std::filesystem::path database_path;
  std::filesystem::path sync_folder;
  std::string kind = "desktop";
  std::string device_name;
  CredentialLookup credentials;
  StatusListener status_listener;
  ThreadStarter start_thread;          // none: detached threads
  DiscoveryFactory discovery_factory;  // none: the system's discovery
  ServerLimits limits;
  SourceCheck local_source;  // none: loopback and the private, link-local and shared ranges
};

SyncServicePtr new_sync_service(SyncServiceOptions options);
// Switching on starts the network side as it was first started: announcing or not, with the fixed peers.
void set_sync_enabled(const SyncServicePtr& service, bool on);
bool is_sync_enabled(const SyncService& service);
void start_sync_network(const SyncServicePtr& service, bool announce);
void stop_sync(const SyncServicePtr& service);
// stop_sync, then cuts every exchange in flight and wakes the sleeping threads: the program's exit.
void close_sync(const SyncServicePtr& service);
void set_sync_port(SyncService& service, uint16_t port);
uint16_t sync_port(SyncService& service);
// Remembered for every start; synced with now when sync runs.
void add_fixed_peer(const SyncServicePtr& service, std::string host, uint16_t port);
// `peer`: the device the error is about (see SyncStatus::last_error_peer).
void set_last_sync_error(SyncService& service, std::string text, std::string peer = {});
void clear_last_sync_error(SyncService& service);
SyncStatus sync_status(SyncService& service);
void publish_sync_status(SyncService& service);
std::string address_key(const PeerAddress& address);
// A connection to `address` failed to reach it, or it answered.
void note_unreachable(SyncService& service, const PeerAddress& address, bool unreachable);

// Starts a thread through the service's starter; a thread that cannot start is recorded as the last error.
bool start_sync_thread(const SyncServicePtr& service, std::string name, std::function<void()> body);
// Sleeps up to `ms`, waking early at exit; false when the service is closing.
bool sync_sleep(SyncService& service, int64_t ms);

}  // namespace kr::sync
