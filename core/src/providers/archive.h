#pragma once

// The account an account-style archive address is built with (catch-up's Xtream mode).

#include <optional>
#include <string>

#include "catchup/catchup.h"
#include "db/channels.h"
#include "db/playlists.h"

namespace kr {

// The playlist's own account once its password is known (`password`, asked only of a kind whose road is an
// account's), else the one the channel's live address carries; none when neither gives one.
std::optional<XtreamArchiveAccount> archive_account(const Playlist& playlist, std::optional<std::string> password,
                                                    const Channel& channel);

}  // namespace kr
