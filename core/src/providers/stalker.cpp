#include <variant>
#include <vector>

#include "base/text.h"
#include "http/http.h"
#include "providers/account_lines.h"
#include "providers/kinds.h"
#include "providers/portal_session.h"
#include "stalker/channels.h"
#include "stalker/device.h"
#include "stalker/links.h"
#include "stalker/session.h"
#include "stalker/vod.h"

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

SignInAnswer portal_sign_in(const jobs::JobSource& source) {
  const auto& p = std::get<jobs::StalkerSource>(source);
  const std::vector<std::string> secrets = jobs::secrets_of(source);
  auto session = stalker_connect(p.portal, p.mac, p.device);
  if (session && !*session) session = std::unexpected(CoreError::message("The portal gave no session"));
  if (!session) return {false, jobs::account_login_refusal(session.error(), secrets)};
  const Result<StalkerAccountInfo> info = stalker_account_info(**session);
  if (!info) return {false, jobs::account_login_refusal(info.error(), secrets)};
  return {true, http::mask_credentials(stalker_account_line(info), secrets)};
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

Provider stalker_provider() {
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
  };
}

}  // namespace kr
