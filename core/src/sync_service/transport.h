#pragma once
// The sync transport: a small blocking socket server that reads one POST per connection, and the client
// calls on the HTTP client.

#include <sys/socket.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sync_service/service.h"

namespace kr::sync {

inline constexpr uint64_t kMaxBody = 16'777'216;
inline constexpr size_t kMaxRequestLine = 8 * 1024;
inline constexpr size_t kMaxHeaderLines = 64;
inline constexpr size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr unsigned kMaxConnections = 2;

struct Listener {
  int fd = -1;
  uint16_t port = 0;
};

// Binds 0.0.0.0 on `port` (0: any free port).
std::expected<Listener, std::string> open_sync_listener(uint16_t port);
void close_socket(int fd);
// Loopback, RFC 1918, link-local and 100.64/10: the only sources the server answers.
bool is_local_network_source(const sockaddr_storage& address);

void accept_sync_connections(const SyncServicePtr& service, int listener, uint64_t generation);
// Serves one request on the socket and closes it; the text says why it ended early.
std::expected<void, std::string> handle_sync_connection(const SyncServicePtr& service, int socket);
void wake_sync_listener(uint16_t port);

std::expected<std::string, std::string> post_json(SyncService& service, const PeerAddress& peer, std::string_view path,
                                                  std::string_view body);
std::expected<std::string, std::string> post_sealed(SyncService& service, const PeerAddress& peer,
                                                    std::string_view path, const std::string& peer_id,
                                                    std::span<const uint8_t> session_key,
                                                    const std::vector<std::string>& account_ids,
                                                    std::string_view plaintext);

}  // namespace kr::sync
