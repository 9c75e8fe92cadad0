#pragma once

// How the program reaches one playlist's provider on a worker. The program keeps what it cannot ask twice (the
// credential store's answer, a session made once a run); the kind says what it needs of them (`Provider::road`,
// `Provider::session`) and does the asking.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/playlists.h"

namespace kr {

// A kind's session with its provider (a portal's handshake), kept by the program per playlist for the run
// and read only by the kind that made it.
class ProviderSession {
 public:
  virtual ~ProviderSession() = default;
  // What no text about the session may show (a box's MAC address and device texts).
  virtual std::vector<std::string> secrets() const = 0;
};
using ProviderSessionPtr = std::shared_ptr<ProviderSession>;

// A playlist's provider as a worker reaches it: the session kept before, or what makes one.
struct ProviderReach {
  int64_t playlist_id = 0;
  PlaylistKind kind = PlaylistKind::M3U;
  ProviderSessionPtr session;  // null until connected
  std::string address;         // the playlist's address
  std::string username;        // the account's user name or the box's MAC address, as the library keeps it
  std::optional<std::string> secret;
};

}  // namespace kr
