#include <variant>
#include <vector>

#include "base/text.h"
#include "http/http.h"
#include "providers/account_lines.h"
#include "providers/kinds.h"
#include "stalker/channels.h"
#include "stalker/device.h"
#include "stalker/session.h"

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
  };
}

}  // namespace kr
