#pragma once
// A playlist link read on the update's road: a link's own playlist, and an account's playlist file when its panel
// gives no channel list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/playlists.h"
#include "jobs/update_road.h"

namespace kr::jobs {

// A playlist link as the row keeps it and as it is fetched.
struct M3uLink {
  std::string stored;                   // never holds the password
  std::string fetched;                  // with the password put back
  std::optional<std::string> password;  // the account's, when the link is an account link
  bool keep_secret = false;             // the new row has a password for the credential store
};

// A link's secret values (its password, its account's query values) added once each.
void add_link_secrets(std::vector<std::string>& secrets, std::string_view link);

M3uLink m3u_link(std::string_view url, const std::optional<std::string>& password);

// Reads the link's playlist into a store; a new playlist's row, of `kind`, is made when its first rows are to be
// stored, so an answer without entries adds none.
JobResult<Rows> import_m3u_link(JobRun& job, std::optional<int64_t> existing_id, const M3uLink& link,
                                PlaylistKind kind);

// The tail of a link's road: its films and series came with its channels, its guide is the one it names (or its
// account's).
RoadTail link_tail(M3uLink link);

// An account's guide link, with its password in it.
std::string xtream_guide_url(std::string_view server, std::string_view username, std::string_view password);

}  // namespace kr::jobs
