#include "main/start_plan.h"

namespace kr {

StartSwitches start_switches(const EnvLookup& env) {
  StartSwitches out;
  out.mute = env("KR_MUTE").has_value();
  out.welcome = !env("KR_NO_SPLASH").has_value();
  out.welcome_at_ms = env("KR_TEST_WELCOME_AT_MS");
  out.logo_cycle = !env("KR_TEST_STILL_LOGO").has_value();
  return out;
}

FolderVerdict folder_verdict(bool taken, bool answered, const std::filesystem::path& data_dir) {
  FolderVerdict out;
  if (!taken) return out;
  if (answered) {
    out.next = FolderVerdict::Next::Leave;
    out.line = "KORVANTE is already running with this data folder; its window was brought to the front.";
    return out;
  }
  out.next = FolderVerdict::Next::ShowFailure;
  out.line = "KORVANTE is already running with the data folder " + data_dir.string() + " and does not answer.";
  out.failure = {"KORVANTE is already running",
                 "KORVANTE is already running with the data folder " + data_dir.string() +
                     ", but it does not answer. Wait for it, or close it, and start KORVANTE again."};
  return out;
}

LibraryStart library_start(const Result<std::vector<Playlist>>& playlists, bool resume_setting, bool picker_shown) {
  LibraryStart out;
  // A list that cannot be read is taken as none: the sign-in screen is where the person can go on.
  out.sign_in_needed = !playlists || playlists->empty();
  if (playlists)
    for (const Playlist& p : *playlists) out.password_ids.push_back(p.id);
  // While the profile picker shows, the profile picked decides what plays.
  out.resume_last_channel = resume_setting && !picker_shown;
  return out;
}

}  // namespace kr
