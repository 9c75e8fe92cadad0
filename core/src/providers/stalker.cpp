#include "providers/kinds.h"
#include "stalker/device.h"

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

}  // namespace

Provider stalker_provider() {
  return Provider{
      .kind = PlaylistKind::Stalker,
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
  };
}

}  // namespace kr
