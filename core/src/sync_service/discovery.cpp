#include "sync_service/discovery.h"

#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace kr::sync {

void DiscoveryChannel::push(DiscoveryEvent event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    events_.push_back(std::move(event));
  }
  ready_.notify_one();
}

std::optional<DiscoveryEvent> DiscoveryChannel::next() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return closed_ || !events_.empty(); });
  if (events_.empty()) return std::nullopt;
  DiscoveryEvent e = std::move(events_.front());
  events_.pop_front();
  return e;
}

void DiscoveryChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    events_.clear();
  }
  ready_.notify_all();
}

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
  static std::unique_ptr<Discovery> create() {
    auto d = std::unique_ptr<AvahiDiscovery>(new AvahiDiscovery());
    d->poll_ = avahi_threaded_poll_new();
    if (!d->poll_) return nullptr;
    int error = 0;
    d->client_ = avahi_client_new(avahi_threaded_poll_get(d->poll_), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (!d->client_) return nullptr;
    if (avahi_threaded_poll_start(d->poll_) < 0) return nullptr;
    d->started_ = true;
    return d;
  }

  ~AvahiDiscovery() override { shut_down(); }

  std::optional<std::string> announce(const Announcement& a) override {
    avahi_threaded_poll_lock(poll_);
    std::optional<std::string> error;
    AvahiStringList* txt = nullptr;
    for (const auto& [k, v] : a.txt) txt = avahi_string_list_add_pair(txt, k.c_str(), v.c_str());
    group_ = avahi_entry_group_new(client_, nullptr, nullptr);
    int rc = group_ ? add_service(a, txt, true) : avahi_client_errno(client_);
    if (rc < 0 && group_) {
      // The own host name could not be given addresses: announce under the daemon's host name instead,
      // whose address records the daemon keeps itself.
      avahi_entry_group_reset(group_);
      rc = add_service(a, txt, false);
    }
    if (rc >= 0) rc = avahi_entry_group_commit(group_);
    if (rc < 0) error = avahi_strerror(rc);
    avahi_string_list_free(txt);
    avahi_threaded_poll_unlock(poll_);
    return error;
  }

  bool browse(std::shared_ptr<DiscoveryChannel> channel) override {
    avahi_threaded_poll_lock(poll_);
    channel_ = std::move(channel);
    browser_ = avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType, nullptr,
                                         AvahiLookupFlags(0), &AvahiDiscovery::on_browse, this);
    avahi_threaded_poll_unlock(poll_);
    return browser_ != nullptr;
  }

  void shut_down() override {
    if (!poll_) return;
    if (started_) avahi_threaded_poll_stop(poll_);
    // The library's thread has ended: nothing calls back any more.
    if (browser_) avahi_service_browser_free(browser_);
    if (group_) avahi_entry_group_free(group_);
    if (client_) avahi_client_free(client_);
    avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
    browser_ = nullptr;
    group_ = nullptr;
    client_ = nullptr;
    if (channel_) channel_->close();
  }

 private:
  AvahiDiscovery() = default;

  // The service under the announcement's host name, with an address record of that name for every address
  // of the machine's interfaces that are up; or under the daemon's own host name.
  int add_service(const Announcement& a, AvahiStringList* txt, bool own_host) {
    if (own_host) {
      const int added = add_host_addresses(a.host_name);
      if (added <= 0) return added < 0 ? added : AVAHI_ERR_NO_NETWORK;
    }
    return avahi_entry_group_add_service_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                a.instance_name.c_str(), kServiceType, nullptr,
                                                own_host ? a.host_name.c_str() : nullptr, a.port, txt);
  }

  // The number of address records added; an address the daemon refuses (a family it does not serve) is
  // skipped. Reverse records stay the daemon's, so they never clash with its own.
  int add_host_addresses(const std::string& host) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int added = 0;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
      AvahiAddress address{};
      if (i->ifa_addr->sa_family == AF_INET) {
        address.proto = AVAHI_PROTO_INET;
        address.data.ipv4.address = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
      } else if (i->ifa_addr->sa_family == AF_INET6) {
        address.proto = AVAHI_PROTO_INET6;
        std::memcpy(address.data.ipv6.address, &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, 16);
      } else {
        continue;
      }
      const auto index = static_cast<AvahiIfIndex>(if_nametoindex(i->ifa_name));
      if (index <= 0) continue;
      if (avahi_entry_group_add_address(group_, index, address.proto, AVAHI_PUBLISH_NO_REVERSE, host.c_str(),
                                        &address) >= 0)
        ++added;
    }
    freeifaddrs(list);
    return added;
  }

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
    if (event == AVAHI_RESOLVER_FOUND && self->channel_ && address) {
      DiscoveryEvent e;
      e.full_name = full_name(name, type, domain);
      e.host_name = host_name ? host_name : "";
      e.port = port;
      char text[AVAHI_ADDRESS_STR_MAX] = {};
      avahi_address_snprint(text, sizeof text, address);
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
        e.txt[key] = value ? std::optional<std::string>(std::string(value, size)) : std::nullopt;
        avahi_free(key);
        avahi_free(value);
      }
      self->channel_->push(std::move(e));
    }
    avahi_service_resolver_free(r);
  }

  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  AvahiServiceBrowser* browser_ = nullptr;
  std::shared_ptr<DiscoveryChannel> channel_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Discovery> system_discovery() { return AvahiDiscovery::create(); }

}  // namespace kr::sync
