#include <variant>
#include <vector>

#include "http/http.h"
#include "providers/account_lines.h"
#include "providers/films.h"
#include "providers/kinds.h"
#include "xtream/client.h"
#include "xtream/links.h"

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

std::optional<BackupCredentials> read_account_item(std::string_view item) {
  if (!item.starts_with("x|")) return std::nullopt;
  const std::string_view rest = item.substr(2);
  const size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return BackupCredentials{};
  return BackupCredentials{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

std::expected<FormRequest, std::string> read_account_form(const FormTexts& texts) {
  // A password keeps its blanks.
  const std::string& password = texts.third;
  if (texts.address.empty() || texts.second.empty() || password.empty())
    return std::unexpected("Fill in the server address, username and password.");
  return FormRequest{jobs::XtreamSource{texts.address, texts.second, password, std::nullopt}, password};
}

SignInAnswer account_sign_in(const jobs::JobSource& source) {
  const auto& x = std::get<jobs::XtreamSource>(source);
  const std::vector<std::string> secrets = jobs::secrets_of(source);
  const auto client = xtream::new_xtream_client(x.server, x.username, x.password);
  const Result<xtream::XtreamAccount> login = xtream::xtream_login(client);
  if (login) return {true, http::mask_credentials(xtream_account_line(login), secrets)};
  // Sign-in falls back to an account link's playlist file unless the panel refused the account.
  if (x.fallback_link && login.error().kind() != CoreError::Kind::LoginRefused) return {true, {}};
  return {false, jobs::account_login_refusal(login.error(), secrets)};
}

std::optional<std::string> account_stream_address(const StreamRef& ref, const Playlist& playlist,
                                                  const std::optional<std::string>& secret) {
  std::optional<xtream::XtreamAccountRef> account;
  if (secret) account = xtream::XtreamAccountRef{playlist.url, playlist.username.value_or(""), *secret};
  return xtream::resolve_xtream_ref(ref.text(), account);
}

Result<std::vector<Episode>> account_episodes(ProviderReach& reach, const std::string& series_key, TextCuts* cuts) {
  if (reach.username.empty() || !reach.secret)
    return std::unexpected(CoreError::message("The password for this playlist is missing"));
  return account_series_episodes(XtreamAccount{reach.address, reach.username, *reach.secret}, reach.playlist_id,
                                 series_key, cuts);
}

bool account_reachable(const ProviderReach& reach) { return reach.secret.has_value(); }

KeptSignIn account_kept(const FormRequest& request, const Provider& edited) {
  const auto& x = std::get<jobs::XtreamSource>(request.source);
  // An account link typed for an M3U playlist stays an M3U link: its channels keep their keys.
  if (edited.secret == SecretKind::LinkPassword) return {std::nullopt, x.fallback_link, x.password};
  return {x.username, std::nullopt, x.password};
}

std::optional<AccountCheck> account_of_playlist(const Playlist& playlist, const std::optional<std::string>& secret) {
  if (!playlist.username || playlist.username->empty() || !secret || secret->empty()) return std::nullopt;
  return AccountCheck{playlist.url, *playlist.username, *secret};
}

}  // namespace

Provider xtream_provider() {
  return Provider{
      .kind = PlaylistKind::Xtream,
      .form_kind = "xtream",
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
      .read_backup_item = read_account_item,
      .read_form = read_account_form,
      .named_by_link = false,
      .check_sign_in = account_sign_in,
      .form_label = "Xtream Codes",
      .form_fields = "XtreamFields",
      .form_note = kLoginKeptNote,
      .sign_in_again = "AccountSignInAgain",
      .stream_address = account_stream_address,
      .session = nullptr,
      .series_episodes = account_episodes,
      .reachable = account_reachable,
      .kept_sign_in = account_kept,
      .masked_words = no_masked_words,
      .check_asks_secret = always_asks_secret,
      .account_to_check = account_of_playlist,
  };
}

}  // namespace kr
