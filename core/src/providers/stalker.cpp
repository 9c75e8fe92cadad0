#include <variant>
#include <vector>

#include "base/text.h"
#include "http/http.h"
#include "jobs/update_road.h"
#include "providers/account_lines.h"
#include "providers/kinds.h"
#include "providers/portal_session.h"
#include "stalker/channels.h"
#include "stalker/device.h"
#include "stalker/links.h"
#include "stalker/session.h"
#include "stalker/vod.h"
#include "sync/keys.h"

namespace kr {
namespace {

Device device_of(const std::optional<std::string>& secret) {
  if (secret)
    if (auto read = read_device_json(*secret)) return *read;
  return {};
}

jobs::JobSource portal_source(const Playlist& playlist, const std::optional<std::string>& secret) {
  return jobs::StalkerSource{playlist.url, playlist.username.value_or(""), device_of(secret)};
}

std::optional<std::string> device_item(const Playlist& playlist, const SecretOf& secret) {
  if (!playlist.username) return std::nullopt;
  const Device device = device_of(secret());
  return "s|" + *playlist.username + "|" + device.serial + "|" + device.device_id + "|" + device.device_id2 + "|" +
         device.signature;
}

std::optional<BackupCredentials> read_device_item(std::string_view item) {
  if (!item.starts_with("s|")) return std::nullopt;
  const auto fields = split(item.substr(2), '|');
  const auto field = [&](size_t i) { return i < fields.size() ? std::string(fields[i]) : std::string(); };
  BackupCredentials c;
  if (!field(0).empty()) c.username = field(0);
  c.secret = device_to_json(Device{field(1), field(2), field(3), field(4)});
  return c;
}

std::expected<FormRequest, std::string> read_portal_form(const FormTexts& texts) {
  if (texts.address.empty() || texts.second.empty())
    return std::unexpected("Fill in the portal address and the MAC address.");
  const std::string mac = ascii_upper(texts.second);
  if (!is_valid_mac(mac)) return std::unexpected("The MAC address must look like 00:1A:79:12:34:56.");
  Device device;
  device.serial = trimmed(texts.third);
  device.device_id = texts.fourth;
  return FormRequest{jobs::StalkerSource{texts.address, mac, device}, device_to_json(device)};
}

std::vector<std::string> portal_secrets(const jobs::JobSource& source) {
  const auto& s = std::get<jobs::StalkerSource>(source);
  std::vector<std::string> out;
  const std::string mac(trim(s.mac));
  jobs::add_secret(out, mac);
  jobs::add_secret(out, ascii_upper(mac));
  jobs::add_secret(out, ascii_lower(mac));
  jobs::add_secret(out, s.device.serial);
  jobs::add_secret(out, s.device.device_id);
  jobs::add_secret(out, s.device.device_id2);
  jobs::add_secret(out, s.device.signature);
  return out;
}

SignInAnswer portal_sign_in(const jobs::JobSource& source) {
  const auto& p = std::get<jobs::StalkerSource>(source);
  const std::vector<std::string> secrets = portal_secrets(source);
  auto session = stalker_connect(p.portal, p.mac, p.device);
  if (session && !*session) session = std::unexpected(CoreError::message("The portal gave no session"));
  if (!session) return {false, jobs::account_login_refusal(session.error(), secrets)};
  const Result<StalkerAccountInfo> info = stalker_account_info(**session);
  if (!info) return {false, jobs::account_login_refusal(info.error(), secrets)};
  return {true, http::mask_credentials(stalker_account_line(info), secrets)};
}

// A box is known by its portal and its MAC address; its device record stays out of it.
std::optional<std::string> portal_identity(const Playlist& playlist, const SecretOf&) {
  if (!playlist.username || is_blank(*playlist.username)) return std::nullopt;
  const auto normal = sync::normalize_server_url(playlist.url);
  if (!normal) return std::nullopt;
  return "stalker\n" + *normal + "\n" + to_upper(trim(*playlist.username));
}

// ---- the update's road ----

constexpr uint32_t kPortalGuideHours = 72;

jobs::GuideOutcome portal_guide(jobs::JobRun& job, int64_t playlist_id, const jobs::StalkerSource& source,
                                const std::vector<Channel>& channels, jobs::GuideWindow window) {
  if (auto url = jobs::stored_guide_url(job, playlist_id)) return jobs::guide_from_url(job, playlist_id, *url, window);
  auto session = stalker_connect(source.portal, source.mac, source.device);
  if (!session) return job.describe(session.error());
  auto text = stalker_epg_to_xmltv(**session, channels, kPortalGuideHours);
  if (!text) return jobs::describe_guide_error(job.masked(text.error()), jobs::GuideSource::Portal);
  return jobs::guide_from_text(job, playlist_id, *text, window);
}

// A portal's film and series lists are read once its channels are in.
jobs::VodWarnings portal_vod_lists(jobs::JobRun& job, jobs::Rows& rows, const jobs::StalkerSource& src) {
  const int64_t id = rows.playlist_id;
  job.step("Loading films and series…");
  // A list that did not load keeps what the playlist had rather than an empty one.
  jobs::VodWarnings out;
  std::optional<std::string>& film_warning = out.films;
  std::optional<std::string>& series_warning = out.series;
  auto session = stalker_connect(src.portal, src.mac, src.device);
  if (session) {
    auto films = stalker_vod_titles(
        **session, id, [&](size_t n) { job.step("Loading films… " + std::to_string(n) + " so far"); }, &rows.cuts);
    if (films)
      rows.films = std::move(*films);
    else
      film_warning = "The film list did not load (" + job.short_text(films.error()) + ")";
    auto series = stalker_series_titles(
        **session, id, [&](size_t n) { job.step("Loading series… " + std::to_string(n) + " so far"); }, &rows.cuts);
    if (series)
      rows.series = std::move(*series);
    else
      series_warning = "The series list did not load (" + job.short_text(series.error()) + ")";
  } else {
    film_warning = "The film and series lists did not load (" + job.short_text(session.error()) + ")";
    series_warning = film_warning;
  }
  rows.episodes.clear();
  return out;
}

jobs::JobResult<jobs::JobSummary> portal_update(jobs::JobRun& job, const jobs::JobSource& source) {
  const auto& src = std::get<jobs::StalkerSource>(source);
  job.step("Connecting to the portal…");
  auto session = stalker_connect(src.portal, src.mac, src.device);
  if (!session) return jobs::failed(job.describe(session.error()));
  if (auto info = stalker_account_info(**session); !info) return jobs::failed(job.describe(info.error()));

  int64_t id = 0;
  if (job.existing_id) {
    id = *job.existing_id;
  } else {
    auto added = jobs::add_job_playlist(*job.db, job.name, PlaylistKind::Stalker, src.portal,
                                        ascii_upper(std::string(trim(src.mac))));
    if (!added) return jobs::failed(job.display(added.error()));
    id = *added;
    job.created(id, false);
  }

  job.step("Downloading the channel list…");
  jobs::Rows rows;
  auto channels = stalker_channels(**session, id, &rows.cuts);
  if (!channels) return jobs::failed(job.describe(channels.error()));
  rows.playlist_id = id;
  rows.channels = std::move(*channels);
  return jobs::finish_job(
      job, std::move(rows),
      jobs::RoadTail{
          .vod_lists = [&src](jobs::JobRun& job, jobs::Rows& rows) { return portal_vod_lists(job, rows, src); },
          .guide =
              [&src](jobs::JobRun& job, const jobs::Rows& rows, jobs::GuideWindow window) {
                return portal_guide(job, rows.playlist_id, src, rows.channels, window);
              },
      });
}

// The portal gives the address, on a worker.
std::optional<std::string> no_stream_address(const StreamRef&, const Playlist&, const std::optional<std::string>&) {
  return std::nullopt;
}

Result<ProviderSessionPtr> portal_connect(const ProviderReach& reach) {
  auto session = stalker_connect(reach.address, trimmed(reach.username), device_of(reach.secret));
  if (!session) return std::unexpected(std::move(session.error()));
  if (!*session) return std::unexpected(CoreError::message("The portal gave no session"));
  return std::make_shared<PortalSession>(std::move(*session));
}

StalkerSession& portal_of(ProviderSession& session) { return *static_cast<PortalSession&>(session).portal; }

constexpr std::string_view kPortalLinkPrefix = "The portal did not give a link: ";
constexpr std::string_view kPortalUnreachedPrefix = "The portal could not be reached: ";

// A link the portal did not give, in the words that say why: no answer at all, or the portal's own refusal.
std::string portal_link_failure(const CoreError& error, const ProviderSession& session) {
  const std::vector<std::string> secrets = session.secrets();
  // An HTTP status is an answer: the portal was reached and refused.
  constexpr std::string_view status_prefix = "http status: ";
  if (error.kind() == CoreError::Kind::Network && !error.detail().starts_with(status_prefix))
    return std::string(kPortalUnreachedPrefix) + http::mask_credentials(error.detail(), secrets);
  // One cause, as the portal gave it: not a "network" failure, nor a username and password it never asked for.
  std::string cause;
  if (error.kind() == CoreError::Kind::Network)
    cause = "it answered with HTTP status " + error.detail().substr(status_prefix.size());
  else if (error.kind() == CoreError::Kind::LoginRefused)
    cause = "it refused this box";
  else
    cause = display_core_error(error);
  return std::string(kPortalLinkPrefix) + http::mask_credentials(cause, secrets);
}

std::expected<std::string, std::string> portal_stream_link(ProviderSession& session, const StreamRef& ref) {
  auto link = stalker_create_link(portal_of(session), ref.text());
  if (!link) return std::unexpected(portal_link_failure(link.error(), session));
  return std::move(*link);
}

std::expected<std::string, std::string> portal_archive_link(ProviderSession& session, const std::string& channel_id,
                                                            int64_t start) {
  auto link = stalker_archive_link(portal_of(session), channel_id, start);
  if (!link)
    return std::unexpected(link.error().detail() == kNotInPortalArchive ? std::string(kNotInPortalArchive)
                                                                        : portal_link_failure(link.error(), session));
  return std::move(*link);
}

std::string portal_account_line(const Result<ProviderSessionPtr>& session, const ProviderReach& reach) {
  if (!session)
    return http::mask_credentials(stalker_account_line(std::unexpected(session.error())), {trimmed(reach.username)});
  return http::mask_credentials(stalker_account_line(stalker_account_info(portal_of(**session))),
                                (*session)->secrets());
}

const SessionCalls kPortalCalls{
    .connect = portal_connect,
    .stream_link = portal_stream_link,
    .archive_link = portal_archive_link,
    .account_line = portal_account_line,
};

Result<std::vector<Episode>> portal_series_episodes(ProviderReach& reach, const std::string& series_key, TextCuts*) {
  if (!reach.session) {
    auto connected = portal_connect(reach);
    if (!connected) return std::unexpected(std::move(connected.error()));
    reach.session = std::move(*connected);
  }
  return stalker_series_episodes(portal_of(*reach.session), reach.playlist_id, series_key);
}

bool portal_reachable(const ProviderReach& reach) { return reach.session || !trimmed(reach.username).empty(); }

KeptSignIn portal_kept(const FormRequest& request, const Provider&) {
  return {std::get<jobs::StalkerSource>(request.source).mac, std::nullopt, request.secret};
}

std::vector<std::string> mac_words(const jobs::JobSource& source) {
  const std::string& mac = std::get<jobs::StalkerSource>(source).mac;
  if (mac.empty()) return {};
  return {mac, ascii_lower(mac)};
}

// The box is checked through its session.
std::optional<AccountCheck> no_account(const Playlist&, const std::optional<std::string>&) { return std::nullopt; }

}  // namespace

template <>
Provider provider_entry<PlaylistKind::Stalker>() {
  return Provider{
      .kind = PlaylistKind::Stalker,
      .form_kind = "stalker",
      .label = "Stalker portal",
      .report_word = "Stalker",
      .road = StreamRoad::Portal,
      .secret = SecretKind::DeviceRecord,
      .secret_subject = "The MAC address of “",
      .secret_name = "MAC address",
      .type_in_options = "Type the MAC address in Options",
      .secret_with_user_name = false,
      .checking = "Checking the device on the portal…",
      .backs_up_guide_link = false,
      .job_source = portal_source,
      .backup_item = device_item,
      .read_backup_item = read_device_item,
      .read_form = read_portal_form,
      .named_by_link = false,
      .check_sign_in = portal_sign_in,
      .sync_identity = portal_identity,
      .takes = [](const jobs::JobSource& source) { return std::holds_alternative<jobs::StalkerSource>(source); },
      .secrets = portal_secrets,
      .update = portal_update,
      .form_label = "Stalker portal",
      .form_fields = "StalkerFields",
      .form_note =
          "The portal recognises this computer by the MAC address your provider registered. "
          "Device details are stored securely on this computer.",
      .sign_in_again = "PortalSignInAgain",
      .stream_address = no_stream_address,
      .session = &kPortalCalls,
      .series_episodes = portal_series_episodes,
      .reachable = portal_reachable,
      .kept_sign_in = portal_kept,
      .masked_words = mac_words,
      .check_asks_secret = always_asks_secret,
      .account_to_check = no_account,
      .form_tab = 2,
  };
}

}  // namespace kr
