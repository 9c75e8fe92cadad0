#pragma once
// The add-playlist form: its fields are checked and tidied into a job request, and the playlist made while
// the sign-in screen shows is remembered until its job ends (the job's events are handled by the wiring).

#include <QString>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/playlist_job.h"
#include "playback/player.h"
#include "playlists/playlists_state.h"
#include "spine/app_state.h"

namespace kr {

class PlaylistsScreen;
class WindowScreen;

// A form that passed its checks.
struct PlaylistRequest {
  std::string name;
  jobs::JobSource source;
  // The account's password or the portal's device record (JSON), kept until the playlist exists.
  std::optional<std::string> secret;
};

// The form's six texts (kind id, name, address, second, third, fourth): the request, or the sentence that
// refuses the form. Kinds other than "xtream" and "stalker" are M3U.
std::expected<PlaylistRequest, std::string> read_playlist_form(std::string_view kind, std::string_view name,
                                                               std::string_view address, std::string_view second,
                                                               std::string_view third, std::string_view fourth);
// The name of a playlist left unnamed: the host part of an address, or "Playlist".
std::string playlist_name_from_address(std::string_view address);

// A playlist read from a file on this computer, as the form reads a link: "A file on this computer" and a file
// dropped on the window. `name` empty: named after the file.
void add_playlist_file(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                       const PlaylistsStatePtr& playlists, const QString& name, const std::filesystem::path& file);

// Handler of `add_playlist_submitted`: refuses the form in the status line, or starts the job.
void submit_playlist_form(WindowScreen& window_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                          const PlaylistsStatePtr& playlists, const QString& kind, const QString& name,
                          const QString& address, const QString& second, const QString& third, const QString& fourth);

}  // namespace kr
