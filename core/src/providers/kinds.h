#pragma once

// Each kind's entry, made in its own file of this folder; providers/table.cpp lists one for each row of the
// kinds' list (db/playlists.h).

#include <string>
#include <string_view>
#include <vector>

#include "db/playlists.h"
#include "providers/provider.h"

namespace kr {

// The add form's note under the fields of a kind that signs in with what the credential store keeps.
inline constexpr std::string_view kLoginKeptNote =
    "Your login is stored securely on this computer and only ever sent to your provider.";

// The update's texts of a kind whose requests hold no word to hide beyond the credentials of links.
inline std::vector<std::string> no_masked_words(const jobs::JobSource&) { return {}; }

// The editor's check of a kind that always signs in with the credential store's secret.
inline bool always_asks_secret(const Playlist&) { return true; }

template <PlaylistKind kind>
Provider provider_entry();

}  // namespace kr
