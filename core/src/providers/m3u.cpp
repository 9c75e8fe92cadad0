#include <utility>
#include <variant>
#include <vector>

#include "http/url.h"
#include "jobs/link_import.h"
#include "jobs/link_parts.h"
#include "jobs/update_road.h"
#include "providers/kinds.h"
#include "sync/keys.h"
#include "xtream/links.h"

namespace kr {
namespace {

jobs::JobSource m3u_source(const Playlist& playlist, const std::optional<std::string>& secret) {
  // An account link is stored without its password; the job puts the saved one back to fetch it.
  return jobs::M3uSource{playlist.url, secret};
}

// The link's password travels inside the backup's sealed address instead.
std::optional<std::string> no_item(const Playlist&, const SecretOf&) { return std::nullopt; }

std::optional<BackupCredentials> no_credentials(std::string_view) { return std::nullopt; }

std::vector<std::string> link_secrets(const jobs::JobSource& source) {
  const auto& m = std::get<jobs::M3uSource>(source);
  std::vector<std::string> out;
  if (m.password) jobs::add_secret(out, *m.password);
  jobs::add_link_secrets(out, m.url);
  return out;
}

// A plain link: its download, which the update makes, is sign-in's only check.
SignInAnswer link_sign_in(const jobs::JobSource&) { return {true, {}}; }

std::expected<FormRequest, std::string> read_link_form(const FormTexts& texts) {
  const std::string& link = texts.link;
  const bool local = jobs::local_playlist_file(link).has_value();
  if (!local && !link.starts_with("http://") && !link.starts_with("https://"))
    return std::unexpected("The playlist link starts with http:// or https://.");
  if (local) return FormRequest{jobs::M3uSource{link, std::nullopt}, std::nullopt};
  if (auto account = xtream::parse_xtream_get_url(link)) {
    // An account link: kept as an account, its fallback link stored without the password.
    return FormRequest{
        jobs::XtreamSource{account->server, account->username, account->password, jobs::strip_link_password(link)},
        account->password};
  }
  // A password in a plain link goes to the credential store; the job keeps it out of the library.
  return FormRequest{jobs::M3uSource{link, std::nullopt}, jobs::link_password(link)};
}

// A plain link's account is the link as fetched: its password stands in the place the library keeps.
std::optional<std::string> link_identity(const Playlist& playlist, const SecretOf& secret) {
  std::string url = playlist.url;
  if (const auto password = secret(); password && !password->empty())
    url = http::replace_link_passwords(playlist.url, http::kKeptPassword, http::percent_encode(*password));
  const auto normal = sync::normalize_server_url(url);
  if (!normal) return std::nullopt;
  return "m3u\n" + *normal;
}

// A link's road: its playlist, read as it downloads.
jobs::JobResult<jobs::JobSummary> link_update(jobs::JobRun& job, const jobs::JobSource& source) {
  const auto& m = std::get<jobs::M3uSource>(source);
  const jobs::M3uLink link = jobs::m3u_link(m.url, m.password);
  auto rows = jobs::import_m3u_link(job, job.existing_id, link, PlaylistKind::M3U);
  if (!rows) return jobs::failed(std::move(rows).error());
  return jobs::finish_job(job, std::move(*rows), jobs::link_tail(link));
}

// A link's channels and films are their own addresses.
std::optional<std::string> link_stream_address(const StreamRef& ref, const Playlist&,
                                               const std::optional<std::string>&) {
  return ref.text();
}

// A link's series come with their episodes.
Result<std::vector<Episode>> no_series_episodes(ProviderReach&, const std::string&, TextCuts*) {
  return std::unexpected(CoreError::message("A playlist link lists no episodes of its own"));
}

bool never_reached(const ProviderReach&) { return false; }

// The form took a plain link's password as its secret.
KeptSignIn link_kept(const FormRequest& request, const Provider&) {
  return {std::nullopt, jobs::strip_link_password(std::get<jobs::M3uSource>(request.source).url), request.secret};
}

// An account link that still holds its password asks the credential store for nothing.
bool asks_unless_account_link(const Playlist& playlist) { return !xtream::parse_xtream_get_url(playlist.url); }

// An account link is checked as its account (stored without its password; older rows may still hold it).
std::optional<AccountCheck> account_of_link(const Playlist& playlist, const std::optional<std::string>& secret) {
  auto link = xtream::parse_xtream_get_url(playlist.url);
  if (!link && secret) link = xtream::parse_xtream_get_url(jobs::add_link_password(playlist.url, *secret));
  if (!link) return std::nullopt;
  return AccountCheck{link->server, link->username, link->password};
}

}  // namespace

template <>
Provider provider_entry<PlaylistKind::M3U>() {
  return Provider{
      .kind = PlaylistKind::M3U,
      .form_kind = "m3u",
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
      .read_backup_item = no_credentials,
      .read_form = read_link_form,
      .named_by_link = true,
      .check_sign_in = link_sign_in,
      .sync_identity = link_identity,
      .takes = [](const jobs::JobSource& source) { return std::holds_alternative<jobs::M3uSource>(source); },
      .secrets = link_secrets,
      .update = link_update,
      .form_label = "M3U link",
      .form_fields = "M3uFields",
      .form_note = kLoginKeptNote,
      .sign_in_again = "LinkSignInAgain",
      .stream_address = link_stream_address,
      .session = nullptr,
      .series_episodes = no_series_episodes,
      .reachable = never_reached,
      .kept_sign_in = link_kept,
      .masked_words = no_masked_words,
      .check_asks_secret = asks_unless_account_link,
      .account_to_check = account_of_link,
      .form_tab = 1,
  };
}

}  // namespace kr
