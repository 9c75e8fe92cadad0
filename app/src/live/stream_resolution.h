#pragma once
// Stored stream references hold no credentials: they become playable addresses only here, at play time,
// with the secrets of the credential store. The addresses made here hold passwords: never print or show
// them unmasked.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/channels.h"
#include "spine/app_state.h"
#include "stalker/session.h"

namespace kr {

// The connected portal session of a portal playlist, made on first use and kept for the run; none when
// the playlist is not a portal playlist, has no MAC address or its details do not make a session.
std::optional<StalkerSessionPtr> stalker_session_for(const AppStateBox& state, int64_t playlist_id);

// Live, film and episode references; a plain address comes back unchanged. None when no address can be
// made (no portal session, the portal refused, no password); the caller words that for the user.
std::optional<std::string> resolve_stream_url(const AppStateBox& state, std::string_view ref, int64_t playlist_id);

// The archive address of the programme from `start_ms` to `stop_ms` on `channel`, or the sentence for the
// user.
std::expected<std::string, std::string> resolve_archive_url(const AppStateBox& state, const Channel& channel,
                                                            int64_t start_ms, int64_t stop_ms);

}  // namespace kr
