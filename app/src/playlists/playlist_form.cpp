#include "playlists/playlist_form.h"

#include <QDir>

#include "base/text.h"
#include "db/playlists.h"
#include "jobs/link_parts.h"
#include "playback/status_text.h"
#include "playlists/playlist_jobs_ui.h"
#include "playlists_screen.h"
#include "stalker/device.h"
#include "stalker/session.h"
#include "window_screen.h"
#include "xtream/links.h"

namespace kr {
namespace {

void refuse_form(PlaylistsScreen& window, const std::string& sentence) {
  window.set_update_status_text(QString::fromStdString(sentence));
  window.set_update_running(false);
  window.set_update_failed(true);
}

// A playlist file on this computer may be given by its path (whole, or from the home folder) as well as by its
// file link.
std::string typed_playlist_link(const std::string& typed) {
  if (typed.starts_with('/')) return jobs::local_playlist_link(typed);
  if (typed.starts_with("~/")) return jobs::local_playlist_link(QDir::homePath().toStdString() + typed.substr(1));
  return typed;
}

}  // namespace

std::string playlist_name_from_address(std::string_view address) {
  if (auto file = jobs::local_playlist_file(address)) {
    const std::string stem = file->stem().string();
    return stem.empty() ? std::string("Playlist") : stem;
  }
  std::string_view rest = address;
  if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The host, never the account in front of it ("http://user:pass@host/").
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find(':'));
  return rest.empty() ? std::string("Playlist") : std::string(rest);
}

std::expected<PlaylistRequest, std::string> read_playlist_form(std::string_view kind, std::string_view name,
                                                               std::string_view address, std::string_view second,
                                                               std::string_view third, std::string_view fourth) {
  const std::string tidy_name = trimmed(name);
  const std::string tidy_address = clean_form_text(address);
  const std::string tidy_second = trim_form_ends(second);
  // A path keeps the blanks inside it that a pasted link loses.
  const std::string path_fourth = trim_form_ends(fourth);
  const std::string tidy_fourth =
      path_fourth.starts_with('/') || path_fourth.starts_with("~/") ? path_fourth : clean_form_text(fourth);

  PlaylistRequest request;
  if (kind == "xtream") {
    // A password keeps its blanks.
    const std::string password(third);
    if (tidy_address.empty() || tidy_second.empty() || password.empty())
      return std::unexpected("Fill in the server address, username and password.");
    request.secret = password;
    request.source = jobs::XtreamSource{tidy_address, tidy_second, password, std::nullopt};
  } else if (kind == "stalker") {
    if (tidy_address.empty() || tidy_second.empty())
      return std::unexpected("Fill in the portal address and the MAC address.");
    const std::string mac = ascii_upper(tidy_second);
    if (!is_valid_mac(mac)) return std::unexpected("The MAC address must look like 00:1A:79:12:34:56.");
    Device device;
    device.serial = trimmed(third);
    device.device_id = tidy_fourth;
    request.secret = device_to_json(device);
    request.source = jobs::StalkerSource{tidy_address, mac, device};
  } else {
    const std::string link = typed_playlist_link(tidy_fourth);
    const bool local = jobs::local_playlist_file(link).has_value();
    if (!local && !link.starts_with("http://") && !link.starts_with("https://"))
      return std::unexpected("The playlist link starts with http:// or https://.");
    if (local) {
      request.source = jobs::M3uSource{link, std::nullopt};
    } else if (auto account = xtream::parse_xtream_get_url(link)) {
      // An account link: kept as an account, its fallback link stored without the password.
      request.secret = account->password;
      request.source =
          jobs::XtreamSource{account->server, account->username, account->password, jobs::strip_link_password(link)};
    } else {
      // A password in a plain link goes to the credential store; the job keeps it out of the library.
      request.secret = jobs::link_password(link);
      request.source = jobs::M3uSource{link, std::nullopt};
    }
  }
  request.name = !tidy_name.empty()
                     ? tidy_name
                     : playlist_name_from_address(kind == "m3u" ? typed_playlist_link(tidy_fourth) : tidy_address);
  return request;
}

void add_playlist_file(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                       const PlaylistsStatePtr& playlists, const QString& name, const std::filesystem::path& file) {
  submit_playlist_form(window_screen, playlists_screen, state, playlists, QStringLiteral("m3u"), name, {}, {}, {},
                       QString::fromStdString(jobs::local_playlist_link(file)));
}

void submit_playlist_form(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                          const PlaylistsStatePtr& playlists, const QString& kind, const QString& name,
                          const QString& address, const QString& second, const QString& third, const QString& fourth) {
  auto request = read_playlist_form(kind.toStdString(), name.toStdString(), address.toStdString(), second.toStdString(),
                                    third.toStdString(), fourth.toStdString());
  if (!request) return refuse_form(playlists_screen, request.error());
  start_playlist_job(window_screen, playlists_screen, state, playlists, std::nullopt, std::move(request->name),
                     std::move(request->source), std::move(request->secret));
}

}  // namespace kr
