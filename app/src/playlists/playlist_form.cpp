#include "playlists/playlist_form.h"

#include <QDir>

#include "base/text.h"
#include "db/playlists.h"
#include "jobs/link_parts.h"
#include "playback/status_text.h"
#include "playlists/playlist_jobs_ui.h"
#include "playlists_screen.h"
#include "providers/provider.h"
#include "window_screen.h"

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

  const Provider& reader = provider_of_form(kind);
  const FormTexts texts{tidy_address, tidy_second, std::string(third), tidy_fourth, typed_playlist_link(tidy_fourth)};
  auto read = reader.read_form(texts);
  if (!read) return std::unexpected(std::move(read.error()));
  PlaylistRequest request{{}, std::move(read->source), std::move(read->secret)};
  // An id no kind has reads as a link but is named after the address.
  request.name =
      !tidy_name.empty()
          ? tidy_name
          : playlist_name_from_address(reader.named_by_link && reader.form_kind == kind ? texts.link : tidy_address);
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
