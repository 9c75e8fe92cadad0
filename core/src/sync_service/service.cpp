/*
 * Sets up the sync service and runs its life cycle: starting, stopping and closing the listener,
 * its threads and discovery, and reporting the status. A start claims the running flag, takes a
 * new generation number and passes it to the threads, so work left from an earlier start can tell
 * that it is outdated. Shared state is split among small mutexes, and the status is published with
 * none of those it reads held. Disabling stops the network but allows another start; closing is
 * final.
 */
#include "sync_service/service.h"

#include <sys/socket.h>

#include <algorithm>
#include <thread>

#include "base/clock.h"
#include "base/text.h"
#include "sync_service/exchange.h"
#include "sync_service/guards.h"
#include "sync_service/peers.h"
#include "sync_service/transport.h"

namespace kr::sync {

namespace {

std::string read_or_make_device_id(const std::filesystem::path& folder) {
  if (const auto text = read_whole_file(folder / "device-id")) {
    const std::string id = trimmed(*text);
    // A stored id of fewer than 16 characters is replaced. A new one is 16 random bytes, so 32 hex
    // digits, and passes this test on the next run.
    if (id.size() > 15) return id;
  }
  const std::string id = to_hex(system_random_bytes(16));
  (void)write_file_replacing(folder / "device-id", id);
  return id;
}

bool read_enabled(const std::filesystem::path& folder) {
  const auto text = read_whole_file(folder / "enabled");
  // Sync is on unless the file says "0", so a folder without the file starts enabled.
  return !text || trimmed(*text) != "0";
}

// Talking to the discovery daemon can take seconds (its bus may be slow to answer), so all of it runs on the
// browse thread, which then follows the events.
// What to do about discovery that will not run: without it no phone or TV on the network can be found.
constexpr const char* kDiscoveryAdvice =
    ". Your phone and TV cannot be found until it works: check that the computer's network discovery service "
    "(Avahi) is running, then turn sync off and on again.";

void run_discovery(const SyncServicePtr& service, uint16_t port, uint64_t generation) {
  std::shared_ptr<Discovery> daemon;
  if (service->discovery_factory) daemon = service->discovery_factory();
  if (!daemon)
    return set_last_sync_error(*service, std::string("network discovery could not start") + kDiscoveryAdvice);
  // A failed announcement is only reported: the search still runs, so this device can find others
  // even if they cannot find it.
  if (const auto error = daemon->announce(announcement_for(service->device_id, port)))
    set_last_sync_error(*service, "announcing: " + *error);
  auto channel = std::make_shared<DiscoveryChannel>();
  if (!daemon->browse(channel)) {
    // This daemon is not in the service's slot yet, so stop_discovery could not reach it and it
    // has to be shut down here.
    daemon->shut_down();
    return set_last_sync_error(*service, std::string("network discovery could not search") + kDiscoveryAdvice);
  }
  std::shared_ptr<Discovery> earlier;
  bool current = false;
  {
    std::lock_guard lock(service->discovery_mutex);
    // A stop (or a newer start) came while the daemon was being set up: this one is not kept.
    current = service->running && service->generation == generation;
    // The slot is swapped under the lock, but the replaced daemon is shut down after it, as that
    // may take time and stop_discovery needs the same lock.
    if (current) earlier = std::exchange(service->discovery, daemon);
  }
  if (earlier) earlier->shut_down();
  if (!current) return daemon->shut_down();
  follow_discovery_events(channel, service);
}

void start_fixed_peers(const SyncServicePtr& service) {
  std::vector<PeerAddress> peers;
  {
    std::lock_guard lock(service->fixed_mutex);
    // Copied so that fixed_mutex is not held while threads start; a failed start reports an error
    // and calls the status listener.
    peers = service->fixed_peers;
  }
  for (PeerAddress& p : peers)
    start_sync_thread(service, "sync fixed peer",
                      [service, p = std::move(p)] { sync_fixed_peer(service, p.host, p.port); });
}

void stop_discovery(SyncService& service) {
  std::shared_ptr<Discovery> daemon;
  {
    // Under the slot's lock after the running flag was cleared, so a daemon still being set up sees the stop.
    std::lock_guard lock(service.discovery_mutex);
    daemon = std::exchange(service.discovery, nullptr);
  }
  if (daemon) daemon->shut_down();
}

}  // namespace

SyncServicePtr new_sync_service(SyncServiceOptions options) {
  auto s = std::make_shared<SyncService>();
  std::error_code ec;
  // The folder has to exist before the device id is read, because a new id is written there
  // straight away.
  std::filesystem::create_directories(options.sync_folder, ec);
  s->database_path = std::move(options.database_path);
  s->sync_folder = std::move(options.sync_folder);
  s->device_id = read_or_make_device_id(s->sync_folder);
  s->enabled = read_enabled(s->sync_folder);
  s->known = load_peers(s->sync_folder, kMaxKnownPeers);
  s->nonces = load_request_nonces(s->sync_folder);
  s->kind = std::move(options.kind);
  s->device_name = take_chars(options.device_name, 60);
  s->credentials = std::move(options.credentials);
  s->status_listener = std::move(options.status_listener);
  s->start_thread = std::move(options.start_thread);
  s->discovery_factory =
      options.discovery_factory ? std::move(options.discovery_factory) : DiscoveryFactory(&system_discovery);
  s->limits = options.limits;
  s->local_source = options.local_source ? std::move(options.local_source) : SourceCheck(&is_local_network_source);
  return s;
}

bool start_sync_thread(const SyncServicePtr& service, std::string name, std::function<void()> body) {
  if (service->start_thread) {
    // A starter given in the options replaces std::thread. If it returns false, the error below is
    // reported just as for a thread the system refuses.
    if (service->start_thread(name, std::move(body))) return true;
  } else {
    try {
      // Detached, so nobody joins it: the body must keep alive what it uses, which callers here do
      // by capturing the shared pointer.
      std::thread(std::move(body)).detach();
      return true;
    } catch (const std::system_error&) {
    }
  }
  set_last_sync_error(*service, "the " + name + " thread could not start");
  return false;
}

bool sync_sleep(SyncService& service, int64_t ms) {
  std::unique_lock lock(service.wake_mutex);
  // Only closing ends the wait early. The notify from stop_sync makes it test the flag and sleep
  // on, so a caller that cares about a stop must check running itself. False means the service is
  // closing.
  service.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return service.closing.load(); });
  return !service.closing;
}

bool is_sync_enabled(const SyncService& service) { return service.enabled; }

void set_sync_enabled(const SyncServicePtr& service, bool on) {
  // Set before the start below, which returns at once while sync is off.
  service->enabled = on;
  (void)write_file_replacing(service->sync_folder / "enabled", on ? "1" : "0");
  if (on) {
    // A fresh start: what went wrong before is tried again.
    clear_last_sync_error(*service);
    start_sync_network(service, service->announce);
    // The start may have failed or been refused, so the fixed peers are tried only if the service
    // is really running.
    if (service->running) start_fixed_peers(service);
  } else {
    stop_sync(service);
  }
  publish_sync_status(*service);
}

void start_sync_network(const SyncServicePtr& service, bool announce) {
  // Stored before the early returns, so a start made while sync is off still leaves its choice for
  // set_sync_enabled to use.
  service->announce = announce;
  if (!service->enabled || service->closing) return;
  // The exchange lets one caller through; a second start while running changes nothing but the
  // announce choice.
  if (service->running.exchange(true)) return;
  const uint64_t generation = ++service->generation;
  // Hands over the stored port, then keeps the one the listener really got, which is also the port
  // that is announced.
  auto listener = open_sync_listener(sync_port(*service));
  if (!listener) {
    set_last_sync_error(*service, "no port: " + listener.error());
    service->running = false;
    return;
  }
  set_sync_port(*service, listener->port);
  const int fd = listener->fd;
  {
    std::lock_guard lock(service->listener_mutex);
    service->listener_fd = fd;
  }
  if (!start_sync_thread(service, "sync accept",
                         [service, fd, generation] { accept_sync_connections(service, fd, generation); })) {
    {
      std::lock_guard lock(service->listener_mutex);
      // Cleared before the socket is closed: the system may reuse the number, and stop_sync must
      // not shut down a stranger's descriptor.
      service->listener_fd = -1;
    }
    close_socket(fd);
    service->running = false;
    return;
  }
  if (announce) {
    const uint16_t port = listener->port;
    // From here on a thread that cannot start only leaves an error: the service keeps running and
    // accepting connections.
    start_sync_thread(service, "sync browse",
                      [service, port, generation] { run_discovery(service, port, generation); });
  }
  start_sync_thread(service, "sync watch", [service, generation] { watch_local_changes(service, generation); });
  publish_sync_status(*service);
}

void stop_sync(const SyncServicePtr& service) {
  // Clears the flag before stop_discovery, as run_discovery relies on, and makes a second stop
  // return here.
  if (!service->running.exchange(false)) return;
  stop_discovery(*service);
  {
    std::lock_guard lock(service->listener_mutex);
    if (service->listener_fd >= 0) ::shutdown(service->listener_fd, SHUT_RDWR);
  }
  wake_sync_listener(sync_port(*service));
  {
    std::lock_guard lock(service->online_mutex);
    // Addresses are forgotten along with their failures. Until devices are found again, a known
    // peer shows as online only through a recent sync.
    service->online.clear();
    service->unreachable.clear();
  }
  service->wake.notify_all();
  publish_sync_status(*service);
}

void close_sync(const SyncServicePtr& service) {
  // Set first, so that no new start gets past its check while the stop below is under way.
  service->closing = true;
  stop_sync(service);
  { std::lock_guard lock(service->wake_mutex); }
  // The brief lock above makes this notify reliable. A thread in sync_sleep has either not yet
  // tested the flag and will see it set, or is already waiting; without the lock the notify could
  // fall between its test and its wait.
  service->wake.notify_all();
  std::lock_guard lock(service->sockets_mutex);
  // Runs even if the service was already stopped, so exchanges blocked on a socket return instead
  // of holding up the close.
  for (int fd : service->open_sockets) ::shutdown(fd, SHUT_RDWR);
}

void set_sync_port(SyncService& service, uint16_t port) {
  std::lock_guard lock(service.port_mutex);
  service.port = port;
}

uint16_t sync_port(SyncService& service) {
  std::lock_guard lock(service.port_mutex);
  return service.port;
}

void add_fixed_peer(const SyncServicePtr& service, std::string host, uint16_t port) {
  {
    std::lock_guard lock(service->fixed_mutex);
    const PeerAddress address{host, port};
    // A repeated address is stored once, but the call still starts a sync with it below.
    if (std::find(service->fixed_peers.begin(), service->fixed_peers.end(), address) == service->fixed_peers.end())
      service->fixed_peers.push_back(address);
  }
  // With sync switched off it waits for the switch.
  if (!service->running) return;
  start_sync_thread(service, "sync fixed peer",
                    [service, host = std::move(host), port] { sync_fixed_peer(service, host, port); });
}

void set_last_sync_error(SyncService& service, std::string text, std::string peer) {
  {
    std::lock_guard lock(service.error_mutex);
    service.last_error = std::move(text);
    service.last_error_peer = std::move(peer);
  }
  publish_sync_status(service);
}

// Does not publish; both callers here do so themselves once they are done.
void clear_last_sync_error(SyncService& service) {
  std::lock_guard lock(service.error_mutex);
  service.last_error.reset();
  service.last_error_peer.clear();
}

std::string address_key(const PeerAddress& address) { return address.host + ":" + std::to_string(address.port); }

void note_unreachable(SyncService& service, const PeerAddress& address, bool unreachable) {
  std::lock_guard lock(service.online_mutex);
  if (unreachable) {
    // A repeated failure renews the time, which sync_status compares with the peer's last sync.
    service.unreachable[address_key(address)] = now_ms();
    // Addresses come from the network's announcements: the oldest failures go first.
    if (service.unreachable.size() > 4 * kMaxRememberedPeers)
      service.unreachable.erase(std::min_element(service.unreachable.begin(), service.unreachable.end(),
                                                 [](const auto& a, const auto& b) { return a.second < b.second; }));
  } else
    service.unreachable.erase(address_key(address));
}

SyncStatus sync_status(SyncService& service) {
  // Each device with an address, and when a connection last failed to reach it (0: it did not).
  std::map<std::string, int64_t> online;
  {
    std::lock_guard lock(service.online_mutex);
    for (const auto& [key, address] : service.online) {
      const auto missed = service.unreachable.find(address_key(address));
      online[key] = missed == service.unreachable.end() ? 0 : missed->second;
    }
  }
  const int64_t now = now_ms();
  // On the network: reachable at its address, or synced lately since it was last missed (a sync it started
  // itself counts, as this device may have no address for it).
  const auto seen = [&online, now](const std::string& id, int64_t last_sync_at) {
    const auto it = online.find(id);
    const int64_t missed = it == online.end() ? 0 : it->second;
    if (it != online.end() && missed == 0) return true;
    // With a miss at 1,000, a sync at 1,500 counts as seen while it is recent enough, and one at
    // 800 does not. A sync time ahead of the clock is not counted.
    return last_sync_at > missed && last_sync_at <= now && now - last_sync_at < kSeenLatelyMs;
  };
  SyncStatus status;
  {
    // The mutexes are taken one after another and not nested, so this function adds no lock order
    // of its own.
    std::lock_guard lock(service.known_mutex);
    for (const Peer& p : service.known)
      status.peers.push_back({p.id, p.name, p.kind, p.last_sync_at, p.same_account, seen(p.id, p.last_sync_at)});
  }
  std::stable_sort(status.peers.begin(), status.peers.end(),
                   [](const PeerRow& a, const PeerRow& b) { return a.last_sync_at > b.last_sync_at; });
  {
    std::lock_guard lock(service.others_mutex);
    // Added after the sort, so unproved and other-account devices stay below the known ones. They
    // are listed only while they have an address, hence the fixed true for online.
    for (const Peer& p : service.unproved)
      if (online.contains(p.id)) status.peers.push_back({p.id, p.name, p.kind, 0, true, true});
    for (const Peer& p : service.other_account)
      if (online.contains(p.id)) status.peers.push_back({p.id, p.name, p.kind, p.last_sync_at, false, true});
  }
  status.enabled = service.enabled;
  status.running = service.running;
  status.device_name = service.device_name;
  std::lock_guard lock(service.error_mutex);
  status.last_error = service.last_error;
  status.last_error_peer = service.last_error_peer;
  return status;
}

void publish_sync_status(SyncService& service) {
  // The listener runs on the calling thread, so callers must first release the mutexes sync_status
  // takes.
  if (service.status_listener) service.status_listener(sync_status(service));
}

}  // namespace kr::sync
