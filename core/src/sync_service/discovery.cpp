/*
 * Makes this device findable on the local network and finds its peers, by driving the avahi daemon
 * over multicast DNS. Avahi runs the callbacks on a thread of its own; they turn what they learn
 * into events and push them into the channel, where another thread waits. Announcing also sets up
 * a netlink watch and a timer, which register the service again when the machine's addresses
 * change. Announcing and browsing take the poll's lock, under which the callbacks already run, and
 * need an object not yet shut down. Shutting down stops the thread first, then frees the avahi
 * objects, then closes the channel.
 */
#include "sync_service/discovery.h"

#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace kr::sync {

void DiscoveryChannel::push(DiscoveryEvent event) {
  {
    std::lock_guard lock(mutex_);
    // An event that arrives after close is dropped, so the queue stays empty from then on.
    if (closed_) return;
    events_.push_back(std::move(event));
  }
  // Notified after the lock is released, so that the woken thread does not at once block on the
  // mutex.
  ready_.notify_one();
}

std::optional<DiscoveryEvent> DiscoveryChannel::next() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return closed_ || !events_.empty(); });
  // The wait ends with an empty queue only when the channel is closed, so none means the end and
  // not a timeout; follow_discovery_events ends its loop on it.
  if (events_.empty()) return std::nullopt;
  DiscoveryEvent e = std::move(events_.front());
  events_.pop_front();
  return e;
}

void DiscoveryChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Events still waiting are discarded: a reader gets none straight away instead of working
    // through stale peers during shutdown.
    events_.clear();
  }
  // Wakes every waiting reader, since each of them has to see the end.
  ready_.notify_all();
}

// The names carry only the first 12 characters of the id, or the whole id if it is shorter:
// "0123456789abcdef" gives the host name "korvante-0123456789ab.local.". The TXT property "id"
// carries the full id, by which follow_discovery_events knows a peer and skips this device's own
// announcement.
Announcement announcement_for(const std::string& device_id, uint16_t port) {
  const std::string short_id = device_id.substr(0, 12);
  return Announcement{
      "KORVANTE-" + short_id, "korvante-" + short_id + ".local.", port, {{"id", device_id}, {"v", "1"}}};
}

namespace {

// True when the IPv4 address lies in a subnet of the interface it was resolved on; so an address announced
// for another network (or loopback announced on a real interface) is never dialled.
bool in_interface_subnet(int interface_index, in_addr address) {
  char name[IF_NAMESIZE] = {};
  if (!if_indextoname(static_cast<unsigned>(interface_index), name)) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool inside = false;
  for (ifaddrs* i = list; i && !inside; i = i->ifa_next) {
    if (!i->ifa_addr || !i->ifa_netmask || i->ifa_addr->sa_family != AF_INET) continue;
    // An interface with several addresses has an entry for each of them; one matching subnet is
    // enough.
    if (std::strcmp(i->ifa_name, name) != 0) continue;
    const uint32_t own = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    const uint32_t mask = reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr;
    inside = (own & mask) == (address.s_addr & mask);
  }
  freeifaddrs(list);
  return inside;
}

class AvahiDiscovery final : public Discovery {
 public:
  // On a failure at any step the half-built object goes out of scope, and its destructor frees
  // what was made so far.
  static std::unique_ptr<Discovery> create() {
    auto d = std::unique_ptr<AvahiDiscovery>(new AvahiDiscovery());
    d->poll_ = avahi_threaded_poll_new();
    if (!d->poll_) return nullptr;
    int error = 0;
    // Made before the thread starts, so no lock is needed yet. Without flags this fails when no
    // daemon is running, and the caller then gets no discovery.
    d->client_ = avahi_client_new(avahi_threaded_poll_get(d->poll_), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (!d->client_) return nullptr;
    if (avahi_threaded_poll_start(d->poll_) < 0) return nullptr;
    d->started_ = true;
    return d;
  }

  ~AvahiDiscovery() override { shut_down(); }

  std::optional<std::string> announce(const Announcement& a) override {
    avahi_threaded_poll_lock(poll_);
    // Kept as a copy because on_check registers it again later, with no caller to supply it.
    announcement_ = a;
    const auto error = register_announcement();
    watch_addresses();
    avahi_threaded_poll_unlock(poll_);
    return error;
  }

  bool browse(std::shared_ptr<DiscoveryChannel> channel) override {
    avahi_threaded_poll_lock(poll_);
    // Set before the browser exists, because the callbacks push into it; the lock holds them back
    // until both are in place.
    channel_ = std::move(channel);
    browser_ = avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType, nullptr,
                                         AvahiLookupFlags(0), &AvahiDiscovery::on_browse, this);
    avahi_threaded_poll_unlock(poll_);
    return browser_ != nullptr;
  }

  void shut_down() override {
    // A null poll marks an object already shut down or never set up, so the destructor may follow
    // an explicit call.
    if (!poll_) return;
    if (started_) avahi_threaded_poll_stop(poll_);
    // The library's thread has ended: nothing calls back any more.
    const AvahiPoll* api = avahi_threaded_poll_get(poll_);
    // The watch and the timer belong to the poll and go before it, and the watch goes before the
    // socket it observes is closed.
    if (watch_) api->watch_free(watch_);
    if (timer_) api->timeout_free(timer_);
    watch_ = nullptr;
    timer_ = nullptr;
    if (netlink_ >= 0) ::close(netlink_);
    netlink_ = -1;
    // Browser and group go before the client, which on its own release frees whatever still hangs
    // on it, pending resolvers included.
    if (browser_) avahi_service_browser_free(browser_);
    if (group_) avahi_entry_group_free(group_);
    if (client_) avahi_client_free(client_);
    avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
    browser_ = nullptr;
    group_ = nullptr;
    client_ = nullptr;
    // Last, so that the reader is released only when no callback can push any more.
    if (channel_) channel_->close();
  }

 private:
  AvahiDiscovery() = default;

  // One address of an interface that is up, as announced.
  struct HostAddress {
    AvahiIfIndex index = 0;
    AvahiProtocol proto = AVAHI_PROTO_UNSPEC;
    // An IPv4 address fills the first 4 bytes and the rest stay zero, so the default comparison
    // holds for both families.
    std::array<uint8_t, 16> bytes{};
    auto operator<=>(const HostAddress&) const = default;
  };

  static std::vector<HostAddress> host_addresses() {
    std::vector<HostAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
      HostAddress a;
      if (i->ifa_addr->sa_family == AF_INET) {
        a.proto = AVAHI_PROTO_INET;
        std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
      } else if (i->ifa_addr->sa_family == AF_INET6) {
        a.proto = AVAHI_PROTO_INET6;
        std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, 16);
      } else {
        continue;
      }
      a.index = static_cast<AvahiIfIndex>(if_nametoindex(i->ifa_name));
      if (a.index > 0) out.push_back(a);
    }
    freeifaddrs(list);
    // A fixed order without duplicates lets on_check compare two lists directly: the same
    // addresses reported in another order are no change.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  // Under the poll's lock. The service under the announcement's host name with the machine's addresses, or
  // under the daemon's own host name when those cannot be given; replaces what was announced before.
  std::optional<std::string> register_announcement() {
    // Taken first, since add_service reads this list and on_check later compares against it.
    addresses_ = host_addresses();
    AvahiStringList* txt = nullptr;
    for (const auto& [k, v] : announcement_.txt) txt = avahi_string_list_add_pair(txt, k.c_str(), v.c_str());
    if (group_)
      avahi_entry_group_reset(group_);
    else
      group_ = avahi_entry_group_new(client_, nullptr, nullptr);
    // Without a group the client's error is negative, so both the fallback and the commit are
    // skipped and its text is returned.
    int rc = group_ ? add_service(txt, true) : avahi_client_errno(client_);
    if (rc < 0 && group_) {
      // The own host name could not be given addresses: announce under the daemon's host name instead,
      // whose address records the daemon keeps itself.
      avahi_entry_group_reset(group_);
      rc = add_service(txt, false);
    }
    if (rc >= 0) rc = avahi_entry_group_commit(group_);
    avahi_string_list_free(txt);
    if (rc < 0) return std::string(avahi_strerror(rc));
    return std::nullopt;
  }

  int add_service(AvahiStringList* txt, bool own_host) {
    const Announcement& a = announcement_;
    if (own_host) {
      int added = 0;
      for (const HostAddress& h : addresses_) {
        AvahiAddress address{};
        address.proto = h.proto;
        if (h.proto == AVAHI_PROTO_INET)
          std::memcpy(&address.data.ipv4.address, h.bytes.data(), 4);
        else
          std::memcpy(address.data.ipv6.address, h.bytes.data(), 16);
        // An address the daemon refuses (a family it does not serve) is skipped. Reverse records stay the
        // daemon's, so they never clash with its own.
        if (avahi_entry_group_add_address(group_, h.index, h.proto, AVAHI_PUBLISH_NO_REVERSE, a.host_name.c_str(),
                                          &address) >= 0)
          ++added;
      }
      // With no address accepted the host name would lead nowhere; the error makes
      // register_announcement fall back to the daemon's host name.
      if (added == 0) return AVAHI_ERR_NO_NETWORK;
    }
    return avahi_entry_group_add_service_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                a.instance_name.c_str(), kServiceType, nullptr,
                                                own_host ? a.host_name.c_str() : nullptr, a.port, txt);
  }

  // The addresses change with DHCP or a move to another network: the kernel says when (a burst of
  // messages, so the check comes a moment after the last), and a slow check covers a kernel that cannot.
  void watch_addresses() {
    // The timer marks the watching as set up, so a second announce opens no second socket.
    if (timer_) return;
    const AvahiPoll* api = avahi_threaded_poll_get(poll_);
    netlink_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (netlink_ >= 0) {
      sockaddr_nl local{};
      local.nl_family = AF_NETLINK;
      local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
      if (::bind(netlink_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
        watch_ = api->watch_new(api, netlink_, AVAHI_WATCH_IN, &AvahiDiscovery::on_netlink, this);
    }
    timeval when{};
    timer_ = api->timeout_new(api, avahi_elapse_time(&when, kAddressCheckMs, 0), &AvahiDiscovery::on_check, this);
  }

  void check_later(unsigned ms) {
    timeval when{};
    avahi_threaded_poll_get(poll_)->timeout_update(timer_, avahi_elapse_time(&when, ms, 0));
  }

  static void on_netlink(AvahiWatch*, int fd, AvahiWatchEvent, void* self_ptr) {
    auto* self = static_cast<AvahiDiscovery*>(self_ptr);
    char sink[8192];
    // The messages' content is not used, as on_check reads the addresses afresh; they are drained
    // so that the watch does not fire again for the same ones.
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    // Each burst moves the one timer: messages at 0, 200 and 400 ms lead to a single check at
    // about 900 ms.
    if (self->timer_) self->check_later(kAddressSettleMs);
  }

  static void on_check(AvahiTimeout*, void* self_ptr) {
    auto* self = static_cast<AvahiDiscovery*>(self_ptr);
    if (host_addresses() != self->addresses_) {
      if (const auto error = self->register_announcement())
        std::fprintf(stderr, "sync: announcing the new addresses failed: %s\n", error->c_str());
    }
    // An avahi timeout fires once, so it must be set again here or the slow check would end.
    self->check_later(kAddressCheckMs);
  }

  // Resolved and removed events both build their name here, so that a removal finds the entry
  // stored when the peer was resolved. Joining escapes the parts; if it fails, the plain name and
  // type stand in.
  static std::string full_name(const char* name, const char* type, const char* domain) {
    char out[AVAHI_DOMAIN_NAME_MAX] = {};
    if (avahi_service_name_join(out, sizeof out, name, type, domain) < 0) return std::string(name) + "." + type;
    return out;
  }

  static void on_browse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                        const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
                        void* self_ptr) {
    auto* self = static_cast<AvahiDiscovery*>(self_ptr);
    if (event == AVAHI_BROWSER_NEW) {
      // Freed in its own callback.
      (void)avahi_service_resolver_new(self->client_, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                       AvahiLookupFlags(0), &AvahiDiscovery::on_resolve, self);
    } else if (event == AVAHI_BROWSER_REMOVE && self->channel_) {
      DiscoveryEvent e;
      e.kind = DiscoveryEvent::Kind::Removed;
      e.full_name = full_name(name, type, domain);
      self->channel_->push(std::move(e));
    }
  }

  static void on_resolve(AvahiServiceResolver* r, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                         const char* name, const char* type, const char* domain, const char* host_name,
                         const AvahiAddress* address, uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags,
                         void* self_ptr) {
    auto* self = static_cast<AvahiDiscovery*>(self_ptr);
    // A failed resolution gives no event, but the resolver is still freed below.
    if (event == AVAHI_RESOLVER_FOUND && self->channel_ && address) {
      DiscoveryEvent e;
      e.full_name = full_name(name, type, domain);
      e.host_name = host_name ? host_name : "";
      e.port = port;
      char text[AVAHI_ADDRESS_STR_MAX] = {};
      avahi_address_snprint(text, sizeof text, address);
      // An IPv6 address stays unusable; follow_discovery_events takes only usable IPv4 ones.
      ResolvedAddress a{text, address->proto == AVAHI_PROTO_INET, false};
      if (a.ipv4) {
        in_addr in{};
        in.s_addr = address->data.ipv4.address;
        a.usable = in_interface_subnet(interface, in);
      }
      e.addresses.push_back(std::move(a));
      for (AvahiStringList* i = txt; i; i = avahi_string_list_get_next(i)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        if (avahi_string_list_get_pair(i, &key, &value, &size) < 0) continue;
        // "k=" gives an empty string and a bare "k" gives no value. The size is passed because a
        // value may contain zero bytes.
        e.txt[key] = value ? std::optional<std::string>(std::string(value, size)) : std::nullopt;
        avahi_free(key);
        avahi_free(value);
      }
      self->channel_->push(std::move(e));
    }
    avahi_service_resolver_free(r);
  }

  static constexpr unsigned kAddressCheckMs = 30'000;
  static constexpr unsigned kAddressSettleMs = 500;

  AvahiThreadedPoll* poll_ = nullptr;
  Announcement announcement_;
  // The addresses as of the last registration.
  std::vector<HostAddress> addresses_;
  int netlink_ = -1;
  AvahiWatch* watch_ = nullptr;
  AvahiTimeout* timer_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  AvahiServiceBrowser* browser_ = nullptr;
  std::shared_ptr<DiscoveryChannel> channel_;
  // Tells shut_down whether there is a running thread to stop.
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Discovery> system_discovery() { return AvahiDiscovery::create(); }

}  // namespace kr::sync
