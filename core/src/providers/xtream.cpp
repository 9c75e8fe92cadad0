#include "providers/kinds.h"

namespace kr {
namespace {

jobs::JobSource xtream_source(const Playlist& playlist, const std::optional<std::string>& secret) {
  return jobs::XtreamSource{playlist.url, playlist.username.value_or(""), secret.value_or(""), std::nullopt};
}

std::optional<std::string> account_item(const Playlist& playlist, const SecretOf& secret) {
  if (!playlist.username) return std::nullopt;
  auto password = secret();
  if (!password) return std::nullopt;
  return "x|" + *playlist.username + "|" + *password;
}

}  // namespace

Provider xtream_provider() {
  return Provider{
      .kind = PlaylistKind::Xtream,
      .label = "Xtream Codes",
      .report_word = "Xtream",
      .road = StreamRoad::Account,
      .secret = SecretKind::AccountPassword,
      .secret_subject = "The password for “",
      .secret_name = "Password",
      .type_in_options = "Type the username and password in Options",
      .secret_with_user_name = true,
      .checking = "Checking the account…",
      .backs_up_guide_link = false,
      .job_source = xtream_source,
      .backup_item = account_item,
  };
}

}  // namespace kr
