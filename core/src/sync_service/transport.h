#pragma once
// The sync transport: a small blocking socket server that reads one POST per connection, and the client
// calls on the HTTP client.

#include <sys/socket.h>

#include <cstdint>
#include <expected>
#include <optional>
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
// Requests answered at once: sealed requests (with the greetings of addresses that lately proved themselves
// with a served sealed request), and apart from them as many other greetings; connections still sending their request
// are bounded apart from them (one per source address, a few seconds for the head, a minimum rate for the body,
// kMaxOpenConnections in all), so slow senders cannot keep a peer from being answered. When all are taken, a newcomer
// cuts the oldest reader that has not proved itself, unless the newcomer's own address was lately cut for slowness; the
// cut ones linger until their thread sees it, at most kMaxOpenConnections more.
inline constexpr unsigned kMaxConnections = 2;
inline constexpr unsigned kMaxOpenConnections = 8;
// How long an address counts as cut for slowness, and as proved by a served sealed request; how many of
// each are remembered.
inline constexpr int64_t kSlowSourceMs = 60'000;
inline constexpr int64_t kProvedSourceMs = 600'000;
inline constexpr size_t kMaxNotedSources = 256;
// A source outside the local networks is answered 403 with this body, which a peer can tell from the other
// refusals; the text is what this device shows when a peer answers it so.
inline constexpr std::string_view kNotLocalReply = R"({"reason":"outside-local-network"})";
inline constexpr const char* kNotLocalText = "the other device is outside the local network and was not synced.";
inline constexpr uint64_t kMaxRefusedBody = 64 * 1024;
// A state that does not fit in one reply is refused 400 with this body; the texts are what a device says
// when its own lists, or the other device's, are more than one request or reply can carry.
inline constexpr std::string_view kTooLargeReply = R"({"reason":"too-large"})";
inline constexpr const char* kTooLargeHereText =
    "this computer's favourites, history and watch-later lists are too large to sync: together they are more "
    "than the 16 MiB one sync can carry. Removing some favourites or watch history makes room.";
inline constexpr const char* kTooLargeThereText =
    "the other device's favourites, history and watch-later lists are too large to sync: together they are more "
    "than the 16 MiB one sync can carry. Removing some favourites or watch history there makes room.";

// The longest text that, sealed by `from` for these accounts, still makes a body within kMaxBody.
size_t sealed_plaintext_limit(std::string_view from, const std::vector<std::string>& account_ids);

// Every reply says the server's time ("Date", RFC 9110's form), so that a refusal for a stale request can be
// told from the others by the one who sent it.
std::string http_date(int64_t unix_ms);
std::optional<int64_t> parse_http_date(std::string_view text);
// What this device says when a peer whose clock is `gap_ms` away from its own refused a request.
std::string clock_refusal_text(int64_t gap_ms);

struct Listener {
  int fd = -1;
  uint16_t port = 0;
};

// Binds 0.0.0.0 on `port` (0: any free port).
std::expected<Listener, std::string> open_sync_listener(uint16_t port);
void close_socket(int fd);
// Loopback, RFC 1918, link-local and 100.64/10, and IPv6 loopback, link-local and unique-local: the only
// sources the server serves.
bool is_local_network_source(const sockaddr_storage& address);

// One request as read off a socket: the path word and the body as UTF-8 text.
struct SyncRequest {
  std::string path;
  std::string body;
};
// Why a request is not served: status 400 to answer it with, or 0 to close without a reply; and the text.
struct RequestFault {
  uint16_t status = 0;
  std::string text;
  bool too_slow = false;  // cut by a time limit
};
// Reads the head and the body of one request (only the head of a malformed one).
std::expected<SyncRequest, RequestFault> read_sync_request(int socket, const ServerLimits& limits);

void accept_sync_connections(const SyncServicePtr& service, int listener, uint64_t generation);
// Serves one request on the socket and closes it, then lets go of the source address's connection; a source
// that is not local gets the refusal of kNotLocalReply. The text says why it ended early.
std::expected<void, std::string> handle_sync_connection(const SyncServicePtr& service, int socket,
                                                        const std::string& source, bool local);
void wake_sync_listener(uint16_t port);

std::expected<std::string, std::string> post_json(SyncService& service, const PeerAddress& peer, std::string_view path,
                                                  std::string_view body);
std::expected<std::string, std::string> post_sealed(SyncService& service, const PeerAddress& peer,
                                                    std::string_view path, const std::string& peer_id,
                                                    std::span<const uint8_t> session_key,
                                                    const std::vector<std::string>& account_ids,
                                                    std::string_view plaintext);

}  // namespace kr::sync
