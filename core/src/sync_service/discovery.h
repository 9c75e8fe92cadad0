#pragma once
// Multicast DNS service discovery behind a small interface: announce, browse, resolved and removed events,
// shut down. Linux fills it with the system's avahi daemon; tests fill it with their own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kr::sync {

inline constexpr const char* kServiceType = "_korvante._tcp";

struct ResolvedAddress {
  std::string text;  // dotted decimal for IPv4
  bool ipv4 = false;
  bool usable = true;  // lies in a subnet of the interface it was resolved on
};

struct DiscoveryEvent {
  enum class Kind { Resolved, Removed };
  Kind kind = Kind::Resolved;
  std::string full_name;
  std::string host_name;  // the target of the service record
  uint16_t port = 0;
  std::vector<ResolvedAddress> addresses;
  // TXT properties: a property without a value has none.
  std::map<std::string, std::optional<std::string>> txt;
};

// The channel between the discovery library's thread and the browse thread.
class DiscoveryChannel {
 public:
  void push(DiscoveryEvent event);
  // Waits for the next event; none once the channel is closed and drained.
  std::optional<DiscoveryEvent> next();
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<DiscoveryEvent> events_;
  bool closed_ = false;
};

struct Announcement {
  std::string instance_name;
  std::string host_name;
  uint16_t port = 0;
  std::map<std::string, std::string> txt;
};

class Discovery {
 public:
  virtual ~Discovery() = default;
  // The error text when the service could not be announced.
  virtual std::optional<std::string> announce(const Announcement& announcement) = 0;
  // Starts browsing for the service type; events go to the channel. False when browsing cannot start.
  virtual bool browse(std::shared_ptr<DiscoveryChannel> channel) = 0;
  // Asynchronous; closes the channel once the library has stopped.
  virtual void shut_down() = 0;
};

// Makes a discovery daemon, or none when the system has none to offer.
using DiscoveryFactory = std::function<std::unique_ptr<Discovery>()>;

// The system's discovery (avahi on Linux).
std::unique_ptr<Discovery> system_discovery();

Announcement announcement_for(const std::string& device_id, uint16_t port);

}  // namespace kr::sync
