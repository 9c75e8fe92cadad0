#pragma once

// Each kind's entry, made in its own file of this folder; providers/table.cpp lists one for each row of the
// kinds' list (db/playlists.h).

#include "db/playlists.h"
#include "providers/provider.h"

namespace kr {

template <PlaylistKind kind>
Provider provider_entry();

}  // namespace kr
