#include "providers/kinds.h"

namespace kr {
namespace {

jobs::JobSource m3u_source(const Playlist& playlist, const std::optional<std::string>& secret) {
  // An account link is stored without its password; the job puts the saved one back to fetch it.
  return jobs::M3uSource{playlist.url, secret};
}

// The link's password travels inside the backup's sealed address instead.
std::optional<std::string> no_item(const Playlist&, const SecretOf&) { return std::nullopt; }

}  // namespace

Provider m3u_provider() {
  return Provider{
      .kind = PlaylistKind::M3U,
      .label = "M3U",
      .report_word = "M3u",
      .road = StreamRoad::AsIs,
      .secret = SecretKind::LinkPassword,
      .secret_subject = "The playlist link of “",
      .secret_name = "Playlist link",
      .type_in_options = "Type the playlist link in Options",
      .secret_with_user_name = false,
      .checking = "Checking the account…",
      .backs_up_guide_link = true,
      .job_source = m3u_source,
      .backup_item = no_item,
  };
}

}  // namespace kr
